/*
 * Turns typed quote records into Python dicts, either as columns over a run of records or as one
 * flat dict for a single quote. Each column converter pairs a fixed key table with a lambda that
 * streams a record's fields; toColumns picks the records of the right type, runs the lambda on
 * each and joins the lists to the keys. The row writers know a value only by its position, so the
 * order of the stream must match the key table exactly. The toPython overloads convert each value
 * on the way, and quoteConverterOfKind selects a converter by number.
 */
#include "python/quoteconverters.h"

#include "python/contextinfo_subscribe.h"
#include "quoter/KLineData.h"
#include "quoter/LevelOrderData.h"
#include "quoter/LevelThousandData.h"
#include "quoter/OrderData.h"
#include "quoter/QuoteAux.h"
#include "quoter/QuoterAllData.h"
#include "quoter/QuoterDepthData.h"
#include "quoter/TransactionCount.h"
#include "quoter/TransactionData.h"

#include <cstddef>
#include <string>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

// Python values of the stored types: exact ints for both integer widths, floats unchanged, texts
// decoded as UTF-8, arrays as lists.
py::object toPython(double value) { return py::float_(value); }
// Together with the double and int32_t overloads this covers the numeric fields. A field of
// another arithmetic type, such as uint32_t, would convert equally well to all three, so the call
// would be ambiguous and not compile.
py::object toPython(int64_t value) { return py::int_(value); }
py::object toPython(int32_t value) { return py::int_(value); }
// Text that is not valid UTF-8 raises a Python error here, which abandons the whole conversion
// rather than the one value.
py::object toPython(const std::string& text) { return py::str(text); }
// The element overloads must be declared above this template: for built-in types, and for
// std::string, a template finds only the functions of this namespace that are visible where it is
// written.
template <class T>
py::object toPython(const std::vector<T>& values) {
    py::list list;
    for (const T& value : values) list.append(toPython(value));
    // The list leaves as its base type py::object; the move hands over its reference instead of
    // taking a second one.
    return std::move(list);
}
// Taking the array by reference keeps its length N, which would be lost if it decayed to a
// pointer. All N elements go out whatever they hold, so a double[5] always gives a list of 5.
template <class T, size_t N>
py::object toPython(const T (&values)[N]) {
    py::list list;
    for (const T& value : values) list.append(toPython(value));
    return std::move(list);
}

// One record's values, handed over key by key in key order: a column row appends each to the list
// of its key, a single row sets it in the dict.
class ColumnRow {
public:
    // Borrows the lists of toColumns, which must outlive the row. One row object serves one
    // record, as its position starts at 0 and is never reset.
    explicit ColumnRow(std::vector<py::list>& lists) : m_lists(lists) {}
    template <class T>
    ColumnRow& operator<<(const T& value) {
        // The position moves on with each value. One value too many throws std::out_of_range from
        // at(); one too few goes unnoticed here and leaves the last lists short, so each lambda
        // must stream exactly as many values as there are keys.
        m_lists.at(m_next++).append(toPython(value));
        return *this;
    }

private:
    std::vector<py::list>& m_lists;
    size_t m_next = 0;
};

// Offers the same << as ColumnRow, so that appendQuote can fill either. It borrows both the dict
// and the key table, and like ColumnRow it is good for one record.
class SingleRow {
public:
    SingleRow(py::dict& dict, const std::vector<const char*>& keys) : m_dict(dict), m_keys(keys) {}
    template <class T>
    SingleRow& operator<<(const T& value) {
        m_dict[m_keys.at(m_next++)] = toPython(value);
        return *this;
    }

private:
    py::dict& m_dict;
    const std::vector<const char*>& m_keys;
    size_t m_next = 0;
};

