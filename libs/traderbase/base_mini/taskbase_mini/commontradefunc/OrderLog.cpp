/*
 * Logs an order and hands back the caller's text, with a warning appended when the quote behind
 * the price is old. Both functions work alike: a price type not read from a quote, or a quote
 * without a time, is logged and leaves the text as it came; otherwise quoteAge turns the quote's
 * time of day into an age in seconds. They differ in the clock they use and in the age at which
 * they warn. The quote and the task may be null, while the parameter and the order are
 * dereferenced without a test.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "basetask/TaskLog.h"
#include "commontradefunc/HostClock.h"
#include "taskfunc/TaskFunc.h"
#include "taskimp/TaskImp.h"

#include "logprint/LogPrint.h"
#include "utils/DateTime.h"

#include <fmt/format.h>

#include <cstdint>

namespace kdservice {

namespace {

constexpr int64_t SECONDS_PER_DAY = 86400;
constexpr int64_t HALF_DAY = 43200;
// From this age on a quote counts as stale in the order log.
constexpr int64_t STALE_QUOTE_SECONDS = 30;

// The price types whose price is read from a quote.
bool isQuoteBasedPriceType(int priceType) {
    return (priceType >= 0 && priceType <= 10) || priceType == 13 || priceType == 14 ||
           (priceType >= 30 && priceType <= 39);
}

// A null task gives an empty tag, so an order can be logged without one.
std::string logTagOf(const boost::shared_ptr<TaskImp>& task) { return task ? task->logTag() : std::string(); }

// A missing quote reads as time 0, which lets logOrderInfo treat it like a quote that carries no
// time.
int quoteTimeOf(const boost::shared_ptr<CPriceData>& quote) { return quote ? quote->m_nTime : 0; }

// The quote's time of day taken on the day of `now`, a day earlier when it would lie more than
// half a day ahead (a quote of the evening before, read after midnight).
struct QuoteAge {
    int date;                // yyyymmdd of now
    int64_t quoteSecond;     // the quote's instant
    bool previousDay;        // moved back a day
    int64_t age;             // now - quoteSecond
};

// Example: at 00:10:00 a quote stamped 23:59:00 first lands 85740 seconds ahead, more than 43200,
// so 86400 is taken off and the age becomes 660. A quote only slightly ahead, say 5 seconds, stays
// on its day and has the age -5, which counts as fresh.
QuoteAge quoteAge(int64_t now, int quoteTime) {
    QuoteAge result{};
    result.date = utils::d8_secondToDate(now);
    result.quoteSecond = utils::d8_datetimeToSecond(result.date, quoteTime);
    result.previousDay = result.quoteSecond - now > HALF_DAY;
    if (result.previousDay) result.quoteSecond -= SECONDS_PER_DAY;
    result.age = now - result.quoteSecond;
    return result;
}

}  // namespace

std::string CCommonTradeFunc::logOrderInfo(const boost::shared_ptr<CCodeOrderParam>& param,
                                           const boost::shared_ptr<CPriceData>& quote,
                                           const boost::shared_ptr<COrderInfo>& order,
                                           const boost::shared_ptr<TaskImp>& task, const std::string& text) {
    const char* const operation = "kdservice::CCommonTradeFunc::logOrderInfo";
    const std::string taskTag = logTagOf(task);
    const std::string tag = paramLogTag(param);
    if (!isQuoteBasedPriceType(param->m_ePriceType)) {
        KD_TASK_LOG(utils::LOG_INFO, operation, taskTag, "order log, {0} {1} {2}", tag, order->m_dPrice,
                    order->m_nVolume);
        return text;
    }
    const int quoteTime = quoteTimeOf(quote);
    // Without a time there is no age to work out, so this must return before quoteAge.
    if (quoteTime <= 0) {
        KD_TASK_LOG(utils::LOG_INFO, operation, taskTag, "order log, {0} {1} {2} {3}", tag, order->m_dPrice,
                    order->m_nVolume, quoteTime);
        return text;
    }
    // The host clock is moved by the account's exchange offset first, so that a difference between
    // the two clocks is not taken for age. With an offset of 5, host time 10:00:00 is compared as
    // 10:00:05.
    const int64_t now = hostNowSeconds() + getAccountExchangeTimeDelta(param->m_accountInfo, param->m_strMarket);
    const QuoteAge age = quoteAge(now, quoteTime);
    KD_TASK_LOG(utils::LOG_INFO, operation, taskTag, "order log, {0} {1} {2} {3} {4}", tag, order->m_dPrice,
                order->m_nVolume, quoteTime, age.age);
    // An age of exactly 30 already warns here, whereas logAndDealWithPriceTime begins at 31.
    if (age.age < STALE_QUOTE_SECONDS) return text;
    return text + " 报价行情已" + std::to_string(age.age) + "秒未更新!";
}

// The host time unchanged (its exchange offset shows as 0); warns only past 30 seconds.
std::string logAndDealWithPriceTime(const boost::shared_ptr<CCodeOrderParam>& param,
                                    const boost::shared_ptr<CPriceData>& quote,
                                    const boost::shared_ptr<COrderInfo>& order, const boost::shared_ptr<TaskImp>& task,
                                    const std::string& text) {
    const char* const operation = "kdservice::logAndDealWithPriceTime";
    const std::string taskTag = logTagOf(task);
    const std::string key = LOGPRINT::accountLogKey(order->m_accountInfo);
    // Tested ahead of the price type, so a missing quote ends here for every price type, and the
    // quote can be dereferenced further down.
    if (!quote) {
        KD_TASK_LOG(utils::LOG_INFO, operation, taskTag, "[logAndDealWithPriceTime] {0} [order_async] : {1:#.4f}, {2}.",
                    text, order->m_dPrice, order->m_nVolume);
        return text;
    }
    const std::string tag = paramLogTag(param);
    if (!isQuoteBasedPriceType(param->m_ePriceType)) {
        KD_TASK_LOG(utils::LOG_INFO, operation, taskTag, "{0} [order_async] : {1}, {2}, {3:#.4f}, {4}.", tag, key,
                    order->m_strCode, order->m_dPrice, order->m_nVolume);
        return text;
    }
    const int quoteTime = quote->m_nTime;
    if (quoteTime <= 0) {
        KD_TASK_LOG(utils::LOG_INFO, operation, taskTag, "{0} [order_async] : {1}, {2}, {3:#.4f}, {4}. price update = {5}.",
                    tag, key, order->m_strCode, order->m_dPrice, order->m_nVolume, quoteTime);
        return text;
    }
    const int64_t now = hostNowSeconds();
    const int time = utils::d8_secondToTime(now);
    const QuoteAge age = quoteAge(now, quoteTime);
    // Both forms log the date of now beside the quote's time. Only this one also names the 86400
    // seconds taken off, without which the logged quote second would not match that date and time.
    if (age.previousDay) {
        KD_TASK_LOG(utils::LOG_INFO, operation, taskTag,
                    "{0} [order_async] : {1}, {2}, {3:#.4f}, {4}, {5}. delay = {6} : exchange second = {7} (date_{8}, "
                    "time_{9} + {10}), price update second = {11} (date_{12}, time_{13} - 86400).",
                    tag, key, order->m_strCode, order->m_dPrice, order->m_nVolume, "", age.age, now, age.date, time, 0,
                    age.quoteSecond, age.date, quoteTime);
    } else {
        KD_TASK_LOG(utils::LOG_INFO, operation, taskTag,
                    "{0} [order_async] : {1}, {2}, {3:#.4f}, {4}. delay = {5} : exchange second = {6} (date_{7}, "
                    "time_{8} + {9}), price update second = {10} (date_{11}, time_{12}).",
                    tag, key, order->m_strCode, order->m_dPrice, order->m_nVolume, age.age, now, age.date, time, 0,
                    age.quoteSecond, age.date, quoteTime);
    }
    if (age.age <= STALE_QUOTE_SECONDS) return text;
    return text + " 但报价所用行情已" + std::to_string(age.age) + "秒未更新!";
}

}  // namespace kdservice
