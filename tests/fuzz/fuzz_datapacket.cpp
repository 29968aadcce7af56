// libFuzzer target: arbitrary bytes as a data packet, read, written and read again.

#include "tests/fuzz/DataPacketFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!FuzzDataPacket(data, size))
        std::abort();
    return 0;
}
