#pragma once

#include <array>
#include <cstdint>

// The 6 x 8 dot-matrix font of the board, in code page 866 order.
//
// Glyph of code c: the 6 bytes at 6c .. 6c+5, glyph column 0 (left) first.
// Bit r of a byte is row r+1 of the cell, counted from the top; a 0 bit is a
// lit LED, so six 0xFF bytes are a blank cell. Character glyphs leave row 8
// dark (the gap below the line) and, up to 0xF4, glyph column 5 dark (the gap
// between characters).
extern const std::array<std::uint8_t, 1536> Font6x8;
