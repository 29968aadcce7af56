// libFuzzer target: arbitrary bytes as formula text, compiled and run over generated bars.

#include "tests/fuzz/FormulaFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!FuzzFormula(data, size))
        std::abort();
    return 0;
}
