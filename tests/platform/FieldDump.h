#pragma once

#include "platform/controls/RichEdit.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTextDocument>

// The field's text as runs of equal colour and style, read the way the
// encoder reads them (caret after each character): "text/colour/style" with
// the colour as six hex digits $BBGGRR or "auto", runs joined by " | " and a
// line break shown as "/n/".
inline QString DumpRuns(TRichEdit &edit)
{
    QString out;
    QString run;
    QString attrs;
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        if (!out.isEmpty())
            out += QStringLiteral(" | ");
        out += run + u'/' + attrs;
        run.clear();
    };
    const QTextDocument *doc = edit.document();
    const int length = edit.TextLength();
    for (int p = 0; p < length; ++p) {
        const QChar c = doc->characterAt(p);
        if (c == QChar::ParagraphSeparator) {
            flush();
            out += QStringLiteral(" | /n/");
            continue;
        }
        edit.SetSelStart(p + 1);
        const TColor color = edit.SelAttributes.Color();
        const QString a = (color == clWindowText ? QStringLiteral("auto")
                                                 : QStringLiteral("%1").arg(quint32(color), 6, 16, QLatin1Char('0')))
            + u'/' + QString::number(int(edit.SelAttributes.Style()));
        if (a != attrs)
            flush();
        attrs = a;
        run += c;
    }
    flush();
    return out;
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
