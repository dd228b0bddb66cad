#pragma once
// The host stand-in's primitive: quotes from the sample quote feed it is given, orders and cancels
// at the host's simulated broker counter, whose accounts, funds, positions and orders it keeps in
// the data centre (kdservice::DataCenter, by the account's hash key).
#include "BrokerCounter.h"
#include "CounterSample.h"
#include "DataPushes.h"
#include "NoBrokerError.h"
#include "SampleQuoteFeed.h"
#include "WorkThread.h"

#include "tbfunc/IPrimitive.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

// Orders: before order returns, the order's tag carries its number in m_strOrderNumber, the
// decimal text of utils::hash(order->getKey()) read as a signed 64-bit value (getRequestId gives
// each order of an account a new id, so numbers do not repeat). The counter checks the order (see
// BrokerCounter::placeOrder); an accepted order is filed in the data centre as a COrderDetailV2 in
// state 50 whose task tag carries that number, and answered with an OrderResp (accepted, order
// reference the counter's order sys id, one StockOrderResp item with the counter's order id); a
// refused one with utils::KDError(the counter's CounterRefusal, its text). Cancels find the order
// by its number among the account's orders in the data centre; a cancel of a working order
// cancels it at the counter and sets its state to 54, and is answered with that record; any
// other is refused with COUNTER_NO_WORKING_ORDER. After each order and cancel the account's funds
// (CAccountDetailV2) and positions (CPosition, sellable volume without what working sells hold)
// in the data centre are those of the counter.
//
// Working orders fill against the feed's quotes (BrokerCounter::match, the best levels' lots in
// shares): each fill is filed as a CDealDetailV2 of the order's task tag, and the order's record
// moves to 55 (partly filled) or 56 (filled); a cancel of a partly filled order leaves it in 53.
// Once given the data centre's pushes (setPushes), the primitive pushes for the account, on its
// thread "host_counter" (after the reply, unless replies are held or inline): each new state of an order (16202: 50 when accepted, 55,
// 56, 54, 53), each deal (16203), each refusal of an order by the counter as a COrderError (556)
// and of a cancel as a CCancelError (557), both carrying the order's tag (the cancel error also a copy
// of the order); and, for every account,
// the exchange statuses it is given (570), to the subscribers of every account and of each one.
// Pushed records are copies of what the data centre holds.
//
// Every order and cancel is answered once, by default on the primitive's own thread
// "host_counter"; tests can have replies delivered inline, held, or scripted. Quotes come from the
// feed, for the feed's instrument only (subscribeQuote answers -1 for any other, and queryQuote an
// empty pointer). Without a counter, orders and cancels are answered with noBrokerError().
// Thread-safe.
class HostPrimitive final : public kdservice::IPrimitive {
public:
    enum class ReplyMode {
        OwnThread,  // on the thread "host_counter", in the order asked
        Inline,     // before order or cancel returns, on the caller's thread
        Held,       // kept until releaseHeldReplies
    };

    explicit HostPrimitive(std::shared_ptr<SampleQuoteFeed> feed = {}, std::shared_ptr<BrokerCounter> counter = {});
    // Replies still queued or held are dropped uncalled.
    ~HostPrimitive() override;

    // Gives the counter the sample's instruments and accounts, and replaces the data centre's data
    // of each account by its identity, its funds and its positions.
    void openAccounts(const CounterSample& sample);
    // Files again in the data centre, for each opened account, what the counter holds now: its
    // funds, positions, orders (in their entrust status, each with the task tag its order number
    // and task note give) and fills, as a host reads them from the broker at login; for a counter
    // that has reopened its book.
    void refreshAccounts();
    // The account opened under that id, as orders name it; empty when none is.
    boost::shared_ptr<kdservice::CAccountInfo> openedAccount(const std::string& id) const;

    void order(const boost::shared_ptr<kdservice::CAccountInfo>& account,
               const boost::shared_ptr<kdservice::COrderInfo>& order, const ReplyCallback& callback, bool,
               bool) override;
    void cancel(const boost::shared_ptr<kdservice::CAccountInfo>& account,
                const boost::shared_ptr<kdservice::IData>& order, const ReplyCallback& callback, bool, bool) override;
    // 1, 2, 3, ... per account key.
    int getRequestId(const boost::shared_ptr<kdservice::CAccountInfo>& account) override;
    // The counter's session (BrokerCounter::session), so that the orders of a later session never
    // share a key with those of an earlier one, whose request ids began at 1 too.
    std::string getSessionTag(const boost::shared_ptr<kdservice::CAccountInfo>& account) override;
    bool isConnected() const override { return bool(m_counter); }
    int64_t subscribeQuote(int platform, const std::string& market, const std::string& code,
                           const QuoteCallback& callback) override;
    void unSubscribeQuote(int platform, const std::string& market, const std::string& code,
                          int64_t requestId) override;
    boost::shared_ptr<kdservice::CPriceData> queryQuote(int platform, const std::string& market,
                                                        const std::string& code) override;

