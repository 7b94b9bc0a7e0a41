#pragma once

#include <cstdint>

// The board string, as the editor writes it and the board reads it: a run of
//   characters  one byte 0x20..0xFF in code page 866, also a glyph of the font;
//   switches    AttrSwitch and an attribute code, for the characters after it;
//   pauses      PauseCode and a byte holding the seconds (0 to 9).
// No header, length or terminator. On the board a pause takes two blank cells,
// the first with the attribute PauseCode, the second holding the seconds.
namespace BoardFormat {

inline constexpr char AttrSwitch = 0x10;
inline constexpr char PauseCode = 0x11;
// The smallest byte that is a character.
inline constexpr unsigned char FirstChar = 0x20;

// An attribute code is a mode base plus a colour index.
enum TMode : std::uint8_t { Steady = 0, Flash = 4, ScrollUp = 8, ScrollDown = 12 };
enum TColorIndex : std::uint8_t { NoColor = 0, Red = 1, Green = 2, Yellow = 3 };
inline constexpr std::uint8_t ModeMask = 12;
inline constexpr std::uint8_t ColorMask = 3;

constexpr std::uint8_t AttrCode(TMode mode, TColorIndex color)
{
    return std::uint8_t(int(mode) + int(color));
}
constexpr TMode ModeOf(int code)
{
    return TMode(code & ModeMask);
}
constexpr TColorIndex ColorOf(int code)
{
    return TColorIndex(code & ColorMask);
}
// The twelve codes an encoder writes after a switch: 1..3, 5..7, 9..11, 13..15.
constexpr bool IsAttrCode(int code)
{
    return code >= 1 && code <= 15 && ColorOf(code) != NoColor;
}

} // namespace BoardFormat
