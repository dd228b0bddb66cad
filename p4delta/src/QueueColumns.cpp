// The level-2 queue encoders: records with variable-length lists, flattened into long columns
// beside per-record lengths, so that the client can cut the long columns back into records.
#include <string>
#include <vector>

#include "ColumnBlockWriter.h"
#include "ColumnEnvelope.h"
#include "ColumnValues.h"
#include "SeriesRecords.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/Kind1820Data.h"
#include "quoter/LevelOrderData.h"

namespace p4delta {
namespace {

// The flattened columns of one side of a metaId 1820 series.
struct LevelSide {
    // Counts the entries and items of one record, for reserve.
    void count(const std::vector<quoter::Kind1820Entry>& entries) {
        // Adds to the totals rather than setting them, so calling this once per record leaves the
        // sums of the whole series for a single reserve.
        entryCount += entries.size();
        for (const quoter::Kind1820Entry& entry : entries) {
            itemCount += entry.items.size();
        }
    }
    // Called between the two passes: count must have seen every record first. Too small a total
    // would cost reallocations in append but leave the columns right.
    void reserve() {
        heads.reserve(entryCount);
        prices.reserve(entryCount);
        counts.reserve(entryCount);
        items.reserve(itemCount);
    }
    // Heads, prices and counts grow by one value per entry, so one index means the same entry in
    // all three. Two entries with 2 and 3 items append 2 and 3 to counts and five values to items;
    // a reader takes the first 2 items for the first entry and the next 3 for the second.
    void append(const std::vector<quoter::Kind1820Entry>& entries, double tick) {
        for (const quoter::Kind1820Entry& entry : entries) {
            heads.push_back(entry.head);
            prices.push_back(unitsOf32(entry.price, tick));
            counts.push_back(static_cast<int32_t>(entry.items.size()));
            items.insert(items.end(), entry.items.begin(), entry.items.end());
        }
    }
    // The side's four blocks under the keys first .. first + 3, present only when the side holds
    // items: the client learns from the item total whether they follow, so a side whose entries
    // all lack items drops their heads, prices and counts too. That is the client's format.
    void appendBlocks(bson::BSONObjBuilder& inner, int first, ColumnBlockWriter& blocks) const {
        // Tests items, not heads: an entry without items still added a value to the other three
        // columns.
        if (items.empty()) {
            return;
        }
        // Keys are decimal numbers counted from first, and their order is part of the format. The
        // last argument asks for delta coding, which only the prices get here.
        blocks.int32Block(inner, std::to_string(first), heads, false);
        blocks.int32Block(inner, std::to_string(first + 1), prices, true);
        blocks.int32Block(inner, std::to_string(first + 2), counts, false);
        blocks.int32Block(inner, std::to_string(first + 3), items, false);
    }

