#pragma once
#include <cstddef>
#include <cstdint>

#include "ColumnValues.h"
#include "WideTarget.h"

#ifdef KD_P4DELTA_AVX512
// The column values' conversions of doubles to whole units where the build machine has AVX-512:
// eight values a step by the reciprocal of the divisor, with the results of unitsOf64 value by
// value (see its SSE4.1 form for why the reciprocal gives them).
namespace p4delta {
namespace wide {

// The constants of a conversion by one divisor.
struct UnitsByReciprocal {
    __m512d reciprocal;
    __m512d half;
    __m512d one;
    __m512d margin;
};

// Whether the reciprocal of divisor serves (a normal double, far from overflow), and its constants.
P4DELTA_WIDE bool reciprocalOf(double divisor, UnitsByReciprocal& by) {
    if (!reciprocalServes(divisor)) {
        return false;
    }
    by.reciprocal = _mm512_set1_pd(1.0 / divisor);
    by.half = _mm512_set1_pd(0.5);
    by.one = _mm512_set1_pd(1.0);
    by.margin = _mm512_set1_pd(kHalfUnitMargin);
    return true;
}

// The values of `lanes` in whole units: true with the units, or false, leaving `units` unset, where
// a value of the lanes lies near a half unit, out of range, or is an infinity or a NaN (these are
// converted value by value).
P4DELTA_WIDE bool unitsOfLanes(__m512d values, __mmask8 lanes, const UnitsByReciprocal& by, __m512i& units) {
    const __m512d q = _mm512_mul_pd(values, by.reciprocal);
    const __m512d a = _mm512_abs_pd(q);
    const __m512d below = _mm512_maskz_roundscale_pd(0xff, a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d fromHalf = _mm512_abs_pd(_mm512_sub_pd(_mm512_sub_pd(a, below), by.half));
    const __mmask8 clear =
        _mm512_cmp_pd_mask(fromHalf, _mm512_mul_pd(by.margin, _mm512_add_pd(a, by.one)), _CMP_GT_OS);
    if ((clear & lanes) != lanes) {
        return false;
    }
    const __m512d down =
        _mm512_maskz_roundscale_pd(0xff, _mm512_add_pd(q, by.half), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d up =
        _mm512_maskz_roundscale_pd(0xff, _mm512_sub_pd(q, by.half), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    const __mmask8 negative = _mm512_cmp_pd_mask(q, _mm512_setzero_pd(), _CMP_LT_OS);
    units = _mm512_maskz_cvttpd_epi64(0xff, _mm512_mask_blend_pd(negative, down, up));
    return true;
}

// unitsInPlace eight slots a step. False, with nothing changed, where the divisor's reciprocal does
// not serve.
P4DELTA_WIDE_TARGET bool unitsInPlace(int64_t* slots, size_t count, double divisor);

// The differences of priceStepDifferences, eight levels of a side a step.
P4DELTA_WIDE_TARGET void priceStepDifferences(const double* bids, const int64_t* bidVolumes, const double* asks,
                                              const int64_t* askVolumes, size_t levels, double last,
                                              int64_t* slots);

}  // namespace wide
}  // namespace p4delta
#endif
