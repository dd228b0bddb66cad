// The context's stock-connect data: the holding statistics and holding details of a stock and the
// money flow of the two connect schemes, each the cached record of the strategy's current bar.
#include "function/pyfunction.h"
#include "python/barmessage.h"
#include "python/contextinfo.h"
#include "python/pyfunctab.h"
#include "python/pythoncachedata.h"
#include "quoter/BuySellData.h"
#include "quoter/SgtHgtMoneyFlowInfoData.h"
#include "quoter/SgtHgtOwnShareStatistic.h"
#include "quoter/SgtHgtOwnSharesDetail.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace py = pybind11;

namespace se {
namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kMinuteMs = 60000;
// The whole cache: 1990-01-01 00:00 UTC+8 to (2^31 - 16) s.
constexpr int64_t kCacheStart = 631123200000;
constexpr int64_t kCacheEnd = 2147483632000;
// The instrument the money flow of the connect schemes is kept under.
const char* const kMoneyFlowMarket = "SGT";
const char* const kMoneyFlowCode = "FFFFFF";

template <class T>
struct RecordKind;
template <>
struct RecordKind<quoter::SgtHgtOwnShareStatistic> {
    static constexpr int id = 2013;
};
template <>
struct RecordKind<quoter::SgtHgtOwnSharesDetail> {
    static constexpr int id = 2014;
};
template <>
struct RecordKind<quoter::SgtHgtMoneyFlowInfoData> {
    static constexpr int id = 3006;
};
template <>
struct RecordKind<quoter::BuySellData> {
    static constexpr int id = 4002;
};

// Market and code of a stock text split at its first dot (the market keeps any further dot), the
// code as the quote source requests it; false when either comes out empty.
bool connectStock(const ContextInfo& context, const std::string& text, std::string& market, std::string& code) {
    std::string plainCode;
    if (!splitCodeAtFirstDot(text, market, plainCode)) return false;
    code = requestCode(context, market, plainCode);
    return !market.empty() && !code.empty();
}

void putCompany(py::dict&, const quoter::SgtHgtOwnShareStatistic&) {}
void putCompany(py::dict& entry, const quoter::SgtHgtOwnSharesDetail& record) {
    entry["ownSharesCompany"] = record.ownSharesCompany;
}

// The holding record of the stock at the current bar under its time: the stock text, the company
// of a detail record, then the amounts. Empty for a text that does not split, a failed request or
// no record.
template <class Record>
py::dict holdingAtCurrentBar(ContextInfo& context, const std::string& text, int64_t periodMs, const char* kind) {
    py::dict result;
    std::string market, code;
    if (!connectStock(context, text, market, code)) return result;
    if (context.requestData(market, code, {periodMs, kind})) return result;
    const auto record = context.recordAtCurrentBar<Record>(market, code, periodMs);
    if (!record) return result;
    py::dict entry;
    entry["stockCode"] = code + "." + market;
    putCompany(entry, *record);
    entry["ownSharesAmount"] = record->ownSharesAmount;
    entry["ownSharesMarketValue"] = record->ownSharesMarketValue;
    entry["ownSharesRatio"] = record->ownSharesRatio;
    entry["ownSharesNetBuy"] = record->ownSharesNetBuy;
    result[py::int_(record->time)] = entry;
    return result;
}

}  // namespace

template <class T>
std::shared_ptr<T> ContextInfo::recordAtCurrentBar(const std::string& market, const std::string& code,
                                                   int64_t periodMs) const {
    const quoter::TSMetaInfo meta{market, requestCode(*this, market, code), RecordKind<T>::id, periodMs};
    quoter::QuoterRecords records;
    PythonCacheData::instance()->getMetaCacheData(meta, records, kCacheStart, kCacheEnd);
    if (records.empty()) return nullptr;
    int64_t probe = 0;
    if (!bar_timetags.empty()) {
        const int last = static_cast<int>(bar_timetags.size()) - 1;
        probe = bar_timetags[std::min(std::max(current_bar.get(), 0), last)];
    }
    auto found = std::lower_bound(records.begin(), records.end(), probe,
                                  [](const std::shared_ptr<quoter::QuoterBase>& record, int64_t time) {
                                      return record->time < time;
                                  });
    if (found == records.end()) --found;
    return std::dynamic_pointer_cast<T>(*found);
}

