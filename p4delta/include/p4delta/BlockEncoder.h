#pragma once
#include <cstdint>

#include "p4delta/BlockScratch.h"

namespace p4delta {

// Block encoders. Each writes one block of `count` values into `out`, which must hold
// blockBound(kind, count) bytes (BlockKind.h), and on success returns 0 and sets `*length` to the
// block's length; store exactly that many bytes. `delta` is 1 to store each value's difference to
// its predecessor (differences wrap in the value type), 0 to store the values themselves.
// `ratio` is the exception ratio (0.2 throughout the system): up to trunc((1 - ratio) * count)
// values may be stored as exceptions. A ratio outside [0, 1] returns 2 and writes nothing.
// A count of 0 writes the bare header, all zero. A negative count, or one above
// maxBlockCount(kind), throws utils::KDError kErrorBlockCount (a 20-bit header count would wrap).
// The most negative value (or difference) is stored as a negative magnitude of 2^31 (2^63) and
// reads back as itself in two's complement.
// The forms with a BlockScratch work in it (the caller keeps it across blocks, one thread at a
// time); the others in a scratch of the calling thread. Reentrant: no state is shared between
// threads.
int32_t encodeInt32Block(const int32_t* values, int32_t count, float ratio, uint8_t* out,
                         int32_t* length, uint8_t delta);
// The header keeps the low 32 bits of the first value; the trailer keeps all of it.
int32_t encodeInt64Block(const int64_t* values, int32_t count, float ratio, uint8_t* out,
                         int32_t* length, uint8_t delta);
int32_t encodeInt64BlockWide(const int64_t* values, int32_t count, float ratio, uint8_t* out,
                             int32_t* length, uint8_t delta);
// Always delta-coded, always with sign bits.
int32_t encodeInt32DeltaBlock(const int32_t* values, int32_t count, float ratio, uint8_t* out,
                              int32_t* length);

int32_t encodeInt32Block(const int32_t* values, int32_t count, float ratio, uint8_t* out,
                         int32_t* length, uint8_t delta, BlockScratch& scratch);
int32_t encodeInt64Block(const int64_t* values, int32_t count, float ratio, uint8_t* out,
                         int32_t* length, uint8_t delta, BlockScratch& scratch);
int32_t encodeInt64BlockWide(const int64_t* values, int32_t count, float ratio, uint8_t* out,
                             int32_t* length, uint8_t delta, BlockScratch& scratch);
int32_t encodeInt32DeltaBlock(const int32_t* values, int32_t count, float ratio, uint8_t* out,
                              int32_t* length, BlockScratch& scratch);

}  // namespace p4delta
