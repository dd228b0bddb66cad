#include "p4delta/StreamPacker.h"

#include <cstring>

#include "BitLength.h"
#include "BitSink.h"
#include "p4delta/BitWriter.h"
#include "BlockLayout.h"

namespace p4delta {
namespace {

// Flag entries of F bits, 64 / F to a 64-bit word.
template <uint32_t F, typename U>
void writeFlags(const U* magnitudes, const uint8_t* signs, uint32_t count, U limit,
                uint8_t* streams) {
    constexpr uint32_t kPerWord = 64 / F;
    for (uint32_t first = 0; first < count; first += kPerWord) {
        const uint32_t end = count - first < kPerWord ? count : first + kPerWord;
        uint64_t word = 0;
        for (uint32_t i = first; i < end; ++i) {
            const uint64_t isNormal = magnitudes[i] <= limit;
            const uint64_t flag = F == 2 ? (uint64_t{signs[i]} << 1 | isNormal) : isNormal;
            word |= flag << (F * (i - first));
        }
        writeBits(streams, uint64_t{F} * first, 64, word);
    }
}

// Both value streams in one pass: each magnitude goes to the normal or the exception stream.
template <typename U>
void writeValues(const U* magnitudes, uint32_t count, U limit, uint8_t* streams,
                 uint64_t normalsAt, uint32_t normalWidth, uint64_t exceptionsAt,
                 uint32_t exceptionWidth) {
    BitSink normals(streams, normalsAt);
    BitSink exceptions(streams, exceptionsAt);
    for (uint32_t i = 0; i < count; ++i) {
        const U m = magnitudes[i];
        if (m <= limit) {
            normals.put(m, normalWidth);
        } else {
            exceptions.put(m, exceptionWidth);
        }
    }
    normals.flush();
    exceptions.flush();
}

template <uint32_t F, typename U>
int32_t packStreams(const U* magnitudes, const uint8_t* signs, uint32_t count, uint8_t* streams,
                    int32_t normalWidth, int32_t exceptionWidth, int32_t normalCount,
                    int32_t* length) {
    const auto w1 = static_cast<uint32_t>(normalWidth);
    const auto w2 = static_cast<uint32_t>(exceptionWidth);
    const auto n = static_cast<uint64_t>(normalCount);
    const uint64_t bytes = layout::streamBytes(count, F, w1, w2, n);
    std::memset(streams, 0, bytes + layout::kZeroedTail);

    const U limit = lowMask<U>(w1);
    writeFlags<F>(magnitudes, signs, count, limit, streams);
    writeValues(magnitudes, count, limit, streams, uint64_t{F} * count, w1,
                uint64_t{F} * count + w1 * n, w2);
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
