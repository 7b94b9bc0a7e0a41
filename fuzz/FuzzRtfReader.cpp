// Feeds arbitrary bytes to the RTF tokenizer and to the reader built on it.
// Beyond the sanitizers' checks it asserts what the loader relies on: the
// tokenizer always moves on and stays inside its input, and the reader's runs
// are never empty.
#include "platform/CodePage1251.h"
#include "platform/RtfReader.h"
#include "platform/RtfTokenizer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    RtfTokenizer tokens(input);
    std::size_t last = 0;
    for (;;) {
        const RtfTokenizer::Token t = tokens.Next();
        if (t.kind == RtfTokenizer::Kind::End)
            break;
        if (tokens.Offset() <= last || tokens.Offset() > size)
            std::abort();
        if (t.Word.size() > RtfTokenizer::MaxWordLength)
            std::abort();
        if (!t.Data.empty() && (t.Data.data() < input.data() || t.Data.data() + t.Data.size() > input.data() + size))
            std::abort();
        last = tokens.Offset();
    }

    for (const RtfReader::Piece &p : RtfReader::Read(input)) {
        if (p.IsBreak != p.Text.isEmpty())
            std::abort();
        if (p.Fmt.HalfPoints < RtfReader::MinHalfPoints || p.Fmt.HalfPoints > RtfReader::MaxHalfPoints)
            std::abort();
        const QString s = CodePage1251::Sanitize(p.Text);
        if (s.size() > p.Text.size())
            std::abort();
    }
    return 0;
}
