#pragma once
#include <cstdint>

namespace p4delta {

// What the stream packer reads of a block: its magnitudes, one word of sign bits per 64 values
// (bit i % 64 of word i / 64 is 1 for a non-negative value, 0 past the count) and two scratch
// arrays of count + BlockScratch::kSpare entries for the split into normals and exceptions.
template <typename U>
struct PackInput {
    const U* magnitudes;
    const uint64_t* signWords;
    uint32_t count;
    U* normals;
    U* exceptions;
};

// Writes the flag, normal and exception streams at `streams` as packInt32Block (StreamPacker.h)
// describes, with 2-bit flags when `signFlag` is set.
template <typename U>
void packBlockStreams(const PackInput<U>& input, bool signFlag, uint8_t* streams, int32_t normalWidth,
                      int32_t exceptionWidth, int32_t normalCount, int32_t* length);

}  // namespace p4delta
