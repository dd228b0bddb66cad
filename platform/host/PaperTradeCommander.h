#pragma once
// The host stand-in's trading interface for strategies (se::FormulaEnv::s_tradeCommander): a paper
// broker over the simulated broker counter. It has no broker connection: every order call is
// recorded (arguments and calling thread), handed to the listener and returns 0. With a counter,
// passOrder trades stock orders on paper (PaperTradeCommanderOrders.cpp): a buy (op 23) or sell
// (op 24) of a volume (order type 1101) or an amount (1102, whole hundreds of shares at the order
// price) of "code.market" or a converted code ("SH600000"). A limit price (price type 11) that
// crosses the last price, and every other price type, fills at once at the last price; other
// limits work until cancelled. Anything else, an account the counter does not know, a bad price
// or volume, no last price, short funds or position is refused: an order-error push to the
// sending strategy (the extra field "m_reqId") with the reason and an order of status 57. The
// order, deal, position and account records it pushes are kept for the account queries.
// Algorithmic orders (kind "algo_passorder") and smartAlgoPassOrder's are checked and accepted the
// same way but never filled: their execution is the host's algorithm's. It records combination
// requests, answers the compact queries and the task operations from tables the host fills,
// pushes what it is told to and answers credit queries from figures it is given. It keeps the
// baskets strategies store, and answers exchange rates and income-swap strategies from tables
// the host fills (PaperServiceTables.cpp).
//
// Pushes and credit replies run on the commander's own thread "host_trade", one at a time in
// the order they were asked for; a push reaches every subscription of its account, account type
// and kind that is live when the thread starts delivering it (so a holder released during that
// delivery may still get it). A push function or reply that throws is logged (ERROR, on
// g_KDStdLogger) and the delivery goes on.
#include "BrokerCounter.h"
#include "PaperServiceBook.h"
#include "TradeSubscriptions.h"
#include "WorkThread.h"

#include "motorlib/TradeCommander.h"

#include <chrono>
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
    // "placeOrder", "passOrder", "smartAlgoPassOrder", "makeOptionCombination" or
    // "releaseOptionCombination"; a combination's legs are its code ("10001.SHO_2,10002.SHO_-1,"),
    // its type (or count) its prType, a release's account type and combination id its kind and code.
    std::string operation;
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

// The counter's exchange and instrument of an order code: "600000.SH", or the market's capitals
// before the code ("SH600000", as the engine sends a converted stock code). False for neither.
bool splitPaperOrderCode(const std::string& code, std::string& exchange, std::string& instrument);

// The call on one line: operation, kind, account, code, op and order type, price, volume,
// strategy name, extra id, fields and text, thread and counter answer.
std::string describeOrderCall(const PaperOrderCall& call);

class PaperTradeCommander final : public TradeCommander {
public:
    using OrderCallListener = std::function<void(const PaperOrderCall&)>;
    // The last price of an instrument ("SH", "600000"); 0 or less when there is none. Called on
    // the thread of the order call or of the account query, outside the commander's lock.
    using LastPriceSource = host::CounterLastPrice;
    // The error code of an order-error push for an order the paper broker does not trade (the
    // counter's refusals carry the counter's codes).
    static constexpr int kUnsupportedOrder = 300100;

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

    // Opens the account for strategies: added to (or replaced at) the counter, it answers the
    // queries under accountType (compared in capitals), and its pushes go to that type.
    void openAccount(const host::CounterAccount& account, const std::string& accountType);
    // Where orders and the account's valuation take their last prices from; none at first (every
    // order is refused, every position is worth 0).
    void setLastPriceSource(LastPriceSource source);
    // The account's task table, by key, replacing the one it had.
    void setTasks(const std::string& accountID, const std::string& accountType,
                  const std::map<std::string, se::CTaskDetail>& tasks);

