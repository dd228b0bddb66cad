#pragma once
// The host's trading interface for strategies: the order channel, the trade pushes of an account
// and the credit queries. The host installs its own as FormulaEnv::s_tradeCommander; a back
// test's BackTest is one too. Operations may be called from any thread.
#include "bson/BSONObj.h"
#include "motorlib/AccountDetails.h"
#include "motorlib/BrokerServiceRecords.h"
#include "motorlib/BasketRecords.h"
#include "motorlib/CSmartAlgoParam.h"
#include "motorlib/CreditRecords.h"
#include "motorlib/PassorderArguments.h"
#include "motorlib/PositionRecords.h"
#include "motorlib/ServiceRecords.h"
#include "motorlib/TradeDetails.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace se {

class TradeCommander {
public:
    // Keeps one push subscription alive: destroying it (releasing the last shared pointer) ends
    // the subscription.
    class PushDataHolder {
    public:
        // A holder that ends nothing.
        PushDataHolder() = default;
        // end runs once, when the holder is destroyed; it must not throw.
        explicit PushDataHolder(std::function<void()> end);
        ~PushDataHolder();
        PushDataHolder(const PushDataHolder&) = delete;
        PushDataHolder& operator=(const PushDataHolder&) = delete;

    private:
        std::function<void()> m_end;
    };

    // What a subscription calls per push. It may be called on any host thread, any number of
    // times, for as long as the holder the subscription returned exists; the records it gets are
    // the host's own objects, shared with other subscribers, and must not be changed.
    using LoginStatusPush = boost::function<void(const int&)>;
    using AccountPush = boost::function<void(boost::shared_ptr<CAccountDetail>)>;
    using TaskPush = boost::function<void(boost::shared_ptr<CTaskDetail>)>;
    using OrderPush = boost::function<void(boost::shared_ptr<COrderDetail>)>;
    using DealPush = boost::function<void(boost::shared_ptr<CDealDetail>)>;
    using PositionPush = boost::function<void(boost::shared_ptr<CPositionDetail>)>;
    // The order that failed (may be empty), an error code and its message (UTF-8).
    using OrderErrorPush =
        boost::function<void(std::shared_ptr<PassorderArguments>, const int&, const std::string&)>;
    // The replies of the credit queries. Each comes once, later, on a host thread, with the seq of
    // its query; text and the int of the volume reply are the host's (empty and 0: answered).
    using CreditAccountReply = boost::function<void(boost::shared_ptr<CCreditDetail>, int64_t, const std::string&)>;
    using CreditOpVolumeReply =
        boost::function<void(const std::map<std::string, int64_t>&, int64_t, const std::string&, int)>;

    virtual ~TradeCommander();

    // A place order of the module function order: the order key identifies it to the host.
    virtual int placeOrder(int opType, int orderType, const std::string& orderCode, const std::string& orderParam,
                           const std::string& orderKey, const std::string& kind) = 0;

