// ContextInfo.get_history_data: the last values of one K-line field (or the tick dicts) of every
// code of the context's universe as of the current bar, on a bar list the codes share.
#include "motorlib/BarIndex.h"
#include "motorlib/CacheDataType.h"
#include "motorlib/DataRequest.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "python/metaidbyname.h"
#include "python/pythoncachedata.h"
#include "function/pyfunction.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

// Reads the newest values of one field for a set of codes, up to the bar the context stands on.
// Both script entry points turn their dividend argument into a code and call getHistoryData, which
// checks field and period before it prepares any stocks. It then picks a bar list, finds each
// code's last index in it and reads back from there through the price cache, or through the tick
// reader for period 0. Bad arguments are reported to the script's output and to DataRequest, and
// yield an empty dict instead of an exception.
void reportHistoryError(const ContextInfo& context, const std::string& text) {
    if (context.output_callback) context.output_callback(text, STD_DATA_ERROR);
    DataRequest::sendMessage(23, text);
}

std::string unsupportedField(const std::string& field) { return "[系统]ERROR获取历史数据,不支持'" + field + "'数据字段"; }

}  // namespace

// Returns a dict from code to a list in ascending bar order. A num below 1 counts as 1, and a code
// without a usable bar gets no key at all.
py::dict ContextInfo::getHistoryData(int num, const std::string& frequency, const std::string& field, int dividendCode,
                                     bool skipPaused) {
    py::dict result;
    const int count = std::max(num, 1);
    const int fieldType = klineFieldType(field);
    if (fieldType < 0 || fieldType > CACHEDATA_QUOTER) {
        reportHistoryError(*this, unsupportedField(field));
        return result;
    }
    const int64_t length = periodToMilliseconds(frequency);
    if (length < 0) {
        reportHistoryError(*this, "[系统]ERROR获取历史数据,不支持'" + frequency + "'数据周期");
        return result;
    }
    const int metaId = getMetaIdByName(frequency);
    const std::pair<int64_t, std::string> period{length, frequency};
    std::set<std::string> codes;
    prepareStocks(history_universe, codes, period);
    if (stop_requested.get() || codes.empty()) return result;

    // With paused bars skipped, the codes share one bar list: their market's, or the union of theirs.
    const std::vector<int64_t>* shared = nullptr;
    if (skipPaused && length != 0) {
        std::string key;
        if (codes.size() == 1) {
            std::string market;
            std::string code;
            splitStockCode(*codes.begin(), market, code);
            key = makeTimeTagKey(frequency, isStockMarket(market) && frequency != "realtime" ? market : *codes.begin(), "");
        } else {
            std::string joined;
            // The set is sorted and free of duplicates, so the same codes give the same key in
            // whatever order the script named them.
            for (const std::string& text : codes) joined += text;
            key = makeTimeTagKey(frequency, joined, "");
            int64_t barTime = request_end;
            currentBarTime(barTime);
            // The union is cached under its key and built again only when it is empty or ends
            // before the current bar.
            const std::vector<int64_t>& list = market_timetags[key];
            if (list.empty() || list.back() < barTime) buildUnionTimeTags(key, codes, frequency);
        }
        shared = &market_timetags[key];
    }

    int64_t at = 0;
    if (!currentBarTime(at)) return result;
    // A request for daily or longer bars looks up the start of the day. Ticks read from a daily or
    // longer context instead reach to the end of that day, or the day's own ticks would be missed.
    if (length > calendar::kLastMsOfDay) at = getDayStart(at);
    if (length == 0 && period_ms > calendar::kLastMsOfDay) at += calendar::kLastMsOfDay;
    if (at < 0) return result;
    const bool exact = length == period_ms || length == 0;
    PythonCacheData* const cache = PythonCacheData::instance();

    for (const std::string& text : codes) {
        const std::vector<int64_t>& list = shared ? *shared : market_timetags[makeTimeTagKey(frequency, text, "")];
        int last = getBar(list, at, exact, !skipPaused);
        if (last == -1) {
            // Only a period other than the context's, with paused bars skipped, falls back to the
            // end of the list. An empty list leaves last at -1 and is dropped by the next check.
            if (exact || !skipPaused) continue;
            last = static_cast<int>(list.size()) - 1;
        }
        if (last < 0) continue;
        // With count 5, a last index of 9 reads bars 5 to 9, and a last index of 2 reads bars 0 to
        // 2.
        const int first = std::max(last - count + 1, 0);
        std::string market;
        std::string code;
        splitStockCode(text, market, code);
        py::list values;
        if (length != 0) {
            // The first check also lets tick fields through, which bars do not have. The field is
            // the same for every code, so this returns before any entry is stored.
            if (fieldType > CACHEDATA_SETTLE) {
                reportHistoryError(*this, unsupportedField(field));
                return result;
            }
            const auto kind = static_cast<CACHEDATA_DATA_TYPE>(fieldType);
            for (int i = first; i <= last; ++i) {
                const int64_t time = list[static_cast<size_t>(i)];
                double value = 0.0;
                // A bar without a price is filled from getValidPrice only when skipPaused is set.
                // Otherwise it adds nothing, so the list can be shorter than num.
                if (cache && cache->getLastPrice(market, code, value, time, length, dividendCode, kind, metaId))
                    values.append(value);
                else if (skipPaused)
                    values.append(cache ? cache->getValidPrice(market, code, time, length, dividendCode, kind, metaId)
                                        : 0.0);
            }
        } else {
            getHistoryTickDicts(values, market, code, field, first, last);
        }
        result[py::str(text)] = values;
    }
    return result;
}

namespace contextmethods {

// A negative divtype is the context's own dividend type.
py::dict getHistoryDataByCode(ContextInfo& context, int num, const std::string& frequency, const std::string& field,
                              int divtype, bool skipPaused) {
    const int code = divtype < 0 ? context.dividendTypeCode(context.dividend_type) : divtype;
    return context.getHistoryData(num, frequency, field, code, skipPaused);
}

// "follow" is the context's own dividend type.
py::dict getHistoryDataByName(ContextInfo& context, int num, const std::string& frequency, const std::string& field,
                              const std::string& divtype, bool skipPaused) {
    const int code = context.dividendTypeCode(divtype == "follow" ? context.dividend_type : divtype);
    return context.getHistoryData(num, frequency, field, code, skipPaused);
}

}  // namespace contextmethods

}  // namespace se