    // Cancels a working order of an opened account at the counter (true; the order, now status 54,
    // is pushed); false for an unknown or finished order.
    bool cancel(const std::string& accountID, const std::string& accountType, const std::string& orderId) override;
    // Stop (3) ends an unfinished task (status 8), pause (5) takes a running one (3) to 4, resume
    // (6) a paused one back to 3; the changed task is pushed. False for any other case.
    bool changeTaskStatus(const std::string& accountID, const std::string& accountType, int taskNo, int groupNo,
                          int operateType) override;
    // The records of an opened account, keyed in the order they arose; false for an account not
    // opened under that type.
    bool getOrderDetail(const std::string& accountID, const std::string& accountType,
                        std::map<std::string, boost::shared_ptr<se::COrderDetail>>& orders) override;
    bool getDealDetail(const std::string& accountID, const std::string& accountType,
                       std::map<std::string, boost::shared_ptr<se::CDealDetail>>& deals) override;
    bool getTaskDetail(const std::string& accountID, const std::string& accountType,
                       std::map<std::string, boost::shared_ptr<se::CTaskDetail>>& tasks) override;
    // Record the request (see PaperOrderCall) and tell the listener.
    void makeOptionCombination(int combType, const std::vector<std::pair<std::string, int>>& legs, double volume,
                               const std::string& accountID, const std::string& strategyName,
                               const std::string& extraText, const std::string& formulaName) override;
    void releaseOptionCombination(const std::string& accountID, const std::string& accountType,
                                  const std::string& comId, int count, const std::string& strategyName,
                                  const std::string& extraText, const std::string& formulaName) override;
    // The compacts of setCompacts for the account and type (in capitals); false for others.
    bool getStkClosedCompacts(const std::string& accountID, const std::string& accountType,
                              std::vector<boost::shared_ptr<se::CStkClosedCompacts>>& compacts) override;
    bool getStkUnclosedCompacts(const std::string& accountID, const std::string& accountType,
                                std::vector<boost::shared_ptr<se::CStkUnclosedCompacts>>& compacts) override;
    // The account's compact tables, replacing the ones it had.
    void setCompacts(const std::string& accountID, const std::string& accountType,
                     const std::vector<se::CStkClosedCompacts>& closed,
                     const std::vector<se::CStkUnclosedCompacts>& unclosed);
    // The per-account lists the host keeps: a credit account's compacts, collateral stocks and
    // short-sellable stocks, a stock-option account's combinations and locked positions, and the
    // account's DMA white list by the host's key.
    struct AccountLists {
        std::vector<se::CStkCompacts> compacts;
        std::vector<se::CStkSubjects> subjects;
        std::vector<se::CCreditSloEnableAmount> shortSellable;
        std::vector<se::CStkOptCombPositionDetail> combinations;
        std::vector<se::CLockPosition> lockedPositions;
        std::map<std::string, se::DMAWhitelistInfo> dmaWhitelist;
    };
    // The lists of setAccountLists for the account and type (in capitals); false for others.
    bool getCStkCompacts(const std::string& accountID, const std::string& accountType,
                         std::vector<boost::shared_ptr<se::CStkCompacts>>& out) override;
    bool getCStkSubjects(const std::string& accountID, const std::string& accountType,
                         std::vector<boost::shared_ptr<se::CStkSubjects>>& out) override;
    bool getCCreditSloEnableAmount(const std::string& accountID, const std::string& accountType,
                                   std::vector<boost::shared_ptr<se::CCreditSloEnableAmount>>& out) override;
    bool getStkOptCombPositionDetail(const std::string& accountID, const std::string& accountType,
                                     std::vector<boost::shared_ptr<se::CStkOptCombPositionDetail>>& out) override;
    bool getCLockPosition(const std::string& accountID, const std::string& accountType,
                          std::vector<boost::shared_ptr<se::CLockPosition>>& out) override;
    bool getDMAWhitelistInfo(const std::string& accountID, const std::string& accountType,
                             std::map<std::string, boost::shared_ptr<se::DMAWhitelistInfo>>& out) override;
    // The account's lists, replacing the ones it had.
    void setAccountLists(const std::string& accountID, const std::string& accountType, const AccountLists& lists);
    // The new issues of setIpoCodes, and the purchase limits of setNewPurchaseLimits for the account.
    void getIpoCode(std::vector<std::string>& codes) override;
    void getNewPurchaseLimit(const std::string& accountID, std::map<std::string, int>& limits) override;
    void setIpoCodes(const std::vector<std::string>& codes);
    void setNewPurchaseLimits(const std::string& accountID, const std::map<std::string, int>& limits);

