#pragma once
// One input as formula text: compiled and, when it compiles, run over a small fixed bar history
// that every input's engine shares, its messages discarded. The libFuzzer target and the corpus replay of ordinary builds share it.

#include <cstddef>
#include <cstdint>

// False when a run reports more lines than were compiled or leaves a count beyond a series capacity.
bool FuzzFormula(const std::uint8_t *data, std::size_t size);
