/*
 * Picks the bit width at which most of a list of magnitudes is packed, so that a few long ones go
 * out as exceptions at a second width instead of widening every value. The two public functions
 * share one template, which checks the arguments, feeds the values in chunks to a histogram of bit
 * lengths and leaves the decision to widths::choose. That step works from the finished histogram
 * alone. The three results are written only once the arguments have passed the checks.
 */
#include "p4delta/WidthChoice.h"

#include <cmath>

#include "WidthHistogram.h"

namespace p4delta {
namespace widths {

template <typename U>
void choose(const Histogram<U>& histogram, uint32_t count, float ratio, int32_t* normalWidth,
            int32_t* exceptionWidth, int32_t* normalCount) {
    constexpr uint32_t kBits = Histogram<U>::kBits;
    // Zeros still take one bit each, so the normal width is never below 1.
    if (histogram.all == 0) {
        *normalWidth = 1;
        *exceptionWidth = 0;
        *normalCount = static_cast<int32_t>(count);
        return;
    }
    const uint32_t maxLength = bitLength(histogram.all);
    if (std::fabs(static_cast<double>(ratio)) <= 1e-5) {
        *normalWidth = static_cast<int32_t>(maxLength);
        *exceptionWidth = 0;
        *normalCount = static_cast<int32_t>(count);
        return;
    }

    // 0.2f is slightly above 0.2, so five values give 3.99999998 and a limit of 3 exceptions, not
    // 4.
    const auto exceptionLimit =
        static_cast<uint64_t>(std::trunc((1.0 - static_cast<double>(ratio)) * count));
    // At w = maxLength there are no exceptions and the cost is at most this start value, so the
    // loop sets the outputs at least once.
    uint64_t best = uint64_t{kBits} * count;
    uint64_t counted = 0;  // values of length at most w, but for those in histogram.shorter
    for (uint32_t w = 1; w <= kBits; ++w) {
        counted += histogram.chunks[w];
        for (uint32_t lane = 0; lane < Histogram<U>::kLanes; ++lane) {
            counted += histogram.lengths[lane][w];
        }
        // shorter[w] holds only chunks whose longest value exceeds w; from that length on the
        // chunk is in counted, so nothing counts twice.
        const uint64_t normals = counted + histogram.shorter[w];
        const uint64_t exceptions = count - normals;
        // For 1..10 and 200000 (18 bits), width 3 costs 21 + 4 * 18 = 93, width 4 costs 40 + 18 =
        // 58 and width 5 costs 50 + 18 = 68, so 4 wins.
        const uint64_t cost = w * normals + maxLength * exceptions;
        // `<=`: on equal cost the larger width wins.
        if (cost <= best && exceptions <= exceptionLimit) {
            best = cost;
            *normalWidth = static_cast<int32_t>(w);
            *normalCount = static_cast<int32_t>(normals);
        }
    }
    *exceptionWidth = static_cast<int32_t>(maxLength);
}

template void choose(const Histogram<uint32_t>&, uint32_t, float, int32_t*, int32_t*, int32_t*);
template void choose(const Histogram<uint64_t>&, uint32_t, float, int32_t*, int32_t*, int32_t*);

}  // namespace widths

namespace {

template <typename U>
int32_t chooseWidth(const U* magnitudes, uint32_t count, float ratio, int32_t* normalWidth,
                    int32_t* exceptionWidth, int32_t* normalCount) {
    if (magnitudes == nullptr || count == 0) {
        return 0;
    }
    // Written as a negated range test so that a NaN, which fails every comparison, is refused too.
    if (!(ratio >= 0.0f && ratio <= 1.0f)) {
        return 2;
    }
    widths::Histogram<U> histogram;
    for (uint32_t first = 0; first < count; first += 64) {
        const uint32_t entries = count - first < 64 ? count - first : 64;
        U chunkOr = 0;
        for (uint32_t j = 0; j < entries; ++j) {
            chunkOr |= magnitudes[first + j];
        }
        histogram.addChunk(magnitudes + first, entries, chunkOr);
    }
    widths::choose(histogram, count, ratio, normalWidth, exceptionWidth, normalCount);
    return 0;
}

}  // namespace

int32_t chooseWidth32(const uint32_t* magnitudes, uint32_t count, float ratio, int32_t* normalWidth,
                      int32_t* exceptionWidth, int32_t* normalCount) {
    return chooseWidth(magnitudes, count, ratio, normalWidth, exceptionWidth, normalCount);
}

int32_t chooseWidth64(const uint64_t* magnitudes, uint32_t count, float ratio, int32_t* normalWidth,
                      int32_t* exceptionWidth, int32_t* normalCount) {
    return chooseWidth(magnitudes, count, ratio, normalWidth, exceptionWidth, normalCount);
}

}  // namespace p4delta
