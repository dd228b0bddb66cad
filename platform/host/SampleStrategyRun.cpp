/*
 * Runs one strategy against the sample quotes and lets a caller wait for its results, its output
 * and its release. start() finds the last bar, registers the callbacks and only then runs the
 * strategy; the callbacks record progress and text in a Shared block, and the waiting methods
 * sleep on its condition variable. stop() comes last, as it gives up the strategy that the bar
 * waits query.
 */
#include "SampleStrategyRun.h"

#include "motorlib/FormulaManager.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TimeSeq.h"
#include "utils/DateTime.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace host {
namespace {

// How often a wait looks at what it is not woken for: a failed run, the engine's hold on the strategy.
constexpr std::chrono::milliseconds kPollInterval{20};
// How long a failed run's error output may follow the engine's mark of the failure.
constexpr std::chrono::milliseconds kErrorOutputLimit{1000};

// A bar's time tag (epoch ms) with its date and time in UTC+8: "1765382400000 (20251211 00:00:00)".
std::string barTimeText(int64_t ms) {
    int date = 0, time = 0;
    utils::millisecondsToTime(ms, date, time);
    return std::to_string(ms) + " (" + std::to_string(date) + " " + utils::getStrTimeByTime(time) + ")";
}

}  // namespace

// Held through a shared_ptr that every callback copies, so a callback arriving after the
// SampleStrategyRun is gone still finds valid memory. echo and lastBarTime are set before the
// callbacks are registered and are read without the lock.
struct SampleStrategyRun::Shared {
    std::ostream* echo = nullptr;
    int64_t lastBarTime = 0;  // of the main series
    mutable std::mutex lock;  // all below, and writes to echo
    std::condition_variable changed;
    int64_t latestResultTime = 0;  // the latest bar time a result reached
    std::string output;
    std::string firstError;  // the first error output of the engine: why the run failed

    // The caller holds the lock, which keeps the lines of different callbacks from mixing. A
    // newline is added only to text that does not end in one.
    void print(const std::string& text) {
        if (!echo) return;
        *echo << text;
        if (!text.empty() && text.back() != '\n') *echo << '\n';
        echo->flush();
    }
    // The caller holds the lock. The time only moves forward: after 2000 a late result for 1000
    // changes nothing and wakes nobody.
    void resultReached(int64_t barTime) {
        if (barTime <= latestResultTime) return;
        latestResultTime = barTime;
        changed.notify_all();
    }
};

// m_released is a weak reference taken from m_strategy, not from the parameter, which has been
// moved from by then; m_strategy must therefore stay declared ahead of it.
SampleStrategyRun::SampleStrategyRun(std::shared_ptr<se::IFormula> strategy, std::shared_ptr<SampleQuoteSub> quotes,
                                     std::ostream* echo)
    : m_strategy(std::move(strategy)), m_released(m_strategy), m_quotes(std::move(quotes)),
      m_shared(std::make_shared<Shared>()) {
    m_shared->echo = echo;
}

bool SampleStrategyRun::start(std::string& error) {
    const quoter::TSMetaInfo main{m_strategy->getMarket(), m_strategy->getStockCode(), m_strategy->getMetaId(),
                                  m_strategy->getPeriod()};
    quoter::QuoterRecords last;
    // Asks for a single record, whose time becomes the goal of waitForLastBar(). Without one the
    // start ends here, before anything is registered with the engine.
    m_quotes->queryData(main, {quoter::TimeSeq::TIME_START2, quoter::TimeSeq::TIME_LASTED, 1}, last, 0);
    if (last.empty()) {
        error = "the sample quotes hold no bar of " + main.getKey();
        return false;
    }
    m_shared->lastBarTime = last.back()->time;

    // The callbacks capture this copy instead of the object itself, so they do not depend on its
    // lifetime.
    const std::shared_ptr<Shared> shared = m_shared;
    m_strategy->registerStdIOCallback([shared](std::shared_ptr<se::RPCStdOutPutData> data) {
        std::lock_guard<std::mutex> lock(shared->lock);
        shared->output += data->m_strText;
        // Only the first error is kept, since later ones may merely follow from it. The
        // notification serves both waitForOutput() and the wait for a failed run's error text.
        if (data->m_eLevel == se::STD_DATA_ERROR && shared->firstError.empty()) shared->firstError = data->m_strText;
        shared->changed.notify_all();
        shared->print(data->m_strText);
    });
    m_strategy->subscribeTradingRecoder(
        [shared](const std::string& requestId, const std::vector<std::shared_ptr<se::PassorderArguments>>& records) {
            std::lock_guard<std::mutex> lock(shared->lock);
            for (const auto& record : records)
                shared->print("trading record of " + requestId + ": " + record->orderCode + " op " +
                              std::to_string(record->opType) + " price " + std::to_string(record->modelPrice) +
                              " volume " + std::to_string(record->modelVolume) + " sent " +
                              std::to_string(record->sentFlag));
        });
    m_strategy->subscribeResult(
        [shared](std::string requestId, const std::shared_ptr<se::RPCFormulaMetaResult>&,
                 const std::shared_ptr<se::RPCFormulaResult>& result) {
            std::lock_guard<std::mutex> lock(shared->lock);
            const size_t bars = result ? result->timetags.size() : 0;
            // A result without bars is echoed but has no back() to read, so progress stays where
            // it was.
            if (bars == 0) {
                shared->print("full result of " + requestId + ": no bars");
                return;
            }
            const int64_t last = result->timetags.back().m_nTime;
            shared->print("full result of " + requestId + ": " + std::to_string(bars) + " bars up to bar time " +
                          barTimeText(last));
            shared->resultReached(last);
        },
        [shared](std::string requestId, int dataType, const std::shared_ptr<se::RPCFormulaInstantResult>& result) {
            if (!result) return;
            std::lock_guard<std::mutex> lock(shared->lock);
            shared->print("instant result of " + requestId + ": bar time " + barTimeText(result->time.m_nTime) +
                          ", data type " + std::to_string(dataType));
            shared->resultReached(result->time.m_nTime);
        });
    m_strategy->setQuoteSubscriber(m_quotes);
    // The host's registry, through which the strategy's scheduled runs find it.
    utils::CSingletonT<se::FormulaManager>::instance()->registerFormula(m_strategy->getRequestId(), m_strategy);
    // Comes after every registration, so that no output or result of the run can precede its
    // callback.
    m_strategy->runFormula(quoter::TimeSeq::TIME_START2, quoter::TimeSeq::TIME_LASTED, 0, std::string());
    return true;
}

