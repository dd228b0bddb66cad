// The script's trade callbacks and the push subscriptions behind them, the drains of the push
// caches, and the credit queries with their replies.
#include "enginelog.h"
#include "engineloops.h"
#include "motorlib/FormulaEnv.h"
#include "python/strategon.h"
#include "python/tradeobjects.h"
#include "utils/Log.h"

#include <boost/asio/dispatch.hpp>
#include <boost/thread/locks.hpp>
#include <pybind11/stl.h>

#include <tuple>

namespace py = pybind11;

namespace se {
namespace {

using ExclusiveLock = boost::unique_lock<boost::shared_mutex>;

// A push function for the host that hands each push to the handler on the loop's thread (at once
// when the host pushes from that thread) while the strategy exists.
template <class... Args>
boost::function<void(Args...)> forwardTo(std::weak_ptr<Strategon> strategy, boost::asio::io_service& loop,
                                         void (Strategon::*handler)(Args...)) {
    // The loop is captured by reference and must outlive every push function handed to the host.
    return [strategy, &loop, handler](Args... args) {
        // The arguments are decayed into a tuple of values, because a queued push runs after the
        // host's call has returned and its references may have ended.
        boost::asio::dispatch(loop, [strategy, handler, values = std::make_tuple(std::decay_t<Args>(args)...)] {
            // The strategy is locked when the push runs, not when it arrives, so pushes waiting in
            // the queue do not keep it alive.
            const std::shared_ptr<Strategon> alive = strategy.lock();
            if (!alive) return;
            std::apply([&](const auto&... value) { ((*alive).*handler)(value...); }, values);
        });
    };
}

// Appends toPython of every entry to out and empties the cache; false, out untouched, when empty.
// A failing append leaves the cache as it was.
template <class Cache, class ToPython>
bool drain(boost::shared_mutex& lock, Cache& cache, py::list& out, ToPython toPython) {
    // Held exclusively across the conversion and the clear, so no push can add an entry in between
    // that would be cleared without having been handed out. With 3 entries cached and 2 items
    // already in out, the list ends with 5 and the next call returns false.
    ExclusiveLock guard(lock);
    if (cache.empty()) return false;
    for (const auto& entry : cache) out.append(toPython(entry));
    cache.clear();
    return true;
}

}  // namespace

// Reads the script's callbacks from the module and then subscribes the pushes of each account in
// account_types. The module must be loaded and the account list filled before the call. Without a
// commander it returns early and leaves the callback slots as they are.
void Strategon::bindTradeCallBackFunc() {
    const std::shared_ptr<TradeCommander> commander = FormulaEnv::s_tradeCommander;
    if (!commander) return;
    // Pairs each script function name with the member that stores it. The two credit entries have
    // no push subscription below: they serve the replies to queryCreditAccount and
    // queryCreditOpVolume.
    const std::pair<const char*, WorkThreadObject Strategon::*> callbacks[] = {
        {"login_callback", &Strategon::m_loginCallback},
        {"account_callback", &Strategon::m_accountCallback},
        {"task_callback", &Strategon::m_taskCallback},
        {"order_callback", &Strategon::m_orderCallback},
        {"orderError_callback", &Strategon::m_orderErrorCallback},
        {"deal_callback", &Strategon::m_dealCallback},
        {"position_callback", &Strategon::m_positionCallback},
        {"credit_account_callback", &Strategon::m_creditAccountCallback},
        {"credit_opvolume_callback", &Strategon::m_creditOpVolumeCallback}};
    const py::object& module = m_pyModule.get();
    // A name the module lacks leaves its slot untouched, while a name set to None is stored as
    // None; the subscription test below depends on that difference.
    for (const auto& callback : callbacks)
        if (py::hasattr(module, callback.first)) this->*callback.second = WorkThreadObject(module.attr(callback.first));

    const std::weak_ptr<Strategon> self = shared_from_this();  // std::bad_weak_ptr for an unowned strategy
    for (const auto& account : m_contextInfo.account_types) {
        const std::string& id = account.first;
        const std::string& type = account.second;
        // Holders are kept per account and kind, so binding again for the same account replaces
        // the earlier holder of each kind it subscribes.
        auto& holders = m_tradePushHolders[account];
        const bool callbackMode = m_bAutoTradeCallback;
        KD_LOG_INFO(engineLogger(),
                    "Strategon::bindTradeCallBackFunc subscrbe account, accountID:{}, m_bAutoTradeCallback:{}, "
                    "requestID:{}",
                    id, callbackMode ? "true" : "false", m_strRequestId);
        // Callbacks run where the interpreter is; caches fill where no script waits.
        boost::asio::io_service& loop = callbackMode ? g_workLoop : g_callbackLoop;
        // In callback mode a kind the script set to None is not subscribed.
        const auto wanted = [callbackMode](const WorkThreadObject& slot) {
            // With caches every kind is wanted. In callback mode a slot holding a function or
            // nothing at all passes, and only an explicit None is refused. The empty slot is
            // tested first, so get() is reached only with an object in it.
            return !callbackMode || !slot || !slot.get().is_none();
        };
        if (wanted(m_loginCallback))
            holders["login"] = commander->subscribeLoginStatus(id, type, forwardTo(self, loop, &Strategon::onSubscribeLoginStatus));
        if (wanted(m_accountCallback))
            holders["account"] = commander->subscribeAccount(id, type, forwardTo(self, loop, &Strategon::onSubscribeAccount));
        if (wanted(m_taskCallback))
            holders["task"] = commander->subscribeTask(id, type, forwardTo(self, loop, &Strategon::onSubscribeTask));
        if (wanted(m_orderCallback))
            holders["order"] = commander->subscribeOrder(id, type, forwardTo(self, loop, &Strategon::onSubscribeOrder));
        if (wanted(m_dealCallback))
            holders["deal"] = commander->subscribeDeal(id, type, forwardTo(self, loop, &Strategon::onSubscribeDeal));
        if (wanted(m_positionCallback))
            holders["position"] = commander->subscribePosition(id, type, forwardTo(self, loop, &Strategon::onSubscribePosition));
        // Order errors are asked for with the run's request id as well as the account, unlike the
        // other kinds.
        if (wanted(m_orderErrorCallback))
            holders["orderError"] = commander->subscribeOrderError(m_strRequestId, id, type,
                                                                   forwardTo(self, loop, &Strategon::onSubscribeOrderError));
    }
}

// Like the other drains it creates Python objects, so the calling thread must hold the
// interpreter. The cache is keyed, and only the record goes out, not its key.
bool Strategon::getOrderDetailCallbackCache(py::list& out) {
    return drain(m_orderPushLock, m_orderPushCache, out, [](const auto& entry) { return tradeRecordObject(*entry.second); });
}

bool Strategon::getDealDetailCallbackCache(py::list& out) {
    // Deals are cached without a key, so each element is itself the pointer to the record.
    return drain(m_dealPushLock, m_dealPushCache, out, [](const auto& deal) { return tradeRecordObject(*deal); });
}

bool Strategon::getPositionDetailCallbackCache(py::list& out) {
    return drain(m_positionPushLock, m_positionPushCache, out,
                 [](const auto& entry) { return tradeRecordObject(*entry.second); });
}

bool Strategon::getAccountDetailCallbackCache(py::list& out) {
    return drain(m_accountPushLock, m_accountPushCache, out, [](const auto& entry) { return accountObject(*entry.second); });
}

bool Strategon::getOrderErrorCallbackCache(py::list& out) {
    return drain(m_orderErrorPushLock, m_orderErrorPushCache, out, [](const auto& error) {
        // Each item is a pair of the error's converted arguments and the second value cached with
        // it.
        return py::object(py::make_tuple(orderErrorArguments(error.first), error.second));
    });
}

// Replies come out in ascending order of the script's (signed) sequence numbers.
bool Strategon::getCreditAccountCallbackCache(py::list& out) {
    return drain(m_creditAccountLock, m_creditAccountReplies, out, [](const auto& entry) {
        // The detail is copied, so the script's object is separate from the cached reply. The
        // sequence number comes first and lets the script match the reply to its query.
        return py::object(py::make_tuple(entry.first, CCreditDetail(*entry.second)));
    });
}

bool Strategon::getCreditOpVolumeCache(py::list& out) {
    return drain(m_creditOpVolumeLock, m_creditOpVolumeReplies, out, [](const auto& entry) {
        // The volumes become a dict through pybind11's STL conversion: reply 7 with {"600000.SH":
        // 300} comes out as (7, {"600000.SH": 300}).
        return py::object(py::make_tuple(entry.first, py::cast(entry.second)));
    });
}

void Strategon::queryCreditAccount(std::string accountID, int64_t seq) {
    const std::shared_ptr<TradeCommander> commander = FormulaEnv::s_tradeCommander;
    // Without a commander the query is dropped silently, and no reply for seq will follow.
    if (!commander) return;
    const std::shared_ptr<Strategon> self = shared_from_this();  // a pending query keeps the strategy
    // The same choice as for the pushes: replies meant for a script function go to the work
    // thread, cached ones to the callback loop.
    boost::asio::io_service& loop = m_bAutoTradeCallback ? g_workLoop : g_callbackLoop;
    commander->queryCreditAccount(accountID, seq,
                                  [self, &loop](boost::shared_ptr<CCreditDetail> detail, int64_t replySeq, const std::string& text) {
                                      boost::asio::dispatch(loop, [self, detail, replySeq, text] {
                                          self->onCreditAccount(detail, replySeq, text);
                                      });
                                  });
}

void Strategon::queryCreditOpVolume(const std::string& accountID, const std::vector<std::string>& codes, int opType,
                                    int prType, const std::vector<double>& prices, int64_t seq) {
    const std::shared_ptr<TradeCommander> commander = FormulaEnv::s_tradeCommander;
    if (!commander) return;
    // Held strongly, as in queryCreditAccount and unlike the weak pointer in forwardTo, so the
    // reply still finds its strategy.
    const std::shared_ptr<Strategon> self = shared_from_this();
    boost::asio::io_service& loop = m_bAutoTradeCallback ? g_workLoop : g_callbackLoop;
    commander->queryCreditOpVolume(
        accountID, codes, opType, prType, prices, seq,
        [self, &loop](const std::map<std::string, int64_t>& volumes, int64_t replySeq, const std::string& text, int value) {
            // The volumes and the text arrive as references and are captured by value, since the
            // handler may run after the commander's call has ended.
            boost::asio::dispatch(loop, [self, volumes, replySeq, text, value] {
                self->onCreditOpVolume(volumes, replySeq, text, value);
            });
        });
}

void Strategon::onCreditAccount(boost::shared_ptr<CCreditDetail> detail, int64_t seq, const std::string&) {
    // A stopped strategy runs no script code and keeps nothing.
    if (m_bStopped || !detail) return;
    if (!m_bAutoTradeCallback) {
        ExclusiveLock lock(m_creditAccountLock);
        // A second reply with the same sequence number replaces one not yet drained. Null details
        // were turned away above, so the drain can dereference every entry.
        m_creditAccountReplies[seq] = detail;
        return;
    }
    // The call works on its own copy of the detail, and a further copy is made for the script, so
    // changes the script makes do not reach the commander's object.
    const CCreditDetail copy = *detail;
    callTradeCallback("credit_account_callback", &Strategon::m_creditAccountCallback,
                      [copy, seq](const py::object& function, const py::object& context) {
                          function(context, seq, CCreditDetail(copy));
                      });
}

void Strategon::onCreditOpVolume(const std::map<std::string, int64_t>& volumes, int64_t seq, const std::string& text,
                                 int value) {
    if (m_bStopped) return;
    if (!m_bAutoTradeCallback) {
        ExclusiveLock lock(m_creditOpVolumeLock);
        // Only the volumes are cached; text and value reach the script in callback mode alone.
        m_creditOpVolumeReplies[seq] = volumes;
        return;
    }
    callTradeCallback("credit_opvolume_callback", &Strategon::m_creditOpVolumeCallback,
                      [volumes, seq, text, value](const py::object& function, const py::object& context) {
                          // The argument order differs from the account callback: text comes
                          // before the sequence number here, whereas there the number directly
                          // follows the context.
                          function(context, text, seq, value, py::cast(volumes));
                      });
}

}  // namespace se
