/*
 * Records every order call and, when there is a broker counter, first has it trade the order, so
 * that the record carries the counter's answer. Order calls do this on the caller's thread, while
 * pushes and credit-query replies are posted to the commander's own thread, where an exception
 * from a callback is logged and goes no further. Subscriptions live in a shared table that is
 * searched when a push is delivered, not when it is asked for. The recorded calls, the listener
 * and the credit tables are guarded by m_lock, which is released before a listener runs or a reply
 * is posted.
 */
#include "PaperTradeCommander.h"

#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <boost/make_shared.hpp>

#include <exception>
#include <stdexcept>
#include <utility>

namespace se {
namespace {

// Refuses an empty function on the caller's thread, before anything is registered or queued. Let
// through, it would throw only when called at delivery, where callGuarded would reduce the mistake
// to a log line.
template <class F>
void requireCallable(const F& f, const char* operation) {
    if (!f) throw std::invalid_argument(std::string("PaperTradeCommander::") + operation + ": an empty function");
}

// Runs a push function or a reply on the commander's thread, which must go on whatever it does.
template <class Call>
void callGuarded(const char* what, const Call& call) {
    try {
        call();
    } catch (const std::exception& e) {
        KD_LOG_ERROR(g_KDStdLogger, "PaperTradeCommander: {0} threw: {1}", what, e.what());
    } catch (...) {
        // Reached by things thrown that do not derive from std::exception, which offer no text to
        // log.
        KD_LOG_ERROR(g_KDStdLogger, "PaperTradeCommander: {0} threw", what);
    }
}

// The kind of the engine's algorithmic orders, which the host's algorithm executes.
const char* const kAlgoKind = "algo_passorder";

// An empty object becomes an empty string instead of the text of an empty JSON object, so
// describeOrderCall can leave the "extra" part out by testing for empty.
std::string extraFieldsText(const bson::BSONObj& fields) { return fields.isEmpty() ? std::string() : fields.jsonString(); }

}  // namespace

// Takes both spellings of a code: "600000.SH" and "SH600000" each give exchange "SH" and
// instrument "600000". The outputs are written even when the answer is false, so they mean
// something only after true.
bool splitPaperOrderCode(const std::string& code, std::string& exchange, std::string& instrument) {
    // The last dot separates, so an instrument may itself contain dots: "A.B.SH" splits into "A.B"
    // and "SH".
    const size_t dot = code.rfind('.');
    if (dot != std::string::npos) {
        instrument = code.substr(0, dot);
        exchange = code.substr(dot + 1);
    } else {
        // Only capital ASCII letters count as the exchange prefix. "600000" and "sh600000" leave
        // the exchange empty, and a code of capitals alone leaves the instrument empty; all of
        // these answer false.
        size_t letters = 0;
        while (letters < code.size() && code[letters] >= 'A' && code[letters] <= 'Z') ++letters;
        exchange = code.substr(0, letters);
        instrument = code.substr(letters);
    }
    return !exchange.empty() && !instrument.empty();
}

// One line of text for a recorded call. Optional parts appear only when filled, and std::to_string
// writes prices and volumes with six decimals, so 10.5 reads 10.500000.
std::string describeOrderCall(const PaperOrderCall& call) {
    std::string line = call.operation + " " + call.kind + " account '" + call.accountID + "' code " + call.orderCode +
                       " op " + std::to_string(call.opType) + " type " + std::to_string(call.orderType) + " price " +
                       std::to_string(call.price) + " volume " + std::to_string(call.volume) + " strategy '" +
                       call.strategyName + "' extra id " + std::to_string(call.extraId);
    if (!call.extraParam.empty()) line += " extra " + call.extraParam;
    if (!call.extraText.empty()) line += " text '" + call.extraText + "'";
    if (!call.orderKey.empty()) line += " key " + call.orderKey;
    if (!call.algoName.empty()) line += " algorithm " + call.algoName;
    line += " on " + call.thread;
    if (!call.counterAnswer.empty()) line += ", counter: " + call.counterAnswer;
    return line;
}

// The service book is built from m_counter because the parameter has been moved from by then.
// Members are initialised in declaration order, so m_counter has to stay declared before
// m_serviceBook. The counter may be null; orders are then recorded without being traded.
PaperTradeCommander::PaperTradeCommander(std::shared_ptr<host::BrokerCounter> counter)
    : m_subscriptions(std::make_shared<host::TradeSubscriptions>()), m_counter(std::move(counter)),
      m_serviceBook(m_counter), m_thread("host_trade") {}

PaperTradeCommander::~PaperTradeCommander() = default;

// Stamps the name of the calling thread, so it has to run on the thread that made the order call.
// The call is in the list before the listener hears of it.
void PaperTradeCommander::recordOrderCall(PaperOrderCall call) {
    call.thread = utils::getThreadName();
    OrderCallListener listener;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_orderCalls.push_back(call);
        // Copied under the lock and called after it is released, so a listener may itself call
        // orderCalls or setOrderCallListener without deadlocking on m_lock. A listener replaced at
        // that moment can still receive this one call.
        listener = m_orderCallListener;
    }
    if (listener) listener(call);
}

