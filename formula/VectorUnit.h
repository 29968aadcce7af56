#pragma once
// String and hash routines of the libraries may leave the upper halves of the AVX registers in
// use. Loops built for plain SSE2, as ours are, then run several times slower on some processors
// until those halves are cleared, so the engine clears them right before it computes a series.

namespace vectorunit {

void ClearUpperHalves();

}  // namespace vectorunit