// Call it after a successful start(): before that lastBarTime is 0, which the initial
// latestResultTime of 0 already meets.
bool SampleStrategyRun::waitForLastBar(std::chrono::milliseconds limit, std::string& error) {
    return waitForBar(m_shared->lastBarTime, limit, error);
}

// Ends in one of three ways: the bar is reached, the engine marks the run as failed, or the limit
// passes. It queries the strategy, so it must not be used after stop().
bool SampleStrategyRun::waitForBar(int64_t barTime, std::chrono::milliseconds limit, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_shared->lock);
            // The predicate is tested before sleeping, so a bar reached earlier returns at once.
            // Otherwise the wait ends after 20 ms to look at the failure mark, which brings no
            // notification of its own.
            if (m_shared->changed.wait_for(lock, kPollInterval, [&] { return m_shared->latestResultTime >= barTime; }))
                return true;
        }
        // Outside the lock, which the result callbacks take on the engine's threads.
        int position = 0, total = 0;
        m_strategy->getProgress(position, total);
        // Tested ahead of the deadline, so a failed run is reported with its cause and not as a
        // timeout.
        if (position == -1) {
            // The engine marks a run that failed to load, to initialise or to run a bar, and then
            // sends the error output that says why.
            std::unique_lock<std::mutex> lock(m_shared->lock);
            // The wait releases the lock, which the output callback needs to store the error. It
            // can carry the call up to 1000 ms past the caller's limit.
            m_shared->changed.wait_for(lock, kErrorOutputLimit, [&] { return !m_shared->firstError.empty(); });
            std::string why = m_shared->firstError;
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
            // With total 12 and the error "bad index\n" this gives "the strategy failed after 12
            // bars: bad index".
            error = (total == 0 ? std::string("the strategy failed before its first bar")
                                : "the strategy failed after " + std::to_string(total) + " bars") +
                    (why.empty() ? std::string(" (see the log)") : ": " + why);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error = std::string("the results did not reach the ") +
                    (barTime == m_shared->lastBarTime ? "last bar" : "bar") + " (bar time " + barTimeText(barTime) +
                    ") within " + std::to_string(limit.count()) + " ms; the strategy ran " + std::to_string(position) +
                    " of " + std::to_string(total) + " bars";
            return false;
        }
    }
}

// Success means that the last reference to the strategy is gone, so a caller that keeps its own
// shared_ptr makes this time out. After a timeout it can be called again: m_strategy is then null,
// and only the waiting is repeated.
bool SampleStrategyRun::stop(std::chrono::milliseconds limit, std::string& error) {
    if (m_strategy) {
        m_strategy->unsubscribe();
        // Needs the request id, hence before the reset; a reference left in the registry would
        // keep the strategy alive.
        utils::CSingletonT<se::FormulaManager>::instance()->removeFormula(m_strategy->getRequestId());
    }
    m_strategy.reset();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!m_released.expired()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            error = "the engine still holds the strategy " + std::to_string(limit.count()) + " ms after its stop";
            return false;
        }
        // Expiry of a weak reference notifies nobody, so it is polled.
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

// Looks through everything output so far, so text that came before the call counts too. The
// fragments may appear in any order, and an empty list succeeds at once. The result and trading
// record lines go only to echo and are not found here.
bool SampleStrategyRun::waitForOutput(const std::vector<std::string>& fragments, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_shared->lock);
    return m_shared->changed.wait_for(lock, limit, [&] {
        for (const std::string& fragment : fragments)
            if (m_shared->output.find(fragment) == std::string::npos) return false;
        return true;
    });
}

// Returns a copy made under the lock, as the engine's callbacks may still be appending.
std::string SampleStrategyRun::output() const {
    std::lock_guard<std::mutex> lock(m_shared->lock);
    return m_shared->output;
}

}  // namespace host