    // An order of the passorder family; kind names the sending function ("passorder", ...).
    virtual int passOrder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                          int prType, double price, double volume, const std::string& kind,
                          const std::string& strategyName, const std::string& extraText, int64_t extraId,
                          const bson::BSONObj& extraParam) = 0;

    // An order that the host executes with one of its smart algorithms.
    virtual int smartAlgoPassOrder(int opType, int orderType, const std::string& accountID,
                                   const std::string& orderCode, int prType, double price, double volume,
                                   const std::string& kind, const std::string& strategyName,
                                   boost::shared_ptr<CSmartAlgoParam> smartParam, const bson::BSONObj& extraParam) = 0;

    // The pushes of one kind for an account (accountType as the script gave it, in capitals; empty
    // when it gave none). Releasing the returned holder ends the subscription; a push being
    // delivered at that moment may still arrive. A commander without trade pushes (these
    // defaults) returns a holder that ends nothing and never pushes.
    virtual boost::shared_ptr<PushDataHolder> subscribeLoginStatus(const std::string& accountID,
                                                                   const std::string& accountType,
                                                                   const LoginStatusPush& fn);
    virtual boost::shared_ptr<PushDataHolder> subscribeAccount(const std::string& accountID,
                                                               const std::string& accountType, const AccountPush& fn);
    virtual boost::shared_ptr<PushDataHolder> subscribeTask(const std::string& accountID,
                                                            const std::string& accountType, const TaskPush& fn);
    virtual boost::shared_ptr<PushDataHolder> subscribeOrder(const std::string& accountID,
                                                             const std::string& accountType, const OrderPush& fn);
    virtual boost::shared_ptr<PushDataHolder> subscribeDeal(const std::string& accountID,
                                                            const std::string& accountType, const DealPush& fn);
    virtual boost::shared_ptr<PushDataHolder> subscribePosition(const std::string& accountID,
                                                                const std::string& accountType,
                                                                const PositionPush& fn);
    // The errors of the orders that the strategy of requestID sent for the account.
    virtual boost::shared_ptr<PushDataHolder> subscribeOrderError(const std::string& requestID,
                                                                  const std::string& accountID,
                                                                  const std::string& accountType,
                                                                  const OrderErrorPush& fn);
    // Ends every order-error subscription of the strategy of requestID, whether or not its holders
    // are still alive.
    virtual void unSubscribeOrderError(const std::string& requestID);

    // Asks for the credit lines of an account; the call returns at once and reply comes later, on
    // a host thread, with the same seq. The defaults never reply.
    virtual void queryCreditAccount(const std::string& accountID, int64_t seq, const CreditAccountReply& reply);
    // Asks for the volumes that may be ordered per instrument code (prices[i] for codes[i]).
    virtual void queryCreditOpVolume(const std::string& accountID, const std::vector<std::string>& codes, int opType,
                                     int prType, const std::vector<double>& prices, int64_t seq,
                                     const CreditOpVolumeReply& reply);
    // The texts that name the record kinds of the account queries below (upper case).
    static const std::string dataTagAccount;
    static const std::string dataTagOrder;
    static const std::string dataTagDeal;
    static const std::string dataTagPosition;
    static const std::string dataTagTask;
    static const std::string dataTagPositionStatistics;

    // Asks to cancel the account's order of that id; true when the cancel was accepted. The
    // default refuses every cancel.
    virtual bool cancel(const std::string& accountID, const std::string& accountType, const std::string& orderId);
    // Applies a task operation code (3 stop, 5 pause, 6 resume) to the account's task of that number
    // and group; true when the task took it. The default has no tasks.
    virtual bool changeTaskStatus(const std::string& accountID, const std::string& accountType, int taskNo,
                                  int groupNo, int operateType);

    // The account's records of one kind as the host keeps them now, by a key of the host's; each
    // fills the map (leaving what it held) and returns false for an account it does not know. The
    // records are the host's own objects and must not be changed. The defaults know no account.
    // The order helpers ask for accounts and positions synchronously, accountType "stock" or
    // "credit" as the caller passes it.
    using AccountDetails = std::map<std::string, boost::shared_ptr<CAccountDetail>>;
    using PositionDetails = std::map<std::string, boost::shared_ptr<CPositionDetail>>;
    virtual bool getAccountDetail(const std::string& accountID, const std::string& accountType,
                                  AccountDetails& accounts);
    virtual bool getPositionDetail(const std::string& accountID, const std::string& accountType,
                                   PositionDetails& positions);
    virtual bool getOrderDetail(const std::string& accountID, const std::string& accountType,
                                std::map<std::string, boost::shared_ptr<COrderDetail>>& orders);
    virtual bool getDealDetail(const std::string& accountID, const std::string& accountType,
                               std::map<std::string, boost::shared_ptr<CDealDetail>>& deals);
    virtual bool getTaskDetail(const std::string& accountID, const std::string& accountType,
                               std::map<std::string, boost::shared_ptr<CTaskDetail>>& tasks);
    virtual bool getPositionStatistics(const std::string& accountID, const std::string& accountType,
                                       std::map<std::string, boost::shared_ptr<CFuturePositionStatics>>& statistics);
    // Stores the basket under its name, replacing one of that name; true when the host took it.
    // The default takes none.
    virtual bool setBasket(const CBasketSetting& basket);
    // The basket stored under the name into basket; false when there is none (the default).
    virtual bool getBasket(const std::string& name, CBasketSetting& basket);
    // The exchange rates the host keeps for the account's Hong Kong connect trading, added to
    // rates; the default keeps none.
    virtual void getHKDCNYRate(const std::string& accountID, const std::string& accountType,
                               std::map<std::string, double>& rates);
    // Asks the host to build a stock-option combination of the legs (option code "code.market" and
    // leg volume); formulaName names the sending strategy's script. The default sends nothing.
    virtual void makeOptionCombination(int combType, const std::vector<std::pair<std::string, int>>& legs,
                                       double volume, const std::string& accountID, const std::string& strategyName,
                                       const std::string& extraText, const std::string& formulaName);
    // Asks the host to release count of the combination comId. The default sends nothing.
    virtual void releaseOptionCombination(const std::string& accountID, const std::string& accountType,
                                          const std::string& comId, int count, const std::string& strategyName,
                                          const std::string& extraText, const std::string& formulaName);
    // The account's income-swap strategies, appended to strategies; false for an account it does
    // not know (the default knows none).
    virtual bool querySwapStrategy(const std::string& accountID,
                                   std::vector<boost::shared_ptr<SwapQueryStrategyResp>>& strategies);
    // The account's closed and open credit compacts, appended to compacts; false for an account it
    // does not know. The defaults know no account.
    virtual bool getStkClosedCompacts(const std::string& accountID, const std::string& accountType,
                                      std::vector<boost::shared_ptr<CStkClosedCompacts>>& compacts);
    virtual bool getStkUnclosedCompacts(const std::string& accountID, const std::string& accountType,
                                        std::vector<boost::shared_ptr<CStkUnclosedCompacts>>& compacts);

    // The quantity step of an order ticket for the instrument on that side; the default 1.
    virtual int getUiMinUnit(const std::string& market, const std::string& code, bool isBuy);
    // The key under which getAccountDetail files the account's record; false for an account it
    // does not know (the default knows none).
    virtual bool getAccountKey(const std::string& accountID, const std::string& accountType, std::string& key);
    // The lists the host keeps per account, appended to out: a credit account's compacts,
    // collateral stocks and short-sellable stocks, a stock-option account's combination positions
    // and locked underlying positions. False for an account it does not know; the defaults know
    // no account.
    virtual bool getCStkCompacts(const std::string& accountID, const std::string& accountType,
                                 std::vector<boost::shared_ptr<CStkCompacts>>& out);
    virtual bool getCStkSubjects(const std::string& accountID, const std::string& accountType,
                                 std::vector<boost::shared_ptr<CStkSubjects>>& out);
    virtual bool getCCreditSloEnableAmount(const std::string& accountID, const std::string& accountType,
                                           std::vector<boost::shared_ptr<CCreditSloEnableAmount>>& out);
    virtual bool getStkOptCombPositionDetail(const std::string& accountID, const std::string& accountType,
                                             std::vector<boost::shared_ptr<CStkOptCombPositionDetail>>& out);
    virtual bool getCLockPosition(const std::string& accountID, const std::string& accountType,
                                  std::vector<boost::shared_ptr<CLockPosition>>& out);
    // The account's DMA white list, filed into out by the host's key; false when the host could
    // not answer for the account (the default knows no account).
    virtual bool getDMAWhitelistInfo(const std::string& accountID, const std::string& accountType,
                                     std::map<std::string, boost::shared_ptr<DMAWhitelistInfo>>& out);
    // The new issues the host lists ("code.market"), appended to codes; the default lists none.
    virtual void getIpoCode(std::vector<std::string>& codes);
    // The account's new-issue purchase limits by code, added to limits; the default knows none.
    virtual void getNewPurchaseLimit(const std::string& accountID, std::map<std::string, int>& limits);

    // The broker services: securities lending (accountType "CREDIT"), bank queries and transfers,
    // option/futures fund transfers. Each call returns at once or after answering; its answer
    // function is called exactly once, on any thread, also inside the call, with the success flag,
    // the counter's error text and the records or result text. The service keeps its own copy of
    // the function until then. The defaults (a back test's too) answer (false, "not supported")
    // inside the call.
    template <class Record>
    using ServiceRecordsReply =
        boost::function<void(bool, const std::string&, const std::vector<boost::shared_ptr<Record>>&)>;
    using ServiceResultReply = boost::function<void(bool, const std::string&, const std::string&)>;
    using ServiceTransferReply = boost::function<void(bool, const std::string&)>;
    static const std::string serviceNotSupported;

    virtual void smtQueryQuoter(const std::string& account, const std::string& accountType,
                                const ServiceRecordsReply<SmtQueryQuoterResp>& reply);
    // The texts, ints and double after the account type are the broker's: source group, code,
    // term, amount, rate; then the two optional rates of a negotiated order.
    virtual void smtNegotiateOrder(const std::string& account, const std::string& accountType,
                                   const std::string& srcGroupId, const std::string& code, int date, int amount,
                                   double applyRate, double subFareRate, double fineRate,
                                   const ServiceResultReply& reply);
    virtual void smtBidOrder(const std::string& account, const std::string& accountType,
                             const std::string& srcGroupId, const std::string& code, int date, int amount,
                             double applyRate, const ServiceResultReply& reply);
    virtual void smtAppointmentOrder(const std::string& account, const std::string& accountType,
                                     const std::string& code, int date, int amount, double applyRate,
                                     const ServiceResultReply& reply);
    virtual void smtBatchAppointmentOrder(const std::string& account, const std::string& accountType,
                                          const std::vector<boost::shared_ptr<SmtAppointmentReq>>& requests,
                                          const ServiceResultReply& reply);
    // applyId names one appointment; batchNo the appointments of one batch order.
    virtual void smtAppointmentCancel(const std::string& account, const std::string& accountType,
                                      const std::string& applyId, const ServiceResultReply& reply);
    virtual void smtBatchAppointmentCancel(const std::string& account, const std::string& accountType,
                                           const std::string& batchNo, const ServiceResultReply& reply);
    virtual void smtQueryApply(const std::string& account, const std::string& accountType,
                               const ServiceRecordsReply<SmtQueryApplyResp>& reply);
    virtual void smtQueryCashCompact(const std::string& account, const std::string& accountType,
                                     const ServiceRecordsReply<SmtQueryCashcompactResp>& reply);
    virtual void smtCompactRenewalApply(const std::string& account, const std::string& accountType,
                                        const std::string& cashcompactId, const std::string& srcGroupId, int term,
                                        int amount, double rate, const ServiceResultReply& reply);
    virtual void smtReturnApply(const std::string& account, const std::string& accountType,
                                const std::string& cashcompactId, const std::string& srcGroupId,
                                const std::string& code, int amount, const ServiceResultReply& reply);
    // The bank side of an account. The texts are the broker's and may be credentials: a service
    // neither logs nor stores a password.
    virtual void queryBankInfo(const std::string& account, const std::string& moneyType,
                               const ServiceRecordsReply<StockQueryTransferBanksResp>& reply);
    virtual void queryBankAmount(const std::string& account, const std::string& bankNo,
                                 const std::string& bankAccount, const std::string& bankPassword,
                                 const std::string& moneyType,
                                 const ServiceRecordsReply<StockQueryBankAmountResp>& reply);
    // Dates yyyymmdd (empty: no bound); the bank texts empty: any.
    virtual void queryBankTransferStream(const std::string& account, const std::string& startDate,
                                         const std::string& endDate, const std::string& bankNo,
                                         const std::string& bankAccount, const std::string& moneyType,
                                         const ServiceRecordsReply<StockQueryTransferSerialResp>& reply);
    // transferType 501 moves amount from the bank to the account, 502 back.
    virtual void bankTransfer(const std::string& account, const std::string& bankNo, int transferType,
                              const std::string& bankAccount, const std::string& bankPassword, double amount,
                              const std::string& fundPassword, const std::string& moneyType,
                              const ServiceTransferReply& reply);
    // transferType 515 moves amount from the option account to the futures account, 516 back.
    virtual void ctpInternalTransfer(const std::string& optionAccount, const std::string& futureAccount,
                                     int transferType, double amount, const ServiceTransferReply& reply);
};

}  // namespace se