std::vector<PaperOrderCall> PaperTradeCommander::orderCalls() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_orderCalls;
}

void PaperTradeCommander::setOrderCallListener(OrderCallListener listener) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_orderCallListener = std::move(listener);
}

// Only recorded: the counter is not asked, so the counter's answer stays empty. The order
// parameter is kept as the call's extra text.
int PaperTradeCommander::placeOrder(int opType, int orderType, const std::string& orderCode,
                                    const std::string& orderParam, const std::string& orderKey,
                                    const std::string& kind) {
    PaperOrderCall call;
    call.operation = "placeOrder";
    call.opType = opType;
    call.orderType = orderType;
    call.orderCode = orderCode;
    call.extraText = orderParam;
    call.orderKey = orderKey;
    call.kind = kind;
    recordOrderCall(std::move(call));
    return 0;
}

int PaperTradeCommander::passOrder(int opType, int orderType, const std::string& accountID,
                                   const std::string& orderCode, int prType, double price, double volume,
                                   const std::string& kind, const std::string& strategyName,
                                   const std::string& extraText, int64_t extraId, const bson::BSONObj& extraParam) {
    // The values are matched to the fields of PaperOrderCall by position, so adding or reordering
    // a field there means changing this list and the one in smartAlgoPassOrder. The thread is left
    // empty for recordOrderCall to fill.
    PaperOrderCall call{"passOrder", opType,     orderType, accountID, orderCode, prType, price, volume, kind,
                        strategyName, extraText, {},        extraId,   extraFieldsText(extraParam), {}, {}, {}};
    // Traded before it is recorded, so the list and the listener both see the counter's answer.
    // The last argument is false for the algorithm kind and true for any other. The return value
    // is 0 whatever the counter says; its answer is found only in the record.
    if (m_counter) call.counterAnswer = tradeOnPaper(call, extraParam.getField("m_reqId").str(), kind != kAlgoKind);
    recordOrderCall(std::move(call));
    return 0;
}

int PaperTradeCommander::smartAlgoPassOrder(int opType, int orderType, const std::string& accountID,
                                            const std::string& orderCode, int prType, double price, double volume,
                                            const std::string& kind, const std::string& strategyName,
                                            boost::shared_ptr<se::CSmartAlgoParam> smartParam,
                                            const bson::BSONObj& extraParam) {
    PaperOrderCall call{"smartAlgoPassOrder", opType, orderType, accountID, orderCode, prType, price, volume, kind,
                        strategyName, {}, {}, 0, extraFieldsText(extraParam), {}, {}, {}};
    // Set before tradeOnPaper is called, so the algorithm's name is already in the call it
    // receives. Without smart parameters the name stays empty.
    if (smartParam) call.algoName = smartParam->m_strAlgoName;
    // The last argument is false whatever the kind, as it is in passOrder for the algorithm kind.
    if (m_counter) call.counterAnswer = tradeOnPaper(call, extraParam.getField("m_reqId").str(), false);
    recordOrderCall(std::move(call));
    return 0;
}

