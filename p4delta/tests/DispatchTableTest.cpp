/*
 * Drives encodeQuoteColumns from one table, allKinds, whose rows pair a metaId with a record
 * factory and the shapes expected for filled and empty series. The tests build records through the
 * row's factory, encode them, and check the envelope's key order, the counts and the inner
 * document that inflateColumns gives back. Others compare with the encoders called directly, force
 * compression to fail, or read the bytes with plain zlib. Options are made anew for each encoding,
 * because the dispatcher writes to them.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "ColumnReading.h"
#include "p4delta/BlockError.h"
#include "p4delta/CP4FieldData.h"
#include "p4delta/ColumnEncoders.h"
#include "p4delta/QuoteColumns.h"
#include "quoter/BsonPayloadData.h"
#include "quoter/BuySellData.h"
#include "quoter/KLineData.h"
#include "quoter/Kind1812Data.h"
#include "quoter/Kind1820Data.h"
#include "quoter/Kind2016Data.h"
#include "quoter/Kind2017Data.h"
#include "quoter/Kind2018Data.h"
#include "quoter/Kind2020Data.h"
#include "quoter/Kind2026Data.h"
#include "quoter/Kind2032Data.h"
#include "quoter/Kind2033Data.h"
#include "quoter/Kind3010Data.h"
#include "quoter/Kind4003Data.h"
#include "quoter/Kind5008Data.h"
#include "quoter/LevelOrderData.h"
#include "quoter/OrderData.h"
#include "quoter/QuoteAux.h"
#include "quoter/QuoterAllData.h"
#include "quoter/QuoterDepthData.h"
#include "quoter/SgtHgtMoneyFlowInfoData.h"
#include "quoter/SgtHgtOwnShareStatistic.h"
#include "quoter/SgtHgtOwnSharesDetail.h"
#include "quoter/TransactionCount.h"
#include "quoter/TransactionData.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

using testing::keysOf;
namespace q = quoter;

// What the dispatcher returns for a kind.
enum class Form {
    Blocks,      // per-type envelope of blocks, then "PT" and "CP"
    Documents,   // per-type envelope of whole documents, then "PT" and "CP"
    Container,   // the container layout, unchanged (4002 and kinds without an encoder)
    Payloads,    // "T" first, unchanged
};

// What the dispatcher returns for an empty series of a kind.
enum class Empty {
    TickOnly,  // {"PT", "CP"}: the encoder gives the empty document
    Envelope,  // the kind's full envelope all the same
    CList,     // the container's input {"C": []} itself
};

// One row of the table. A new kind needs its row here to be covered, since the tests take their
// metaIds from allKinds.
struct Kind {
    int32_t metaId;
    Form form;
    // Must match the block coding the kind's encoder writes, as decodeBlockColumn is told the
    // coding by its caller. Rows of other forms fill it with a value that no test reads.
    BlockKind blocks;  // for Form::Blocks
    // A plain function pointer, so a row can name a function or an instance of the plain template.
    // Each call makes a new record, so two calls with different times give a two-record series.
    std::shared_ptr<quoter::QuoterBase> (*make)(int64_t time);
    Empty empty;
};

// For record types whose time alone is enough here. Kinds that need lists or prices filled in have
// a factory of their own below.
template <class Record>
std::shared_ptr<quoter::QuoterBase> plain(int64_t time) {
    return std::make_shared<Record>(time);
}

// The figures agree with each other: 300 at 10.01 makes the amount 3003, and the last price lies
// between the bid of 10.0 and the ask of 10.02.
std::shared_ptr<quoter::QuoterBase> tick(int64_t time) {
    auto r = std::make_shared<quoter::QuoterAllData>(time);
    r->lastPrice = 10.01;
    r->volume = 300;
    r->amount = 3003;
    r->bidPrice[0] = 10.0;
    r->askPrice[0] = 10.02;
    return r;
}

std::shared_ptr<quoter::QuoterBase> queue(int64_t time) {
    auto r = std::make_shared<quoter::LevelOrderData>(time);
    r->bidLevelVolume = {100, 200};
    return r;
}

// One level holding two items, so the nested list has something to encode at both depths.
std::shared_ptr<quoter::QuoterBase> levels(int64_t time) {
    auto r = std::make_shared<quoter::Kind1820Data>(time);
    r->bidLevels.resize(1);
    r->bidLevels[0].items = {3, 4};
    return r;
}

// The three lists are given the same length, one entry in each.
std::shared_ptr<quoter::QuoterBase> flow(int64_t time) {
    auto r = std::make_shared<quoter::Kind4003Data>(time);
    r->prices = {10.0};
    r->firstQuantities = {1};
    r->secondQuantities = {2};
    return r;
}

std::shared_ptr<quoter::QuoterBase> namedLists(int64_t time) {
    auto r = std::make_shared<quoter::Kind5008Data>(time);
    r->secondList.resize(1);
    r->secondList[0].name = "n";
    return r;
}

// Two entries per record, so a series of two records holds four entries, and a count of entries
// cannot be mistaken for the count of records.
std::shared_ptr<quoter::QuoterBase> holdings(int64_t time) {
    auto r = std::make_shared<quoter::Kind2033Data>(time);
    r->entries.resize(2);
    r->entries[0].name = "a";
    r->entries[1].name = "b";
    return r;
}

std::shared_ptr<quoter::QuoterBase> payload(int64_t time) {
    auto r = std::make_shared<quoter::BsonPayloadData>(time);
    const bson::BSONObj document = bson::fromjson(R"({"t": 1})");
    // The payload is the document's raw BSON bytes. The size is passed explicitly because BSON
    // contains zero bytes, at which a plain C-string assignment would stop.
    r->payload.assign(document.objdata(), static_cast<size_t>(document.objsize()));
    return r;
}

// The table is built afresh on each call. A metaId appears once in it, which the lookup by metaId
// further down relies on.
std::vector<Kind> allKinds() {
    using B = BlockKind;
    std::vector<Kind> kinds = {
        {1010, Form::Blocks, B::Int64, plain<q::QuoterDepthData>, Empty::TickOnly},
        {1011, Form::Blocks, B::Int64, plain<q::QuoteAux>, Empty::TickOnly},
        {1801, Form::Blocks, B::Int64, plain<q::TransactionData>, Empty::TickOnly},
        {1802, Form::Blocks, B::Int64, plain<q::OrderData>, Empty::TickOnly},
        {1804, Form::Blocks, B::Int64, queue, Empty::TickOnly},
        {1806, Form::Blocks, B::Int64, plain<q::TransactionCount>, Empty::TickOnly},
        {1808, Form::Blocks, B::Int64, plain<q::TransactionCount>, Empty::TickOnly},
        {1812, Form::Blocks, B::Int64, plain<q::Kind1812Data>, Empty::TickOnly},
        {1820, Form::Blocks, B::Int32, levels, Empty::TickOnly},
        {2009, Form::Documents, B::Int64, plain<q::KLineData>, Empty::Envelope},
        {2012, Form::Documents, B::Int64, plain<q::KLineData>, Empty::Envelope},
        {2013, Form::Documents, B::Int64, plain<q::SgtHgtOwnShareStatistic>, Empty::TickOnly},
        {2014, Form::Documents, B::Int64, plain<q::SgtHgtOwnSharesDetail>, Empty::TickOnly},
        {2016, Form::Blocks, B::Int64Wide, plain<q::Kind2016Data>, Empty::TickOnly},
        {2017, Form::Blocks, B::Int64Wide, plain<q::Kind2017Data>, Empty::TickOnly},
        {2018, Form::Blocks, B::Int64Wide, plain<q::Kind2018Data>, Empty::TickOnly},
        {2020, Form::Blocks, B::Int32, plain<q::Kind2020Data>, Empty::TickOnly},
        {2026, Form::Blocks, B::Int32, plain<q::Kind2026Data>, Empty::TickOnly},
        {2032, Form::Blocks, B::Int64, plain<q::Kind2032Data>, Empty::TickOnly},
        {2033, Form::Blocks, B::Int64, holdings, Empty::TickOnly},
        {3000, Form::Blocks, B::Int64, tick, Empty::TickOnly},
        {3001, Form::Blocks, B::Int64, plain<q::KLineData>, Empty::TickOnly},
        {3004, Form::Documents, B::Int64, plain<q::KLineData>, Empty::TickOnly},
        {3006, Form::Blocks, B::Int64Wide, plain<q::SgtHgtMoneyFlowInfoData>, Empty::TickOnly},
        {3010, Form::Blocks, B::Int64, plain<q::Kind3010Data>, Empty::TickOnly},
        {3011, Form::Blocks, B::Int64, plain<q::Kind3010Data>, Empty::TickOnly},
        {4000, Form::Documents, B::Int64, plain<q::KLineData>, Empty::Envelope},
        {4002, Form::Container, B::Int32Delta, plain<q::BuySellData>, Empty::Envelope},
        {4003, Form::Blocks, B::Int64, flow, Empty::TickOnly},
        {4011, Form::Blocks, B::Int64, plain<q::KLineData>, Empty::TickOnly},
        {4015, Form::Documents, B::Int64, plain<q::KLineData>, Empty::Envelope},
        {5004, Form::Documents, B::Int64, plain<q::KLineData>, Empty::Envelope},
        {5008, Form::Blocks, B::Int64, namedLists, Empty::TickOnly},
        {8000, Form::Payloads, B::Int64, payload, Empty::Envelope},
        {8500, Form::Payloads, B::Int64, payload, Empty::Envelope},
        {8999, Form::Payloads, B::Int64, payload, Empty::Envelope},
        {9000, Form::Documents, B::Int64, plain<q::KLineData>, Empty::TickOnly},
        // Kinds without an encoder of their own take the container.
        {1803, Form::Container, B::Int32Delta, plain<q::KLineData>, Empty::CList},
        {5002, Form::Container, B::Int32Delta, plain<q::KLineData>, Empty::CList},
        {7999, Form::Container, B::Int32Delta, plain<q::KLineData>, Empty::CList},
        {9001, Form::Container, B::Int32Delta, plain<q::KLineData>, Empty::CList},
    };
    // Both ends are included, so this adds eleven rows, 7001 to 7011, which share one form. 7999
    // is listed above as a container kind and is not part of this run.
    for (int32_t metaId = 7001; metaId <= 7011; ++metaId) {
        kinds.push_back(
            {metaId, Form::Documents, BlockKind::Int64, plain<q::KLineData>, Empty::Envelope});
    }
    return kinds;
}

// The two keys go last because keysOf keeps the stored order and the vectors are compared position
// by position: "PT" before "CP", after everything else.
std::vector<std::string> withTickAndPrecision(std::vector<std::string> keys) {
    keys.push_back("PT");
    keys.push_back("CP");
    return keys;
}

// Every kind of the table with a two-record series (and a null slot): the envelope its form
// gives, an inner document the decoder reads, and blocks that all decode to two records' worth.
TEST(DispatchTable, EveryKindGivesAnEnvelopeThatDecodes) {
    for (const Kind& kind : allKinds()) {
        SCOPED_TRACE("metaId " + std::to_string(kind.metaId));
        // The null slot sits between two real records, so an encoder has to step over it in the
        // middle of a series and not just at an end.
        const quoter::QuoterRecords records = {kind.make(1700000000000), nullptr,
                                               kind.make(1700000003000)};
        // Declared inside the loop so that what the dispatcher writes for one kind, such as the
        // record count, does not carry over to the next.
        ColumnOptions options;
        const bson::BSONObj result =
            encodeQuoteColumns("SH", "600000", kind.metaId, records, options);
        // The count covers the slots of the series, the null one included: 3 here, while the
        // columns below hold 2 values.
        EXPECT_EQ(options.recordCount, 3);
        const std::vector<std::string> perType = {"B", "T", "HIS", "DV", "DT"};
        switch (kind.form) {
            case Form::Blocks:
            case Form::Documents:
                EXPECT_EQ(keysOf(result), withTickAndPrecision(perType));
                break;
            case Form::Container:
                // The order of the first two keys tells the forms apart: the container puts "T"
                // before "Z", payloads put "T" before "B", and the per-type envelope starts with
                // "B".
                EXPECT_EQ(keysOf(result), (std::vector<std::string>{"T", "Z", "HIS", "DV", "DT"}));
                break;
            case Form::Payloads:
                EXPECT_EQ(keysOf(result), (std::vector<std::string>{"T", "B", "HIS", "DV", "DT"}));
                break;
        }
        // "DT" carries the slot count of 3 as a 64-bit integer, not the 2 records that were
        // encoded.
        EXPECT_EQ(result["DT"].Long(), 3);
        const bson::BSONObj inner = inflateColumns(result);
        if (kind.form == Form::Container) {
            const std::vector<ContainerColumn> columns = decodeContainerColumns(inner);
            // Without this the loop below would pass on an inner document that has no columns at
            // all.
            ASSERT_FALSE(columns.empty());
            for (const ContainerColumn& column : columns) {
                // The length check is limited to these three numeric types; columns of other types
                // are decoded but their contents are not examined here.
                if (column.type == COLUMN_INT32 || column.type == COLUMN_INT64 ||
                    column.type == COLUMN_DOUBLE) {
                    EXPECT_EQ(column.values.size(), 2u) << column.name;
                }
            }
        } else if (kind.form == Form::Blocks) {
            // Decodes all the binary elements with the row's block kind, so a block written in a
            // coding the decoder refuses for that kind fails the test even though its values are
            // not compared.
            const auto blocks = testing::blockColumnsOf(inner, kind.blocks);
            ASSERT_FALSE(blocks.empty());
            // The record count is stored under "SIZE" in some inner documents and under "L" in the
            // others; "SIZE" is taken when present.
            const bson::BSONElement count = inner.hasField("SIZE") ? inner["SIZE"] : inner["L"];
            EXPECT_EQ(count.Int(), 2) << "the null slot is not counted";
            // The first block is the per-record time column of every kind.
            bson::BSONObjIterator it(inner);
            // Steps over leading elements that are not binary, such as a count. The check that
            // blocks is not empty guarantees that the walk finds one.
            bson::BSONElement first = it.next();
            while (first.type() != bson::BinData && it.more()) first = it.next();
            // The exact length is asked of this block alone, as blocks over nested lists can hold
            // another number of values than there are records.
            EXPECT_EQ(decodeBlockColumn(kind.blocks, first).size(), 2u) << first.fieldName();
        } else {
            EXPECT_FALSE(inner.isEmpty());
        }
    }
}

// The tick, K-line and depth kinds end their own envelope with "PT" and "CP": the very bytes of
// their encoder's document with those two appended, under options other than the defaults.
TEST(DispatchTable, NumberedKindsAreTheirEncodersDocumentThenTickAndPrecision) {
    using Encoder = bson::BSONObj (*)(const std::string&, const std::string&, const quoter::QuoterRecords&,
                                      const ColumnOptions&);
    const std::pair<int32_t, Encoder> numbered[] = {
        {1010, encodeDepthQuoteColumns}, {3000, encodeTickColumns}, {3001, encodeKLineColumns}, {4011, encodeKLineColumns}};
    // Kept in a local because kind points into this vector; a temporary would leave the pointer
    // dangling.
    const auto kinds = allKinds();
    for (const auto& [metaId, encoder] : numbered) {
        const Kind* kind = nullptr;
        for (const Kind& k : kinds) {
            // There is no early exit, so the last match would win; with unique metaIds that is the
            // one row.
            kind = k.metaId == metaId ? &k : kind;
        }
        ASSERT_NE(kind, nullptr) << metaId;
        for (const int32_t compressType : {0, 1}) {
            SCOPED_TRACE("metaId " + std::to_string(metaId) + ", type " + std::to_string(compressType));
            const quoter::QuoterRecords records = {kind->make(1700000000000), nullptr, kind->make(1700000003000)};
            ColumnOptions options;
            options.priceTick = 0.05;
            options.pricePrecision = 3;
            options.compressType = compressType;
            options.his = 7;
            options.dv = 1;
            // Must run before the direct call to the encoder below: that call has to see the
            // options as this one leaves them, or the two documents could differ for reasons
            // unrelated to the dispatcher.
            const bson::BSONObj result = encodeQuoteColumns("SH", "600000", metaId, records, options);
            // The options as the dispatcher left them (record count, and the tick of 4011).
            bson::BSONObjBuilder expected;
            const bson::BSONObj encoded = encoder("SH", "600000", records, options);
            for (bson::BSONObjIterator it(encoded); it.more();) {
                expected.append(it.next());
            }
            expected.append("PT", options.priceTick);
            // The precision set above, written as an int32. The type matters, since a 64-bit 3
            // would have the same value but other bytes.
            expected.append("CP", 3);
            const bson::BSONObj wanted = expected.obj();
            // Comparing raw bytes covers field order and numeric types as well as values.
            EXPECT_EQ(std::string(result.objdata(), result.objsize()), std::string(wanted.objdata(), wanted.objsize()));
        }
    }
}

TEST(DispatchTable, EmptySeriesPerKind) {
    for (const Kind& kind : allKinds()) {
        SCOPED_TRACE("metaId " + std::to_string(kind.metaId));
        ColumnOptions options;
        // The empty braces are a series without any slots, which differs from a series holding
        // just a null slot.
        const bson::BSONObj result = encodeQuoteColumns("SH", "600000", kind.metaId, {}, options);
        switch (kind.empty) {
            case Empty::TickOnly:
                EXPECT_EQ(keysOf(result), (std::vector<std::string>{"PT", "CP"}));
                break;
            case Empty::CList:
                // No envelope is made here, so there is nothing to inflate; the whole result is
                // compared.
                EXPECT_EQ(result, bson::fromjson(R"({"C": []})"));
                break;
            case Empty::Envelope:
                // The envelope reports zero records but must still hold a readable inner document
                // with at least one field.
                EXPECT_EQ(result["DT"].Long(), 0);
                EXPECT_FALSE(inflateColumns(result).isEmpty());
                break;
        }
    }
}

// A failed compression leaves every kind as an error, except the two that always use zlib.
TEST(DispatchTable, FailedCompressionIsAnErrorForEveryKind) {
    for (const Kind& kind : allKinds()) {
        SCOPED_TRACE("metaId " + std::to_string(kind.metaId));
        ColumnOptions options;
        // A type other than the 0 and 1 that the remaining tests encode with; compression with it
        // is expected to fail.
        options.compressType = 9;
        const quoter::QuoterRecords records = {kind.make(1000)};
        // The exemption goes by metaId, not by form: 5002 takes the container just as 1803, 7999
        // and 9001 do, yet those three must still fail.
        if (kind.metaId == 1010 || kind.metaId == 5002) {
            EXPECT_FALSE(
                encodeQuoteColumns("SH", "600000", kind.metaId, records, options).isEmpty());
            continue;
        }
        try {
            encodeQuoteColumns("SH", "600000", kind.metaId, records, options);
            ADD_FAILURE() << "sent columns it could not compress";
        } catch (const utils::KDError& e) {
            // The error ID is checked so that a refusal for some other reason does not count as
            // the compression failure.
            EXPECT_EQ(e.errorID(), kErrorCompress) << e.errorMsg();
        }
    }
}

// The inner document as a peer's zlib reads the envelope's compressed bytes: uncompress for a zlib
// stream, inflate with gzip's window bits for a gzip member.
std::string zlibInflated(const bson::BSONObj& envelope, size_t expectedSize) {
    // Container envelopes keep their bytes under "Z", the other forms under "B".
    const bson::BSONElement packed = envelope.hasField("B") ? envelope.getField("B") : envelope.getField("Z");
    int length = 0;
    const auto* data = reinterpret_cast<const Bytef*>(packed.binData(length));
    // For an inner document of 100 bytes the buffer has 101. A stream of 101 bytes then shows up
    // as a longer result, and anything beyond that makes zlib report an error instead of Z_OK or
    // Z_STREAM_END.
    std::string out(expectedSize + 1, '\0');  // room for one byte too many
    uLongf outSize = static_cast<uLongf>(out.size());
    // 1F 8B is the gzip magic number. The length is tested first so that neither byte is read from
    // a shorter block.
    if (length >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
        // Zeroed because inflateInit2 reads the allocator fields and the input pointer; null
        // allocators select zlib's defaults.
        z_stream stream{};
        // 31 is 15 + 16: the largest window, plus the flag that makes zlib expect a gzip header
        // and trailer.
        EXPECT_EQ(inflateInit2(&stream, 31), Z_OK);
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(length);
        stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
        stream.avail_out = static_cast<uInt>(out.size());
        // The whole input and output are offered at once, so Z_STREAM_END means that the stream
        // was complete, fitted the buffer and passed its trailer check.
        EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
        outSize = stream.total_out;
        inflateEnd(&stream);
    } else {
        // outSize goes in as the buffer's capacity and comes back as the number of bytes written.
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&out[0]), &outSize, data, static_cast<uLong>(length)), Z_OK);
    }
    // Cuts off the unused tail, so that the caller's comparison covers the length as well as the
    // bytes.
    out.resize(outSize);
    return out;
}

// Every kind's compressed columns, of either type, read back with zlib to the very inner document.
TEST(DispatchTable, ZlibReadsTheCompressedColumnsOfEveryKind) {
    for (const Kind& kind : allKinds()) {
        for (const int32_t compressType : {0, 1}) {
            SCOPED_TRACE("metaId " + std::to_string(kind.metaId) + ", type " + std::to_string(compressType));
            ColumnOptions options;
            options.compressType = compressType;
            const bson::BSONObj result =
                encodeQuoteColumns("SH", "600000", kind.metaId, {kind.make(1700000000000), kind.make(1700000003000)},
                                   options);
            const bson::BSONObj inner = inflateColumns(result);
            // inflateColumns supplies both the expected size and the expected bytes, so the
            // codec's own reader and plain zlib have to agree on the same stream.
            EXPECT_EQ(zlibInflated(result, static_cast<size_t>(inner.objsize())),
                      std::string(inner.objdata(), static_cast<size_t>(inner.objsize())));
        }
    }
}

}  // namespace
}  // namespace p4delta
