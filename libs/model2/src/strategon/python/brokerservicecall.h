#pragma once
// The frame of the script's broker-service functions (securities lending, bank queries, fund
// transfers): each call hands one request to the calling strategy's trade commander, whose answer
// reaches the script later through its callback (requestService) or, in the blocking form, is
// waited for up to 3 seconds and returned (blockingQuery). Both run on "python_work_thread"
// inside the script's call, with the interpreter lock held.
#include "engineloops.h"
#include "motorlib/TradeCommander.h"
#include "python/owningstrategy.h"
#include "python/pyfunctab.h"
#include "python/workthreadobject.h"

#include <pybind11/pybind11.h>

#include <boost/asio/post.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace se {

// The error text of the answer a request gets when no trade commander exists.
extern const char* const kNoTradeService;
// How long a blocking query waits for its answer.
constexpr std::chrono::seconds kServiceQueryWait(3);

// A text of the service as Python str, decoded strictly as UTF-8: bytes that are no UTF-8 raise
// UnicodeDecodeError (pybind11::error_already_set).
pybind11::str strictText(const std::string& text);
inline pybind11::object serviceValue(const std::string& text) { return strictText(text); }
inline pybind11::object serviceValue(int value) { return pybind11::int_(value); }
inline pybind11::object serviceValue(double value) { return pybind11::float_(value); }

// A dict entry of a record's field list (motorlib/BrokerServiceRecords.h), for a dict named dict
// and a record named record.
#define SE_SERVICE_DICT_ENTRY_(type, member, key) dict[key] = serviceValue(record.member);

// One dict per non-null record, in answer order.
template <class Record>
pybind11::list recordDicts(const std::vector<boost::shared_ptr<Record>>& records,
                           pybind11::dict (*toDict)(const Record&)) {
    pybind11::list dicts;
    for (const auto& record : records)
        if (record) dicts.append(toDict(*record));
    return dicts;
}

// The callback arguments of the three kinds of answer: (success, error, list of dicts),
// (success, error, result text), (success, error). Texts are decoded strictly.
template <class Record>
std::function<pybind11::tuple(bool, const std::string&, const std::vector<boost::shared_ptr<Record>>&)>
recordsArguments(pybind11::dict (*toDict)(const Record&)) {
    return [toDict](bool success, const std::string& error, const std::vector<boost::shared_ptr<Record>>& records) {
        pybind11::list dicts = recordDicts(records, toDict);
        return pybind11::make_tuple(success, strictText(error), std::move(dicts));
    };
}
pybind11::tuple resultArguments(bool success, const std::string& error, const std::string& result);
pybind11::tuple transferArguments(bool success, const std::string& error);

// The log lines of the frame, on the engine's logger: INFO "<name> cp, formula instance not found,
// <request id>", WARN "[<name>] no trade service", "[<name>] query timeout" and "[<name>] query
// failed, <error>".
void logStrategyNotFound(const char* name, const std::string& requestId);
void logNoTradeService(const char* name);
void logQueryTimeout(const char* name);
void logQueryFailed(const char* name, const std::string& error);

// The request id of the calling strategy's context object; AttributeError (error_already_set)
// when no calling frame holds one.
std::string callingRequestId();

// The function object an asynchronous request hands the commander. The commander may call it on
// any thread: on "python_work_thread" the answer is handled at once, from any other thread it is
// copied and queued there. The handler holds the strategy weakly; the script's callback is
// released on "python_work_thread" whichever thread drops the last copy.
template <class... Extra>
class ServiceReplyHandler {
public:
    // Builds the callback's arguments from the answer; "python_work_thread".
    using ToArguments = std::function<pybind11::tuple(bool, const std::string&, const Extra&...)>;

    ServiceReplyHandler(const char* name, bool waitForScript, std::weak_ptr<Strategon> strategy,
                        pybind11::object callback, ToArguments toArguments)
        : m_state(std::make_shared<const State>(
              State{name, waitForScript, std::move(strategy), WorkThreadObject(std::move(callback)),
                    std::move(toArguments)})) {}

    void operator()(bool success, const std::string& error, const Extra&... extra) const {
        if (g_workLoop.get_executor().running_in_this_thread()) return m_state->handle(success, error, extra...);
        boost::asio::post(g_workLoop, [state = m_state, success, error, extra...] {
            state->handle(success, error, extra...);
        });
    }

private:
    struct State {
        const char* name;
        bool waitForScript;  // waits while the strategy runs script code on another thread
        std::weak_ptr<Strategon> strategy;
        WorkThreadObject callback;
        ToArguments toArguments;

        void handle(bool success, const std::string& error, const Extra&... extra) const;
    };

    std::shared_ptr<const State> m_state;
};

