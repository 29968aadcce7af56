// libFuzzer target: arbitrary bytes as a binary message, read, written and read again.

#include "tests/fuzz/BinMessageFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!FuzzBinMessage(data, size))
        std::abort();
    return 0;
}