// The column frame: one list per key, one element per record of the kind, the dict in key order.
template <class Record, class Append>
py::dict toColumns(const quoter::QuoterRecords& records, const std::vector<const char*>& keys, Append append) {
    // Each element is constructed on its own, so every key gets a separate Python list. Filling
    // the vector with copies of one py::list would make all columns the same object.
    std::vector<py::list> lists(keys.size());
    for (const auto& record : records) {
        const auto* typed = dynamic_cast<const Record*>(record.get());
        // A null record also ends here, because dynamic_cast passes null through. The skip comes
        // before any append, so the columns stay aligned: of three records with a foreign one in
        // the middle, each list gets two elements.
        if (!typed) continue;
        ColumnRow row(lists);
        append(row, *typed);
    }
    py::dict result;
    // Keys are inserted in table order, which a Python dict preserves. With no matching records
    // the result still has every key, each with an empty list.
    for (size_t i = 0; i < keys.size(); ++i) result[keys[i]] = lists[i];
    return result;
}

// The 19 keys stand in the order in which appendQuote streams its values; askPrice, for instance,
// is the sixteenth in both. Change the two together.
const std::vector<const char*> kTickKeys = {
    "time",        "stime", "lastPrice", "amount",          "volume",     "pvolume",  "openInt",
    "stockStatus", "lastSettlementPrice", "open", "high", "low", "settlementPrice", "lastClose",
    "transactionNum", "askPrice", "bidPrice", "askVol", "bidVol"};

// Ticks and level-2 quotes share their keys; only the array lengths and one width differ.
template <class Row, class Quote>
void appendQuote(Row& row, const Quote& r, int64_t periodMs) {
    // The time goes out twice, as the stored number and as text for the period. The array fields
    // at the end become one list per record, so their columns are lists of lists.
    row << r.time << timetagToString(r.time, periodMs) << r.lastPrice << r.amount << r.volume << r.pvolume
        << r.openInt << r.stockStatus << r.lastSettlementPrice << r.open << r.high << r.low << r.settlementPrice
        << r.lastClose << r.transactionNum << r.askPrice << r.bidPrice << r.askVol << r.bidVol;
}

}  // namespace

py::dict tickDataToPython(const quoter::QuoterRecords& records, int64_t periodMs) {
    // The record type given to toColumns is the filter: only quoter::QuoterAllData records reach
    // the lambda. The period is captured by value and used for the text time alone.
    return toColumns<quoter::QuoterAllData>(records, kTickKeys, [periodMs](ColumnRow& row, const quoter::QuoterAllData& r) {
        appendQuote(row, r, periodMs);
    });
}

py::dict l2QuoteDataToPython(const quoter::QuoterRecords& records, int64_t periodMs) {
    return toColumns<quoter::QuoterDepthData>(records, kTickKeys,
                                              [periodMs](ColumnRow& row, const quoter::QuoterDepthData& r) {
                                                  appendQuote(row, r, periodMs);
                                              });
}

py::dict klineDataToPython(const quoter::QuoterRecords& records, int64_t periodMs) {
    // Built on the first call and kept for later ones. Scripts look values up by these exact
    // spellings: the ninth key here is settelementPrice, while the tick frame has settlementPrice.
    static const std::vector<const char*> keys = {"time",   "stime",  "open",   "high",
                                                  "low",    "close",  "volume", "amount",
                                                  "settelementPrice", "openInterest", "preClose", "suspendFlag"};
    return toColumns<quoter::KLineData>(records, keys, [periodMs](ColumnRow& row, const quoter::KLineData& r) {
        row << r.time << timetagToString(r.time, periodMs) << r.open << r.high << r.low << r.close << r.volume
            << r.amount << r.settlementPrice << r.openInterest << r.preClose << r.suspendFlag;
    });
}

