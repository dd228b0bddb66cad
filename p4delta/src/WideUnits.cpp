#include "WideUnits.h"

#ifdef KD_P4DELTA_AVX512
#include "ColumnValues.h"

namespace p4delta {
namespace wide {
namespace {

// The units of the values of `lanes` into `units`: by the reciprocal, else value by value.
P4DELTA_WIDE void unitsOrEach(__m512d values, __mmask8 lanes, const UnitsByReciprocal& by, double divisor,
                              __m512i& units) {
    if (unitsOfLanes(values, lanes, by, units)) {
        return;
    }
    double each[8];
    int64_t eachUnits[8] = {};
    _mm512_storeu_pd(each, values);
    for (size_t k = 0; k < 8; ++k) {
        if (lanes & (1u << k)) eachUnits[k] = p4delta::unitsOf64(each[k], divisor);
    }
    units = _mm512_loadu_si512(eachUnits);
}

// The differences of one side's levels first .. first + 7 (those of `lanes`) into slots + first:
// for bids the price above minus the price, for asks the price minus the one above; 0 for an empty
// level.
P4DELTA_WIDE void sideDifferences(const double* prices, const int64_t* volumes, size_t first, __mmask8 lanes,
                                  double last, bool bids, int64_t* slots) {
    const __m512d price = _mm512_maskz_loadu_pd(lanes, prices + first);
    // The level above each: the last price above level 0, else the recorded price one level up.
    const __m512d above =
        first == 0 ? _mm512_castsi512_pd(_mm512_maskz_alignr_epi64(0xff, _mm512_castpd_si512(price),
                                                                    _mm512_castpd_si512(_mm512_set1_pd(last)), 7))
                   : _mm512_maskz_loadu_pd(lanes, prices + first - 1);
    const __m512d difference = bids ? _mm512_sub_pd(above, price) : _mm512_sub_pd(price, above);
    const __mmask8 noPrice = _mm512_cmp_pd_mask(_mm512_abs_pd(price), _mm512_set1_pd(0.00001), _CMP_LE_OS);
    const __mmask8 noVolume = _mm512_cmpeq_epi64_mask(_mm512_maskz_loadu_epi64(lanes, volumes + first),
                                                      _mm512_setzero_si512());
    _mm512_mask_storeu_epi64(slots + first, lanes,
                             _mm512_maskz_mov_epi64(~(noPrice & noVolume), _mm512_castpd_si512(difference)));
}

}  // namespace

P4DELTA_WIDE_TARGET bool unitsInPlace(int64_t* slots, size_t count, double divisor) {
    UnitsByReciprocal by;
    if (!reciprocalOf(divisor, by)) {
        return false;
    }
    for (size_t first = 0; first < count; first += 8) {
        const auto lanes = static_cast<__mmask8>(entryLanes<double>(first, count));
        __m512i units;
        unitsOrEach(_mm512_castsi512_pd(_mm512_maskz_loadu_epi64(lanes, slots + first)), lanes, by, divisor, units);
        _mm512_mask_storeu_epi64(slots + first, lanes, units);
    }
    return true;
}

P4DELTA_WIDE_TARGET void priceStepDifferences(const double* bids, const int64_t* bidVolumes, const double* asks,
                                              const int64_t* askVolumes, size_t levels, double last,
                                              int64_t* slots) {
    for (size_t first = 0; first < levels; first += 8) {
        const auto lanes = static_cast<__mmask8>(entryLanes<double>(first, levels));
        sideDifferences(bids, bidVolumes, first, lanes, last, true, slots);
        sideDifferences(asks, askVolumes, first, lanes, last, false, slots + levels);
    }
}

}  // namespace wide
}  // namespace p4delta
#endif
