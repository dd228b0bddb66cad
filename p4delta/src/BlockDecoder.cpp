#include "p4delta/BlockDecoder.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "BitSource.h"
#include "BlockLayout.h"
#include "p4delta/BlockError.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

[[noreturn]] void refuse(const std::string& why) { throw utils::KDError(kErrorBadBlock, why); }

// What a header says about the streams that follow it.
struct BlockShape {
    uint64_t count = 0;
    uint64_t normalCount = 0;
    uint32_t normalWidth = 0;
    uint32_t exceptionWidth = 0;
    uint32_t flagBits = 1;
    bool delta = false;
    uint32_t headerSize = 0;
    uint64_t streamBytes = 0;  // set by checkShape
};

// Validates the header fields against the value width and the block's size; returns the offset of
// the trailer. `trailerSize` is the number of bytes a block of count > 0 carries after its streams.
uint64_t checkShape(BlockShape& shape, uint32_t valueBits, uint32_t trailerSize, size_t size) {
    if (shape.normalCount > shape.count) {
        refuse("malformed block: normal count " + std::to_string(shape.normalCount) +
               " exceeds the count " + std::to_string(shape.count));
    }
    uint64_t expected = shape.headerSize;
    if (shape.count > 0) {
        if (shape.normalWidth < 1 || shape.normalWidth > valueBits) {
            refuse("malformed block: normal width " + std::to_string(shape.normalWidth) +
                   " outside 1.." + std::to_string(valueBits));
        }
        if (shape.exceptionWidth > valueBits) {
            refuse("malformed block: exception width " + std::to_string(shape.exceptionWidth) +
                   " outside 0.." + std::to_string(valueBits));
        }
        shape.streamBytes = layout::streamBytes(shape.count, shape.flagBits, shape.normalWidth,
                                                shape.exceptionWidth, shape.normalCount);
        expected += shape.streamBytes + trailerSize;
    }
    if (size != expected) {
        refuse(std::string(size < expected ? "truncated block: " : "over-long block: ") +
               std::to_string(size) + " bytes, its header describes " + std::to_string(expected));
    }
    return shape.headerSize + shape.streamBytes;
}

void requireHeader(size_t size, uint32_t headerSize) {
    if (size < headerSize) {
        refuse("truncated block: " + std::to_string(size) + " bytes, the header needs " +
               std::to_string(headerSize));
    }
}

// Fills shape from the counts, widths and flags shared by the int32, int64 and wide headers.
void readCommonFields(const uint8_t* p, BlockShape& shape) {
    const layout::CountsAndWidths fields = layout::readCountsAndWidths(p);
    if ((fields.flags & ~(layout::kSignFlagBit | layout::kDeltaFlagBit)) != 0) {
        refuse("malformed block: reserved flag bits set in " + std::to_string(fields.flags));
    }
    shape.count = fields.count;
    shape.normalCount = fields.normalCount;
    shape.normalWidth = fields.normalWidth;
    shape.exceptionWidth = fields.exceptionWidth;
    shape.flagBits = (fields.flags & layout::kSignFlagBit) ? 2 : 1;
    shape.delta = (fields.flags & layout::kDeltaFlagBit) != 0;
}

// Reads every stored value (a magnitude with its sign applied) into `out`, taking the flags a word
// at a time. Refuses a block whose flags mark a different number of normal values than its header
// says; the bounded reads keep even such a block from reading outside its bytes.
template <uint32_t F, typename T>
void readStreams(const BlockShape& shape, const uint8_t* streams, const uint8_t* end, T* out) {
    using U = std::make_unsigned_t<T>;
    constexpr uint64_t kPerWord = 64 / F;
    constexpr uint64_t kNormalBits = F == 1 ? ~uint64_t{0} : 0x5555555555555555ull;
    BitSource flags(streams, end, 0);
    BitSource normals(streams, end, F * shape.count);
    BitSource exceptions(streams, end, F * shape.count + shape.normalWidth * shape.normalCount);
    uint64_t normalsSeen = 0;
    for (uint64_t first = 0; first < shape.count; first += kPerWord) {
        const uint64_t entries = std::min(kPerWord, shape.count - first);
        uint64_t word = flags.read(static_cast<uint32_t>(F * entries));
        normalsSeen += static_cast<uint64_t>(__builtin_popcountll(word & kNormalBits));
        for (uint64_t i = first; i < first + entries; ++i, word >>= F) {
            U m = static_cast<U>((word & 1) ? normals.read(shape.normalWidth)
                                            : exceptions.read(shape.exceptionWidth));
            if (F == 2 && (word & 2) == 0) {
                m = U{0} - m;
            }
            out[i] = static_cast<T>(m);
        }
    }
    if (normalsSeen != shape.normalCount) {
        refuse("malformed block: the flags mark " + std::to_string(normalsSeen) +
               " normal values, the header says " + std::to_string(shape.normalCount));
    }
}

