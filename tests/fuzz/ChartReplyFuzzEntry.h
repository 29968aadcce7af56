#pragma once
// One input as a chart-history reply. The libFuzzer target and the corpus replay of ordinary
// builds share it.

#include <cstddef>
#include <cstdint>

// False when the reader keeps a bar it should drop, yields more bars than whole records, or
// reads bars that do not write back to the same bytes.
bool FuzzChartReply(const std::uint8_t *data, std::size_t size);
