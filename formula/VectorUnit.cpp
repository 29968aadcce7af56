/*
 * On x86-64 GCC or Clang builds the clear runs only when the processor reports AVX; on other
 * builds ClearUpperHalves does nothing.
 */
#include "formula/VectorUnit.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

namespace {

__attribute__((target("avx"))) void zeroUpper()
{
    _mm256_zeroupper();
}

}  // namespace

void vectorunit::ClearUpperHalves()
{
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpper();
}

#else

void vectorunit::ClearUpperHalves() {}

#endif
