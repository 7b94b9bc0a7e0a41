#pragma once

#include "text/Types.h"

#include <QTextCharFormat>

// What a character format of the text means to the program, in one place for
// the field, its RTF writer and its loader: bold is a weight of DemiBold or
// more, underline either of Qt's two underline properties, and a character
// without a brush of its own has the automatic colour.
namespace CharFormat {

// Font sizes a document can give, in half points, and the size of RTF's own
// default.
inline constexpr int MinHalfPoints = 2;
inline constexpr int MaxHalfPoints = 3276;
inline constexpr int DefaultHalfPoints = 24;

TFontStyles StylesOf(const QTextCharFormat &format);
// clWindowText for the automatic colour.
TColor ColorOf(const QTextCharFormat &format);
// The size in half points, within the bounds; defaultPoints when it has none.
int HalfPointsOf(const QTextCharFormat &format, double defaultPoints);

// Sets all four style flags, each on or off.
void SetStyles(QTextCharFormat &format, TFontStyles styles);
void SetColor(QTextCharFormat &format, TColor color);

} // namespace CharFormat
