#pragma once

#include "text/codepages/CodePage1251.h"
#include "platform/controls/RichEdit.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

// The runs notation of a field's text: "text/colour/style" for each run of
// characters with equal attributes, runs joined by " | ", the colour as six
// hex digits $BBGGRR or "auto", the style as the sum of bold 1, italic 2,
// underline 4 and strikeout 8, a line break as the run "/n/".
class TRunsText
{
public:
    void Add(QStringView text, TColor color, int style)
    {
        const QString attrs = (color == clWindowText ? QStringLiteral("auto")
                                                     : QStringLiteral("%1").arg(quint32(color), 6, 16, QLatin1Char('0')))
            + u'/' + QString::number(style);
        if (attrs != FAttrs)
            Flush();
        FAttrs = attrs;
        FRun += text;
    }
    void Break()
    {
        Flush();
        FOut += QStringLiteral(" | /n/");
    }
    QString Text()
    {
        Flush();
        return FOut;
    }

private:
    void Flush()
    {
        if (FRun.isEmpty())
            return;
        if (!FOut.isEmpty())
            FOut += QStringLiteral(" | ");
        FOut += FRun + u'/' + FAttrs;
        FRun.clear();
    }

    QString FOut;
    QString FRun;
    QString FAttrs;
};

// The field's runs as it reports them, read the way the encoder reads them:
// the caret after each character.
inline QString DumpRuns(TRichEdit &edit)
{
    TRunsText runs;
    const QTextDocument *doc = edit.document();
    const int length = edit.TextLength();
    for (int p = 0; p < length; ++p) {
        const QChar c = doc->characterAt(p);
        if (c == QChar::ParagraphSeparator) {
            runs.Break();
            continue;
        }
        edit.SetSelStart(p + 1);
        runs.Add(QStringView(&c, 1), edit.SelAttributes.Color(), int(edit.SelAttributes.Style()));
    }
    return runs.Text();
}

// The field's runs read from its document's fragments, without moving the
// caret (and so without the window's feedback to each move).
inline QString DocumentRuns(const TRichEdit &edit)
{
    TRunsText runs;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
        if (b != edit.document()->begin())
            runs.Break();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            int style = 0;
            if (f.fontWeight() >= QFont::DemiBold)
                style |= fsBold;
            if (f.fontItalic())
                style |= fsItalic;
            if (f.fontUnderline())
                style |= fsUnderline;
            if (f.fontStrikeOut())
                style |= fsStrikeOut;
            const TColor color = f.foreground().style() == Qt::NoBrush ? clWindowText
                                                                       : QColorToColor(f.foreground().color());
            runs.Add(it.fragment().text(), color, style);
        }
    }
    return runs.Text();
}

// Types runs into the field as the attribute commands and typing would:
// the attributes first, then the text.
inline void TypeRuns(TRichEdit &edit, const QString &runs)
{
    for (const QString &run : runs.split(QStringLiteral(" | "))) {
        if (run == QStringLiteral("/n/")) {
            edit.SetSelText("\r\n");
            continue;
        }
        const QStringList parts = run.split(u'/');
        QCOMPARE(parts.size(), 3);
        edit.SelAttributes.SetColor(TColor(parts[1].toUInt(nullptr, 16)));
        edit.SelAttributes.SetStyle(TFontStyles::fromInt(parts[2].toInt()));
        edit.SetSelText(CodePage1251::Encode(parts[0]));
    }
}

// Writes bytes to a file in dir and returns its path.
inline QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Caret positions and Lines.Text agree: every position but a line break is
// one byte of the text, every line break is CR LF.
inline bool PositionsAgree(TRichEdit &edit)
{
    const int count = edit.Lines.Count();
    const int breaks = edit.document()->blockCount() - 1;
    const qsizetype textBytes = edit.Lines.Text().size();
    // Lines.Text has no CR LF for an empty last line, the field no break after the last line.
    const int counted = count == 0 ? 0 : count - 1;
    const int lastEmpty = breaks - counted;
    return textBytes - 2 * count == edit.TextLength() - breaks && (lastEmpty == 0 || lastEmpty == 1);
}
