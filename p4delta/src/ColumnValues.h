#pragma once
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#ifdef __SSE4_1__
#include <smmintrin.h>
#endif

// The value words of the column encoders: seconds, millisecond remainders, rounding half away from
// zero, and conversions of a rounded double to a column's integer type.
namespace p4delta {

// Half away from zero: x < 0: ceil(x - 0.5), else floor(x + 0.5).
inline double roundHalfAway(double x) { return x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5); }

// Truncation toward zero into the integer type, saturating at its bounds: a value the type cannot
// hold (an unset price of DBL_MAX divided by a tick, an infinity) would otherwise be undefined
// behaviour and garbage on the wire. NaN gives 0. `saturated`, when given, is set for both.
template <typename I>
inline I saturatingCast(double x, bool* saturated = nullptr) {
    // The bounds as doubles: 2^31 and 2^63 are exact, so `x < upper` excludes every value that
    // rounds up past the largest integer.
    constexpr double lower = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double upper = -lower;
    if (x >= lower && x < upper) {
        return static_cast<I>(x);
    }
    if (saturated) {
        *saturated = true;
    }
    if (std::isnan(x)) {
        return 0;
    }
    return x < 0 ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
}

// x rounded half away from zero, as int64 (saturating, see saturatingCast).
inline int64_t rounded64(double x) { return saturatingCast<int64_t>(roundHalfAway(x)); }

// value / divisor in whole units, rounded half away from zero (saturating, see saturatingCast).
inline int64_t unitsOf64(double value, double divisor) { return rounded64(value / divisor); }
inline int32_t unitsOf32(double value, double divisor, bool* saturated = nullptr) {
    return saturatingCast<int32_t>(roundHalfAway(value / divisor), saturated);
}

// For the vector conversions (the array form below, and WideUnits.h): whether they may divide by
// multiplying with the reciprocal of divisor (a normal double, far from overflow), and how far from
// every half unit, times |q| + 1, such a quotient q must lie to round as the quotient does.
inline bool reciprocalServes(double divisor) {
    const double magnitude = std::fabs(divisor);
    return magnitude >= 0x1p-1000 && magnitude <= 0x1p1000;
}
constexpr double kHalfUnitMargin = 0x1p-50;

// out[i] = unitsOf64(values[i], divisor) for every i, with the same results. Where the machine
// has SSE4.1, two values per step by the reciprocal: q = x * (1 / divisor) lies within 3.01 ulp of
// the rounded quotient x / divisor, so where q is further than 2^-50 (|q| + 1) from every half
// unit, the quotient rounds (as roundHalfAway computes it) to the same integer as q; a pair with
// a value nearer a half unit, out of that range, an infinity or a NaN is divided as alone. A
// divisor whose reciprocal is not a normal double goes value by value.
template <size_t N>
inline void unitsOf64(const double (&values)[N], double divisor, int64_t (&out)[N]) {
    size_t i = 0;
#ifdef __SSE4_1__
    if (reciprocalServes(divisor)) {
        const __m128d reciprocal = _mm_set1_pd(1.0 / divisor);
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d margin = _mm_set1_pd(kHalfUnitMargin);
        const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
        // Unrolled, and each pair from two scalars: the values are mostly just computed, and a
        // 16-byte load of two of them from memory would wait for their two stores to complete.
#pragma GCC unroll 16
        for (; i + 2 <= N; i += 2) {
            const __m128d q = _mm_mul_pd(_mm_set_pd(values[i + 1], values[i]), reciprocal);
            const __m128d a = _mm_and_pd(q, absMask);
            const __m128d fromHalf = _mm_and_pd(
                _mm_sub_pd(_mm_sub_pd(a, _mm_round_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)), half),
                absMask);
            const __m128d clear = _mm_cmpgt_pd(fromHalf, _mm_mul_pd(margin, _mm_add_pd(a, one)));
            if (_mm_movemask_pd(clear) == 3) {
                const __m128d down = _mm_round_pd(_mm_add_pd(q, half), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
                const __m128d up = _mm_round_pd(_mm_sub_pd(q, half), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
                const __m128d r = _mm_blendv_pd(down, up, _mm_cmplt_pd(q, _mm_setzero_pd()));
                out[i] = _mm_cvttsd_si64(r);
                out[i + 1] = _mm_cvttsd_si64(_mm_unpackhi_pd(r, r));
            } else {
                out[i] = unitsOf64(values[i], divisor);
                out[i + 1] = unitsOf64(values[i + 1], divisor);
            }
        }
    }
#endif
    for (; i < N; ++i) {
        out[i] = unitsOf64(values[i], divisor);
    }
}

// A double's bits in an int64 slot, for a column whose values are converted after the record loop.
inline int64_t bitsOf(double x) {
    int64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The slots hold doubles (as bitsOf writes them): each becomes unitsOf64(that double, divisor), in
// place. A whole column at a time, so that the conversion runs over contiguous values.
void unitsInPlace(int64_t* slots, size_t count, double divisor);

// A time in milliseconds as whole seconds, truncated toward zero.
inline int64_t secondsOf(int64_t millis) { return millis / 1000; }
// What secondsOf leaves: millis = seconds * 1000 + remainder, the remainder taking millis' sign.
inline int64_t millisRemainderOf(int64_t millis) { return millis % 1000; }

// A price field holding the largest double means "no price".
inline bool isUnsetPrice(double price) { return std::fabs(price - DBL_MAX) <= 0.00001; }

// The low 32 bits of a 64-bit field, read as a signed number.
inline int32_t low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The client's code for a level-2 volume: volume / 100 for a multiple of 100, else -volume; the
// client reads v >= 0 as v * 100 and v < 0 as -v. A negative volume therefore decodes to another
// value (its magnitude, or a hundred times it); the code is the client's and stays as it is.
inline int64_t codedVolume(int64_t volume) {
    return volume % 100 == 0 ? volume / 100
                             : static_cast<int64_t>(uint64_t{0} - static_cast<uint64_t>(volume));
}

}  // namespace p4delta