py::dict l2QuoteAuxDataToPython(const quoter::QuoterRecords& records, int64_t periodMs) {
    static const std::vector<const char*> keys = {"time",          "stime",           "avgBidPrice",
                                                  "totalBidQuantity", "avgOffPrice",  "totalOffQuantity",
                                                  "withdrawBidQuantity", "withdrawBidAmount", "withdrawOffQuantity",
                                                  "withdrawOffAmount"};
    return toColumns<quoter::QuoteAux>(records, keys, [periodMs](ColumnRow& row, const quoter::QuoteAux& r) {
        // The bid side comes before the off side in each group, with the average price ahead of
        // the total quantity, as in the key table.
        row << r.time << timetagToString(r.time, periodMs) << r.avgBidPrice << r.totalBidQuantity << r.avgOffPrice
            << r.totalOffQuantity << r.withdrawBidQuantity << r.withdrawBidAmount << r.withdrawOffQuantity
            << r.withdrawOffAmount;
    });
}

py::dict l2OrderDataToPython(const quoter::QuoterRecords& records, int64_t periodMs) {
    static const std::vector<const char*> keys = {"time",     "stime",       "price",
                                                  "volume",   "entrustNo",   "entrustType", "entrustDirection"};
    return toColumns<quoter::OrderData>(records, keys, [periodMs](ColumnRow& row, const quoter::OrderData& r) {
        // Seven values for seven keys; entrustType and entrustDirection are passed on as stored,
        // without translation to names.
        row << r.time << timetagToString(r.time, periodMs) << r.price << r.volume << r.entrustNo << r.entrustType
            << r.entrustDirection;
    });
}

py::dict l2TransactionDataToPython(const quoter::QuoterRecords& records, int64_t periodMs) {
    static const std::vector<const char*> keys = {"time",   "stime", "price",  "volume",    "amount",
                                                  "tradeIndex", "buyNo", "sellNo", "tradeType", "tradeFlag"};
    // Each record becomes one element in all ten columns, so equal positions across the lists
    // describe the same transaction.
    return toColumns<quoter::TransactionData>(records, keys,
                                              [periodMs](ColumnRow& row, const quoter::TransactionData& r) {
                                                  row << r.time << timetagToString(r.time, periodMs) << r.price
                                                      << r.volume << r.amount << r.tradeIndex << r.buyNo << r.sellNo
                                                      << r.tradeType << r.tradeFlag;
                                              });
}

py::dict l2TransactionCountDataToPython(const quoter::QuoterRecords& records, int64_t periodMs) {
    // The longest table, with 48 keys. A value left out of the stream would shift all later ones
    // by one key without an error: if bidNumber were dropped, bidMostVolmue would land under
    // "bidNumber" and "offSmallAmount" would receive ddx, leaving only the last list short.
    static const std::vector<const char*> keys = {
        "time", "stime", "bidNumber", "bidMostVolmue", "bidBigVolmue", "bidMediumVolmue", "bidSmallVolmue",
        "offNumber", "offMostVolmue", "offBigVolmue", "offMediumVolmue", "offSmallVolmue", "bidMostAmount",
        "bidBigAmount", "bidMediumAmount", "bidSmallAmount", "offMostAmount", "offBigAmount", "offMediumAmount",
        "offSmallAmount", "ddx", "ddy", "ddz", "zjbyNetInflow", "zjbyMost", "zjbyBig", "zjbyMedium", "zjbySmall",
        "netOrder", "netWithdraw", "withdrawBid", "withdrawOff", "unactiveBidMostVolmue", "unactiveBidBigVolmue",
        "unactiveBidMediumVolmue", "unactiveBidSmallVolmue", "unactiveOffMostVolmue", "unactiveOffBigVolmue",
        "unactiveOffMediumVolmue", "unactiveOffSmallVolmue", "unactiveBidMostAmount", "unactiveBidBigAmount",
        "unactiveBidMediumAmount", "unactiveBidSmallAmount", "unactiveOffMostAmount", "unactiveOffBigAmount",
        "unactiveOffMediumAmount", "unactiveOffSmallAmount"};
    return toColumns<quoter::TransactionCount>(
        records, keys, [periodMs](ColumnRow& row, const quoter::TransactionCount& r) {
            row << r.time << timetagToString(r.time, periodMs) << r.bidNumber << r.bidMostVolmue << r.bidBigVolmue
                << r.bidMediumVolmue << r.bidSmallVolmue << r.offNumber << r.offMostVolmue << r.offBigVolmue
                << r.offMediumVolmue << r.offSmallVolmue << r.bidMostAmount << r.bidBigAmount << r.bidMediumAmount
                << r.bidSmallAmount << r.offMostAmount << r.offBigAmount << r.offMediumAmount << r.offSmallAmount
                << r.ddx << r.ddy << r.ddz << r.zjbyNetInflow << r.zjbyMost << r.zjbyBig << r.zjbyMedium
                << r.zjbySmall << r.netOrder << r.netWithdraw << r.withdrawBid << r.withdrawOff
                << r.unactiveBidMostVolmue << r.unactiveBidBigVolmue << r.unactiveBidMediumVolmue
                << r.unactiveBidSmallVolmue << r.unactiveOffMostVolmue << r.unactiveOffBigVolmue
                << r.unactiveOffMediumVolmue << r.unactiveOffSmallVolmue << r.unactiveBidMostAmount
                << r.unactiveBidBigAmount << r.unactiveBidMediumAmount << r.unactiveBidSmallAmount
                << r.unactiveOffMostAmount << r.unactiveOffBigAmount << r.unactiveOffMediumAmount
                << r.unactiveOffSmallAmount;
        });
}

