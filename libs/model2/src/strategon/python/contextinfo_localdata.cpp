// ContextInfo.get_local_data: the records the quote source already holds for one series, read
// without subscribing, as a dict from time tag to one dict per record. K-line bars are converted
// for a period, ticks and level-2 depth quotes for period 0; every other record is skipped.
#include "function/pyfunction.h"
#include "python/contextinfo.h"
#include "python/metaidbyname.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "quoter/QuoterDepthData.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace py = pybind11;

namespace se {
namespace {

const char* const kFollow = "follow";

template <class T, size_t N>
py::list levels(const T (&values)[N]) {
    py::list list;
    for (const T value : values) list.append(value);
    return list;
}

py::dict klineDict(const quoter::KLineData& bar) {
    py::dict dict;
    dict["open"] = bar.open;
    dict["high"] = bar.high;
    dict["low"] = bar.low;
    dict["close"] = bar.close;
    dict["volume"] = bar.volume;
    dict["amount"] = bar.amount;
    return dict;
}

// The keys a tick and a depth quote share, in their order, up to "lastClose".
template <class Quote>
void putQuotePrices(py::dict& dict, const Quote& quote) {
    dict["lastPrice"] = quote.lastPrice;
    dict["pvolume"] = quote.pvolume;
    dict["openInt"] = quote.openInt;
    dict["stockStatus"] = quote.stockStatus;
    dict["lastSettlementPrice"] = quote.lastSettlementPrice;
    dict["open"] = quote.open;
    dict["high"] = quote.high;
    dict["low"] = quote.low;
    dict["settlementPrice"] = quote.settlementPrice;
    dict["lastClose"] = quote.lastClose;
}

template <class Quote>
void putQuoteLevels(py::dict& dict, const Quote& quote) {
    dict["askPrice"] = levels(quote.askPrice);
    dict["bidPrice"] = levels(quote.bidPrice);
    dict["askVol"] = levels(quote.askVol);
    dict["bidVol"] = levels(quote.bidVol);
}

py::dict tickDict(const quoter::QuoterAllData& tick) {
    py::dict dict;
    putQuotePrices(dict, tick);
    dict["amount"] = tick.amount;
    dict["volume"] = tick.volume;
    dict["transactionNum"] = tick.transactionNum;
    putQuoteLevels(dict, tick);
    return dict;
}

py::dict depthDict(const quoter::QuoterDepthData& depth) {
    py::dict dict;
    putQuotePrices(dict, depth);
    putQuoteLevels(dict, depth);
    return dict;
}

// The record's dict for a read of periodMs; None for a record of a shape the read does not convert.
py::object recordDict(const quoter::QuoterBase& record, int64_t periodMs) {
    if (periodMs != 0) {
        const auto* bar = dynamic_cast<const quoter::KLineData*>(&record);
        return bar ? py::object(klineDict(*bar)) : py::object(py::none());
    }
    if (const auto* tick = dynamic_cast<const quoter::QuoterAllData*>(&record)) return tickDict(*tick);
    if (const auto* depth = dynamic_cast<const quoter::QuoterDepthData*>(&record)) return depthDict(*depth);
    return py::none();
}

}  // namespace

namespace contextmethods {

py::dict getLocalData(const ContextInfo& context, const std::string& stockCode, const std::string& startTime,
                      const std::string& endTime, const std::string& period, const std::string& dividendType,
                      int count) {
    py::dict result;
    const bool follow = period == kFollow;
    const int64_t periodMs = follow ? context.period_ms : context.periodToMilliseconds(period);
    const int dividendCode =
        context.dividendTypeCode(dividendType == kFollow ? context.dividend_type : dividendType);

    std::string market, code;
    splitStockCode(stockCode, market, code);
    if (market.empty() || code.empty()) {
        market = context.market;
        code = context.stockcode;
    }
    const auto subscriber = context.quote_subscriber.get();
    if (!subscriber) return result;

    quoter::TSMetaInfo meta;
    meta.m_strMarket = market;
    meta.m_strCode = subscriber->normalizeCode(market, code);
    meta.m_nMetaId = getMetaIdByName(period);
    meta.m_nPeriod = periodMs;
    quoter::TRegionInfo region;
    region.m_start = {parseDateTimeText(startTime), 0};
    region.m_end = {parseDateTimeText(endTime), 0};
    region.m_nCount = count > 0 ? count : INT_MAX;

    quoter::QuoterRecords records;
    subscriber->queryData(meta, region, records, dividendCode);
    for (const auto& record : records) {
        if (!record) continue;
        py::object dict = recordDict(*record, periodMs);
        if (!dict.is_none()) result[py::int_(record->time)] = dict;
    }
    return result;
}

}  // namespace contextmethods

}  // namespace se
