// libFuzzer target: arbitrary bytes as the events data of a poll answer, split and each event
// read, written and read again.

#include "tests/fuzz/EventsDataFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!FuzzEventsData(data, size))
        std::abort();
    return 0;
}
