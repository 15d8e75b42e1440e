#pragma once
// Loop-heavy routines are compiled twice: a baseline copy and, on x86-64, a copy for AVX2 whose
// vectorised loops are twice as wide, chosen once at run time. Both copies do the same integer
// and IEEE double operations (no fused multiply-add: the library builds with -ffp-contract=off),
// so their results are identical. Internal to formats/raster.

// The helpers of such a routine are always inlined into both copies: a 32-byte vector passes
// differently with and without AVX, so no call may cross from one copy's code into the other's.
#define QZIC_RASTER_INLINE inline __attribute__((always_inline))

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QZIC_RASTER_AVX2 __attribute__((target("avx2"), flatten))
#define QZIC_RASTER_BASELINE __attribute__((flatten))
#else
#define QZIC_RASTER_AVX2
#define QZIC_RASTER_BASELINE
#endif

namespace wk::qzic::raster {

// QZIC_RASTER_BASELINE_ONLY builds a library that always takes the baseline copy, so that the
// tests can check it on machines that have AVX2.
inline bool HasAvx2() noexcept {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(QZIC_RASTER_BASELINE_ONLY)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

} // namespace wk::qzic::raster
