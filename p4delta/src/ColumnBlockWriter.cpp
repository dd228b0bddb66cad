#include "ColumnBlockWriter.h"

#include "p4delta/BlockEncoder.h"
#include "p4delta/BlockKind.h"

namespace p4delta {
namespace {

constexpr float kExceptionRatio = 0.2f;

// Sizes the scratch for a block of `count` values of `kind`; the encoders write every byte of the
// block they report, so the buffer needs no zeroing between blocks.
uint8_t* scratchFor(std::vector<uint8_t>& scratch, BlockKind kind, int32_t count) {
    const size_t bound = blockBound(kind, count);
    if (scratch.size() < bound) {
        scratch.resize(bound);
    }
    return scratch.data();
}

void appendBlock(bson::BSONObjBuilder& out, std::string_view key, const uint8_t* block,
                 int32_t length) {
    out.appendBinData(key, length, bson::BinDataGeneral, block);
}

}  // namespace

void ColumnBlockWriter::int32Block(bson::BSONObjBuilder& out, std::string_view key,
                                   const std::vector<int32_t>& values, bool delta) {
    const int32_t count = blockCountOf(BlockKind::Int32, values.size());
    uint8_t* block = scratchFor(m_scratch, BlockKind::Int32, count);
    int32_t length = 0;
    encodeInt32Block(values.data(), count, kExceptionRatio, block, &length, delta ? 1 : 0);
    appendBlock(out, key, block, length);
}

void ColumnBlockWriter::int64Block(bson::BSONObjBuilder& out, std::string_view key,
                                   const std::vector<int64_t>& values, bool delta) {
    const int32_t count = blockCountOf(BlockKind::Int64, values.size());
    uint8_t* block = scratchFor(m_scratch, BlockKind::Int64, count);
    int32_t length = 0;
    encodeInt64Block(values.data(), count, kExceptionRatio, block, &length, delta ? 1 : 0);
    appendBlock(out, key, block, length);
}

void ColumnBlockWriter::int64WideBlock(bson::BSONObjBuilder& out, std::string_view key,
                                       const std::vector<int64_t>& values, bool delta) {
    const int32_t count = blockCountOf(BlockKind::Int64Wide, values.size());
    uint8_t* block = scratchFor(m_scratch, BlockKind::Int64Wide, count);
    int32_t length = 0;
    encodeInt64BlockWide(values.data(), count, kExceptionRatio, block, &length, delta ? 1 : 0);
    appendBlock(out, key, block, length);
}

void ColumnBlockWriter::int32DeltaBlock(bson::BSONObjBuilder& out, std::string_view key,
                                        const std::vector<int32_t>& values) {
    const int32_t count = blockCountOf(BlockKind::Int32Delta, values.size());
    uint8_t* block = scratchFor(m_scratch, BlockKind::Int32Delta, count);
    int32_t length = 0;
    encodeInt32DeltaBlock(values.data(), count, kExceptionRatio, block, &length);
    appendBlock(out, key, block, length);
}

}  // namespace p4delta
