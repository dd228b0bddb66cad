/*
 * Gives a task its prices by a bounded poll, by a request whose answer is passed on, or by a
 * standing subscription kept under a platform_market_code key. Callbacks handed to the primitive
 * are wrapped in the task's strand, so the caller's function is serialised with the task's other
 * work. Those callbacks hold the task through self(), so the standing subscriptions have to be
 * dropped when the task ends. The map that holds them is guarded by m_mutexQuotes.
 */
#include "taskimp/TaskImp.h"

#include "basetask/TaskLog.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

namespace kdservice {

namespace {

// A last price of DBL_MAX marks a record without a price, which counts as no quote at all; a last
// price of 0 passes.
bool isValidQuote(const boost::shared_ptr<CPriceData>& quote) {
    return quote && std::fabs(quote->m_dLastPrice - DBL_MAX) > 1e-5;
}

}  // namespace

boost::shared_ptr<CPriceData> TaskImp::getPrice(int platform, const std::string& market, const std::string& code,
                                                int timeout) {
    // The limit is measured on the monotonic clock, never on the clock source that tests and
    // the quote feed set: a clock that stands still must not keep the strand polling for ever.
    const auto start = std::chrono::steady_clock::now();
    auto result = m_pPrimitive->queryQuote(platform, market, code);
    // With a timeout of 0 or less the single query above is the whole attempt.
    if (timeout > 0 && !isValidQuote(result)) {
        OrderWaiter pause;  // nobody notifies it: each wait lasts its full millisecond
        // The callback is empty because the polling query below reads the price.
        const auto subscription = m_pPrimitive->subQuote(platform, market, code, IPrimitive::QuoteCallback());
        const auto limit = std::chrono::milliseconds(timeout);
        do {
            pause.wait(1);
            result = m_pPrimitive->queryQuote(platform, market, code);
        } while (!result && std::chrono::steady_clock::now() - start <= limit);
    }
    if (!isValidQuote(result)) {
        KD_TASK_LOG(utils::LOG_ERROR, "kdservice::TaskImp::getPrice", m_strLogTag, "price {0} invalid, {1} ms timeout",
                    code, timeout);
    } else {
        KD_TASK_LOG(utils::LOG_INFO, "kdservice::TaskImp::getPrice", m_strLogTag, "price {0} {1} {2}", code,
                    result->m_dLastPrice, result->m_nTime);
    }
    // The last record read is returned even when it was logged as invalid, so the caller has to
    // check for null and for DBL_MAX.
    return result;
}

void TaskImp::getPrice_async(int platform, const std::string& market, const std::string& code, PriceCallback fn) {
    // The id stays -1 until subscribeQuote returns, because the handler has to exist, with the
    // request bound into it, before there is an id.
    auto request = boost::make_shared<CQuoteRequest>(-1, platform, market, code);
    const IPrimitive::QuoteCallback handler =
        m_strand->wrap(boost::bind(&TaskImp::onGetPriceCallback, self(), boost::placeholders::_1, request, fn));
    request->m_nRequestId = m_pPrimitive->subscribeQuote(platform, market, code, handler);
}

void TaskImp::onGetPriceCallback(const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<CQuoteRequest>&,
                                 const PriceCallback& fn) {
    if (fn) fn(quote);
}

void TaskImp::subscribePrice(int platform, const std::string& market, const std::string& code, PriceCallback fn) {
    if (!fn) return;
    const std::string key = fmt::format("{0}_{1}_{2}", platform, market, code);
    std::unique_lock<boost::shared_mutex> lock(m_mutexQuotes);
    // The first callback for a key stays; a later one for the same key is ignored. The lock is
    // held through subQuote so that two callers cannot both find the key absent.
    if (m_mapQuoteSubs.count(key)) return;
    const IPrimitive::QuoteCallback handler =
        m_strand->wrap(boost::bind(&TaskImp::onPriceCallback, self(), boost::placeholders::_1, fn));
    m_mapQuoteSubs[key] = m_pPrimitive->subQuote(platform, market, code, handler);
}

void TaskImp::dropQuoteSubscriptions() {
    std::map<std::string, boost::shared_ptr<CQuoteRequest>> dropped;
    {
        std::unique_lock<boost::shared_mutex> lock(m_mutexQuotes);
        // Swapping the map out lets the primitive be called without the lock held, and a second
        // call finds nothing left to end.
        dropped.swap(m_mapQuoteSubs);
    }
    // The primitive holds each subscription's callback, and with it the task, until it is ended.
    for (const auto& entry : dropped) {
        const auto& request = entry.second;
        if (request && request->m_nRequestId >= 0)
            m_pPrimitive->unSubscribeQuote(request->m_nPlatform, request->m_strMarket, request->m_strCode,
                                           request->m_nRequestId);
    }
}

void TaskImp::onPriceCallback(const boost::shared_ptr<CPriceData>& quote, const PriceCallback& fn) {
    // complete() releases the logic, so a quote already queued on the strand by then is dropped.
    if (fn && m_pTaskLogic) fn(quote);
}

}  // namespace kdservice
