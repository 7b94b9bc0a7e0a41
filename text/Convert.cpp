/*
 * Reads the bytes once from left to right, sign, base prefix, then digits, and throws for input
 * that is not one whole number in the range of int; blanks are not skipped.
 */
#include "text/Convert.h"

#include "text/codepages/CodePage1251.h"
#include "text/Exceptions.h"

#include <limits>

int StrToInt(const QByteArray &text)
{
    const auto fail = [&]() -> int {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value")
                                .arg(CodePage1251::Decode(text)));
    };
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty text and a sign or prefix with no digit after it.
    if (i == text.size())
        return fail();
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return fail();
        value = value * base + digit;
        // One above the maximum passes for now, as -2147483648 is built up as 2147483648 and
        // negated later; stopping here also keeps long input from overflowing value.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return fail();
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return fail();
    return int(value);
}
