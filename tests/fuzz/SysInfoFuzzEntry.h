#pragma once
// One input through every reader of system information files. The libFuzzer target and the
// corpus replay of ordinary builds share it.

#include <cstddef>
#include <cstdint>

void FuzzSysInfo(const std::uint8_t *data, std::size_t size);