    // Stock accounts hold no futures positions: an opened account has none.
    bool getPositionStatistics(const std::string& accountID, const std::string& accountType,
                               std::map<std::string, boost::shared_ptr<se::CFuturePositionStatics>>& statistics) override;
    // The account book of an opened account, as the counter holds it now; false for an account
    // not opened under that type (compared in capitals). The key is "<broker type>_<account id>"
    // (broker type 1 "FUTURE", 2 "STOCK", 3 "CREDIT", else 0); the record, a CCreditAccountDetail
    // for a credit account, carries the id, the broker type and the counter's valuation at the
    // prices of the price source: the available and frozen funds, the positions' market value
    // (instrument and stock value) and the total assets (balance and asset balance). Each
    // position held carries the account, exchange, instrument, volume, what the working sells do
    // and do not hold back (frozen and usable volume), its cost (open and position cost), open
    // price (and average open price), the last price of the price source (0 without one), volume
    // times that price as market value and that value less the cost as profit, filed under its
    // instrument id. The position and account pushes after a fill carry the same figures.
    int getUiMinUnit(const std::string& market, const std::string& code, bool isBuy) override;  // ticket rules
    bool getAccountKey(const std::string& accountID, const std::string& accountType, std::string& key) override;
    bool getAccountDetail(const std::string& accountID, const std::string& accountType,
                          AccountDetails& accounts) override;
    bool getPositionDetail(const std::string& accountID, const std::string& accountType,
                           PositionDetails& positions) override;

