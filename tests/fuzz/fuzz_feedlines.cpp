// libFuzzer target: arbitrary bytes as a stretch of the ticker feed, read in chunks and whole.

#include "tests/fuzz/FeedLinesFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!FuzzFeedLines(data, size))
        std::abort();
    return 0;
}
