// The document stream of the field: TRichEdit::TLines::LoadFromFile and SaveToFile.
#include "platform/controls/RichEdit.h"

#include "platform/codepages/CodePage1251.h"
#include "platform/Exceptions.h"
#include "platform/FileReason.h"
#include "platform/rtf/CharFormat.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cerrno>
#include <map>
#include <tuple>
#include <vector>

namespace {

// A document larger than this is refused rather than read into memory.
constexpr qint64 MaxFileSize = qint64(256) << 20;

struct Piece
{
    QString Text;
    QTextCharFormat Format;
    bool IsBreak = false;
};

// Appends text, every kind of line end made a break, NUL dropped and every
// character that code page 1251 cannot hold made "?".
void AppendLines(std::vector<Piece> &out, QStringView text, const QTextCharFormat &format)
{
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end <= start)
            return;
        QString s = CodePage1251::Sanitize(text.sliced(start, end - start));
        s.remove(QChar(0));
        if (!s.isEmpty())
            out.push_back({s, format, false});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n' && c != QChar::LineSeparator && c != QChar::ParagraphSeparator)
            continue;
        flush(i);
        out.push_back({QString(), format, true});
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    flush(text.size());
}

QTextCharFormat CharFormatOf(const RtfReader::Format &f, const QTextCharFormat &defaults)
{
    QTextCharFormat c;
    c.setFontFamilies({f.Family.isEmpty() ? defaults.fontFamilies().toStringList().value(0) : f.Family});
    c.setFontPointSize(f.HalfPoints / 2.0);
    TFontStyles styles;
    styles.setFlag(fsBold, f.Bold);
    styles.setFlag(fsItalic, f.Italic);
    styles.setFlag(fsUnderline, f.Underline);
    styles.setFlag(fsStrikeOut, f.StrikeOut);
    CharFormat::SetStyles(c, styles);
    if (f.HasColor)
        CharFormat::SetColor(c, f.Color);
    return c;
}

std::vector<Piece> FromRtf(const QByteArray &data, const QTextCharFormat &defaults)
{
    std::vector<Piece> out;
    // A document switches among few formats: each is made once and shared,
    // which also spares the document comparing a new one at every run.
    std::map<std::tuple<bool, bool, bool, bool, bool, TColor, int, QString>, QTextCharFormat> made;
    for (const RtfReader::Piece &p : RtfReader::Read(std::string_view(data.constData(), size_t(data.size())))) {
        const RtfReader::Format &f = p.Fmt;
        const auto key = std::tuple(f.Bold, f.Italic, f.Underline, f.StrikeOut, f.HasColor, f.HasColor ? f.Color : 0,
                                    f.HalfPoints, f.Family);
        auto it = made.find(key);
        if (it == made.end())
            it = made.emplace(key, CharFormatOf(f, defaults)).first;
        const QTextCharFormat &format = it->second;
        if (p.IsBreak)
            out.push_back({QString(), format, true});
        else
            AppendLines(out, p.Text, format);
    }
    return out;
}

// UTF-8 when the bytes are valid UTF-8, else code page 1251.
std::vector<Piece> FromPlainText(QByteArray data, const QTextCharFormat &format)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    if (utf8.hasError())
        text = CodePage1251::Decode(data);
    std::vector<Piece> out;
    AppendLines(out, text, format);
    // A line end at the very end only ends the last line.
    if (!out.empty() && out.back().IsBreak)
        out.pop_back();
    return out;
}

QByteArray ReadAll(QFile &file)
{
    QByteArray data;
    if (file.size() > MaxFileSize)
        throw EStreamError(QStringLiteral("Failed to Load Stream"));
    if (!file.isSequential())
        data.reserve(file.size());
    char buffer[65536];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0 || data.size() + n > MaxFileSize)
            throw EStreamError(QStringLiteral("Failed to Load Stream"));
        if (n == 0)
            break;
        data.append(buffer, n);
    }
    return data;
}

} // namespace

bool TRichEdit::TLines::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file %1: %2").arg(FileName, OpenReason(FileName)));
    QByteArray data = ReadAll(file);
    file.close();

    // An RTF file re-saved by a text editor may have gained a UTF-8 byte-order mark.
    const bool rtf = data.startsWith("{\\rtf") || data.startsWith("\xEF\xBB\xBF{\\rtf");
    if (rtf && data.startsWith("\xEF"))
        data.remove(0, 3);
    const QTextCharFormat defaults = FEdit->DefaultCharFormat();
    const std::vector<Piece> pieces = rtf ? FromRtf(data, defaults) : FromPlainText(data, defaults);

    FEdit->ApplyDeferredMoves();
    FEdit->Rebuild([&] {
        QTextDocument *doc = FEdit->document();
        const bool undo = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        QTextCursor c(doc);
        c.beginEditBlock();
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        c.setBlockFormat(QTextBlockFormat());
        c.setBlockCharFormat(pieces.empty() ? defaults : pieces.front().Format);
        for (const Piece &p : pieces) {
            if (p.IsBreak)
                c.insertBlock(QTextBlockFormat(), p.Format);
            else
                c.insertText(p.Text, p.Format);
        }
        // Inside the edit block the cursor does not measure the line for its x.
        c.setPosition(0);
        c.endEditBlock();
        doc->setUndoRedoEnabled(undo);
        FEdit->setTextCursor(c);
        if (pieces.empty())
            FEdit->setCurrentCharFormat(defaults);
    });
    return rtf;
}

void TRichEdit::TLines::SaveToFile(const QString &FileName) const
{
    const QByteArray rtf = RtfWriter::Write(*FEdit->document());
    QSaveFile file(FileName);
    // Unbuffered, and flushed before commit(): QSaveFile does not notice a
    // write that fails while close() flushes its buffer, and would then put
    // the cut file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EFCreateError(QStringLiteral("Cannot create file %1: %2").arg(FileName, file.errorString()));
    // The system's reason: QFileDevice names some failed writes (a file too
    // large for its limit) only as an unknown error.
    errno = 0;
    const bool written = file.write(rtf) == rtf.size() && file.flush() && file.error() == QFileDevice::NoError;
    const int error = errno;
    if (!written) {
        const QString reason = error != 0 ? qt_error_string(error) : file.errorString();
        file.cancelWriting();
        throw EStreamError(QStringLiteral("Failed to Save Stream: %1").arg(reason));
    }
    if (!file.commit())
        throw EStreamError(QStringLiteral("Failed to Save Stream: %1").arg(file.errorString()));
}
