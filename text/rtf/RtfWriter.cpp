/*
 * Turns a QTextDocument into RTF in two steps. Write first walks the blocks and their fragments
 * and builds the body, giving each font and colour a number when it is first met. Only then are
 * the font and colour tables complete, so the header is made afterwards and the body is appended
 * to it. The last format written is carried from run to run, so that the body holds only changes.
 */
#include "text/rtf/RtfWriter.h"

#include "text/rtf/CharFormat.h"

#include "text/codepages/CodePage1251.h"
#include "text/Types.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <optional>
#include <vector>

namespace {

// Font and Color are numbers in the tables that Write is filling, so two values can be compared
// only within one call.
struct RunFormat
{
    int Font = 0;
    int Color = 0; // 0: automatic
    int HalfPoints = 24;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// Appends text as RTF: ASCII as it is, the rest of code page 1251 as \'hh,
// anything else as \uN with "?" for readers that do not know \u.
void AppendText(QByteArray &out, QStringView text)
{
    static const char Hex[] = "0123456789abcdef";
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // These three characters are RTF syntax and would open a group or a word if written bare.
        if (u == u'\\' || u == u'{' || u == u'}') {
            out.append('\\');
            out.append(char(u));
        } else if (u == u'\t') {
            // The space ends the word; without it a following letter would become part of its
            // name.
            out.append("\\tab ");
        } else if (u >= 0x20 && u < 0x7F) {
            out.append(char(u));
        } else if (const int b = CodePage1251::FromUnicode(u); b >= 0) {
            out.append("\\'");
            // High half first: U+0410 is byte 0xC0 in code page 1251 and becomes \'c0.
            out.append(Hex[b >> 4]);
            out.append(Hex[b & 0xF]);
        } else {
            out.append("\\u");
            out.append(QByteArray::number(int(qint16(u))));
            out.append('?');
        }
    }
}

// Only the first family in the list counts; a missing or empty one gives the fallback.
QString FamilyOf(const QTextCharFormat &f, const QString &fallback)
{
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return fallback;
}

} // namespace

QByteArray RtfWriter::Write(const QTextDocument &document)
{
    const QFont defaultFont = document.defaultFont();
    // Qt reports -1 for a font whose size was set in pixels, hence the 12 points.
    const double defaultPoints = defaultFont.pointSizeF() > 0 ? defaultFont.pointSizeF() : 12.0;

    QStringList fonts;
    std::vector<TColor> colors;
    QByteArray body;
    std::optional<RunFormat> last;

    const auto fontIndex = [&](const QString &family) {
        qsizetype i = fonts.indexOf(family);
        if (i < 0) {
            fonts.append(family);
            i = fonts.size() - 1;
        }
        return int(i);
    };
    const auto colorIndex = [&](const QTextCharFormat &f) {
        const TColor c = CharFormat::ColorOf(f);
        if (c == clWindowText)
            return 0;
        auto it = std::find(colors.begin(), colors.end(), c);
        if (it == colors.end())
            it = colors.insert(colors.end(), c);
        // Number 0 is the automatic colour, so the first entry of the vector gets 1.
        return int(it - colors.begin()) + 1;
    };
    const auto formatOf = [&](const QTextCharFormat &f) {
        RunFormat r;
        // This call and the next may add to the tables, so formatOf is needed even for a format
        // that turns out equal to the last one.
        r.Font = fontIndex(FamilyOf(f, defaultFont.family()));
        r.Color = colorIndex(f);
        r.HalfPoints = CharFormat::HalfPointsOf(f, defaultPoints);
        const TFontStyles styles = CharFormat::StylesOf(f);
        r.Bold = styles.testFlag(fsBold);
        r.Italic = styles.testFlag(fsItalic);
        r.Underline = styles.testFlag(fsUnderline);
        r.StrikeOut = styles.testFlag(fsStrikeOut);
        return r;
    };
    // Writes only what differs from the run before.
    const auto switchTo = [&](const RunFormat &r) {
        // The first run writes every word, so the default values of RunFormat never decide what is
        // left out.
        const bool all = !last.has_value();
        const RunFormat p = last.value_or(RunFormat());
        QByteArray words;
        if (all || r.Font != p.Font)
            words += "\\f" + QByteArray::number(r.Font);
        if (all || r.HalfPoints != p.HalfPoints)
            words += "\\fs" + QByteArray::number(r.HalfPoints);
        if (all || r.Color != p.Color)
            words += "\\cf" + QByteArray::number(r.Color);
        if (all || r.Bold != p.Bold)
            words += r.Bold ? "\\b" : "\\b0";
        if (all || r.Italic != p.Italic)
            words += r.Italic ? "\\i" : "\\i0";
        if (all || r.Underline != p.Underline)
            words += r.Underline ? "\\ul" : "\\ulnone";
        if (all || r.StrikeOut != p.StrikeOut)
            words += r.StrikeOut ? "\\strike" : "\\strike0";
        if (!words.isEmpty()) {
            body += words;
            // The space keeps the text apart from the last word: bold "1" would otherwise read as
            // \b1.
            body += ' ';
        }
        last = r;
    };

    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            if (!piece.isValid())
                continue;
            switchTo(formatOf(piece.charFormat()));
            AppendText(body, piece.text());
        }
        // Every paragraph ends with \par, the last one too, as RTF writers do;
        // the reader takes a final break as the end of the last line.
        if (b.text().isEmpty())
            switchTo(formatOf(b.charFormat()));
        // An empty block has no fragments, so its own format was set just above to give the empty
        // line its size and font. The format stays in force after \par, which is why the next
        // block starts from it.
        body += "\\par\r\n";
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl";
    if (fonts.isEmpty())
        fonts.append(defaultFont.family());
    // The order must be that of the list, as the body refers to these positions. At least one
    // entry exists here, so \deff0 names a real font.
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 ";
        AppendText(out, fonts[i]);
        out += ";}";
    }
    // The lone semicolon is entry 0, the automatic colour.
    out += "}\r\n{\\colortbl ;";
    for (const TColor c : colors) {
        // Red is in the lowest byte: 0x0000FF gives \red255\green0\blue0.
        out += "\\red" + QByteArray::number(c & 0xFF) + "\\green" + QByteArray::number((c >> 8) & 0xFF)
            + "\\blue" + QByteArray::number((c >> 16) & 0xFF) + ';';
    }
    out += "}\r\n\\viewkind4\\uc1\\pard ";
    out += body;
    out += "}\r\n";
    return out;
}
