// libFuzzer target: arbitrary bytes as the risk notice's rich-text document.

#include "tests/fuzz/RtfFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!FuzzRtf(data, size))
        std::abort();
    return 0;
}
