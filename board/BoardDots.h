#pragma once

#include "text/Types.h"

#include <QImage>

// A dot's side in pixels until a board is given another.
inline constexpr int DefaultDotSize = 5;

// The LED pictures, made for the dot size and pixel ratio that were set last
// (DefaultDotSize at ratio 1 until then): a black square holding a
// black-rimmed disc in the LED colour, with devicePixelRatio set to the ratio.
// Each board draws with its own copies, so that boards of different sizes do
// not spoil each other's.
extern QImage OffDot;
extern QImage RedDot;
extern QImage GreenDot;
extern QImage YellowDot;

// Redraws Picture as one LED of Color, Size x Size pixels; at a Ratio above 1
// the disc is drawn on Size * Ratio device pixels, so that it stays round on a
// high-density screen instead of being a blown-up small one.
void MakeDotImage(QImage &Picture, int Size, TColor Color, int Ratio = 1);
// The four LED pictures, each in its colour (grey for an unlit LED), made
// red, green, yellow and then off.
void MakeDotImages(QImage &Off, QImage &Red, QImage &Green, QImage &Yellow, int Size, int Ratio = 1);
