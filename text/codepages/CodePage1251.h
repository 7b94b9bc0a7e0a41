#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Code page 1251 (Windows Cyrillic), the code page of the edited text.
// Written once here so that every part of the program converts alike.
namespace CodePage1251 {

// The character that stands for anything this code page cannot hold.
inline constexpr char Substitute = '?';

// Unicode of one byte; the one undefined byte 0x98 gives U+FFFD.
char16_t ToUnicode(unsigned char byte) noexcept;

// The byte of one code point, or -1 when the code page has none.
int FromUnicode(char32_t codePoint) noexcept;

inline bool CanEncode(char32_t codePoint) noexcept { return FromUnicode(codePoint) >= 0; }

QString Decode(QByteArrayView bytes);

// Every code point that the code page cannot hold becomes one Substitute,
// a surrogate pair included, so that one character stays one byte.
QByteArray Encode(QStringView text);

// The text with every character that the code page cannot hold replaced by
// Substitute: what survives a round trip through Encode and Decode.
QString Sanitize(QStringView text);

} // namespace CodePage1251
