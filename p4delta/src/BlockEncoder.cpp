#include "p4delta/BlockEncoder.h"

#include <cstring>
#include <memory>
#include <type_traits>

#include "BlockLayout.h"
#include "p4delta/BlockKind.h"
#include "p4delta/StreamPacker.h"
#include "p4delta/WidthChoice.h"

namespace p4delta {
namespace {

// Magnitudes and sign bits of the values to store, in scratch arrays owned for one block.
template <typename U>
struct Magnitudes {
    std::unique_ptr<U[]> magnitudes;
    std::unique_ptr<uint8_t[]> signs;  // 1: zero or positive, 0: negative
    bool anyNegative = false;
};

// Stores d (a difference or a value, as its two's-complement bits) at index i. Branch-free: the
// loop runs once over every value of the block.
template <typename U>
inline U storeMagnitude(U d, U* magnitudes, uint8_t* signs, uint32_t i) {
    const U negative = d >> (sizeof(U) * 8 - 1);
    magnitudes[i] = (d ^ (U{0} - negative)) + negative;
    signs[i] = static_cast<uint8_t>(negative ^ 1);
    return negative;
}

template <typename T>
Magnitudes<std::make_unsigned_t<T>> prepare(const T* values, uint32_t count, bool delta) {
    using U = std::make_unsigned_t<T>;
    Magnitudes<U> prepared;
    prepared.magnitudes.reset(new U[count]);
    prepared.signs.reset(new uint8_t[count]);
    U* m = prepared.magnitudes.get();
    uint8_t* s = prepared.signs.get();
    U negative = 0;
    if (delta) {
        m[0] = 0;  // the first value travels in the header
        s[0] = 1;
        for (uint32_t i = 1; i < count; ++i) {
            negative |= storeMagnitude<U>(static_cast<U>(values[i]) - static_cast<U>(values[i - 1]),
                                          m, s, i);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            negative |= storeMagnitude<U>(static_cast<U>(values[i]), m, s, i);
        }
    }
    prepared.anyNegative = negative != 0;
    return prepared;
}

inline int32_t chooseWidth(const uint32_t* m, uint32_t count, float ratio, int32_t* w1,
                           int32_t* w2, int32_t* n) {
    return chooseWidth32(m, count, ratio, w1, w2, n);
}
inline int32_t chooseWidth(const uint64_t* m, uint32_t count, float ratio, int32_t* w1,
                           int32_t* w2, int32_t* n) {
    return chooseWidth64(m, count, ratio, w1, w2, n);
}

// Encodes the int32, int64 and wide int64 blocks, which differ only in header and trailer.
template <typename T, typename Packer>
int32_t encodeBlock(BlockKind kind, const T* values, int32_t count, float ratio, uint8_t* out,
                    int32_t* length, uint8_t delta, Packer pack) {
    layout::checkBlockCount(kind, count);
    const uint32_t headerSize =
        kind == BlockKind::Int64Wide ? layout::kHeaderWide : layout::kHeader32;
    if (count == 0) {
        std::memset(out, 0, headerSize);
        *length = static_cast<int32_t>(headerSize);
        return 0;
    }

    layout::CountsAndWidths fields;
    int32_t packed = 0;
    {
        auto prepared = prepare(values, static_cast<uint32_t>(count), delta != 0);
        int32_t w1 = 0, w2 = 0, n = 0;
        const int32_t rc = chooseWidth(prepared.magnitudes.get(), static_cast<uint32_t>(count),
                                       ratio, &w1, &w2, &n);
        if (rc != 0) {
            return rc;
        }
        const uint8_t signFlag = prepared.anyNegative ? 1 : 0;
        pack(prepared.magnitudes.get(), prepared.signs.get(), static_cast<uint32_t>(count),
             out + headerSize, w1, w2, n, &packed, signFlag);
        fields = {static_cast<uint32_t>(count), static_cast<uint32_t>(n),
                  static_cast<uint32_t>(w1), static_cast<uint32_t>(w2),
                  static_cast<uint8_t>((delta ? layout::kDeltaFlagBit : 0) |
                                       (signFlag ? layout::kSignFlagBit : 0))};
    }

    const int64_t first = values[0];
    const uint32_t trailerAt = headerSize + static_cast<uint32_t>(packed) - layout::kZeroedTail;
    if (kind == BlockKind::Int64Wide) {
        storeLittle<uint64_t>(out, static_cast<uint64_t>(first));
        layout::writeCountsAndWidths(out + 8, fields);
        *length = static_cast<int32_t>(trailerAt + layout::kWideTrailer);
    } else {
        storeLittle<uint32_t>(out, static_cast<uint32_t>(first));
        layout::writeCountsAndWidths(out + 4, fields);
        storeLittle<uint64_t>(out + trailerAt, static_cast<uint64_t>(first));
        *length = static_cast<int32_t>(headerSize) + packed;
    }
    return 0;
}

}  // namespace

int32_t encodeInt32Block(const int32_t* values, int32_t count, float ratio, uint8_t* out,
                         int32_t* length, uint8_t delta) {
    return encodeBlock(BlockKind::Int32, values, count, ratio, out, length, delta,
                       packInt32Block);
}

int32_t encodeInt64Block(const int64_t* values, int32_t count, float ratio, uint8_t* out,
                         int32_t* length, uint8_t delta) {
    return encodeBlock(BlockKind::Int64, values, count, ratio, out, length, delta,
                       packInt64Block);
}

int32_t encodeInt64BlockWide(const int64_t* values, int32_t count, float ratio, uint8_t* out,
                             int32_t* length, uint8_t delta) {
    return encodeBlock(BlockKind::Int64Wide, values, count, ratio, out, length, delta,
                       packInt64BlockWide);
}

int32_t encodeInt32DeltaBlock(const int32_t* values, int32_t count, float ratio, uint8_t* out,
                              int32_t* length) {
    layout::checkBlockCount(BlockKind::Int32Delta, count);
    int32_t n = 0, w1 = 0, w2 = 0, packed = 0;
    if (count > 0) {
        auto prepared = prepare(values, static_cast<uint32_t>(count), true);
        const int32_t rc = chooseWidth32(prepared.magnitudes.get(), static_cast<uint32_t>(count),
                                         ratio, &w1, &w2, &n);
        if (rc != 0) {
            return rc;
        }
        packInt32DeltaBlock(prepared.magnitudes.get(), prepared.signs.get(),
                            static_cast<uint32_t>(count), out + layout::kHeaderDelta, w1, w2, n,
                            &packed);
    }
    const int32_t header[5] = {n, w1, w2, count, count > 0 ? values[0] : 0};
    for (int field = 0; field < 5; ++field) {
        storeLittle<uint32_t>(out + 4 * field, static_cast<uint32_t>(header[field]));
    }
    *length = static_cast<int32_t>(layout::kHeaderDelta) + packed;
    return 0;
}

}  // namespace p4delta
