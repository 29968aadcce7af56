#pragma once
// One input as a data packet: whatever the reader takes, the writer writes, and the written
// packet reads back to a table that writes the same bytes again. The libFuzzer target and the
// corpus replay of ordinary builds share it.

#include <cstddef>
#include <cstdint>

// False when a packet that was read does not come back the same.
bool FuzzDataPacket(const std::uint8_t *data, std::size_t size);
