#include "p4delta/WidthChoice.h"

#include <cmath>

#include "BitLength.h"

namespace p4delta {
namespace {

// Bit-length histogram in four interleaved lanes, so that runs of equal lengths do not serialise
// on one counter.
constexpr uint32_t kLanes = 4;

template <typename U>
int32_t chooseWidth(const U* magnitudes, uint32_t count, float ratio, int32_t* normalWidth,
                    int32_t* exceptionWidth, int32_t* normalCount) {
    constexpr uint32_t kBits = sizeof(U) * 8;
    if (magnitudes == nullptr || count == 0) {
        return 0;
    }
    if (!(ratio >= 0.0f && ratio <= 1.0f)) {
        return 2;
    }

    uint32_t lanes[kLanes][kBits + 1] = {};
    U all = 0;  // OR of every magnitude: its bit length is that of the largest one
    uint32_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            const U m = magnitudes[i + lane];
            all |= m;
            ++lanes[lane][bitLength(m)];
        }
    }
    for (; i < count; ++i) {
        all |= magnitudes[i];
        ++lanes[0][bitLength(magnitudes[i])];
    }

    if (all == 0) {
        *normalWidth = 1;
        *exceptionWidth = 0;
        *normalCount = static_cast<int32_t>(count);
        return 0;
    }
    const uint32_t maxLength = bitLength(all);
    if (std::fabs(static_cast<double>(ratio)) <= 1e-5) {
        *normalWidth = static_cast<int32_t>(maxLength);
        *exceptionWidth = 0;
        *normalCount = static_cast<int32_t>(count);
        return 0;
    }

    const auto exceptionLimit =
        static_cast<uint64_t>(std::trunc((1.0 - static_cast<double>(ratio)) * count));
    uint64_t best = uint64_t{kBits} * count;
    uint64_t normals = 0;
    for (uint32_t w = 1; w <= kBits; ++w) {
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            normals += lanes[lane][w];
        }
        const uint64_t exceptions = count - normals;
        const uint64_t cost = w * normals + maxLength * exceptions;
        // `<=`: on equal cost the larger width wins.
        if (cost <= best && exceptions <= exceptionLimit) {
            best = cost;
            *normalWidth = static_cast<int32_t>(w);
            *normalCount = static_cast<int32_t>(normals);
        }
    }
    *exceptionWidth = static_cast<int32_t>(maxLength);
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
