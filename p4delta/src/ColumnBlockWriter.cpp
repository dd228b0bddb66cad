/*
 * Packs integer vectors into blocks and appends them to a BSON document. The public methods differ
 * in block kind and encoder; each passes its encoder as a lambda to appendBlock, which checks the
 * count, sizes the buffer, encodes and appends. They share the writer's scratch buffers, so one
 * writer must not be used by two threads at once.
 */
#include "ColumnBlockWriter.h"

#include "p4delta/BlockEncoder.h"
#include "p4delta/BlockKind.h"

namespace p4delta {
namespace {

constexpr float kExceptionRatio = 0.2f;

// Encodes `values` as a block of `kind` into the scratch (grown to the block bound; the encoders
// write every byte of the block they report, so it needs no zeroing between blocks) and appends
// it under `key`. encode(values, count, out, length) is the block function of the kind.
template <typename T, typename Encode>
void appendBlock(std::vector<uint8_t>& scratch, BlockScratch& blockScratch, bson::BSONObjBuilder& out,
                 std::string_view key, BlockKind kind, const std::vector<T>& values, Encode encode) {
    // Throws on a column that is too long before `out` is touched, so the document gains no
    // half-written element.
    const int32_t count = blockCountOf(kind, values.size());
    const size_t bound = blockBound(kind, count);
    // Sized to the bound because the real length is known only after encoding. The buffer never
    // shrinks: after a bound of 500, a block with bound 33 reuses the 500 bytes.
    if (scratch.size() < bound) {
        scratch.resize(bound);
    }
    int32_t length = 0;
    encode(values.data(), count, scratch.data(), &length, blockScratch);
    // Only the `length` bytes reported by the encoder are appended, as the rest of the scratch may
    // hold bytes of an earlier, larger block.
    out.appendBinData(key, length, bson::BinDataGeneral, scratch.data());
}

}  // namespace

void ColumnBlockWriter::int32Block(bson::BSONObjBuilder& out, std::string_view key,
                                   const std::vector<int32_t>& values, bool delta) {
    appendBlock(m_scratch, m_blockScratch, out, key, BlockKind::Int32, values,
                [delta](const int32_t* v, int32_t n, uint8_t* block, int32_t* length, BlockScratch& blockScratch) {
                    encodeInt32Block(v, n, kExceptionRatio, block, length, delta ? 1 : 0, blockScratch);
                });
}

void ColumnBlockWriter::int64Block(bson::BSONObjBuilder& out, std::string_view key,
                                   const std::vector<int64_t>& values, bool delta) {
    appendBlock(m_scratch, m_blockScratch, out, key, BlockKind::Int64, values,
                [delta](const int64_t* v, int32_t n, uint8_t* block, int32_t* length, BlockScratch& blockScratch) {
                    encodeInt64Block(v, n, kExceptionRatio, block, length, delta ? 1 : 0, blockScratch);
                });
}

// The kind is not written beside the block; decodeBlockColumn takes it from its caller, so the
// reader has to know that this key holds the wide form.
void ColumnBlockWriter::int64WideBlock(bson::BSONObjBuilder& out, std::string_view key,
                                       const std::vector<int64_t>& values, bool delta) {
    appendBlock(m_scratch, m_blockScratch, out, key, BlockKind::Int64Wide, values,
                [delta](const int64_t* v, int32_t n, uint8_t* block, int32_t* length, BlockScratch& blockScratch) {
                    encodeInt64BlockWide(v, n, kExceptionRatio, block, length, delta ? 1 : 0, blockScratch);
                });
}

// Has no `delta` switch and a count limit of its own, kMaxDeltaBlockCount, so a length that
// int32Block accepts says nothing about this method.
void ColumnBlockWriter::int32DeltaBlock(bson::BSONObjBuilder& out, std::string_view key,
                                        const std::vector<int32_t>& values) {
    appendBlock(m_scratch, m_blockScratch, out, key, BlockKind::Int32Delta, values,
                [](const int32_t* v, int32_t n, uint8_t* block, int32_t* length, BlockScratch& blockScratch) {
                    encodeInt32DeltaBlock(v, n, kExceptionRatio, block, length, blockScratch);
                });
}

}  // namespace p4delta