// Decodes the streams of a validated shape; a delta-coded block starts from `first`.
template <typename T>
std::vector<T> decodeValues(const BlockShape& shape, const uint8_t* data, size_t size, T first) {
    using U = std::make_unsigned_t<T>;
    std::vector<T> values(shape.count);
    if (shape.count == 0) {
        return values;
    }
    const uint8_t* streams = data + shape.headerSize;
    if (shape.flagBits == 2) {
        readStreams<2>(shape, streams, data + size, values.data());
    } else {
        readStreams<1>(shape, streams, data + size, values.data());
    }
    if (shape.delta) {
        U running = static_cast<U>(first);
        values[0] = first;
        for (uint64_t i = 1; i < shape.count; ++i) {
            running += static_cast<U>(values[i]);
            values[i] = static_cast<T>(running);
        }
    }
    return values;
}

// int32 and int64 blocks: 12-byte header, the first value as int64 after the streams.
template <typename T>
std::vector<T> decodeNarrowHeaderBlock(const uint8_t* data, size_t size) {
    BlockShape shape;
    shape.headerSize = layout::kHeader32;
    requireHeader(size, shape.headerSize);
    readCommonFields(data + 4, shape);
    const uint64_t trailerAt = checkShape(shape, sizeof(T) * 8, layout::kZeroedTail, size);
    if (shape.count == 0) {
        return {};
    }
    const auto headerFirst = loadLittle<uint32_t>(data);
    const auto first = static_cast<int64_t>(loadLittle<uint64_t>(data + trailerAt));
    const bool agrees = sizeof(T) == 4
                            ? first == static_cast<int64_t>(static_cast<int32_t>(headerFirst))
                            : static_cast<uint32_t>(first) == headerFirst;
    if (!agrees) {
        refuse("malformed block: the first value after the streams disagrees with the header");
    }
    return decodeValues<T>(shape, data, size, static_cast<T>(first));
}

}  // namespace

std::vector<int32_t> decodeInt32Block(const uint8_t* data, size_t size) {
    return decodeNarrowHeaderBlock<int32_t>(data, size);
}

std::vector<int64_t> decodeInt64Block(const uint8_t* data, size_t size) {
    return decodeNarrowHeaderBlock<int64_t>(data, size);
}

std::vector<int64_t> decodeInt64BlockWide(const uint8_t* data, size_t size) {
    BlockShape shape;
    shape.headerSize = layout::kHeaderWide;
    requireHeader(size, shape.headerSize);
    readCommonFields(data + 8, shape);
    checkShape(shape, 64, layout::kWideTrailer, size);
    return decodeValues<int64_t>(shape, data, size,
                                 static_cast<int64_t>(loadLittle<uint64_t>(data)));
}

std::vector<int32_t> decodeInt32DeltaBlock(const uint8_t* data, size_t size) {
    BlockShape shape;
    shape.headerSize = layout::kHeaderDelta;
    requireHeader(size, shape.headerSize);
    int32_t header[5];
    for (int field = 0; field < 5; ++field) {
        header[field] = static_cast<int32_t>(loadLittle<uint32_t>(data + 4 * field));
    }
    const int32_t n = header[0], w1 = header[1], w2 = header[2], count = header[3];
    if (count < 0 || n < 0 || w1 < 0 || w2 < 0) {
        refuse("malformed block: negative header field");
    }
    shape.count = static_cast<uint64_t>(count);
    shape.normalCount = static_cast<uint64_t>(n);
    shape.normalWidth = static_cast<uint32_t>(w1);
    shape.exceptionWidth = static_cast<uint32_t>(w2);
    shape.flagBits = 2;
    shape.delta = true;
    checkShape(shape, 32, layout::kZeroedTail, size);
    return decodeValues<int32_t>(shape, data, size, header[4]);
}

std::vector<int64_t> decodeBlock(BlockKind kind, const uint8_t* data, size_t size) {
    switch (kind) {
        case BlockKind::Int32: {
            const auto v = decodeInt32Block(data, size);
            return {v.begin(), v.end()};
        }
        case BlockKind::Int64: return decodeInt64Block(data, size);
        case BlockKind::Int64Wide: return decodeInt64BlockWide(data, size);
        case BlockKind::Int32Delta: {
            const auto v = decodeInt32DeltaBlock(data, size);
            return {v.begin(), v.end()};
        }
    }
    return {};
}

}  // namespace p4delta
