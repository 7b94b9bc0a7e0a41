#pragma once

// Decoding of the Windows code pages that RTF documents name through
// \ansicpgN, \cpgN and \fcharsetN. Code page 1251 comes from our own table;
// each of the others is built in full from the C library's converter (on
// Windows, the system's) the first time it is needed, and only read after
// that: safe from any thread.
namespace WindowsCodePages {

inline constexpr int Ansi = 1252;
inline constexpr char32_t Unknown = 0xFFFD;

// The code page of a font charset (0 -> 1252, 204 -> 1251, 238 -> 1250, ...),
// 0 when the charset names none (the default and the symbol charsets).
int OfCharset(int charset);

// True when the code page can be decoded here.
bool Supported(int codePage);

// The character of one byte, or Unknown; for a lead byte of a double-byte
// code page, Unknown with isLead set.
char32_t Decode(int codePage, unsigned char byte, bool &isLead);

// The character of a lead byte and its trail byte, or Unknown.
char32_t DecodePair(int codePage, unsigned char lead, unsigned char trail);

} // namespace WindowsCodePages
