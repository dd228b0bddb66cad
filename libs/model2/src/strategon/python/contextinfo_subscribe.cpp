// The context's quote subscriptions, handed to the strategy that owns the context, and the
// time-tag text and dividend-type names of its market data.
#include "python/contextinfo_subscribe.h"

#include "enginelog.h"
#include "python/contextinfo.h"
#include "python/fetcheddataset.h"
#include "python/metaidbyname.h"
#include "python/owningstrategy.h"
#include "python/strategon.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"

#include <fmt/format.h>

#include <vector>

namespace py = pybind11;

namespace se {
namespace {

constexpr int64_t kDayMs = 86400000;
const char* const kFollow = "follow";  // the context's own period or dividend type

}  // namespace

std::string timetagToString(int64_t timeMs, int64_t periodMs) {
    if (periodMs < 0) return std::string();
    if (periodMs >= kDayMs) return std::to_string(utils::millisecondsToDate(timeMs));
    const std::string dateTime = std::to_string(utils::millisecondsToTime(timeMs));
    if (periodMs > 0) return dateTime;
    return fmt::format("{}.{:03d}", dateTime, timeMs % 1000);
}

bool parseDividendType(const std::string& text, int& code) {
    static const std::pair<const char*, int> kTypes[] = {
        {"none", 0}, {"front", 1}, {"back", 2}, {"front_ratio", 3}, {"back_ratio", 4}};
    const std::string lower = utils::toLower(text);
    for (const auto& type : kTypes) {
        if (lower == type.first) {
            code = type.second;
            return true;
        }
    }
    return false;
}

int64_t ContextInfo::subscribeQuote(const std::string& code, const std::string& period,
                                    const std::string& dividendType, py::object callback) {
    const size_t dot = code.find('.');
    if (dot == std::string::npos) return 0;
    quoter::TSMetaInfo meta;
    meta.m_strCode = code.substr(0, dot);
    meta.m_strMarket = code.substr(dot + 1);
    if (period == kFollow) {
        meta.m_nMetaId = meta_id;
        meta.m_nPeriod = period_ms;
    } else {
        // One text names both the data kind and the bar length: "tick", "l2quote", "1m", ...
        meta.m_nMetaId = getMetaIdByName(period);
        meta.m_nPeriod = periodToMilliseconds(period);
    }
    const int dividendCode = dividendTypeCode(dividendType == kFollow ? dividend_type : dividendType);
    const std::shared_ptr<Strategon> strategy = owningStrategy(request_id);
    if (!strategy) {
        KD_LOG_INFO(engineLogger(), "subscribeQuote, formula instance not found, {}", request_id);
        return 0;
    }
    return strategy->subscribeQuote(meta, dividendCode, std::move(callback));
}

int64_t ContextInfo::subscribeWholeQuote(const py::list& codes, py::object callback) {
    const std::shared_ptr<Strategon> strategy = owningStrategy(request_id);
    if (!strategy) {
        KD_LOG_INFO(engineLogger(), "subscribeWholeQuote, formula instance not found, {}", request_id);
        return 0;
    }
    std::vector<std::string> texts;
    for (const py::handle item : codes) texts.push_back(item.cast<std::string>());
    return strategy->subscribeWholeQuote(texts, std::move(callback));
}

bool ContextInfo::unsubscribeQuote(int64_t id) {
    const std::shared_ptr<Strategon> strategy = owningStrategy(request_id);
    if (!strategy) {
        KD_LOG_INFO(engineLogger(), "unsubscribeQuote, formula instance not found, {}", request_id);
        return false;
    }
    return strategy->unsubscribeQuote(id);
}

namespace contextmethods {

// ContextInfo.get_market_data2(fields, stockCodes, period, startTime, endTime, count, dividendType,
// fillData, subscribe): the columns of each instrument; an empty object, which the binding raises
// as a conversion error, when the call cannot be served (see FetchedDataSet::run).
py::object getMarketData2(ContextInfo& context, py::list fields, py::list stockCodes, std::string period,
                          std::string startTime, std::string endTime, int count, std::string dividendType,
                          bool fillData, bool subscribe) {
    FetchedDataSet data(context, std::move(fields), std::move(stockCodes), std::move(period), std::move(startTime),
                        std::move(endTime), count, std::move(dividendType), fillData);
    return data.run(subscribe);
}

}  // namespace contextmethods

}  // namespace se