    // The broker services, answered from the service book over the counter (PaperServiceBook.h):
    // each answer is made at the call, from the book as it is then, and delivered as
    // setServiceAnswers says. The account type and the passwords are not looked at. An empty
    // answer function is refused with std::invalid_argument.
    enum class ServiceAnswers {
        OwnThread,  // on the commander's thread, in call order (the default)
        Inline,     // inside the call, on the caller's thread
        Late,       // on the commander's thread after the delay, which holds up what is queued behind it
        Never,      // kept, never called, until the commander ends
    };
    void setServiceAnswers(ServiceAnswers answers, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    host::PaperServiceBook& serviceBook() { return m_serviceBook; }
    void smtQueryQuoter(const std::string& account, const std::string& accountType,
                        const ServiceRecordsReply<se::SmtQueryQuoterResp>& reply) override;
    void smtNegotiateOrder(const std::string& account, const std::string& accountType, const std::string& srcGroupId,
                           const std::string& code, int date, int amount, double applyRate, double subFareRate,
                           double fineRate, const ServiceResultReply& reply) override;
    void smtBidOrder(const std::string& account, const std::string& accountType, const std::string& srcGroupId,
                     const std::string& code, int date, int amount, double applyRate,
                     const ServiceResultReply& reply) override;
    void smtAppointmentOrder(const std::string& account, const std::string& accountType, const std::string& code,
                             int date, int amount, double applyRate, const ServiceResultReply& reply) override;
    void smtBatchAppointmentOrder(const std::string& account, const std::string& accountType,
                                  const std::vector<boost::shared_ptr<se::SmtAppointmentReq>>& requests,
                                  const ServiceResultReply& reply) override;
    void smtAppointmentCancel(const std::string& account, const std::string& accountType, const std::string& applyId,
                              const ServiceResultReply& reply) override;
    void smtBatchAppointmentCancel(const std::string& account, const std::string& accountType,
                                   const std::string& batchNo, const ServiceResultReply& reply) override;
    void smtQueryApply(const std::string& account, const std::string& accountType,
                       const ServiceRecordsReply<se::SmtQueryApplyResp>& reply) override;
    void smtQueryCashCompact(const std::string& account, const std::string& accountType,
                             const ServiceRecordsReply<se::SmtQueryCashcompactResp>& reply) override;
    void smtCompactRenewalApply(const std::string& account, const std::string& accountType,
                                const std::string& cashcompactId, const std::string& srcGroupId, int term, int amount,
                                double rate, const ServiceResultReply& reply) override;
    void smtReturnApply(const std::string& account, const std::string& accountType, const std::string& cashcompactId,
                        const std::string& srcGroupId, const std::string& code, int amount,
                        const ServiceResultReply& reply) override;
    void queryBankInfo(const std::string& account, const std::string& moneyType,
                       const ServiceRecordsReply<se::StockQueryTransferBanksResp>& reply) override;
    void queryBankAmount(const std::string& account, const std::string& bankNo, const std::string& bankAccount,
                         const std::string& bankPassword, const std::string& moneyType,
                         const ServiceRecordsReply<se::StockQueryBankAmountResp>& reply) override;
    void queryBankTransferStream(const std::string& account, const std::string& startDate, const std::string& endDate,
                                 const std::string& bankNo, const std::string& bankAccount,
                                 const std::string& moneyType,
                                 const ServiceRecordsReply<se::StockQueryTransferSerialResp>& reply) override;
    void bankTransfer(const std::string& account, const std::string& bankNo, int transferType,
                      const std::string& bankAccount, const std::string& bankPassword, double amount,
                      const std::string& fundPassword, const std::string& moneyType,
                      const ServiceTransferReply& reply) override;
    void ctpInternalTransfer(const std::string& optionAccount, const std::string& futureAccount, int transferType,
                             double amount, const ServiceTransferReply& reply) override;
    // Baskets by name: setBasket keeps a copy (replacing a basket of that name; a basket without a
    // name is refused), getBasket answers the copy kept, false for a name it does not keep.
    bool setBasket(const se::CBasketSetting& basket) override;
    bool getBasket(const std::string& name, se::CBasketSetting& basket) override;
    // The rates of setHKDCNYRates for the account and type (in capitals); none for others.
    void getHKDCNYRate(const std::string& accountID, const std::string& accountType,
                       std::map<std::string, double>& rates) override;
    // Copies of the strategies of setSwapStrategies for the account; false for an account without them.
    bool querySwapStrategy(const std::string& accountID,
                           std::vector<boost::shared_ptr<se::SwapQueryStrategyResp>>& strategies) override;
    // The account's tables, replacing the ones it had.
    void setHKDCNYRates(const std::string& accountID, const std::string& accountType,
                        const std::map<std::string, double>& rates);
    void setSwapStrategies(const std::string& accountID, const std::vector<se::SwapQueryStrategyResp>& strategies);

    // The subscriptions live now, of every account and kind.
    size_t liveSubscriptionCount() const;
    // The request ids of the unSubscribeOrderError calls so far, in call order.
    std::vector<std::string> orderErrorUnsubscriptions() const;
    // Returns once every push and reply asked for before the call has been delivered. Throws
    // std::logic_error on the commander's thread (from a push function or a reply).
    void waitUntilDelivered();
    // The pushes and replies asked for so far, on the commander's thread. Any thread.
    uint64_t deliveriesAsked() const;

private:
    // operation and kind name the caller in errors and log lines.
    template <class Fn>
    boost::shared_ptr<PushDataHolder> subscribe(const char* operation, const std::string& requestID,
                                                const std::string& accountID, const std::string& accountType,
                                                const Fn& fn);
    template <class Fn, class... Values>
    void push(const char* kind, const std::string& requestID, const std::string& accountID,
              const std::string& accountType, const Values&... values);

    // Records the call (thread added) and tells the listener.
    void recordOrderCall(PaperOrderCall call);
    // Trades an order call on paper: "accepted as <sys id>" or "refused: <why>". An order that
    // may not fill at once (an algorithmic one) works on whatever its price.
    std::string tradeOnPaper(const PaperOrderCall& call, const std::string& requestID, bool mayFillAtOnce);
    // Pushes the refusal of the call to its strategy and keeps the refused order.
    std::string refuse(const PaperOrderCall& call, const std::string& requestID, int code, const std::string& why);
    // Fills the accepted order at once at price and pushes deal, order, position and account.
    void fillNow(se::COrderDetail order, double price);
    // The type the account was opened under (in capitals); empty when it was not.
    std::string accountTypeOf(const std::string& accountID) const;
    // True when the account was opened under that type.
    bool isOpened(const std::string& accountID, const std::string& accountType) const;
    // Pushes the account's position in the instrument and its funds as the counter holds them now.
    void pushAccountState(const std::string& accountID, const std::string& exchangeId, const std::string& instrumentId);
    // The account as the counter values it at the last prices: the one valuation of its queries
    // and pushes, each holding with its exchange (exchangeOf). False for an account the counter
    // does not know.
    bool valueAccount(const std::string& accountID, host::CounterValuation& valuation) const;
    se::CPositionDetail positionRecord(const std::string& accountID, const host::CounterHolding& holding) const;
    // The exchange of a position: the counter's (exchangeId), else that of the last kept order of
    // the instrument.
    std::string exchangeOf(const std::string& exchangeId, const std::string& instrumentId) const;
    se::CAccountDetail accountRecord(const std::string& accountID, const host::CounterValuation& valuation) const;
    // The key of the next kept order or deal: later records sort after earlier ones.
    std::string nextRecordKey();
    // The lists of an account (its type in any case), or null; the caller holds m_lock.
    const AccountLists* listsOf(const std::string& accountID, const std::string& accountType) const;
    // Appends shared copies of the account's list that member picks; false without lists.
    template <class Record>
    bool appendListOf(std::vector<Record> AccountLists::*member, const std::string& accountID,
                      const std::string& accountType, std::vector<boost::shared_ptr<Record>>& out);

    // Delivers a service answer as m_serviceAnswers says.
    void answerService(std::function<void()> answer);
    // The answer of a query that read fills from the book: its records as shared copies.
    template <class Record, class Read>
    void answerRecords(const ServiceRecordsReply<Record>& reply, const char* operation, Read read);
    // The answer of a request that act makes of the book: act(result, error) or act(error).
    template <class Act>
    void answerRequest(const ServiceResultReply& reply, const char* operation, Act act);
    template <class Act>
    void answerTransfer(const ServiceTransferReply& reply, const char* operation, Act act);

    const std::shared_ptr<host::TradeSubscriptions> m_subscriptions;
    const std::shared_ptr<host::BrokerCounter> m_counter;
    mutable std::mutex m_lock;  // the members below
    se::CCreditDetail m_creditDetail;
    std::map<std::string, int64_t> m_creditOpVolumes;
    std::vector<std::string> m_orderErrorUnsubscriptions;
    std::vector<PaperOrderCall> m_orderCalls;
    OrderCallListener m_orderCallListener;
    LastPriceSource m_lastPrice;
    std::map<std::string, std::string> m_accountTypes;  // account -> type in capitals
    std::map<std::string, se::COrderDetail> m_orders;   // by record key
    std::map<std::string, std::string> m_orderKeys;     // order sys id -> record key
    std::map<std::string, se::CDealDetail> m_deals;     // by record key
    std::map<std::pair<std::string, std::string>, std::map<std::string, se::CTaskDetail>> m_tasks;  // by account, type
    uint64_t m_nRecords = 0;
    struct Compacts {
        std::vector<se::CStkClosedCompacts> closed;
        std::vector<se::CStkUnclosedCompacts> unclosed;
    };
    std::map<std::pair<std::string, std::string>, Compacts> m_compacts;  // by account, type
    std::map<std::pair<std::string, std::string>, AccountLists> m_accountLists;  // by account, type
    std::vector<std::string> m_ipoCodes;
    std::map<std::string, std::map<std::string, int>> m_purchaseLimits;  // by account
    host::PaperServiceBook m_serviceBook;  // its own lock
    ServiceAnswers m_serviceAnswers = ServiceAnswers::OwnThread;  // the three below under m_lock
    std::chrono::milliseconds m_serviceDelay{0};
    std::vector<std::function<void()>> m_unanswered;
    std::map<std::string, se::CBasketSetting> m_baskets;  // by name
    std::map<std::pair<std::string, std::string>, std::map<std::string, double>> m_hkdCnyRates;  // by account, type
    std::map<std::string, std::vector<se::SwapQueryStrategyResp>> m_swapStrategies;  // by account
    // Last, so that it ends first. Its jobs hold what they use, never the commander itself.
    host::WorkThread m_thread;
};

}  // namespace se
