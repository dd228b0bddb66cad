#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "bson/bson.hpp"

namespace p4delta {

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
};

}  // namespace p4delta
