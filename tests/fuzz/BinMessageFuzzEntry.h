#pragma once
// One input as a binary message: whatever the reader takes, read as a run of variants, is
// written again, and the written message reads back to the same names and values. The
// libFuzzer target and the corpus replay of ordinary builds share it.

#include <cstddef>
#include <cstdint>

// False when a message that was read does not come back the same.
bool FuzzBinMessage(const std::uint8_t *data, std::size_t size);
