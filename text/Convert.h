#pragma once

#include <QByteArray>

// A code page 1251 string as a decimal integer (an optional sign, then
// digits) or, after "$" or "0x", a hexadecimal one. Anything else raises
// EConvertError "'%s' is not a valid integer value".
int StrToInt(const QByteArray &text);
