#pragma once
// One input as a stretch of the ticker feed: the first byte picks a chunk size, the rest is the
// stream, read through the line reader and the line parser in chunks of that size and as one
// chunk. Every tick must have four fields without ">" or a line end, finite prices and a record
// whose symbol ends in a NUL; and both readings must give the same ticks, however the chunks cut
// the lines. The libFuzzer target and the corpus replay of ordinary builds share it.

#include <cstddef>
#include <cstdint>

// False when a tick breaks the rules or the two readings differ.
bool FuzzFeedLines(const std::uint8_t *data, std::size_t size);
