/*
 * Packs one small BSON document with zlibOf, wraps the bytes under "B" or "Z" with envelopeOf, and
 * hands inflateColumns six envelopes that are wrong in one way apiece: the column's presence, its
 * type, the stream's integrity or the length of what it inflates to. A well-formed envelope made
 * by the same helpers must then read back equal, so the refusals cannot be the helpers' own doing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "p4delta/BlockError.h"
#include "p4delta/ColumnDecoder.h"
#include "utils/Compress.h"
#include "utils/KDError.h"

// What the envelope reader refuses, each with its message: a client's malformed or damaged
// envelope is an error, never a crash or a document read from half a stream.
namespace p4delta {
namespace {

std::vector<char> zlibOf(const std::string& bytes) {
    std::vector<char> out;
    EXPECT_TRUE(utils::zlibCompress(bytes.data(), bytes.size(), out, -1));
    return out;
}

bson::BSONObj envelopeOf(const char* key, const std::vector<char>& bytes) {
    bson::BSONObjBuilder envelope;
    envelope.appendBinData(key, static_cast<int>(bytes.size()), bson::BinDataGeneral, bytes.data());
    return envelope.obj();
}

TEST(ColumnDecoder, InflateColumnsRefusesWhatIsNoEnvelopeOfADocument) {
    const bson::BSONObj inner = bson::fromjson(R"({"L": 1})");
    const std::string document(inner.objdata(), static_cast<size_t>(inner.objsize()));
    std::vector<char> damaged = zlibOf(document);
    // A zlib stream ends with its Adler-32 checksum, so flipping a bit of the last byte leaves the
    // deflate data intact and makes just the checksum disagree.
    damaged.back() = static_cast<char>(damaged.back() ^ 0x01);
    std::vector<char> cut = zlibOf(document);
    cut.resize(cut.size() / 2);
    const struct {
        const char* name;
        bson::BSONObj envelope;
        std::string message;
    } cases[] = {
        {"no columns", bson::fromjson(R"({"T": 0})"), "envelope without \"B\" or \"Z\""},
        {"text columns", bson::fromjson(R"({"B": "x"})"), "column \"B\" is not binary data"},
        {"damaged checksum", envelopeOf("B", damaged), "compressed columns do not inflate"},
        {"cut short", envelopeOf("Z", cut), "compressed columns do not inflate"},
        {"not compressed", envelopeOf("B", std::vector<char>(document.begin(), document.end())),
         "compressed columns do not inflate"},
        {"bytes after the document", envelopeOf("B", zlibOf(document + "x")),
         "inflated columns hold bytes after the document"},
    };
    for (const auto& c : cases) {
        try {
            inflateColumns(c.envelope);
            // Reached when inflateColumns returns instead of throwing; without it, a wrongly
            // accepted envelope would pass unnoticed.
            ADD_FAILURE() << c.name << ": read";
        } catch (const utils::KDError& e) {
            EXPECT_EQ(e.errorID(), kErrorBadColumns) << c.name;
            EXPECT_EQ(e.errorMsg(), c.message) << c.name;
        }
    }
    EXPECT_EQ(inflateColumns(envelopeOf("Z", zlibOf(document))), inner);
}

}  // namespace
}  // namespace p4delta
