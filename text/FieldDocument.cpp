#include "text/FieldDocument.h"

#include "text/codepages/CodePage1251.h"
#include "text/Exceptions.h"
#include "text/FileReason.h"
#include "text/rtf/CharFormat.h"
#include "text/rtf/RtfReader.h"
#include "text/rtf/RtfWriter.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextDocument>

#include <cerrno>
#include <map>
#include <tuple>

namespace FieldDocument {

QFont Font()
{
    QFont font(QString::fromLatin1(FontName));
    font.setPointSize(PointSize);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

QTextCharFormat TypingFormat()
{
    QTextCharFormat format;
    format.setFontFamilies({QString::fromLatin1(FontName)});
    // A fixed-pitch font where Courier New is missing, in every character
    // typed, loaded or pasted, not only where the widget's font decides.
    format.setFontStyleHint(QFont::TypeWriter);
    format.setFontPointSize(PointSize);
    CharFormat::SetColor(format, clRed);
    CharFormat::SetStyles(format, {});
    return format;
}

void Reset(QTextDocument &Document)
{
    Document.clear();
    Document.setDefaultFont(Font());
    QTextCursor(&Document).setBlockCharFormat(TypingFormat());
}

namespace {

// A document larger than this is refused rather than read into memory.
constexpr qint64 MaxFileSize = qint64(256) << 20;

// Appends text, every kind of line end made a break, NUL dropped and every
// character that code page 1251 cannot hold made "?".
void AppendLines(std::vector<TPiece> &out, QStringView text, const QTextCharFormat &format)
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

std::vector<TPiece> FromRtf(const QByteArray &data, const QTextCharFormat &defaults)
{
    std::vector<TPiece> out;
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
std::vector<TPiece> FromPlainText(QByteArray data, const QTextCharFormat &format)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    if (utf8.hasError())
        text = CodePage1251::Decode(data);
    std::vector<TPiece> out;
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

TFileText ReadFile(const QString &FileName, const QTextCharFormat &Defaults)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file %1: %2").arg(FileName, OpenReason(FileName)));
    QByteArray data = ReadAll(file);
    file.close();

    TFileText text;
    // An RTF file re-saved by a text editor may have gained a UTF-8 byte-order mark.
    text.Rtf = data.startsWith("{\\rtf") || data.startsWith("\xEF\xBB\xBF{\\rtf");
    if (text.Rtf && data.startsWith("\xEF"))
        data.remove(0, 3);
    text.Pieces = text.Rtf ? FromRtf(data, Defaults) : FromPlainText(data, Defaults);
    return text;
}

QTextCursor Fill(QTextDocument &Document, const TFileText &Text, const QTextCharFormat &Defaults)
{
    const std::vector<TPiece> &pieces = Text.Pieces;
    const bool undo = Document.isUndoRedoEnabled();
    Document.setUndoRedoEnabled(false);
    QTextCursor c(&Document);
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    c.setBlockFormat(QTextBlockFormat());
    c.setBlockCharFormat(pieces.empty() ? Defaults : pieces.front().Format);
    for (const TPiece &p : pieces) {
        if (p.IsBreak)
            c.insertBlock(QTextBlockFormat(), p.Format);
        else
            c.insertText(p.Text, p.Format);
    }
    // Inside the edit block the cursor does not measure the line for its x.
    c.setPosition(0);
    c.endEditBlock();
    Document.setUndoRedoEnabled(undo);
    return c;
}

bool Load(QTextDocument &Document, const QString &FileName)
{
    const QTextCharFormat typing = TypingFormat();
    const TFileText text = ReadFile(FileName, typing);
    Reset(Document);
    Fill(Document, text, typing);
    return text.Rtf;
}

void Save(const QTextDocument &Document, const QString &FileName)
{
    const QByteArray rtf = RtfWriter::Write(Document);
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

} // namespace FieldDocument
