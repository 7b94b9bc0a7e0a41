/*
 * Cuts RTF bytes into tokens, one for each call of Next. Next looks at the byte at FPos and
 * handles braces, line ends and plain text itself, while a backslash goes to ReadControl. FPos is
 * the only state that changes and it moves forward only, so the scan must end. Word and Data are
 * views into the input, so the caller's bytes must outlive the tokens.
 */
#include "text/rtf/RtfTokenizer.h"

#include <algorithm>
#include <limits>

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for a byte that is no hex digit, which ReadControl uses as its stop test. Example: 'b'
// gives 98 - 97 + 10 = 11.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

RtfTokenizer::Token Make(RtfTokenizer::Kind kind)
{
    RtfTokenizer::Token t;
    t.kind = kind;
    return t;
}

} // namespace

RtfTokenizer::Token RtfTokenizer::Next()
{
    const std::size_t n = FInput.size();
    while (FPos < n) {
        const char c = FInput[FPos];
        switch (c) {
        case '{':
            ++FPos;
            return Make(Kind::GroupOpen);
        case '}':
            ++FPos;
            return Make(Kind::GroupClose);
        case '\\': {
            Token t = ReadControl();
            // End from ReadControl means only that nothing is to be reported. FPos is already past
            // the broken escape, so the loop goes on: \'4z drops \'4 and then gives the text "z".
            if (t.kind != Kind::End)
                return t;
            continue; // a malformed \' or a lone backslash at the end
        }
        case '\r':
        case '\n':
            // Line ends between tokens carry nothing in RTF.
            ++FPos;
            continue;
        default: {
            const std::size_t start = FPos;
            // The first byte is known to be none of the stop bytes, so the run holds at least one
            // byte and FPos advances.
            while (FPos < n) {
                const char d = FInput[FPos];
                if (d == '{' || d == '}' || d == '\\' || d == '\r' || d == '\n')
                    break;
                ++FPos;
            }
            Token t = Make(Kind::Text);
            t.Data = FInput.substr(start, FPos - start);
            return t;
        }
        }
    }
    return Make(Kind::End);
}

RtfTokenizer::Token RtfTokenizer::ReadControl()
{
    const std::size_t n = FInput.size();
    ++FPos; // the backslash
    if (FPos >= n)
        return Make(Kind::End);

    const char c = FInput[FPos];
    if (c == '\'') {
        ++FPos;
        int value = 0;
        int digits = 0;
        while (digits < 2 && FPos < n && HexValue(FInput[FPos]) >= 0) {
            // The first digit is the high one: \'e9 gives 14, then 14 * 16 + 9 = 233.
            value = value * 16 + HexValue(FInput[FPos]);
            ++FPos;
            ++digits;
        }
        // A cut escape (the file ends or a non-hex character follows) is dropped.
        if (digits < 2)
            return Make(Kind::End);
        Token t = Make(Kind::HexByte);
        t.Param = value;
        return t;
    }
    if (!IsLetter(c)) {
        ++FPos;
        Token t = Make(Kind::ControlSymbol);
        // The cast keeps bytes above 0x7F in 128..255 where char is signed.
        t.Param = static_cast<unsigned char>(c);
        return t;
    }

    const std::size_t start = FPos;
    while (FPos < n && IsLetter(FInput[FPos]))
        ++FPos;
    Token t = Make(Kind::ControlWord);
    t.Word = FInput.substr(start, std::min(FPos - start, MaxWordLength));

    bool negative = false;
    // A minus belongs to the number only when a digit follows. In \b-x the word is "b" and "-x"
    // stays as text.
    if (FPos + 1 < n && FInput[FPos] == '-' && IsDigit(FInput[FPos + 1])) {
        negative = true;
        ++FPos;
    }
    if (FPos < n && IsDigit(FInput[FPos])) {
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (FPos < n && IsDigit(FInput[FPos])) {
            if (digits < MaxParamDigits)
                value = value * 10 + (FInput[FPos] - '0');
            ++digits;
            ++FPos;
        }
        // Ten digits fit easily in 64 bits. A longer number is replaced by a huge value, which can
        // still be negated and which the clamp below turns into the 32-bit limit.
        if (digits > MaxParamDigits)
            value = std::numeric_limits<std::int64_t>::max() / 2;
        if (negative)
            value = -value;
        value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
        t.HasParam = true;
        t.Param = static_cast<std::int32_t>(value);
    }
    // One space ends the word and belongs to it.
    if (FPos < n && FInput[FPos] == ' ')
        ++FPos;

    if (t.Word == "bin") {
        // \binN: N raw bytes follow; a count past the end takes what is there.
        const std::size_t want = t.HasParam && t.Param > 0 ? static_cast<std::size_t>(t.Param) : 0;
        // FPos never passes n, so the subtraction cannot wrap around.
        const std::size_t take = std::min(want, n - FPos);
        Token b = Make(Kind::Binary);
        b.Data = FInput.substr(FPos, take);
        b.HasParam = t.HasParam;
        b.Param = t.Param;
        // Stepping over the raw bytes keeps braces and backslashes among them from being read as
        // RTF.
        FPos += take;
        return b;
    }
    return t;
}
