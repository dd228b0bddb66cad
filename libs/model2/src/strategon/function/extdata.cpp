/*
 * Looks up values and ranks in the shared IndexData library for the strategy that a script's
 * context names. A query turns the name into UTF-8 and the stock code into the library's form,
 * finds the formula by request_id, and asks for one bar time or for a series of them. The two
 * range functions share rangeOf and differ in the reader they pass to it. The formula lookup and
 * library calls run inside try blocks, so a failure there ends in a log line and the empty result.
 */
#include "function/extdata.h"

#include "enginelog.h"
#include "function/pyfunction.h"
#include "gaugelib/IndexData.h"
#include "motorlib/FormulaLookup.h"
#include "motorlib/IFormula.h"
#include "utils/DateTime.h"
#include "utils/Encoding.h"
#include "utils/Log.h"
#include "utils/Singleton.h"
#include "utils/StringHelper.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace py = pybind11;

namespace se {
namespace {

IndexData& indexData() { return *utils::CSingletonT<IndexData>::instance(); }

// The conversion works in place, so it runs on a copy; the log lines keep using the caller's
// original name.
std::string utf8Name(const std::string& name) {
    std::string copy = name;
    utils::safeGbk2Utf8(copy);
    return copy;
}

// CODE.MARKET becomes MARKETCODE, the form the index library keys stocks by; any other text stays.
std::string indexStockCode(const std::string& stockCode) {
    // For example "600000.SH" becomes "SH600000". An empty text comes back empty, which is what
    // lets extData and rangeOf notice it and put in the strategy's own code.
    std::string market, code;
    if (splitStockCode(stockCode, market, code) && !market.empty() && !code.empty()) return market + code;
    return stockCode;
}

// Built directly in the MARKETCODE form, so it must not go through indexStockCode again.
std::string ownStockCode(IFormula& formula) { return utils::toUpper(formula.getMarket()) + formula.getStockCode(); }

// Reading the attribute and casting it to a string can both throw, so this is to be called inside
// the callers' try blocks.
std::shared_ptr<IFormula> contextFormula(const py::object& context) {
    return kolm::getFormula(context.attr("request_id").cast<std::string>());
}

// The time tag of the bar barOffset bars from the current one; offsets beyond the int range end at
// the first or last bar, as getTimetag does for indexes outside the bar list.
int64_t offsetTimetag(IFormula& formula, int barOffset) {
    // Added in 64 bits because the int sum could overflow: offset 2147483647 at bar 10 gives
    // 2147483657, which the clamp brings back to 2147483647 before the narrowing cast.
    const int64_t bar = static_cast<int64_t>(barOffset) + formula.getCurrentBar();
    return formula.getTimetag(static_cast<int>(std::clamp<int64_t>(bar, INT_MIN, INT_MAX)));
}

// atoi stops at the first character that is no digit, so in "2024-03-05" position 5 reads "03" and
// gives 3. The length check keeps the pointer inside the text.
int fieldAt(const std::string& text, size_t position) {
    return position < text.size() ? std::atoi(text.c_str() + position) : 0;
}

// The range functions' frame: the dictionary of every bar time of the strategy's period inside
// [start, end], each under its text key with the value `read` gives for the time; an empty code
// stands for the strategy's own instrument, and the log texts name the failing function.
template <class Read>
py::object rangeOf(const char* logTag, const std::string& name, const std::string& stockCode,
                   const std::string& startTime, const std::string& endTime, const py::object& context, Read read) {
    const std::string indexName = utf8Name(name);
    const int64_t start = rangeTextToMilliseconds(startTime);
    const int64_t end = rangeTextToMilliseconds(endTime);
    py::dict result;
    // Declared outside the try block so that the catch blocks can log the code in use, including
    // one filled in from the formula.
    std::string code = indexStockCode(stockCode);
    try {
        const std::shared_ptr<IFormula> formula = contextFormula(context);
        if (!formula) return std::move(result);
        const int period = formula->getPeriodInt();
        if (code.empty()) code = ownStockCode(*formula);
        std::vector<int64_t> times;
        indexData().getTradeDataList(period, times);
        for (const int64_t time : times) {
            // Both ends are included. The loop goes on past a time after the end, so it does not
            // depend on the order of the list.
            if (time < start || time > end) continue;
            // The key has whole seconds, so two times within the same second would share a key and
            // the later one read would win.
            result[py::str(millisecondsToRangeText(time))] = read(indexName, code, time);
        }
    } catch (const std::exception& e) {
        // Entries stored before the exception stay in the dictionary and are returned. Python
        // errors, such as a missing request_id, arrive here too, since pybind11 raises them as
        // std::exception types.
        KD_LOG_ERROR(engineLogger(), "[{}]get extData_multiperiod error!name:{},stockCode:{},error:{}", logTag, name,
                     code, e.what());
    } catch (...) {
        KD_LOG_ERROR(engineLogger(), "[{}]get extData_multiperiod error!name:{},stockCode:{}", logTag, name, code);
    }
    return std::move(result);
}

}  // namespace

int64_t rangeTextToMilliseconds(const std::string& text) {
    // The positions are the starts of year, month, day, hour, minute and second; separators are
    // not checked. "2024-03-05 09:30:00" gives 2024, 3, 5, 9, 30, 0, while "2024-03-05" alone
    // gives midnight. An end given as a bare date therefore cuts off the later bars of that day.
    return utils::timeToMilliseconds(fieldAt(text, 0), fieldAt(text, 5), fieldAt(text, 8), fieldAt(text, 11),
                                     fieldAt(text, 14), fieldAt(text, 17));
}

std::string millisecondsToRangeText(int64_t ms) {
    int date = 0, time = 0;
    // Milliseconds are dropped by the division. The date and time come back as packed decimals,
    // taken apart below: 20240305 gives 2024, 03, 05 and 93000 gives 09, 30, 00.
    utils::secondsToTime(ms / 1000, date, time);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date / 10000, date / 100 % 100, date % 100,
                  time / 10000, time / 100 % 100, time % 100);
    return text;
}

