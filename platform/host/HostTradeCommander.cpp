/*
 * Refuses orders with the no-broker error, yet lets its owner play the broker's part by pushing
 * records and answering credit queries. Subscriptions are kept in m_subscriptions by account and
 * type of push function. The push methods and the credit queries copy their data on the calling
 * thread and post a job to m_thread, where the subscriber's function or the reply runs. The canned
 * credit figures and the list of unsubscribed requests are shared between threads under m_lock,
 * which is released before a job is posted.
 */
#include "HostTradeCommander.h"

#include "NoBrokerError.h"

#include "utils/Log.h"

#include <boost/make_shared.hpp>

#include <exception>
#include <stdexcept>
#include <utility>

namespace host {
namespace {

// Rejects an empty function on the caller's thread, where the mistake is made. Without this the
// call would fail later on the commander's thread, and there would be little more than a log line
// to show for it.
template <class F>
void requireCallable(const F& f, const char* operation) {
    if (!f) throw std::invalid_argument(std::string("HostTradeCommander::") + operation + ": an empty function");
}

// Runs a push function or a reply on the commander's thread, which must go on whatever it does.
template <class Call>
void callGuarded(const char* what, const Call& call) {
    // The second handler is needed because a callback may throw something that does not derive
    // from std::exception. An exception that left the job would also keep the remaining
    // subscribers of the same push from being called.
    try {
        call();
    } catch (const std::exception& e) {
        KD_LOG_ERROR(g_KDStdLogger, "HostTradeCommander: {0} threw: {1}", what, e.what());
    } catch (...) {
        KD_LOG_ERROR(g_KDStdLogger, "HostTradeCommander: {0} threw", what);
    }
}

// The shared end of the order methods: logs the order with the reason and returns the error's ID,
// so the caller learns of the refusal from the return value. No order-error push is made; a test
// that wants one calls pushOrderError itself.
int refuse(const std::string& order) {
    const utils::KDError error = noBrokerError();
    KD_LOG_WARN(g_KDStdLogger, "HostTradeCommander: {0} refused: {1}", order, error.errorMsg());
    return error.errorID();
}

}  // namespace

HostTradeCommander::HostTradeCommander()
    : m_subscriptions(std::make_shared<TradeSubscriptions>()), m_thread("host_trade") {}

HostTradeCommander::~HostTradeCommander() = default;

// The order key and code serve the log line; nothing about the order is stored.
int HostTradeCommander::placeOrder(int, int, const std::string& orderCode, const std::string&,
                                   const std::string& orderKey, const std::string& kind) {
    return refuse(kind + " " + orderCode + " (order key " + orderKey + ")");
}

// Prices, volumes and the remaining arguments are ignored, so a malformed order gets the same
// answer as a good one.
int HostTradeCommander::passOrder(int, int, const std::string& accountID, const std::string& orderCode, int, double,
                                  double, const std::string& kind, const std::string&, const std::string&, int64_t,
                                  const bson::BSONObj&) {
    return refuse(kind + " " + orderCode + " of account " + accountID);
}

int HostTradeCommander::smartAlgoPassOrder(int, int, const std::string& accountID, const std::string& orderCode, int,
                                           double, double, const std::string& kind, const std::string&,
                                           boost::shared_ptr<se::CSmartAlgoParam>, const bson::BSONObj&) {
    return refuse(kind + " " + orderCode + " of account " + accountID);
}

// Common path of the subscribe methods. The type Fn selects the kind of record: push looks
// functions up by the same type, so the subscribe method and the push method of one kind must use
// the same alias. An empty requestID is passed for the kinds that are not tied to a request. The
// returned holder stands for the subscription.
template <class Fn>
boost::shared_ptr<se::TradeCommander::PushDataHolder> HostTradeCommander::subscribe(const char* operation,
                                                                                   const std::string& requestID,
                                                                                   const std::string& accountID,
                                                                                   const std::string& accountType,
                                                                                   const Fn& fn) {
    requireCallable(fn, operation);
    return m_subscriptions->add({accountID, accountType}, requestID, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> HostTradeCommander::subscribeLoginStatus(
    const std::string& accountID, const std::string& accountType, const LoginStatusPush& fn) {
    return subscribe("subscribeLoginStatus", {}, accountID, accountType, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> HostTradeCommander::subscribeAccount(
    const std::string& accountID, const std::string& accountType, const AccountPush& fn) {
    return subscribe("subscribeAccount", {}, accountID, accountType, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> HostTradeCommander::subscribeTask(
    const std::string& accountID, const std::string& accountType, const TaskPush& fn) {
    return subscribe("subscribeTask", {}, accountID, accountType, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> HostTradeCommander::subscribeOrder(
    const std::string& accountID, const std::string& accountType, const OrderPush& fn) {
    return subscribe("subscribeOrder", {}, accountID, accountType, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> HostTradeCommander::subscribeDeal(
    const std::string& accountID, const std::string& accountType, const DealPush& fn) {
    return subscribe("subscribeDeal", {}, accountID, accountType, fn);
}

boost::shared_ptr<se::TradeCommander::PushDataHolder> HostTradeCommander::subscribePosition(
    const std::string& accountID, const std::string& accountType, const PositionPush& fn) {
    return subscribe("subscribePosition", {}, accountID, accountType, fn);
}

// The request ID is stored with the subscription, and pushOrderError must name the same request
// and account to look it up.
boost::shared_ptr<se::TradeCommander::PushDataHolder> HostTradeCommander::subscribeOrderError(
    const std::string& requestID, const std::string& accountID, const std::string& accountType,
    const OrderErrorPush& fn) {
    return subscribe("subscribeOrderError", requestID, accountID, accountType, fn);
}

// The ID is noted even if no subscription had it, and a repeated call notes it again, so the list
// shows the calls as they came in.
void HostTradeCommander::unSubscribeOrderError(const std::string& requestID) {
    m_subscriptions->removeOrderErrors(requestID);
    std::lock_guard<std::mutex> lock(m_lock);
    m_orderErrorUnsubscriptions.push_back(requestID);
}

// The reply comes later on the commander's thread, with the caller's seq to match it to the query
// and an empty error text. The figures are those set at the time of the query; a later
// setCreditDetail does not change a reply already posted.
void HostTradeCommander::queryCreditAccount(const std::string& accountID, int64_t seq,
                                            const CreditAccountReply& reply) {
    requireCallable(reply, "queryCreditAccount");
    auto detail = boost::make_shared<se::CCreditDetail>();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        *detail = m_creditDetail;
    }
    // One set of figures serves all accounts, so the account ID is written into the private copy
    // and m_creditDetail stays as it was set.
    detail->m_strAccountID = accountID;
    // Everything is captured by value, since the job may run after this method and its arguments
    // are gone.
    m_thread.post([reply, detail, seq] {
        callGuarded("a credit-account reply", [&] { reply(detail, seq, std::string()); });
    });
}

// Answers from the volumes set beforehand, by code alone: the account, the prices and the other
// arguments play no part. With only A set, to 500, a query for A, B, A is answered with two
// entries, A 500 and B 0, because the result is a map.
void HostTradeCommander::queryCreditOpVolume(const std::string&, const std::vector<std::string>& codes, int, int,
                                             const std::vector<double>&, int64_t seq,
                                             const CreditOpVolumeReply& reply) {
    requireCallable(reply, "queryCreditOpVolume");
    std::map<std::string, int64_t> volumes;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& code : codes) {
            const auto found = m_creditOpVolumes.find(code);
            // A code without a set volume is reported as 0 rather than left out, so the reply has
            // an entry for each code asked for.
            volumes[code] = found == m_creditOpVolumes.end() ? 0 : found->second;
        }
    }
    m_thread.post([reply, volumes = std::move(volumes), seq] {
        callGuarded("a credit-volume reply", [&] { reply(volumes, seq, std::string(), 0); });
    });
}

// Common path of the push methods. Fn must be named by the caller, as it cannot be deduced from
// the values. The kind is kept as a bare pointer until the job runs, so it has to be a string
// literal or otherwise outlive the job.
template <class Fn, class... Values>
void HostTradeCommander::push(const char* kind, const std::string& requestID, const std::string& accountID,
                              const std::string& accountType, const Values&... values) {
    const TradeSubscriptions::AccountKey account(accountID, accountType);
    // The job holds its own reference to the subscriptions and copies of the values.
    m_thread.post([kind, subscriptions = m_subscriptions, account, requestID, values...] {
        const std::string what = std::string("a ") + kind + " push function";
        // The subscribers are looked up when the job runs, not when push is called, so the lookup
        // reflects subscriptions added or dropped in between. They receive the same record object,
        // so a subscriber that changes it changes what the next one sees.
        for (const Fn& fn : subscriptions->live<Fn>(account, requestID))
            callGuarded(what.c_str(), [&] { fn(values...); });
    });
}

void HostTradeCommander::pushLoginStatus(const std::string& accountID, const std::string& accountType, int status) {
    push<LoginStatusPush>("login-status", {}, accountID, accountType, status);
}

// Copies the record before posting, so the caller may change or destroy its own at once.
void HostTradeCommander::pushAccount(const std::string& accountID, const std::string& accountType,
                                     const se::CAccountDetail& account) {
    const auto* credit = dynamic_cast<const se::CCreditAccountDetail*>(&account);
    // The two tests must agree. A plain CAccountDetail with broker type 3 throws, and so does a
    // CCreditAccountDetail with broker type 2; a subscriber can therefore rely on the broker type
    // before it casts the record down.
    if ((credit != nullptr) != (account.m_nBrokerType == se::BROKER_TYPE_CREDIT))
        throw std::invalid_argument(
            "HostTradeCommander::pushAccount: a credit account (broker type 3) is pushed as a CCreditAccountDetail, "
            "and only a credit account is");
    // The copy is made with the record's own class. Copying a credit account as a CAccountDetail
    // would cut off its credit fields.
    const boost::shared_ptr<se::CAccountDetail> shared = credit ? boost::make_shared<se::CCreditAccountDetail>(*credit)
                                                                 : boost::make_shared<se::CAccountDetail>(account);
    push<AccountPush>("account", {}, accountID, accountType, shared);
}

void HostTradeCommander::pushTask(const std::string& accountID, const std::string& accountType,
                                  const se::CTaskDetail& task) {
    push<TaskPush>("task", {}, accountID, accountType, boost::make_shared<se::CTaskDetail>(task));
}

void HostTradeCommander::pushOrder(const std::string& accountID, const std::string& accountType,
                                   const se::COrderDetail& order) {
    push<OrderPush>("order", {}, accountID, accountType, boost::make_shared<se::COrderDetail>(order));
}

void HostTradeCommander::pushDeal(const std::string& accountID, const std::string& accountType,
                                  const se::CDealDetail& deal) {
    push<DealPush>("deal", {}, accountID, accountType, boost::make_shared<se::CDealDetail>(deal));
}

void HostTradeCommander::pushPosition(const std::string& accountID, const std::string& accountType,
                                      const se::CPositionDetail& position) {
    push<PositionPush>("position", {}, accountID, accountType, boost::make_shared<se::CPositionDetail>(position));
}

// Unlike the other records, the order is passed on by its shared pointer without a copy, so the
// caller should leave it unchanged until the push is delivered.
void HostTradeCommander::pushOrderError(const std::string& requestID, const std::string& accountID,
                                        const std::string& accountType, std::shared_ptr<se::PassorderArguments> order,
                                        int code, const std::string& message) {
    push<OrderErrorPush>("order-error", requestID, accountID, accountType, order, code, message);
}

void HostTradeCommander::setCreditDetail(const se::CCreditDetail& detail) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_creditDetail = detail;
}

// Replaces the whole table: a code missing from the new map goes back to 0.
void HostTradeCommander::setCreditOpVolumes(const std::map<std::string, int64_t>& volumes) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_creditOpVolumes = volumes;
}

size_t HostTradeCommander::liveSubscriptionCount() const { return m_subscriptions->size(); }

std::vector<std::string> HostTradeCommander::orderErrorUnsubscriptions() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_orderErrorUnsubscriptions;
}

// Covers query replies as well as pushes, since both run as jobs of m_thread.
void HostTradeCommander::waitUntilDelivered() { m_thread.waitUntilIdle(); }

}  // namespace host