    size_t entryCount = 0;
    size_t itemCount = 0;
    std::vector<int32_t> heads, prices, counts, items;
};

}  // namespace

// Works in two passes: the first sums the list lengths so the long volume columns are allocated
// once, the second fills all columns. A record with 3 bid volumes followed by one with 2 gives bid
// lengths 3, 2 and five values in one volume column.
bson::BSONObj encodeOrderQueueColumns(const std::string& /*market*/, const std::string& /*code*/,
                                      const quoter::QuoterRecords& records,
                                      const ColumnOptions& options) {
    // Only a list without elements ends here; a list holding nothing but null records goes on and
    // yields a SIZE of 0.
    if (records.empty()) {
        return bson::BSONObj();
    }
    const char* const kClass = "quoter::LevelOrderData";
    size_t bidTotal = 0, offerTotal = 0;
    forEachRecord<quoter::LevelOrderData>(records, kClass, [&](const quoter::LevelOrderData& r) {
        bidTotal += r.bidLevelVolume.size();
        offerTotal += r.offerLevelVolume.size();
    });
    std::vector<int64_t> times, bidLengths, offerLengths, bidPrices, offerPrices, bidNumbers,
        offNumbers;
    // The record count is an upper bound, since forEachRecord skips null records.
    for (auto* column : {&times, &bidLengths, &offerLengths, &bidPrices, &offerPrices,
                         &bidNumbers, &offNumbers}) {
        column->reserve(records.size());
    }
    std::vector<int64_t> bidVolumes, offerVolumes;
    bidVolumes.reserve(bidTotal);
    offerVolumes.reserve(offerTotal);
    forEachRecord<quoter::LevelOrderData>(records, kClass, [&](const quoter::LevelOrderData& r) {
        // Each of the seven short columns gets exactly one value per visited record, also when a
        // volume list is empty (its length is then 0), so index i means the same record in all of
        // them.
        times.push_back(secondsOf(r.time));
        bidLengths.push_back(static_cast<int64_t>(r.bidLevelVolume.size()));
        offerLengths.push_back(static_cast<int64_t>(r.offerLevelVolume.size()));
        bidPrices.push_back(unitsOf32(r.bidLevelPrice, options.priceTick));
        offerPrices.push_back(unitsOf32(r.offerLevelPrice, options.priceTick));
        bidNumbers.push_back(r.bidLevelNumber);
        offNumbers.push_back(r.offLevelNumber);
        // Volumes follow one another with no separator; the length pushed above is the only trace
        // of where this record's part ends.
        bidVolumes.insert(bidVolumes.end(), r.bidLevelVolume.begin(), r.bidLevelVolume.end());
        offerVolumes.insert(offerVolumes.end(), r.offerLevelVolume.begin(),
                            r.offerLevelVolume.end());
    });

    bson::BSONObjBuilder inner(initialDocumentSize(7 * times.size() + bidTotal + offerTotal));
    // Counts the encoded records, which is less than records.size() when some are null.
    inner.append("SIZE", static_cast<int>(times.size()));
    ColumnBlockWriter blocks;
    blocks.int64Block(inner, "G", times, true);
    blocks.int64Block(inner, "BL", bidLengths, true);
    blocks.int64Block(inner, "OL", offerLengths, true);
    blocks.int64Block(inner, "0", bidPrices, true);
    // Key "1" is missing exactly when all the lengths under "BL" are 0, so a reader can tell from
    // them whether to expect it. Key "3" depends on "OL" in the same way.
    if (!bidVolumes.empty()) {
        blocks.int64Block(inner, "1", bidVolumes, false);
    }
    blocks.int64Block(inner, "2", offerPrices, true);
    if (!offerVolumes.empty()) {
        blocks.int64Block(inner, "3", offerVolumes, false);
    }
    blocks.int64Block(inner, "4", bidNumbers, true);
    blocks.int64Block(inner, "5", offNumbers, true);
    // done() returns a view into the buffer of inner, so inner has to stay alive until wrapColumns
    // returns.
    return wrapColumns(inner.done(), options, EnvelopeForm::BlocksFirst);
}

// Flattens two nested lists per side: the lengths under "1" and "2" cut the entries into records,
// and the counts inside each side cut the items into entries. As above, a counting pass comes
// before the filling pass.
bson::BSONObj encodeBidAskLevelColumns(const std::string& /*market*/, const std::string& /*code*/,
                                       const quoter::QuoterRecords& records,
                                       const ColumnOptions& options) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    const char* const kClass = "quoter::Kind1820Data";
    LevelSide bids, asks;
    forEachRecord<quoter::Kind1820Data>(records, kClass, [&](const quoter::Kind1820Data& r) {
        bids.count(r.bidLevels);
        asks.count(r.askLevels);
    });
    bids.reserve();
    asks.reserve();
    std::vector<int32_t> times, bidLengths, askLengths;
    for (auto* column : {&times, &bidLengths, &askLengths}) {
        column->reserve(records.size());
    }
    forEachRecord<quoter::Kind1820Data>(records, kClass, [&](const quoter::Kind1820Data& r) {
        // The time column is int32 here, unlike the int64 one of the order queue, so only the low
        // 32 bits of the seconds are kept.
        times.push_back(low32(secondsOf(r.time)));
        bidLengths.push_back(static_cast<int32_t>(r.bidLevels.size()));
        askLengths.push_back(static_cast<int32_t>(r.askLevels.size()));
        bids.append(r.bidLevels, options.priceTick);
        asks.append(r.askLevels, options.priceTick);
    });

    // The heads' size stands for three columns of a side, as heads, prices and counts are equally
    // long.
    bson::BSONObjBuilder inner(initialDocumentSize(3 * times.size() + 3 * bids.heads.size() +
                                                   bids.items.size() + 3 * asks.heads.size() +
                                                   asks.items.size()));
    inner.append("SIZE", static_cast<int>(times.size()));
    // Totals for the reader. "BG" may be above 0 while "BID" is 0, when entries exist but none has
    // items; blocks "3" to "6" are then absent.
    inner.append("BG", static_cast<int>(bids.heads.size()));
    inner.append("AG", static_cast<int>(asks.heads.size()));
    inner.append("BID", static_cast<int>(bids.items.size()));
    inner.append("AID", static_cast<int>(asks.items.size()));
    ColumnBlockWriter blocks;
    blocks.int32Block(inner, "G", times, true);
    blocks.int32Block(inner, "1", bidLengths, true);
    blocks.int32Block(inner, "2", askLengths, true);
    // Bids own keys 3 to 6 and asks 7 to 10. The asks start at 7 even when the bids wrote nothing,
    // so a key never changes its meaning.
    bids.appendBlocks(inner, 3, blocks);
    asks.appendBlocks(inner, 7, blocks);
    return wrapColumns(inner.done(), options, EnvelopeForm::BlocksFirst);
}

}  // namespace p4delta
