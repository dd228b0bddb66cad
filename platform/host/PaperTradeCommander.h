#pragma once
// The host stand-in's trading interface for strategies (se::FormulaEnv::s_tradeCommander): a paper
// adapter over the simulated broker counter. It has no broker connection: every order call is
// recorded (arguments and calling thread), handed to the listener and accepted (0); a buy (op 23)
// or sell (op 24) of passOrder or smartAlgoPassOrder is also placed at the counter, when it has
// one, and the counter's answer kept with the call. It pushes what it is told to and answers
// credit queries from figures it is given.
//
// Pushes and credit replies run on the commander's own thread "host_trade", one at a time in
// the order they were asked for; a push reaches every subscription of its account, account type
// and kind that is live when the thread starts delivering it (so a holder released during that
// delivery may still get it). A push function or reply that throws is logged (ERROR, on
// g_KDStdLogger) and the delivery goes on.
#include "BrokerCounter.h"
#include "TradeSubscriptions.h"
#include "WorkThread.h"

#include "motorlib/TradeCommander.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace se {

// One order call the commander received.
struct PaperOrderCall {
    std::string operation;  // "placeOrder", "passOrder" or "smartAlgoPassOrder"
    int opType = 0;
    int orderType = 0;
    std::string accountID;  // empty for placeOrder
    std::string orderCode;
    int prType = 0;
    double price = 0;
    double volume = 0;
    std::string kind;
    std::string strategyName;
    std::string extraText;  // passOrder's extra text; placeOrder's parameter text
    std::string orderKey;   // placeOrder's
    int64_t extraId = 0;
    std::string extraParam;  // the extra fields as JSON
    std::string algoName;    // smartAlgoPassOrder's algorithm
    std::string thread;      // the name of the calling thread
    std::string counterAnswer;  // "accepted as <order sys id>", "refused: <why>"; empty when not placed
};

// The call on one line: operation, kind, account, code, op and order type, price, volume,
// strategy name, extra id and fields, thread and counter answer.
std::string describeOrderCall(const PaperOrderCall& call);

class PaperTradeCommander final : public TradeCommander {
public:
    using OrderCallListener = std::function<void(const PaperOrderCall&)>;

    // counter: where buys and sells are placed; none without one.
    explicit PaperTradeCommander(std::shared_ptr<host::BrokerCounter> counter = {});
    // Pushes and replies still queued are dropped. Holders may outlive the commander.
    ~PaperTradeCommander() override;
    PaperTradeCommander(const PaperTradeCommander&) = delete;
    PaperTradeCommander& operator=(const PaperTradeCommander&) = delete;

