#pragma once
// One input as a rich-text document read to plain text. The libFuzzer target and the corpus
// replay of ordinary builds share it.

#include <cstddef>
#include <cstdint>

// False when the text has more characters than the document has bytes.
bool FuzzRtf(const std::uint8_t *data, std::size_t size);
