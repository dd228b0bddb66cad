#pragma once
#include <cstdint>

#include "BitLength.h"

namespace p4delta {
namespace widths {

// How many magnitudes have a bit length of at most w, for every w, gathered a chunk at a time.
// The lengths at or above the chunk's largest one count the whole chunk at once. When the chunk's
// values are all short, the shorter lengths are counted by a few comparisons that the compiler
// runs on vectors; otherwise each value's length goes to a histogram of four interleaved lanes,
// so that runs of equal lengths do not serialise on one counter. Also the OR of every magnitude
// (its bit length is that of the largest one).
template <typename U>
struct Histogram {
    static constexpr uint32_t kBits = sizeof(U) * 8;
    static constexpr uint32_t kLanes = 4;  // the lane path below is written out for four
    static constexpr uint32_t kComparePasses = 4;
    uint32_t shorter[kBits + 1] = {};      // values of length <= w in compared chunks with a longer largest
    uint32_t chunks[kBits + 1] = {};       // sizes of the compared chunks by their largest length
    uint32_t lengths[kLanes][kBits + 1] = {};  // values of the other chunks by their length
    U all = 0;

    // One chunk of magnitudes, whose OR is chunkOr.
    void addChunk(const U* magnitudes, uint32_t entries, U chunkOr) {
        all |= chunkOr;
        const uint32_t longest = bitLength(chunkOr);
        if (longest > kComparePasses + 1) {
            uint32_t j = 0;
            for (; j + kLanes <= entries; j += kLanes) {
                ++lengths[0][bitLength(magnitudes[j])];
                ++lengths[1][bitLength(magnitudes[j + 1])];
                ++lengths[2][bitLength(magnitudes[j + 2])];
                ++lengths[3][bitLength(magnitudes[j + 3])];
            }
            for (; j < entries; ++j) {
                ++lengths[0][bitLength(magnitudes[j])];
            }
            return;
        }
        chunks[longest] += entries;
        for (uint32_t w = 1; w < longest; ++w) {
            uint32_t fits = 0;
            for (uint32_t j = 0; j < entries; ++j) {
                fits += (static_cast<uint32_t>(magnitudes[j]) >> w) == 0;  // every value is below 2^5
            }
            shorter[w] += fits;
        }
    }
};

// The choice of chooseWidth32/64 (WidthChoice.h) from the histogram of `count` magnitudes; the
// ratio is in [0, 1] and count above 0.
template <typename U>
void choose(const Histogram<U>& histogram, uint32_t count, float ratio, int32_t* normalWidth,
            int32_t* exceptionWidth, int32_t* normalCount);

}  // namespace widths
}  // namespace p4delta
