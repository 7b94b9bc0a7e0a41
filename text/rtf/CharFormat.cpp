/*
 * Translates between Qt's character formats and the program's own style flags, colours and
 * half-point sizes. The readers accept each way Qt can express an attribute, while the setters
 * write one fixed form of it.
 */
#include "text/rtf/CharFormat.h"

#include <QBrush>
#include <QFont>

namespace CharFormat {

TFontStyles StylesOf(const QTextCharFormat &format)
{
    TFontStyles s;
    if (format.fontWeight() >= QFont::DemiBold)
        s |= fsBold;
    if (format.fontItalic())
        s |= fsItalic;
    if (format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline)
        s |= fsUnderline;
    if (format.fontStrikeOut())
        s |= fsStrikeOut;
    return s;
}

TColor ColorOf(const QTextCharFormat &format)
{
    // Without this test a format that sets no colour would read as black, indistinguishable from
    // text made black on purpose.
    if (!format.hasProperty(QTextFormat::ForegroundBrush) || format.foreground().style() == Qt::NoBrush)
        return clWindowText;
    return QColorToColor(format.foreground().color());
}

int HalfPointsOf(const QTextCharFormat &format, double defaultPoints)
{
    const double points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : defaultPoints;
    // Rounded first, then bounded: 10.5 points give 21, while 0.5 points give 1 and are raised to
    // 2.
    return qBound(MinHalfPoints, qRound(points * 2), MaxHalfPoints);
}

void SetStyles(QTextCharFormat &format, TFontStyles styles)
{
    format.setFontWeight(styles.testFlag(fsBold) ? QFont::Bold : QFont::Normal);
    format.setFontItalic(styles.testFlag(fsItalic));
    format.setFontUnderline(styles.testFlag(fsUnderline));
    format.setFontStrikeOut(styles.testFlag(fsStrikeOut));
}

void SetColor(QTextCharFormat &format, TColor color)
{
    format.setForeground(QBrush(ColorToQColor(color)));
}

} // namespace CharFormat