// The handling of an answer for the script, on "python_work_thread": nothing once the strategy
// is stopped; otherwise (after waiting, with waitForScript, until no other thread runs the
// strategy's script) the callback is called with what arguments builds, the script's output
// going to the strategy's. A Python error, in building the arguments (a text that is no UTF-8)
// or in the call (the callback raised or is not callable), is reported as "[<name>] callback
// error, <its text>", anything else as "[<name>] unknown error!": as script message 23, in the
// strategy's output at level 2 and as an ERROR line; the thread goes on.
void deliverServiceAnswer(const std::shared_ptr<Strategon>& strategy, const char* name, bool waitForScript,
                          const WorkThreadObject& callback, const std::function<pybind11::tuple()>& arguments);

template <class... Extra>
void ServiceReplyHandler<Extra...>::State::handle(bool success, const std::string& error,
                                                  const Extra&... extra) const {
    const std::shared_ptr<Strategon> owner = strategy.lock();
    if (!owner) return;  // the strategy is gone: the answer is dropped
    deliverServiceAnswer(owner, name, waitForScript, callback,
                           [&] { return toArguments(success, error, extra...); });
}

// The asynchronous request: finds the commander and the calling strategy, then hands send the
// commander and the reply handler. Without a strategy for the context's request id: the INFO
// not-found line, no request, no callback. Without a commander: the WARN line and, later on
// "python_work_thread", the answer (false, kNoTradeService, empty extras). send converts the
// script's further arguments first; a Python error it raises reaches the script before anything
// is sent.
template <class... Extra, class Send>
void requestService(const char* name, bool waitForScript, pybind11::object callback,
                    typename ServiceReplyHandler<Extra...>::ToArguments toArguments, Send send) {
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    const std::string requestId = callingRequestId();
    const std::shared_ptr<Strategon> strategy = owningStrategy(requestId);
    if (!strategy) return logStrategyNotFound(name, requestId);
    const ServiceReplyHandler<Extra...> handler(name, waitForScript, strategy, std::move(callback),
                                                std::move(toArguments));
    if (!commander) {
        logNoTradeService(name);
        boost::asio::post(g_workLoop, [handler] { handler(false, kNoTradeService, Extra()...); });
        return;
    }
    send(*commander, handler);
}

// The state a blocking query shares with the function object it hands the commander, which may
// answer on any thread, before or after the wait ended.
template <class Record>
struct SyncCond {
    boost::shared_mutex mutex;
    std::condition_variable_any cond;  // waits with the shared lock of mutex
    std::vector<boost::shared_ptr<Record>> replies;
    bool answered = false;  // the three below hold the answer
    bool success = false;
    std::string error;
};
template <class Record>
using SmtSyncCond = SyncCond<Record>;    // the securities-lending queries
template <class Record>
using QuerySyncCond = SyncCond<Record>;  // the bank queries

// The function object of a blocking query: stores the answer and wakes the waiter. It touches no
// Python object.
template <class Record>
struct BlockingReply {
    std::shared_ptr<SyncCond<Record>> state;

    void operator()(bool success, const std::string& error, const std::vector<boost::shared_ptr<Record>>& records) const {
        boost::unique_lock<boost::shared_mutex> lock(state->mutex);
        state->replies = records;
        state->success = success;
        state->error = error;
        state->answered = true;
        state->cond.notify_all();
    }
};

// The blocking query: hands send the commander and the blocking reply, waits until the answer
// came (at once when it came inside the call) or 3 seconds passed, and returns one dict per
// non-null record. [] at once without a commander; [] with the WARN time-out line when no answer
// came in time; [] with the WARN "query failed" line for a refusal. A record text that is no
// UTF-8 raises UnicodeDecodeError to the script. The interpreter lock stays held while it waits.
template <class Record, class Send>
pybind11::list blockingQuery(const char* name, Send send, pybind11::dict (*toDict)(const Record&)) {
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    const auto state = std::make_shared<SyncCond<Record>>();
    if (!commander) return pybind11::list();
    send(*commander, BlockingReply<Record>{state});
    std::vector<boost::shared_ptr<Record>> replies;
    bool success = false;
    std::string error;
    {
        boost::shared_lock<boost::shared_mutex> lock(state->mutex);
        const auto deadline = std::chrono::steady_clock::now() + kServiceQueryWait;
        if (!state->cond.wait_until(lock, deadline, [&state] { return state->answered; })) {
            lock.unlock();
            logQueryTimeout(name);
            return pybind11::list();
        }
        replies = state->replies;
        success = state->success;
        error = state->error;
    }
    if (!success) {
        logQueryFailed(name, error);
        return pybind11::list();
    }
    return recordDicts(replies, toDict);
}

}  // namespace se
