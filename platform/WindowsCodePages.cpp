/*
 * Decodes single bytes and lead-trail pairs of Windows code pages to Unicode. Each page gets a
 * table, built when first asked for and then kept: the characters of its 256 bytes, its lead byte
 * flags and, except for 1251, an iconv converter. Decode reads the finished table, while
 * DecodePair runs the converter again. Tables and converters are shared without a lock, so calls
 * must not overlap between threads.
 */
#include "platform/WindowsCodePages.h"

#include "platform/CodePage1251.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <map>
#include <memory>

namespace WindowsCodePages {
namespace {

// Null means that the page is unknown here. 1251 is not listed because Table fills it from
// CodePage1251, without iconv; Supported therefore tests for it separately.
const char *IconvName(int codePage)
{
    switch (codePage) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 866: return "CP866";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "CP1361";
    case 10000: return "MACINTOSH";
    default: return nullptr;
    }
}

struct Table
{
    explicit Table(int codePage)
    {
        // The lower half is taken as ASCII for every page, without asking the converter.
        for (int b = 0; b < 0x80; ++b)
            Chars[b] = char32_t(b);
        if (codePage == 1251) {
            for (int b = 0x80; b < 0x100; ++b) {
                const char16_t u = CodePage1251::ToUnicode(static_cast<unsigned char>(b));
                // U+FFFD is turned into Unknown, so that both ways of filling the table mark an
                // undefined byte alike.
                Chars[b] = u == 0xFFFD ? Unknown : u;
            }
            return;
        }
        // Naming the byte order keeps a byte order mark out of the output and lets Convert
        // assemble the character the same way on any machine.
        Cd = iconv_open("UTF-32LE", IconvName(codePage));
        if (Cd == reinterpret_cast<iconv_t>(-1)) {
            // iconv_open reports failure as -1; null is kept instead, which Convert and the
            // destructor test for.
            Cd = nullptr;
            return;
        }
        for (int b = 0x80; b < 0x100; ++b) {
            char in = static_cast<char>(b);
            int result = Convert(&in, 1);
            // A byte that is incomplete alone is a lead byte, such as 0x82 in page 932. It has no
            // character of its own, so Chars holds Unknown and Lead tells the two cases apart.
            if (result == -2) {
                Lead[b] = true;
                result = -1;
            }
            Chars[b] = result < 0 ? Unknown : char32_t(result);
        }
    }
    ~Table()
    {
        if (Cd)
            iconv_close(Cd);
    }
    // A copy would close the same converter twice.
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // The first character that the bytes give, -1 when they give none, -2
    // when they are the start of a longer sequence.
    int Convert(char *in, std::size_t inLeft)
    {
        if (!Cd)
            return -1;
        std::array<char, 32> out{};
        char *outPtr = out.data();
        std::size_t outLeft = out.size();
        // Back to the initial state, so that nothing left from an earlier, incomplete sequence
        // colours this one.
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t r = iconv(Cd, &in, &inLeft, &outPtr, &outLeft);
        // errno is read before the calls below can overwrite it.
        const int err = r == std::size_t(-1) ? errno : 0;
        // Converters that wait for combining marks give their character on flush.
        iconv(Cd, nullptr, nullptr, &outPtr, &outLeft);
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        // Four bytes make one character: 0x80 in page 866 comes out as 10 04 00 00, which is
        // U+0410. Anything after the first character is ignored.
        if (out.size() - outLeft >= 4) {
            const std::uint32_t cp
                = std::uint32_t(static_cast<unsigned char>(out[0]))
                | std::uint32_t(static_cast<unsigned char>(out[1])) << 8
                | std::uint32_t(static_cast<unsigned char>(out[2])) << 16
                | std::uint32_t(static_cast<unsigned char>(out[3])) << 24;
            return cp <= 0x10FFFF ? int(cp) : -1;
        }
        // EINVAL is iconv's word for input that stops in the middle of a sequence.
        return err == EINVAL ? -2 : -1;
    }

    std::array<char32_t, 256> Chars{};
    std::array<bool, 256> Lead{};
    iconv_t Cd = nullptr;
};

Table &TableOf(int codePage)
{
    static std::map<int, std::unique_ptr<Table>> tables;
    // Replaced before the lookup, so that all unsupported numbers share the Ansi table instead of
    // adding entries of their own.
    if (!Supported(codePage))
        codePage = Ansi;
    auto &slot = tables[codePage];
    if (!slot)
        slot = std::make_unique<Table>(codePage);
    return *slot;
}

} // namespace

// Maps a Windows font charset to its code page. A charset not listed gives 0, which is not
// Supported, so Decode would read it as Ansi.
int OfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

bool Supported(int codePage)
{
    return codePage == 1251 || IconvName(codePage) != nullptr;
}

char32_t Decode(int codePage, unsigned char byte, bool &isLead)
{
    const Table &t = TableOf(codePage);
    isLead = t.Lead[byte];
    return t.Chars[byte];
}

char32_t DecodePair(int codePage, unsigned char lead, unsigned char trail)
{
    Table &t = TableOf(codePage);
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    // Both negative results, invalid and incomplete, become Unknown here. Call this when Decode
    // has set isLead for the first byte.
    const int r = t.Convert(in, 2);
    return r < 0 ? Unknown : char32_t(r);
}

} // namespace WindowsCodePages
