#pragma once

#include <QColor>
#include <QFlags>
#include <cstdint>

// A colour value of the form $00BBGGRR, as documents and the board use it.
// Values with the high bit set are system colours, which are no RGB value.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
// The automatic text colour: what a character without a colour of its own reads as.
inline constexpr TColor clWindowText = TColor(0x80000008u);

inline constexpr TColor RGBToColor(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

inline QColor ColorToQColor(TColor c)
{
    if (c == clWindowText)
        return QColor(Qt::black);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

inline TColor QColorToColor(const QColor &c)
{
    return RGBToColor(c.red(), c.green(), c.blue());
}

enum TFontStyle : unsigned {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)