    // Where the counter's records are pushed from now on; empty: nowhere.
    void setPushes(std::shared_ptr<DataPushes> pushes);
    // Files the status in the data of every opened account and pushes it (570).
    void publishExchangeStatus(const boost::shared_ptr<kdservice::CExchangeStatus>& status);

    // For tests: how later replies are delivered.
    void setReplyMode(ReplyMode mode);
    // Delivers the held replies inline, in the order they were held; returns how many.
    size_t releaseHeldReplies();
    // The next order or cancel is answered with this error and record instead of the counter's
    // answer (the counter is not asked); scripted replies are used in the order given.
    void scriptNextReply(utils::KDError error, boost::shared_ptr<kdservice::IData> reply);
    // Returns once every reply queued on the primitive's thread before the call has been delivered.
    void waitUntilReplied();

private:
    using Reply = std::function<void()>;
    // Records to push, with the key of the account they belong to ("" for every account).
    using Pushes = std::vector<std::pair<std::string, boost::shared_ptr<kdservice::IData>>>;
    // What the feed's subscription reaches: the primitive until its destructor starts.
    struct QuoteLink {
        std::mutex mutex;
        HostPrimitive* primitive = nullptr;
    };

    // The reply the order or cancel gets from the counter.
    void placeAtCounter(const boost::shared_ptr<kdservice::CAccountInfo>& account,
                        const boost::shared_ptr<kdservice::COrderInfo>& order, utils::KDError& error,
                        boost::shared_ptr<kdservice::IData>& reply, Pushes& pushes);
    void cancelAtCounter(const boost::shared_ptr<kdservice::CAccountInfo>& account,
                         const boost::shared_ptr<kdservice::IData>& order, utils::KDError& error,
                         boost::shared_ptr<kdservice::IData>& reply, Pushes& pushes);
    // Fills the working orders against the quote, on the feed's thread.
    void onQuote(const boost::shared_ptr<kdservice::CPriceData>& quote);
    // Files the fill in the data centre: its deal and the order's new state, to be pushed.
    void recordFill(const CounterFill& fill, Pushes& pushes);
    // Hands the records to the pushes on the primitive's thread.
    void postPushes(Pushes pushes);
    // The scripted reply, when one is left.
    bool takeScripted(utils::KDError& error, boost::shared_ptr<kdservice::IData>& reply);
    // Hands the callback its reply as the reply mode says.
    void deliver(const ReplyCallback& callback, const utils::KDError& error,
                 const boost::shared_ptr<kdservice::IData>& reply);
    // Replaces the account's data in the data centre by its identity and what the counter holds.
    void fileAccount(const boost::shared_ptr<kdservice::CAccountInfo>& account);
    // Writes the counter's funds and positions of the account into its data in the data centre.
    void publishHoldings(const boost::shared_ptr<kdservice::CAccountInfo>& account);

    const std::shared_ptr<SampleQuoteFeed> m_feed;
    const std::shared_ptr<BrokerCounter> m_counter;

    mutable std::mutex m_mutex;  // everything below but the thread
    std::map<std::string, std::string> m_positionMarkets;  // code -> market, of the opened accounts
    std::map<std::string, int> m_requestIds;               // by account key, the last given
    std::map<std::string, boost::shared_ptr<kdservice::CAccountInfo>> m_accounts;  // opened, by account id
    std::shared_ptr<DataPushes> m_pushes;
    ReplyMode m_mode = ReplyMode::OwnThread;
    std::vector<Reply> m_held;
    std::deque<std::pair<utils::KDError, boost::shared_ptr<kdservice::IData>>> m_scripted;

    WorkThread m_thread;  // its jobs use no member but m_pushes's copy they hold
    const std::shared_ptr<QuoteLink> m_quoteLink = std::make_shared<QuoteLink>();
    int64_t m_quoteSubscription = -1;
};

}  // namespace host
