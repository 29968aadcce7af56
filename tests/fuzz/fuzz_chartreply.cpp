// libFuzzer target: arbitrary bytes as a reply of the chart-history service.

#include "tests/fuzz/ChartReplyFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!FuzzChartReply(data, size))
        std::abort();
    return 0;
}
