#include "p4delta/StreamPacker.h"

#include <cstring>

#include "BitLength.h"
#include "BitSink.h"
#include "BlockLayout.h"

namespace p4delta {
namespace {

template <uint32_t F, typename U>
int32_t packStreams(const U* magnitudes, const uint8_t* signs, uint32_t count, uint8_t* streams,
                    int32_t normalWidth, int32_t exceptionWidth, int32_t normalCount,
                    int32_t* length) {
    const auto w1 = static_cast<uint32_t>(normalWidth);
    const auto w2 = static_cast<uint32_t>(exceptionWidth);
    const auto n = static_cast<uint64_t>(normalCount);
    const uint64_t bytes = layout::streamBytes(count, F, w1, w2, n);
    std::memset(streams, 0, bytes + layout::kZeroedTail);

    BitSink flags(streams, 0);
    BitSink normals(streams, uint64_t{F} * count);
    BitSink exceptions(streams, uint64_t{F} * count + w1 * n);
    const U limit = lowMask<U>(w1);
    for (uint32_t i = 0; i < count; ++i) {
        const U m = magnitudes[i];
        const uint32_t isNormal = m <= limit;
        flags.put(F == 2 ? (uint32_t{signs[i]} << 1 | isNormal) : isNormal, F);
        if (isNormal) {
            normals.put(m, w1);
        } else {
            exceptions.put(m, w2);
        }
    }
    flags.flush();
    normals.flush();
    exceptions.flush();
    *length = static_cast<int32_t>(bytes + layout::kZeroedTail);
    return 0;
}

template <typename U>
int32_t packWithSignFlag(const U* magnitudes, const uint8_t* signs, uint32_t count,
                         uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                         int32_t normalCount, int32_t* length, uint8_t signFlag) {
    return signFlag ? packStreams<2>(magnitudes, signs, count, streams, normalWidth,
                                     exceptionWidth, normalCount, length)
                    : packStreams<1>(magnitudes, signs, count, streams, normalWidth,
                                     exceptionWidth, normalCount, length);
}

}  // namespace

int32_t packInt32Block(const uint32_t* magnitudes, const uint8_t* signs, uint32_t count,
                       uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                       int32_t normalCount, int32_t* length, uint8_t signFlag) {
    return packWithSignFlag(magnitudes, signs, count, streams, normalWidth, exceptionWidth,
                            normalCount, length, signFlag);
}

int32_t packInt64Block(const uint64_t* magnitudes, const uint8_t* signs, uint32_t count,
                       uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                       int32_t normalCount, int32_t* length, uint8_t signFlag) {
    return packWithSignFlag(magnitudes, signs, count, streams, normalWidth, exceptionWidth,
                            normalCount, length, signFlag);
}

// Magnitudes are unsigned throughout, so the wide block's streams are those of the int64 block.
int32_t packInt64BlockWide(const uint64_t* magnitudes, const uint8_t* signs, uint32_t count,
                           uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                           int32_t normalCount, int32_t* length, uint8_t signFlag) {
    return packInt64Block(magnitudes, signs, count, streams, normalWidth, exceptionWidth,
                          normalCount, length, signFlag);
}

int32_t packInt32DeltaBlock(const uint32_t* magnitudes, const uint8_t* signs, uint32_t count,
                            uint8_t* streams, int32_t normalWidth, int32_t exceptionWidth,
                            int32_t normalCount, int32_t* length) {
    return packStreams<2>(magnitudes, signs, count, streams, normalWidth, exceptionWidth,
                          normalCount, length);
}

}  // namespace p4delta