template std::shared_ptr<quoter::SgtHgtOwnShareStatistic>
ContextInfo::recordAtCurrentBar(const std::string&, const std::string&, int64_t) const;
template std::shared_ptr<quoter::SgtHgtOwnSharesDetail>
ContextInfo::recordAtCurrentBar(const std::string&, const std::string&, int64_t) const;
template std::shared_ptr<quoter::SgtHgtMoneyFlowInfoData>
ContextInfo::recordAtCurrentBar(const std::string&, const std::string&, int64_t) const;
template std::shared_ptr<quoter::BuySellData>
ContextInfo::recordAtCurrentBar(const std::string&, const std::string&, int64_t) const;

namespace contextmethods {

py::dict getHktStatistics(ContextInfo& context, const std::string& text) {
    return holdingAtCurrentBar<quoter::SgtHgtOwnShareStatistic>(context, text, kDayMs, "2013");
}

// Details come in as they are published: period 0.
py::dict getHktDetails(ContextInfo& context, const std::string& text) {
    return holdingAtCurrentBar<quoter::SgtHgtOwnSharesDetail>(context, text, 0, "2014");
}

// Only "1m" and "1d", written so, name a period of the money flow; any other is reported with the
// current bar's time.
py::dict getNorthFinanceChange(ContextInfo& context, const std::string& period) {
    py::dict result;
    int64_t periodMs = 0;
    if (period == "1m") {
        periodMs = kMinuteMs;
    } else if (period == "1d") {
        periodMs = kDayMs;
    } else {
        sendBarMessage("不支持此周期数据获取", findPyContext());
        return result;
    }
    if (context.requestData(kMoneyFlowMarket, kMoneyFlowCode, {periodMs, "3006"})) return result;
    const auto record =
        context.recordAtCurrentBar<quoter::SgtHgtMoneyFlowInfoData>(kMoneyFlowMarket, kMoneyFlowCode, periodMs);
    if (!record) return result;
    const std::pair<const char*, int64_t> amounts[] = {
        {"hgtNorthBuyMoney", record->hgtNorthBuyMoney},         {"hgtNorthSellMoney", record->hgtNorthSellMoney},
        {"hgtSouthBuyMoney", record->hgtSouthBuyMoney},         {"hgtSouthSellMoney", record->hgtSouthSellMoney},
        {"sgtNorthBuyMoney", record->sgtNorthBuyMoney},         {"sgtNorthSellMoney", record->sgtNorthSellMoney},
        {"sgtSouthBuyMoney", record->sgtSouthBuyMoney},         {"sgtSouthSellMoney", record->sgtSouthSellMoney},
        {"hgtNorthNetInFlow", record->hgtNorthNetInFlow},       {"hgtNorthBalanceByDay", record->hgtNorthBalanceByDay},
        {"hgtSouthNetInFlow", record->hgtSouthNetInFlow},       {"hgtSouthBalanceByDay", record->hgtSouthBalanceByDay},
        {"sgtNorthNetInFlow", record->sgtNorthNetInFlow},       {"sgtNorthBalanceByDay", record->sgtNorthBalanceByDay},
        {"sgtSouthNetInFlow", record->sgtSouthNetInFlow},       {"sgtSouthBalanceByDay", record->sgtSouthBalanceByDay},
    };
    py::dict entry;
    for (const auto& amount : amounts) entry[amount.first] = amount.second;
    result[py::int_(record->time)] = entry;
    return result;
}

}  // namespace contextmethods

}  // namespace se