py::dict l2OrderQueueDataToPython(const quoter::QuoterRecords& records, int64_t periodMs) {
    static const std::vector<const char*> keys = {"time", "stime", "bidLevelPrice", "bidLevelVolume",
                                                  "offerLevelPrice", "offerLevelVolume"};
    return toColumns<quoter::LevelOrderData>(records, keys, [periodMs](ColumnRow& row, const quoter::LevelOrderData& r) {
        // Prices and volumes of a side are streamed as neighbours, bid first, matching the six
        // keys.
        row << r.time << timetagToString(r.time, periodMs) << r.bidLevelPrice << r.bidLevelVolume << r.offerLevelPrice
            << r.offerLevelVolume;
    });
}

py::dict l2ThousandDataToPython(const quoter::QuoterRecords& records, int64_t periodMs) {
    static const std::vector<const char*> keys = {"time",      "stime",    "price",    "bidPrice",
                                                  "bidVolume", "offPrice", "offVolume"};
    return toColumns<quoter::LevelThousandData>(
        records, keys, [periodMs](ColumnRow& row, const quoter::LevelThousandData& r) {
            // The record's own price precedes the bid and off pairs; the seven values follow the
            // key table.
            row << r.time << timetagToString(r.time, periodMs) << r.price << r.bidPrice << r.bidVolume << r.offPrice
                << r.offVolume;
        });
}

// The number must be paired with the converter for the same record type. A wrong pairing would not
// fail but give a frame of empty lists, because toColumns skips records of other types. Callers
// have to test the result for null before calling through it.
QuoteConverter quoteConverterOfKind(int metaId) {
    switch (metaId) {
        case 3000: return tickDataToPython;
        case 3001: return klineDataToPython;
        case 1010: return l2QuoteDataToPython;
        case 1011: return l2QuoteAuxDataToPython;
        case 1801: return l2TransactionDataToPython;
        case 1802: return l2OrderDataToPython;
        case 1803: return l2ThousandDataToPython;
        case 1804: return l2OrderQueueDataToPython;
        case 1806: return l2TransactionCountDataToPython;
        default: return nullptr;
    }
}

py::dict wholeQuoteToPython(const std::shared_ptr<quoter::QuoterBase>& record) {
    py::dict result;
    const auto* quote = dynamic_cast<const quoter::QuoterAllData*>(record.get());
    // Returns before any key is set, for a null pointer as well. This differs from the column
    // converters, which keep their keys even without a matching record.
    if (!quote) return result;
    SingleRow row(result, kTickKeys);
    // With a SingleRow the shared function sets the 19 keys directly, so a script reads a plain
    // value where the tick frame has a column.
    appendQuote(row, *quote, 0);
    return result;
}

}  // namespace se
