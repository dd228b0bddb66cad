// Whether an instrument is suspended at the current bar (is_suspended_stock) and its turnover rate
// there (get_turn_over_rate).
#include "corerecs/InstrumentDetail.h"
#include "enginelog.h"
#include "function/pyfunction.h"
#include "motorlib/FormulaManager.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "python/pythoncachedata.h"
#include "quoter/KLineData.h"
#include "quoter/TimeSeq.h"
#include "utils/Log.h"
#include "utils/Singleton.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kDailyKind = 3001;
constexpr int64_t kDayMs = 86400000;
constexpr int64_t kCacheFrom = 631123200000;   // 1990-01-01 00:00 UTC+8
constexpr int64_t kCacheTo = 2147483632000;    // 2038-01-19 03:13:52 UTC
constexpr int kInstrumentStatus = 2034;

// A market or code that cannot be part of a file name: empty, or holding a path separator or "..".
bool namesNoFile(const std::string& part) {
    return part.empty() || part.find_first_of("/\\") != std::string::npos || part.find("..") != std::string::npos;
}

// The daily bar of the day that starts at dayStart: a suspended day has none, or one without volume.
bool suspendedOnDay(const quoter::QuoterRecords& dailyBars, int64_t dayStart) {
    const auto bar = std::lower_bound(
        dailyBars.begin(), dailyBars.end(), dayStart,
        [](const std::shared_ptr<quoter::QuoterBase>& record, int64_t time) { return record->time < time; });
    if (bar == dailyBars.end() || (*bar)->time != dayStart) return true;
    const auto kline = std::dynamic_pointer_cast<quoter::KLineData>(*bar);
    return kline && kline->volume == 0;
}

}  // namespace

bool ContextInfo::isSuspendedRealtime(const std::string& market, const std::string& code, int type) const {
    const auto subscriber = quote_subscriber.get();
    if (!subscriber) return false;
    if (!utils::CSingletonT<FormulaManager>::instance()->isKestroQuoteMode() && type == 0) {
        if (const auto tick = subscriber->getLatestQuote(market, code)) {
            const std::vector<int64_t> days = subscriber->getTradingDates(market);
            const int64_t last = days.empty() ? quoter::TimeSeq::TIME_LASTED.m_nTime : days.back();
            // A tick of the latest trading day carries the trading status in openInt: 0 or 1 is suspended.
            if (tick->time >= last) return static_cast<uint32_t>(tick->openInt) <= 1;
        }
    }
    const auto record = subscriber->getInstrumentDetail(market, code);
    return record && record->getCatalogInt(kInstrumentStatus) >= 1;
}

bool ContextInfo::isSuspendedStock(const std::string& text, int type) const {
    try {
        std::string market, code;
        splitStockCode(text, market, code);
        if (text == "H30009.CSI") {
            market = "SF";
            code = text;
        }
        const auto subscriber = quote_subscriber.get();
        if (!subscriber) return false;
        if (type != 0) return isSuspendedRealtime(market, code, type);
        if (bar_timetags.empty()) return isSuspendedRealtime(market, code, 0);
        const auto bar = static_cast<size_t>(static_cast<unsigned>(current_bar.get()));
        if (bar >= bar_timetags.size()) return false;
        int64_t barTime = bar_timetags[bar];

        quoter::QuoterRecords dailyBars;
        const PythonCacheData& cache = *PythonCacheData::instance();
        cache.getMetaCacheData(quoter::TSMetaInfo{market, code, kDailyKind, kDayMs}, dailyBars, kCacheFrom, kCacheTo);
        // The code as written may not be the one the quote source keeps the series under.
        if (dailyBars.empty())
            cache.getMetaCacheData(dailyBars, market, code, kDayMs, quoter::DIVID_NONE, kDailyKind, kCacheFrom, kCacheTo);
        if (getDayStart(barTime) == subscriber->getCurrentTradingDay(market))
            return isSuspendedRealtime(market, code, 0);
        if (period_ms != kDayMs) {
            // An intraday bar belongs to the first trading day that starts after the same time a day before.
            const std::vector<int64_t> days = subscriber->getTradingDates(market);
            const auto day = std::lower_bound(days.begin(), days.end(), barTime - kDayMs);
            if (day == days.end()) return false;
            barTime = *day;
        }
        if (dailyBars.empty()) return true;
        return suspendedOnDay(dailyBars, barTime);
    } catch (const std::exception& error) {
        KD_LOG_ERROR(engineLogger(), "[{0}] [{1}] {2}", static_cast<const void*>(this), "se::ContextInfo::isSuspendedStock",
                     std::string("[ContextInfo::isSuspendedStock] is_suspendedStock runtime error! ") + error.what());
        return false;
    }
}

double ContextInfo::turnOverRate(const std::string& text) {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    std::string market = this->market, code = stockcode;
    if (!text.empty()) {
        std::string splitMarket, splitCode;
        splitStockCode(text, splitMarket, splitCode);
        if (!splitCode.empty()) {
            code = splitCode;
            market = splitMarket.empty() ? this->market : splitMarket;
        } else {
            const auto subscriber = quote_subscriber.get();
            code = text;
            market = subscriber ? subscriber->findMarketOfCode(text) : std::string();
        }
    }
    // The two name the turnover file: the script's text must not steer the path.
    if (namesNoFile(market) || namesNoFile(code)) return kNone;
    auto& rates = turnover_rates[{market, code}];
    if (rates.empty()) PythonCacheData::instance()->loadTurnOverData(market, code, rates);
    const auto rate = rates.find(getBarTimetag(current_bar.get()));
    return rate == rates.end() ? kNone : rate->second;
}

}  // namespace se
