// The list encoders: records with lists of entries besides the time. Record columns hold one
// value per record (the time, the entry counts); entry columns hold one value per entry, the
// entries of all records end to end.
#include <array>
#include <string>
#include <vector>

#include "ColumnBlockWriter.h"
#include "ColumnEnvelope.h"
#include "ColumnValues.h"
#include "NameDictionary.h"
#include "SeriesRecords.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/Kind2033Data.h"
#include "quoter/Kind4003Data.h"
#include "quoter/Kind5008Data.h"

namespace p4delta {
namespace {

// a - b with two's-complement wrap-around, so that no difference is undefined.
int64_t wrappingDifference(int64_t a, int64_t b) {
    // Unsigned subtraction wraps by definition where the signed one would overflow: the smallest
    // int64 minus 1 gives the largest.
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

}  // namespace

// Goes over the records twice. The first pass checks the array lengths and adds up the entries, so
// a bad record throws before any column is built and the entry columns can be reserved at their
// exact size; the second pass fills them.
bson::BSONObj encodeKind4003Columns(const std::string& /*market*/, const std::string& /*code*/,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    const char* const kClass = "quoter::Kind4003Data";
    size_t entries = 0;
    forEachRecord<quoter::Kind4003Data>(records, kClass, [&](const quoter::Kind4003Data& r) {
        if (r.firstQuantities.size() != r.prices.size() ||
            r.secondQuantities.size() != r.prices.size()) {
            // Entry k takes the k-th element of every array: unequal arrays have no entry k.
            throw utils::KDError(
                kErrorBadRecord,
                "metaId 4003 record of time " + std::to_string(r.time) + " has " +
                    std::to_string(r.prices.size()) + " prices but " +
                    std::to_string(r.firstQuantities.size()) + " and " +
                    std::to_string(r.secondQuantities.size()) + " quantities");
        }
        entries += r.prices.size();
    });
    std::vector<int64_t> times, counts, prices, first, second;
    times.reserve(records.size());
    counts.reserve(records.size());
    for (auto* column : {&prices, &first, &second}) {
        column->reserve(entries);
    }
    forEachRecord<quoter::Kind4003Data>(records, kClass, [&](const quoter::Kind4003Data& r) {
        times.push_back(secondsOf(r.time));
        // The counts are what splits the entry columns back into records: counts 2 and 3 go with
        // five values per entry column, the first two of them belonging to the first record.
        counts.push_back(static_cast<int64_t>(r.prices.size()));
        for (const double price : r.prices) {
            prices.push_back(unitsOf64(price, options.priceTick));
        }
        // The quantities are copied unscaled, in the same record order as the prices, so that
        // position k means the same entry in all three columns.
        first.insert(first.end(), r.firstQuantities.begin(), r.firstQuantities.end());
        second.insert(second.end(), r.secondQuantities.begin(), r.secondQuantities.end());
    });

    bson::BSONObjBuilder inner(initialDocumentSize(2 * times.size() + 3 * entries));
    inner.append("SIZE", static_cast<int>(times.size()));
    ColumnBlockWriter blocks;
    // The last argument chooses delta coding: times and prices are stored as differences, counts
    // and quantities as they are.
    blocks.int64Block(inner, "G", times, true);
    blocks.int64Block(inner, "COUNT", counts, false);
    // The entry columns are written even without entries, as blocks of no values.
    blocks.int64Block(inner, "0", prices, true);
    blocks.int64Block(inner, "1", first, false);
    blocks.int64Block(inner, "2", second, false);
    return wrapColumns(inner.done(), options, EnvelopeForm::BlocksFirst);
}

// Gathers the three lists of each record into separate column sets, in one pass, with a single
// name dictionary for all of them. The counts have one value per record for each list, while the
// entry columns grow only with the entries found.
bson::BSONObj encodeKind5008Columns(const std::string& /*market*/, const std::string& /*code*/,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    // Per list: its per-record counts ("1".."3") and its entries' first value, second value and
    // name index ("4".."6", "7".."9", "10".."12").
    struct ListColumns {
        std::vector<int64_t> counts, firstValues, secondValues, names;
    };
    std::array<ListColumns, 3> lists;
    std::vector<int64_t> times;
    times.reserve(records.size());
    for (ListColumns& list : lists) {
        list.counts.reserve(records.size());
    }
    // Shared by the three lists, so a name has one index wherever it occurs: "A" and "B" in the
    // first list and "A" again in the third are stored as 0, 1 and 0.
    NameDictionary names;
    forEachRecord<quoter::Kind5008Data>(
        records, "quoter::Kind5008Data", [&](const quoter::Kind5008Data& r) {
            // Taken as it stands, without the reduction to seconds that the 4003 encoder makes.
            times.push_back(r.time);
            const std::vector<quoter::Kind5008Entry>* entries[3] = {&r.firstList, &r.secondList,
                                                                    &r.thirdList};
            for (size_t l = 0; l < 3; ++l) {
                for (const quoter::Kind5008Entry& entry : *entries[l]) {
                    lists[l].firstValues.push_back(entry.firstValue);
                    lists[l].secondValues.push_back(entry.secondValue);
                    lists[l].names.push_back(names.indexOf(entry.name));
                }
                // Pushed for an empty list too, as 0; otherwise the counts would no longer line up
                // with the times.
                lists[l].counts.push_back(static_cast<int64_t>(entries[l]->size()));
            }
        });

    // Four values per record, the time and three counts, and three values per entry.
    bson::BSONObjBuilder inner(initialDocumentSize(
        4 * times.size() +
        3 * (lists[0].names.size() + lists[1].names.size() + lists[2].names.size())));
    inner.append("SIZE", static_cast<int>(times.size()));
    // The entry totals of the three lists. A total of 0 goes with the entry blocks that are left
    // out below.
    inner.append("TC", static_cast<int>(lists[0].names.size()));
    inner.append("BC", static_cast<int>(lists[1].names.size()));
    inner.append("SC", static_cast<int>(lists[2].names.size()));
    // The dictionary is complete only after the pass over the records, so it cannot be written
    // earlier.
    names.appendTo(inner, "name");
    ColumnBlockWriter blocks;
    blocks.int64Block(inner, "G", times, true);
    for (size_t l = 0; l < 3; ++l) {
        blocks.int64Block(inner, std::to_string(1 + l), lists[l].counts, true);
    }
    for (size_t l = 0; l < 3; ++l) {
        if (lists[l].names.empty()) {
            continue;  // a list without entries leaves out its entry blocks
        }
        // Three consecutive keys per list: the second list, l = 1, gets "7", "8" and "9".
        const size_t first = 4 + 3 * l;
        blocks.int64Block(inner, std::to_string(first), lists[l].firstValues, false);
        blocks.int64Block(inner, std::to_string(first + 1), lists[l].secondValues, false);
        blocks.int64Block(inner, std::to_string(first + 2), lists[l].names, false);
    }
    return wrapColumns(inner.done(), options, EnvelopeForm::BlocksFirst);
}

// Stores most entry values as changes against the entry at the same position in the record before.
// The order of the records is therefore part of the encoding: undoing it means adding up from the
// first record onwards, with the counts telling how many positions each record has.
bson::BSONObj encodeKind2033Columns(const std::string& /*market*/, const std::string& /*code*/,
                                    const quoter::QuoterRecords& records,
                                    const ColumnOptions& options) {
    if (records.empty()) {
        return bson::BSONObj();
    }
    std::vector<int64_t> times, counts;
    times.reserve(records.size());
    counts.reserve(records.size());
    std::array<std::vector<int64_t>, 5> entryColumns;  // "0".."4"
    NameDictionary names;
    // Refers to the record of the preceding call rather than a copy, so the records must stay in
    // place during the whole pass.
    const quoter::Kind2033Data* previous = nullptr;
    forEachRecord<quoter::Kind2033Data>(
        records, "quoter::Kind2033Data", [&](const quoter::Kind2033Data& r) {
            times.push_back(r.time);
            counts.push_back(static_cast<int64_t>(r.entries.size()));
            for (size_t i = 0; i < r.entries.size(); ++i) {
                const quoter::Kind2033Entry& entry = r.entries[i];
                int64_t integer = entry.integer;
                double first = entry.firstDecimal;
                double second = entry.secondDecimal;
                // Differenced by position against the previous record, whatever the names; the
                // third decimal travels whole.
                if (previous && previous->entries.size() > i) {
                    const quoter::Kind2033Entry& before = previous->entries[i];
                    integer = wrappingDifference(integer, before.integer);
                    first -= before.firstDecimal;
                    second -= before.secondDecimal;
                }
                // The name index is never differenced, so it is right even when a different name
                // takes over the position.
                entryColumns[0].push_back(names.indexOf(entry.name));
                entryColumns[1].push_back(integer);
                // The difference is scaled and rounded, not the two values separately: 2.25 after
                // 1.5 leaves 0.75, stored as 75. A third decimal of 0.5 is stored as 5000.
                entryColumns[2].push_back(rounded64(first * 100));
                entryColumns[3].push_back(rounded64(second * 100));
                entryColumns[4].push_back(rounded64(entry.thirdDecimal * 10000));
            }
            // Moves on only after all entries were compared, and also for a record without
            // entries.
            previous = &r;
        });

    const size_t entries = entryColumns[0].size();
    bson::BSONObjBuilder inner(initialDocumentSize(2 * times.size() + 5 * entries));
    inner.append("SIZE", static_cast<int>(times.size()));
    names.appendTo(inner, "v1");
    // When this is 0, the blocks "0" to "4" are absent.
    inner.append("n1", static_cast<int>(entries));
    inner.append("n2", 100);    // the scale of "2" and "3"
    inner.append("n3", 10000);  // the scale of "4"
    ColumnBlockWriter blocks;
    blocks.int64Block(inner, "G", times, true);
    blocks.int64Block(inner, "a", counts, true);
    if (entries > 0) {
        for (size_t k = 0; k < entryColumns.size(); ++k) {
            blocks.int64Block(inner, std::to_string(k), entryColumns[k], false);
        }
    }
    return wrapColumns(inner.done(), options, EnvelopeForm::BlocksFirst);
}

}  // namespace p4delta
