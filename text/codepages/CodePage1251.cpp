/*
 * Converts between code page 1251 and Unicode by three ranges: ASCII maps to itself, the top 64
 * bytes to the Cyrillic letters by an offset, and the 64 bytes between them through a table. The
 * whole-text functions go through the two single-character ones, so both directions share that
 * table.
 */
#include "text/codepages/CodePage1251.h"

#include <array>

namespace CodePage1251 {
namespace {

constexpr char16_t Undefined = 0xFFFD;

// Bytes 0x80..0xBF; 0xC0..0xFF are the letters U+0410..U+044F in order.
constexpr std::array<char16_t, 64> High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    Undefined, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

} // namespace

char16_t ToUnicode(unsigned char byte) noexcept
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return char16_t(0x0410 + (byte - 0xC0));
    // Only 0x80..0xBF get here, so the index is 0..63; byte 0x98 is entry 24, Undefined.
    return High[byte - 0x80];
}

int FromUnicode(char32_t cp) noexcept
{
    if (cp < 0x80)
        return int(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return int(0xC0 + (cp - 0x0410));
    // Undefined is itself an entry of the table, so without this test the search would answer 0x98
    // for U+FFFD.
    if (cp == Undefined)
        return -1;
    for (std::size_t i = 0; i < High.size(); ++i) {
        if (High[i] == cp)
            return int(0x80 + i);
    }
    return -1;
}

QString Decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(ToUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}

QByteArray Encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A lone surrogate fails this test and becomes Substitute below, having no byte.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(Substitute);
            ++i;
            continue;
        }
        const int b = FromUnicode(c.unicode());
        out.append(b >= 0 ? char(b) : Substitute);
    }
    return out;
}

QString Sanitize(QStringView text)
{
    return Decode(Encode(text));
}

} // namespace CodePage1251
