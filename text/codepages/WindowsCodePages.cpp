#include "text/codepages/WindowsCodePages.h"

#include "text/codepages/CodePage1251.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace WindowsCodePages {
namespace {

[[maybe_unused]] const char *IconvName(int codePage)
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

// The code pages decoded here, in a fixed order: a table's index.
constexpr int CodePages[] = {437, 850, 866, 874, 932, 936, 949, 950, 1250, 1251, 1252,
                             1253, 1254, 1255, 1256, 1257, 1258, 1361, 10000};
constexpr std::size_t CodePageCount = std::size(CodePages);

int IndexOf(int codePage)
{
    for (std::size_t i = 0; i < CodePageCount; ++i)
        if (CodePages[i] == codePage)
            return int(i);
    return -1;
}

// One code page, complete: every byte, and for a double-byte code page every
// lead and trail pair. Built once with a converter of its own, which is
// closed when the table is done, and read-only from then on, so that any
// thread may read documents.
struct Table
{
    std::array<char32_t, 256> Chars{};
    std::array<bool, 256> Lead{};
    // (lead - 0x80) * 256 + trail, for the lead bytes of a double-byte code page.
    std::vector<char32_t> Pairs;

    char32_t Pair(unsigned char lead, unsigned char trail) const
    {
        return lead >= 0x80 && !Pairs.empty() ? Pairs[std::size_t(lead - 0x80) * 256 + trail] : Unknown;
    }
};

#ifdef _WIN32
// Windows converts its own code pages. A byte that has no character in a
// single-byte code page Windows passes on as the control character of that
// number; the document gets no character there, as from the C library's
// converter on Linux, so that a document reads the same on both.
class Converter
{
public:
    explicit Converter(int codePage) : FCodePage(UINT(codePage)) {}

    bool Valid() const { return IsValidCodePage(FCodePage); }

    // As below: the first character, -1 for none, -2 for a lead byte alone.
    int Convert(char *in, std::size_t inLeft)
    {
        const auto byte = static_cast<unsigned char>(in[0]);
        if (inLeft == 1 && IsDBCSLeadByteEx(FCodePage, byte))
            return -2;
        wchar_t out[4] = {};
        const int n = MultiByteToWideChar(FCodePage, MB_ERR_INVALID_CHARS, in, int(inLeft), out, 4);
        if (n <= 0)
            return -1;
        if (IS_HIGH_SURROGATE(out[0])) {
            if (n < 2 || !IS_LOW_SURROGATE(out[1]))
                return -1;
            return int(0x10000 + ((char32_t(out[0]) - 0xD800) << 10) + (char32_t(out[1]) - 0xDC00));
        }
        if (inLeft == 1 && out[0] == byte && byte >= 0x80 && byte <= 0x9F)
            return -1;
        return int(out[0]);
    }

private:
    UINT FCodePage;
};
#else
class Converter
{
public:
    explicit Converter(int codePage) : FCd(iconv_open("UTF-32LE", IconvName(codePage))) {}
    ~Converter()
    {
        if (Valid())
            iconv_close(FCd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool Valid() const { return FCd != reinterpret_cast<iconv_t>(-1); }

    // The first character that the bytes give, -1 when they give none, -2
    // when they are the start of a longer sequence.
    int Convert(char *in, std::size_t inLeft)
    {
        std::array<char, 32> out{};
        char *outPtr = out.data();
        std::size_t outLeft = out.size();
        iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t r = iconv(FCd, &in, &inLeft, &outPtr, &outLeft);
        const int err = r == std::size_t(-1) ? errno : 0;
        // Converters that wait for combining marks give their character on flush.
        iconv(FCd, nullptr, nullptr, &outPtr, &outLeft);
        if (out.size() - outLeft >= 4) {
            const std::uint32_t cp
                = std::uint32_t(static_cast<unsigned char>(out[0]))
                | std::uint32_t(static_cast<unsigned char>(out[1])) << 8
                | std::uint32_t(static_cast<unsigned char>(out[2])) << 16
                | std::uint32_t(static_cast<unsigned char>(out[3])) << 24;
            return cp <= 0x10FFFF ? int(cp) : -1;
        }
        return err == EINVAL ? -2 : -1;
    }

private:
    iconv_t FCd;
};
#endif

std::unique_ptr<const Table> Build(int codePage)
{
    auto t = std::make_unique<Table>();
    for (int b = 0; b < 0x80; ++b)
        t->Chars[b] = char32_t(b);
    if (codePage == 1251) {
        for (int b = 0x80; b < 0x100; ++b) {
            const char16_t u = CodePage1251::ToUnicode(static_cast<unsigned char>(b));
            t->Chars[b] = u == 0xFFFD ? Unknown : u;
        }
        return t;
    }
    Converter cd(codePage);
    if (!cd.Valid()) {
        for (int b = 0x80; b < 0x100; ++b)
            t->Chars[b] = Unknown;
        return t;
    }
    for (int b = 0x80; b < 0x100; ++b) {
        char in = static_cast<char>(b);
        int result = cd.Convert(&in, 1);
        if (result == -2) {
            t->Lead[b] = true;
            result = -1;
        }
        t->Chars[b] = result < 0 ? Unknown : char32_t(result);
    }
    for (int lead = 0x80; lead < 0x100; ++lead) {
        if (!t->Lead[lead])
            continue;
        if (t->Pairs.empty())
            t->Pairs.assign(128 * 256, Unknown);
        for (int trail = 0; trail < 0x100; ++trail) {
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const int r = cd.Convert(in, 2);
            t->Pairs[std::size_t(lead - 0x80) * 256 + std::size_t(trail)] = r < 0 ? Unknown : char32_t(r);
        }
    }
    return t;
}

const Table &TableOf(int codePage)
{
    struct Slot
    {
        std::once_flag Once;
        std::unique_ptr<const Table> Built;
    };
    static std::array<Slot, CodePageCount> tables;
    int i = IndexOf(codePage);
    if (i < 0)
        i = IndexOf(Ansi);
    Slot &slot = tables[std::size_t(i)];
    std::call_once(slot.Once, [&slot, i] { slot.Built = Build(CodePages[i]); });
    return *slot.Built;
}

} // namespace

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
    return IndexOf(codePage) >= 0;
}

char32_t Decode(int codePage, unsigned char byte, bool &isLead)
{
    const Table &t = TableOf(codePage);
    isLead = t.Lead[byte];
    return t.Chars[byte];
}

char32_t DecodePair(int codePage, unsigned char lead, unsigned char trail)
{
    return TableOf(codePage).Pair(lead, trail);
}

} // namespace WindowsCodePages