double extData(const std::string& name, const std::string& stockCode, int barOffset, const py::object& context) {
    const std::string indexName = utf8Name(name);
    std::string code = indexStockCode(stockCode);
    try {
        const std::shared_ptr<IFormula> formula = contextFormula(context);
        // NaN keeps "no value" distinct from an index value of 0.
        if (!formula) return std::numeric_limits<double>::quiet_NaN();
        const int64_t timetag = offsetTimetag(*formula, barOffset);
        if (code.empty()) code = ownStockCode(*formula);
        return indexData().getSingleValue(indexName, code, timetag);
    } catch (const std::exception& e) {
        KD_LOG_ERROR(engineLogger(), "[ext_data]get ext_data error!name:{},stockCode:{},error:{}", name, code,
                     e.what());
    } catch (...) {
        KD_LOG_ERROR(engineLogger(), "[ext_data]get ext_data error!name:{},stockCode:{}", name, code);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

int extDataRank(const std::string& name, const std::string& stockCode, int barOffset, const py::object& context) {
    const std::string indexName = utf8Name(name);
    // Constant because, unlike in extData and rangeOf, the strategy's own code is not put in for
    // an empty one.
    const std::string code = indexStockCode(stockCode);
    try {
        const std::shared_ptr<IFormula> formula = contextFormula(context);
        if (!formula) return 0;
        return indexData().stockCodeRank(indexName, offsetTimetag(*formula, barOffset), code);
    } catch (const std::exception& e) {
        KD_LOG_ERROR(engineLogger(), "[ext_data_rank]get ext_data_rank error!name:{},stockCode:{},error:{}", name,
                     code, e.what());
    } catch (...) {
        KD_LOG_ERROR(engineLogger(), "[ext_data_rank]get ext_data_rank error!name:{},stockCode:{}", name, code);
    }
    return 0;
}

py::object extDataRange(const std::string& name, const std::string& stockCode, const std::string& startTime,
                        const std::string& endTime, const py::object& context) {
    return rangeOf("ext_data", name, stockCode, startTime, endTime, context,
                   [](const std::string& index, const std::string& code, int64_t time) {
                       return py::float_(indexData().getSingleValue(index, code, time));
                   });
}

py::object extDataRankRange(const std::string& name, const std::string& stockCode, const std::string& startTime,
                            const std::string& endTime, const py::object& context) {
    return rangeOf("ext_data_rank", name, stockCode, startTime, endTime, context,
                   [](const std::string& index, const std::string& code, int64_t time) {
                       // stockCodeRank takes the time before the code, the reverse of
                       // getSingleValue's order.
                       return py::int_(indexData().stockCodeRank(index, time, code));
                   });
}

}  // namespace se