    // Each records the call, hands it to the listener on the calling thread and returns 0.
    int placeOrder(int opType, int orderType, const std::string& orderCode, const std::string& orderParam,
                   const std::string& orderKey, const std::string& kind) override;
    int passOrder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double price, double volume, const std::string& kind, const std::string& strategyName,
                  const std::string& extraText, int64_t extraId, const bson::BSONObj& extraParam) override;
    int smartAlgoPassOrder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                           int prType, double price, double volume, const std::string& kind,
                           const std::string& strategyName, boost::shared_ptr<se::CSmartAlgoParam> smartParam,
                           const bson::BSONObj& extraParam) override;
    // The order calls so far, in call order. Any thread.
    std::vector<PaperOrderCall> orderCalls() const;
    // Called with each later order call, after it was recorded; it must not call the commander's
    // order operations. Any thread.
    void setOrderCallListener(OrderCallListener listener);

    // An empty fn is refused with std::invalid_argument.
    boost::shared_ptr<PushDataHolder> subscribeLoginStatus(const std::string& accountID,
                                                           const std::string& accountType,
                                                           const LoginStatusPush& fn) override;
    boost::shared_ptr<PushDataHolder> subscribeAccount(const std::string& accountID, const std::string& accountType,
                                                       const AccountPush& fn) override;
    boost::shared_ptr<PushDataHolder> subscribeTask(const std::string& accountID, const std::string& accountType,
                                                    const TaskPush& fn) override;
    boost::shared_ptr<PushDataHolder> subscribeOrder(const std::string& accountID, const std::string& accountType,
                                                     const OrderPush& fn) override;
    boost::shared_ptr<PushDataHolder> subscribeDeal(const std::string& accountID, const std::string& accountType,
                                                    const DealPush& fn) override;
    boost::shared_ptr<PushDataHolder> subscribePosition(const std::string& accountID, const std::string& accountType,
                                                        const PositionPush& fn) override;
    boost::shared_ptr<PushDataHolder> subscribeOrderError(const std::string& requestID, const std::string& accountID,
                                                          const std::string& accountType,
                                                          const OrderErrorPush& fn) override;
    // Also recorded (orderErrorUnsubscriptions).
    void unSubscribeOrderError(const std::string& requestID) override;

    // Replies with the figures of setCreditDetail as they were at the call, m_strAccountID set to
    // the account asked for, and an empty text. An empty reply is refused with std::invalid_argument.
    void queryCreditAccount(const std::string& accountID, int64_t seq, const CreditAccountReply& reply) override;
    // Replies with the volume of setCreditOpVolumes for every code asked (0 for a code it lacks),
    // an empty text and 0. The prices are not looked at. An empty reply is refused as above.
    void queryCreditOpVolume(const std::string& accountID, const std::vector<std::string>& codes, int opType,
                             int prType, const std::vector<double>& prices, int64_t seq,
                             const CreditOpVolumeReply& reply) override;

    // The counter's pushes. Each copies the record into one object that all its subscribers
    // share, queues it and returns at once.
    void pushLoginStatus(const std::string& accountID, const std::string& accountType, int status);
    // A credit account must be a se::CCreditAccountDetail (pushed as one); any other record of
    // broker type BROKER_TYPE_CREDIT is refused with std::invalid_argument.
    void pushAccount(const std::string& accountID, const std::string& accountType, const se::CAccountDetail& account);
    void pushTask(const std::string& accountID, const std::string& accountType, const se::CTaskDetail& task);
    void pushOrder(const std::string& accountID, const std::string& accountType, const se::COrderDetail& order);
    void pushDeal(const std::string& accountID, const std::string& accountType, const se::CDealDetail& deal);
    void pushPosition(const std::string& accountID, const std::string& accountType,
                      const se::CPositionDetail& position);
    // To the order-error subscriptions of requestID for the account; order may be empty.
    void pushOrderError(const std::string& requestID, const std::string& accountID, const std::string& accountType,
                        std::shared_ptr<se::PassorderArguments> order, int code, const std::string& message);

    // What later credit queries are answered with; both start empty (zero figures, no volumes).
    void setCreditDetail(const se::CCreditDetail& detail);
    void setCreditOpVolumes(const std::map<std::string, int64_t>& volumes);

    // The account book, answered from the counter (no account without one). The counter keeps no
    // account types: each of its accounts answers as a "stock" account (broker type 2) and as a
    // "credit" account (broker type 3, a CCreditAccountDetail), the type compared without case;
    // other types know no account. The key is "<broker type>_<account id>"; the record carries
    // the id, the broker type and the counter's funds as m_dAvailable. Each position carries the
    // account, exchange, instrument, volume, what can be sold now, the latest price of the price
    // source and volume times that price as market value, filed under "<instrument>.<exchange>".
    int getUiMinUnit(const std::string& market, const std::string& code, bool isBuy) override;  // ticket rules
    bool getAccountKey(const std::string& accountID, const std::string& accountType, std::string& key) override;
    bool getAccountDetail(const std::string& accountID, const std::string& accountType,
                          AccountDetails& accounts) override;
    bool getPositionDetail(const std::string& accountID, const std::string& accountType,
                           PositionDetails& positions) override;
    // The latest price of an instrument (exchange, instrument id); 0 when it has none. Without a
    // source every price is 0. Called under no lock of the commander's, on the asking thread.
    using PriceSource = std::function<double(const std::string& exchange, const std::string& instrument)>;
    void setPriceSource(PriceSource source);

    // The subscriptions live now, of every account and kind.
    size_t liveSubscriptionCount() const;
    // The request ids of the unSubscribeOrderError calls so far, in call order.
    std::vector<std::string> orderErrorUnsubscriptions() const;
    // Returns once every push and reply asked for before the call has been delivered. Throws
    // std::logic_error on the commander's thread (from a push function or a reply).
    void waitUntilDelivered();

private:
    // operation and kind name the caller in errors and log lines.
    template <class Fn>
    boost::shared_ptr<PushDataHolder> subscribe(const char* operation, const std::string& requestID,
                                                const std::string& accountID, const std::string& accountType,
                                                const Fn& fn);
    template <class Fn, class... Values>
    void push(const char* kind, const std::string& requestID, const std::string& accountID,
              const std::string& accountType, const Values&... values);

    // Records the call (thread and counter answer added) and tells the listener.
    void recordOrderCall(PaperOrderCall call);

    const std::shared_ptr<host::TradeSubscriptions> m_subscriptions;
    const std::shared_ptr<host::BrokerCounter> m_counter;
    mutable std::mutex m_lock;  // the members below
    se::CCreditDetail m_creditDetail;
    std::map<std::string, int64_t> m_creditOpVolumes;
    std::vector<std::string> m_orderErrorUnsubscriptions;
    std::vector<PaperOrderCall> m_orderCalls;
    OrderCallListener m_orderCallListener;
    std::shared_ptr<const PriceSource> m_priceSource;
    // Last, so that it ends first. Its jobs hold what they use, never the commander itself.
    host::WorkThread m_thread;
};

}  // namespace se
