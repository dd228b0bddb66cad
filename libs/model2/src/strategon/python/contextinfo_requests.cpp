// The context's requests for series at the market-data cache, and the prices and latest ticks read
// from it.
#include "function/pyfunction.h"
#include "motorlib/CacheDataType.h"
#include "motorlib/FormulaManager.h"
#include "python/contextinfo.h"
#include "python/metaidbyname.h"
#include "python/pyregistrars.h"
#include "python/pythoncachedata.h"
#include "quoter/TSMRequest.h"
#include "quoter/TimeSeq.h"
#include "utils/DateTime.h"
#include "utils/Encoding.h"
#include "utils/Singleton.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace se {

std::string requestCode(const ContextInfo& context, const std::string& market, const std::string& code) {
    const auto subscriber = context.quote_subscriber.get();
    return subscriber ? subscriber->normalizeCode(market, code) : code;
}

namespace {

// The time of a tick as "YYYYMMDD hh:mm:ss", followed by "." and the milliseconds when there are
// any ("20251219 09:30:00.50" for 50 ms).
std::string tickTimeText(int64_t time) {
    const std::string digits = std::to_string(utils::millisecondsToTime(time));
    constexpr size_t kDateDigits = 8;
    std::string text = digits.substr(0, kDateDigits) + " ";
    if (digits.size() > kDateDigits) text += utils::getStrTimeByTime(std::stoi(digits.substr(kDateDigits)));
    if (time % 1000 != 0) text += "." + std::to_string(time % 1000);
    return text;
}

template <class T>
py::list levels(const T (&values)[5]) {
    py::list list;
    for (const T& value : values) list.append(value);
    return list;
}

py::dict tickDict(const quoter::QuoterAllData& tick) {
    py::dict dict;
    dict["time"] = tick.time;
    dict["timetag"] = tickTimeText(tick.time);
    dict["lastPrice"] = tick.lastPrice;
    dict["open"] = tick.open;
    dict["high"] = tick.high;
    dict["low"] = tick.low;
    dict["lastClose"] = tick.lastClose;
    dict["amount"] = tick.amount;
    dict["volume"] = tick.volume;
    dict["pvolume"] = tick.pvolume;
    dict["stockStatus"] = tick.stockStatus;
    dict["openInt"] = tick.openInt;
    dict["settlementPrice"] = tick.settlementPrice;
    dict["lastSettlementPrice"] = tick.lastSettlementPrice;
    dict["askPrice"] = levels(tick.askPrice);
    dict["bidPrice"] = levels(tick.bidPrice);
    dict["askVol"] = levels(tick.askVol);
    dict["bidVol"] = levels(tick.bidVol);
    return dict;
}

}  // namespace

bool ContextInfo::requestData(const std::string& market, const std::string& code,
                              const std::pair<int64_t, std::string>& period) {
    const int kind = getMetaIdByName(period.second);
    PythonCacheData& cache = *PythonCacheData::instance();
    const std::string seriesCode = requestCode(*this, market, code);
    // The main period is read over the run's range, any other period over its whole history.
    const bool mainPeriod = period.first == period_ms;
    const quoter::TimeSeq start = mainPeriod ? quoter::TimeSeq{request_start, 0} : quoter::TimeSeq::TIME_START2;
    const quoter::TimeSeq end = mainPeriod ? quoter::TimeSeq{request_end, 0} : quoter::TimeSeq::TIME_LASTED;
    // The series as the quote source keeps it, for the check as for the request.
    const quoter::TSMetaInfo meta{market, seriesCode, kind, period.first};

    if (utils::CSingletonT<FormulaManager>::instance()->isKestroQuoteMode()) {
        // A period the cache builds from bars of another one needs those bars too; the outcome of
        // that request does not change the result.
        quoter::TSMRequest request;
        request.m_meta = meta;
        cache.recalcCycleConversionArgu(request);
        if (request.m_bConverted) {
            const int64_t seq =
                cache.sendRequestASync(market, seriesCode, request.m_nBasePeriod, kind, start, end, data_demand);
            if (seq >= 0) data_requests[quoter::TSMetaInfo{market, seriesCode, kind, request.m_nBasePeriod}] = seq;
        }
    }

    if (cache.isSubscribed(meta)) return false;
    // A request whose history does not come in time stays registered at the cache: it is kept all
    // the same, so that the strategy's stop releases it.
    int64_t registered = -1;
    const int64_t seq =
        cache.sendRequestASync(market, seriesCode, period.first, kind, start, end, data_demand, &registered);
    if (registered >= 0) data_requests[meta] = registered;
    return seq < 0;
}

namespace contextmethods {

// The close of the bar of (market, code, period) that holds realTimetag, or the last valid close
// before it; -1.0 when the series had to be requested and the request failed, 0.0 when no price
// is known. An empty market or code is the context's own. A context on market "ED" requests
// nothing and reads what the cache holds.
double getClosePrice(ContextInfo& context, std::string market, std::string code, int64_t realTimetag, int64_t period,
                     int dividType) {
    utils::safeGbk2Utf8(market);
    utils::safeGbk2Utf8(code);
    if (market.empty()) market = context.market;
    if (code.empty()) code = context.stockcode;
    if (context.market != "ED" && context.requestData(market, code, {period, context.millisecondsToPeriod(period, -1)}))
        return -1.0;
    const std::string seriesCode = requestCode(context, market, code);
    const PythonCacheData& cache = *PythonCacheData::instance();
    double value = 0.0;
    cache.getLastPrice(market, seriesCode, value, realTimetag, period, dividType, CACHEDATA_CLOSE, context.meta_id);
    if (value == 0.0)
        value = cache.getValidPrice(market, seriesCode, realTimetag, period, dividType, CACHEDATA_CLOSE, context.meta_id);
    return value;
}

// ContextInfo.get_full_tick: the latest tick of each "code.market" of the list (split at the last
// "."), keyed as the cache keys it. An element without "." names a whole market, which wins over
// the codes of that market; an empty list asks for the context's own instrument.
py::dict getFullTick(const ContextInfo& context, const py::list& stocks) {
    std::map<std::string, std::set<std::string>> markets;
    std::set<std::string> wholeMarkets;
    for (const py::handle element : stocks) {
        const std::string stock = element.cast<std::string>();
        std::string market, code;
        if (splitCodeAtLastDot(stock, market, code))
            markets[market].insert(code);
        else
            wholeMarkets.insert(stock);
    }
    for (const std::string& market : wholeMarkets) markets[market].clear();
    if (stocks.empty()) markets[context.market].insert(context.stockcode);

    std::vector<std::pair<std::string, std::shared_ptr<quoter::QuoterAllData>>> ticks;
    PythonCacheData::instance()->getWholeQuoter(markets, ticks);
    py::dict result;
    for (const auto& tick : ticks)
        if (tick.second) result[py::str(tick.first)] = tickDict(*tick.second);
    return result;
}

}  // namespace contextmethods

}  // namespace se
