#pragma once
// One input through sysinfo-tool's dump and create: whatever the programs accept has to come
// back byte for byte. The libFuzzer target and the corpus replay of ordinary builds share it.

#include <cstddef>
#include <cstdint>

// False when the input dumps to a description that does not create it again.
bool FuzzSysInfoDescription(const std::uint8_t *data, std::size_t size);
