#pragma once
// One input as the events data of a poll answer: split into its messages, which join back to
// the same; every message that reads as an event is written again and reads back the same. The
// libFuzzer target and the corpus replay of ordinary builds share it.

#include <cstddef>
#include <cstdint>

// False when the messages or an event that was read do not come back the same.
bool FuzzEventsData(const std::uint8_t *data, std::size_t size);
