// Feeds arbitrary bytes to the RTF tokenizer and to the reader built on it;
// beyond the sanitizers' checks, what RtfReaderHolds states must hold.
#include "fuzz/RtfReaderChecks.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!RtfReaderHolds(std::string_view(reinterpret_cast<const char *>(data), size)))
        std::abort();
    return 0;
}
