#pragma once

// Wider vector code chosen at run time: a function marked RYX_AVX2_FUNCTION is compiled for AVX2
// whatever the build's base target, and its callers check pluginCpuHasAvx2() before they call it
// (else they run the base code). AVX2 does not bring FMA with it, so no multiply and add are
// fused there: every lane rounds as the base code does, and the choice never changes a result.
// Where the compiler cannot compile for another target, RYX_HAS_AVX2_FUNCTIONS is 0.

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define RYX_HAS_AVX2_FUNCTIONS 1
#define RYX_AVX2_FUNCTION __attribute__((target("avx2")))
#else
#define RYX_HAS_AVX2_FUNCTIONS 0
#define RYX_AVX2_FUNCTION
#endif

namespace ryx
{
/** True when the processor runs AVX2 (and the build has AVX2 functions). */
inline bool pluginCpuHasAvx2() noexcept
{
#if RYX_HAS_AVX2_FUNCTIONS
    // Reads the feature bits libgcc fills in before any constructor runs: no guard, no lock.
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}
} // namespace ryx
