#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "bson/bson.hpp"
#include "p4delta/BlockScratch.h"

namespace p4delta {

// A starting size for a document that will hold blocks of `values` values in all (about two bytes
// a value once packed), capped so that a huge series asks for no absurd buffer up front.
inline int initialDocumentSize(size_t values) {
    constexpr size_t kCap = size_t{1} << 24;
    return static_cast<int>(values < kCap / 2 ? 256 + 2 * values : kCap);
}

// Writes columns as blocks (exception ratio 0.2), each as a BinData element of subtype 0, through
// one scratch buffer that serves every block of one encoding call and grows to the largest
// block bound. A column longer than its block kind holds throws utils::KDError kErrorBlockCount:
// the refusal reaches the caller instead of a block with a wrapped count.
class ColumnBlockWriter {
public:
    ColumnBlockWriter() = default;
    ColumnBlockWriter(const ColumnBlockWriter&) = delete;
    ColumnBlockWriter& operator=(const ColumnBlockWriter&) = delete;

    void int32Block(bson::BSONObjBuilder& out, std::string_view key,
                    const std::vector<int32_t>& values, bool delta);
    void int64Block(bson::BSONObjBuilder& out, std::string_view key,
                    const std::vector<int64_t>& values, bool delta);
    void int64WideBlock(bson::BSONObjBuilder& out, std::string_view key,
                        const std::vector<int64_t>& values, bool delta);
    void int32DeltaBlock(bson::BSONObjBuilder& out, std::string_view key,
                         const std::vector<int32_t>& values);

private:
    std::vector<uint8_t> m_scratch;
    BlockScratch m_blockScratch;
};

}  // namespace p4delta