// The common path of all subscribe methods. The type of fn matters beyond the call: push looks
// subscribers up by that same function type, together with the account key and request id. Every
// kind but order errors registers with an empty request id, and the matching push methods pass an
// empty one too.
template <class Fn>
boost::shared_ptr<se::TradeCommander::PushDataHolder> PaperTradeCommander::subscribe(const char* operation,
                                                                                   const std::string& requestID,
                                                                                   const std::string& accountID,
                                                                                   const std::string& accountType,
                                                                                   const Fn& fn) {
    requireCallable(fn, operation);
    return m_subscriptions->add({accountID, accountType}, requestID, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> PaperTradeCommander::subscribeLoginStatus(
    const std::string& accountID, const std::string& accountType, const LoginStatusPush& fn) {
    return subscribe("subscribeLoginStatus", {}, accountID, accountType, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> PaperTradeCommander::subscribeAccount(
    const std::string& accountID, const std::string& accountType, const AccountPush& fn) {
    return subscribe("subscribeAccount", {}, accountID, accountType, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> PaperTradeCommander::subscribeTask(
    const std::string& accountID, const std::string& accountType, const TaskPush& fn) {
    return subscribe("subscribeTask", {}, accountID, accountType, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> PaperTradeCommander::subscribeOrder(
    const std::string& accountID, const std::string& accountType, const OrderPush& fn) {
    return subscribe("subscribeOrder", {}, accountID, accountType, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> PaperTradeCommander::subscribeDeal(
    const std::string& accountID, const std::string& accountType, const DealPush& fn) {
    return subscribe("subscribeDeal", {}, accountID, accountType, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> PaperTradeCommander::subscribePosition(
    const std::string& accountID, const std::string& accountType, const PositionPush& fn) {
    return subscribe("subscribePosition", {}, accountID, accountType, fn);
}

// Carries a request id besides the account, so pushOrderError has to be given the same one to
// reach this subscriber.
boost::shared_ptr<se::TradeCommander::PushDataHolder> PaperTradeCommander::subscribeOrderError(
    const std::string& requestID, const std::string& accountID, const std::string& accountType,
    const OrderErrorPush& fn) {
    return subscribe("subscribeOrderError", requestID, accountID, accountType, fn);
}

// Since push looks for subscribers at delivery, an order error already queued no longer finds the
// ones removed here. The id is noted on every call, repeated ids included.
void PaperTradeCommander::unSubscribeOrderError(const std::string& requestID) {
    m_subscriptions->removeOrderErrors(requestID);
    std::lock_guard<std::mutex> lock(m_lock);
    m_orderErrorUnsubscriptions.push_back(requestID);
}

// The answer is fixed when the query is made: a later setCreditDetail does not alter a reply still
// waiting. The reply comes on the commander's thread with the caller's seq and an empty error
// text.
void PaperTradeCommander::queryCreditAccount(const std::string& accountID, int64_t seq,
                                            const CreditAccountReply& reply) {
    requireCallable(reply, "queryCreditAccount");
    auto detail = boost::make_shared<se::CCreditDetail>();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        *detail = m_creditDetail;
    }
    // One detail serves all accounts, so the copy takes the id of the account that asked.
    detail->m_strAccountID = accountID;
    m_thread.post([reply, detail, seq] {
        callGuarded("a credit-account reply", [&] { reply(detail, seq, std::string()); });
    });
}

// The answer depends on the codes alone; the account, prices and other arguments are ignored.
void PaperTradeCommander::queryCreditOpVolume(const std::string&, const std::vector<std::string>& codes, int, int,
                                             const std::vector<double>&, int64_t seq,
                                             const CreditOpVolumeReply& reply) {
    requireCallable(reply, "queryCreditOpVolume");
    std::map<std::string, int64_t> volumes;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& code : codes) {
            const auto found = m_creditOpVolumes.find(code);
            // A code without a set volume answers 0 instead of being left out, and a repeated code
            // yields one entry. With only A set to 100, asking for A, B, A gives A 100 and B 0.
            volumes[code] = found == m_creditOpVolumes.end() ? 0 : found->second;
        }
    }
    m_thread.post([reply, volumes = std::move(volumes), seq] {
        callGuarded("a credit-volume reply", [&] { reply(volumes, seq, std::string(), 0); });
    });
}

// Queues one delivery for all subscribers of the kind. kind is kept as a bare pointer until then,
// so it must be a string literal or otherwise outlive the delivery. The values are copied into the
// task, but a shared pointer among them leads every subscriber to the same object.
template <class Fn, class... Values>
void PaperTradeCommander::push(const char* kind, const std::string& requestID, const std::string& accountID,
                              const std::string& accountType, const Values&... values) {
    const host::TradeSubscriptions::AccountKey account(accountID, accountType);
    // The task holds its own reference to the subscription table and does not capture the
    // commander.
    m_thread.post([kind, subscriptions = m_subscriptions, account, requestID, values...] {
        const std::string what = std::string("a ") + kind + " push function";
        // The search happens on delivery, so a subscription made after the push was asked for but
        // before it runs is served as well. Each function is guarded separately, so one that
        // throws does not keep the next from being called.
        for (const Fn& fn : subscriptions->live<Fn>(account, requestID))
            callGuarded(what.c_str(), [&] { fn(values...); });
    });
}

void PaperTradeCommander::pushLoginStatus(const std::string& accountID, const std::string& accountType, int status) {
    push<LoginStatusPush>("login-status", {}, accountID, accountType, status);
}

void PaperTradeCommander::pushAccount(const std::string& accountID, const std::string& accountType,
                                     const se::CAccountDetail& account) {
    const auto* credit = dynamic_cast<const se::CCreditAccountDetail*>(&account);
    // Both mismatches are refused on the caller's thread before anything is queued: broker type 3
    // in a plain CAccountDetail, and a CCreditAccountDetail with another broker type.
    if ((credit != nullptr) != (account.m_nBrokerType == se::BROKER_TYPE_CREDIT))
        throw std::invalid_argument(
            "PaperTradeCommander::pushAccount: a credit account (broker type 3) is pushed as a CCreditAccountDetail, "
            "and only a credit account is");
    // Copied as its credit type, since copying through the base class would slice off the credit
    // fields that a subscriber may cast back to.
    const boost::shared_ptr<se::CAccountDetail> shared = credit ? boost::make_shared<se::CCreditAccountDetail>(*credit)
                                                                 : boost::make_shared<se::CAccountDetail>(account);
    push<AccountPush>("account", {}, accountID, accountType, shared);
}

// The detail is copied when the push is asked for, so the caller may change or destroy its own at
// once. The order, deal and position pushes work the same way.
void PaperTradeCommander::pushTask(const std::string& accountID, const std::string& accountType,
                                  const se::CTaskDetail& task) {
    push<TaskPush>("task", {}, accountID, accountType, boost::make_shared<se::CTaskDetail>(task));
}

void PaperTradeCommander::pushOrder(const std::string& accountID, const std::string& accountType,
                                   const se::COrderDetail& order) {
    push<OrderPush>("order", {}, accountID, accountType, boost::make_shared<se::COrderDetail>(order));
}

void PaperTradeCommander::pushDeal(const std::string& accountID, const std::string& accountType,
                                  const se::CDealDetail& deal) {
    push<DealPush>("deal", {}, accountID, accountType, boost::make_shared<se::CDealDetail>(deal));
}

void PaperTradeCommander::pushPosition(const std::string& accountID, const std::string& accountType,
                                      const se::CPositionDetail& position) {
    push<PositionPush>("position", {}, accountID, accountType, boost::make_shared<se::CPositionDetail>(position));
}

// Unlike the details pushed above, the order arguments are not copied: subscribers share the
// caller's object and see changes made to it before delivery.
void PaperTradeCommander::pushOrderError(const std::string& requestID, const std::string& accountID,
                                        const std::string& accountType, std::shared_ptr<se::PassorderArguments> order,
                                        int code, const std::string& message) {
    push<OrderErrorPush>("order-error", requestID, accountID, accountType, order, code, message);
}

void PaperTradeCommander::setCreditDetail(const se::CCreditDetail& detail) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_creditDetail = detail;
}

// Replaces the whole table, so a code missing from the new one answers 0 from then on. Replies
// already queued keep the volumes they were built with.
void PaperTradeCommander::setCreditOpVolumes(const std::map<std::string, int64_t>& volumes) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_creditOpVolumes = volumes;
}

size_t PaperTradeCommander::liveSubscriptionCount() const { return m_subscriptions->size(); }

std::vector<std::string> PaperTradeCommander::orderErrorUnsubscriptions() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_orderErrorUnsubscriptions;
}

// Pushes and query replies go through the same thread, so this waits for both. Listener calls need
// no waiting, as they run inside the order call itself.
void PaperTradeCommander::waitUntilDelivered() { m_thread.waitUntilIdle(); }

// Counts posted tasks, not functions called: a push counts once whether it finds five subscribers
// or none, and each credit query adds one.
uint64_t PaperTradeCommander::deliveriesAsked() const { return m_thread.postedCount(); }

}  // namespace se
