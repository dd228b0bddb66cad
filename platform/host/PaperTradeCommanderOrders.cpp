// The paper broker of PaperTradeCommander: passOrder's stock orders at the counter, the records
// it pushes and keeps, cancels, the task table and the account queries.
#include "PaperTradeCommander.h"

#include "utils/DateTime.h"
#include "utils/StringHelper.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace se {
namespace {

// Codes a call carries in opType, orderType and prType. unsupportedReason spells several of these
// numbers out in its texts, so change both places together.
constexpr int kBuy = 23;
constexpr int kSell = 24;
constexpr int kByVolume = 1101;
constexpr int kByAmount = 1102;
constexpr int kNoPrice = -1;
// The only price type that trades at the caller's own price; any other type except -1 takes the
// last price.
constexpr int kLimitPrice = 11;
constexpr int kSharesPerHand = 100;  // amounts buy and sell whole hands

// Order statuses (EEntrustStatus), directions (EEntrustBS) and task statuses (ETaskStatus).
constexpr int kReported = 50;
constexpr int kCancelled = 54;
constexpr int kSucceeded = 56;
constexpr int kJunk = 57;
constexpr int kEntrustBuy = 48;
constexpr int kEntrustSell = 49;
constexpr int kTaskRunning = 3;
constexpr int kTaskPaused = 4;
constexpr int kTaskFinishedFrom = 7;  // completed, stopped, exception stopped, dropped
constexpr int kTaskStopped = 8;
// Operation codes for changeTaskStatus, a separate number range from the task statuses above: 3
// means "stop" as an operation but "running" as a status.
constexpr int kTaskStop = 3;
constexpr int kTaskPause = 5;
constexpr int kTaskResume = 6;

// Now as the records' date ("20261227") and time ("093005") texts.
void nowTexts(std::string& date, std::string& time) {
    int day = 0, second = 0;
    utils::millisecondsToTime(static_cast<int64_t>(utils::clockMSec()), day, second);
    char text[16];
    std::snprintf(text, sizeof text, "%08d", day);
    date = text;
    // Zero padding keeps the text at six digits before ten o'clock: 93005 becomes "093005".
    std::snprintf(text, sizeof text, "%06d", second);
    time = text;
}

// Copies the call's fields into the argument record that pushOrderError takes. This one is held by
// std::shared_ptr, while the order and deal records handed out by the queries use
// boost::shared_ptr.
std::shared_ptr<PassorderArguments> failedOrder(const PaperOrderCall& call) {
    auto order = std::make_shared<PassorderArguments>();
    order->opType = call.opType;
    order->orderType = call.orderType;
    order->accountID = call.accountID;
    order->orderCode = call.orderCode;
    order->prType = call.prType;
    order->modelPrice = call.price;
    order->modelVolume = call.volume;
    order->strategyName = call.strategyName;
    return order;
}

// Why the paper broker does not trade the call, before it asks the counter; empty when it does.
std::string unsupportedReason(const PaperOrderCall& call) {
    // The checks run in order and the first that fails gives the reason, so a call with several
    // problems reports just one.
    if (call.opType != kBuy && call.opType != kSell)
        return "op type " + std::to_string(call.opType) + " is neither a buy (23) nor a sell (24)";
    if (call.orderType != kByVolume && call.orderType != kByAmount)
        return "order type " + std::to_string(call.orderType) + " is neither a volume (1101) nor an amount (1102)";
    // The split parts are only a test here and are dropped; tradeOnPaper splits the code again for
    // its request.
    std::string exchange, instrument;
    if (!splitPaperOrderCode(call.orderCode, exchange, instrument)) return "no market in the code " + call.orderCode;
    if (call.prType == kNoPrice) return "price type -1 names no price";
    // Written as a negated comparison so that a NaN price is refused too, which "price <= 0" would
    // let through.
    if (call.prType == kLimitPrice && !(call.price > 0)) return "a limit price must be greater than 0";
    return {};
}

// Copies the record into a new shared object, so what a caller receives stays valid after m_lock
// is released and the tables change.
template <class Record>
boost::shared_ptr<Record> shared(const Record& record) {
    return boost::make_shared<Record>(record);
}

// Appends shared copies of the table's records; false without a table.
template <class Record>
bool appendShared(const std::vector<Record>* table, std::vector<boost::shared_ptr<Record>>& out) {
    // A missing table and an empty one differ: null gives false, an empty table gives true and
    // adds nothing. Records are appended, so whatever out already holds stays.
    if (!table) return false;
    for (const Record& record : *table) out.push_back(shared(record));
    return true;
}

}  // namespace

// The type is stored in upper case because isOpened compares against the upper-cased argument;
// "stock" and "STOCK" therefore name the same type. Opening an id again replaces its type.
void PaperTradeCommander::openAccount(const host::CounterAccount& account, const std::string& accountType) {
    if (m_counter) m_counter->addAccount(account);
    std::lock_guard<std::mutex> lock(m_lock);
    m_accountTypes[account.id] = utils::toUpper(accountType);
}

// The source is kept for later orders. tradeOnPaper takes a copy under the lock, so a change made
// while an order is being handled applies from the next one on. An empty source makes every order
// end as refused for lack of a last price.
void PaperTradeCommander::setLastPriceSource(LastPriceSource source) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lastPrice = std::move(source);
}

// Replaces the whole task table of this account and type, including statuses that changeTaskStatus
// has altered. The account need not be opened first.
void PaperTradeCommander::setTasks(const std::string& accountID, const std::string& accountType,
                                   const std::map<std::string, se::CTaskDetail>& tasks) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_tasks[{accountID, utils::toUpper(accountType)}] = tasks;
}

// Gives an empty text for an account that was never opened. It takes m_lock itself, and std::mutex
// is not recursive, so never call it with the lock held.
std::string PaperTradeCommander::accountTypeOf(const std::string& accountID) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_accountTypes.find(accountID);
    return found == m_accountTypes.end() ? std::string() : found->second;
}

// True only when the account is opened under this very type, compared without regard to case. Like
// accountTypeOf it locks m_lock, so call it before taking the lock.
bool PaperTradeCommander::isOpened(const std::string& accountID, const std::string& accountType) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_accountTypes.find(accountID);
    return found != m_accountTypes.end() && found->second == utils::toUpper(accountType);
}

// Call with m_lock held, since it advances m_nRecords. The twelve-digit padding makes the maps'
// text order the order of creation: "000000000009" sorts before "000000000010", where "9" would
// sort after "10". Orders and deals draw from the same counter, so their keys never coincide.
std::string PaperTradeCommander::nextRecordKey() {
    char key[24];
    std::snprintf(key, sizeof key, "%012llu", static_cast<unsigned long long>(++m_nRecords));
    return key;
}

// Common end of each refused order, whether the paper broker or the counter turned it down. It
// keeps a junk order so that queries show the refusal, pushes the error and then the order, and
// returns the text for the caller. No entry goes into m_orderKeys, because the order never got a
// counter id.
std::string PaperTradeCommander::refuse(const PaperOrderCall& call, const std::string& requestID, int code,
                                        const std::string& why) {
    se::COrderDetail order;
    order.m_strAccountID = call.accountID;
    // The result is ignored on purpose of the flow: a code that cannot be split is itself one of
    // the reasons to be here, and the order is still recorded.
    splitPaperOrderCode(call.orderCode, order.m_strExchangeID, order.m_strInstrumentID);
    order.m_nOrderStatus = kJunk;
    order.m_nErrorID = code;
    order.m_strErrorMsg = why;
    order.m_nOpType = call.opType;
    order.m_dLimitPrice = call.price;
    order.m_nVolumeTotalOriginal = static_cast<int>(call.volume);
    nowTexts(order.m_strInsertDate, order.m_strInsertTime);
    // Looked up before the block below, because accountTypeOf takes the same lock.
    const std::string type = accountTypeOf(call.accountID);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_orders[nextRecordKey()] = order;
    }
    // The lock is released by now. Pushing under it would deadlock as soon as a receiver called
    // back into a method that locks m_lock.
    pushOrderError(requestID, call.accountID, type, failedOrder(call), code, why);
    pushOrder(call.accountID, type, order);
    return "refused: " + why;
}

// Takes an order through four stages: the checks that need no counter, the last price, the
// counter's placeOrder, and then the kept and pushed record. A failure in the first three ends in
// refuse. When mayFillAtOnce is set and the price allows it, the order is also filled before the
// method returns.
std::string PaperTradeCommander::tradeOnPaper(const PaperOrderCall& call, const std::string& requestID,
                                              bool mayFillAtOnce) {
    const std::string unsupported = unsupportedReason(call);
    if (!unsupported.empty()) return refuse(call, requestID, kUnsupportedOrder, unsupported);
    host::CounterOrderRequest request;
    // The result needs no check, as unsupportedReason has already split this same code
    // successfully.
    splitPaperOrderCode(call.orderCode, request.exchangeId, request.instrumentId);
    LastPriceSource source;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Copied so that the price function runs without m_lock and may take its time or call back
        // into the commander.
        source = m_lastPrice;
    }
    const double last = source ? source(request.exchangeId, request.instrumentId) : 0;
    // The first test rejects zero, negative and NaN prices, the second infinity. Limit orders need
    // a last price as well, because it decides below whether they fill at once.
    if (!(last > 0) || !std::isfinite(last)) return refuse(call, requestID, kUnsupportedOrder, "no last price of " + call.orderCode);
    request.accountId = call.accountID;
    request.side = call.opType == kBuy ? host::OrderSide::Buy : host::OrderSide::Sell;
    request.price = call.prType == kLimitPrice ? call.price : last;
    request.orderRef = call.strategyName;
    // A volume order only loses its fraction, so 150.7 becomes 150 and is not rounded to hands. An
    // amount order buys the whole hands the money covers: 10000 at 12.34 is 810.37 shares, or 8.1
    // hands, so 800 shares. With a limit price the limit is the divisor, not the last price.
    const double volume = call.orderType == kByVolume
                              ? std::floor(call.volume)
                              : std::floor(call.volume / request.price / kSharesPerHand) * kSharesPerHand;
    // Infinity, NaN and anything from 1e15 up become 0 before the cast, since converting a double
    // that does not fit an int64_t is undefined. The request then goes to the counter with volume
    // 0.
    request.volume = std::isfinite(volume) && volume < 1e15 ? static_cast<int64_t>(volume) : 0;
    std::string orderSysId, error;
    host::CounterRefusal refusal = host::COUNTER_ACCEPTED;
    // A refusal by the counter passes its own code and text on, in place of kUnsupportedOrder.
    if (!m_counter->placeOrder(request, orderSysId, error, &refusal)) return refuse(call, requestID, refusal, error);

    se::COrderDetail order;
    order.m_strAccountID = call.accountID;
    order.m_strExchangeID = request.exchangeId;
    order.m_strInstrumentID = request.instrumentId;
    order.m_strOrderSysID = orderSysId;
    order.m_strOrderRef = call.strategyName;
    order.m_nOrderStatus = kReported;
    order.m_nDirection = call.opType == kBuy ? kEntrustBuy : kEntrustSell;
    order.m_nOrderPriceType = call.prType;
    order.m_dLimitPrice = request.price;
    // Nothing is traded yet, so the remaining volume starts equal to the original one.
    order.m_nVolumeTotalOriginal = order.m_nVolumeTotal = static_cast<int>(request.volume);
    order.m_nOpType = call.opType;
    nowTexts(order.m_strInsertDate, order.m_strInsertTime);
    order.m_zuTag = boost::make_shared<se::CZuOrderTag>();
    order.m_zuTag->m_strCommandUser = "host|" + call.strategyName;
    order.m_zuTag->m_nOpType = call.opType;
    // Carries the request id in the order's tag, so whoever receives the pushed order can match it
    // to the request.
    order.m_zuTag->m_strSource = requestID;
    order.m_zuTag->m_strStrategyName = call.strategyName;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const std::string key = nextRecordKey();
        // Both maps are written under one lock. fillNow and cancel know only the counter's id and
        // reach the record through m_orderKeys, so this has to happen before fillNow is called.
        m_orderKeys[orderSysId] = key;
        m_orders[key] = order;
    }
    // The reported state is pushed before any fill, so a receiver sees the order first as reported
    // and then as succeeded.
    pushOrder(call.accountID, accountTypeOf(call.accountID), order);
    const bool buy = request.side == host::OrderSide::Buy;
    // Any price type but the limit counts as crossing. With a last price of 10.45, a buy limit of
    // 10.50 or a sell limit of 10.40 crosses, while a buy limit of 10.40 stays reported.
    const bool crosses = call.prType != kLimitPrice || (buy ? request.price >= last : request.price <= last);
    // The fill is made at the last price, not the limit: the buy limit of 10.50 above trades at
    // 10.45.
    if (mayFillAtOnce && crosses) fillNow(order, last);
    return "accepted as " + orderSysId;
}

// Works on its own copy of the order, which replaces the kept record only after the counter has
// filled it. The deal, the order, the position and the account are then pushed in that sequence.
void PaperTradeCommander::fillNow(se::COrderDetail order, double price) {
    host::CounterFill fill;
    // If the counter does not fill it, the order stays as recorded and pushed before: reported and
    // untraded.
    if (!m_counter->fill(order.m_strOrderSysID, price, fill)) return;
    order.m_nOrderStatus = kSucceeded;
    order.m_nVolumeTraded = static_cast<int>(fill.order.traded);
    order.m_nVolumeTotal = 0;
    order.m_dTradedPrice = price;
    // The order's amount is the total the counter reports for the order, while the deal's amount
    // below is worked out from this one fill: 300 shares at 10.45 give 3135.
    order.m_dTradeAmount = fill.order.tradedAmount;

    se::CDealDetail deal;
    deal.m_strAccountID = order.m_strAccountID;
    deal.m_strExchangeID = order.m_strExchangeID;
    deal.m_strInstrumentID = order.m_strInstrumentID;
    deal.m_strTradeID = fill.tradeId;
    deal.m_strOrderRef = order.m_strOrderRef;
    deal.m_strOrderSysID = order.m_strOrderSysID;
    deal.m_nDirection = order.m_nDirection;
    deal.m_dPrice = price;
    deal.m_nVolume = static_cast<int>(fill.volume);
    deal.m_dTradeAmount = price * static_cast<double>(fill.volume);
    deal.m_nOrderPriceType = order.m_nOrderPriceType;
    // The deal points to the same tag object as the order, so a change to the tag through one
    // shows in the other.
    deal.m_zuTag = order.m_zuTag;
    nowTexts(deal.m_strTradeDate, deal.m_strTradeTime);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The order goes back under its old key and so keeps its place in the sequence; the deal
        // gets a new key.
        m_orders[m_orderKeys[order.m_strOrderSysID]] = order;
        m_deals[nextRecordKey()] = deal;
    }
    const std::string type = accountTypeOf(order.m_strAccountID);
    pushDeal(order.m_strAccountID, type, deal);
    pushOrder(order.m_strAccountID, type, order);
    pushAccountState(order.m_strAccountID, order.m_strExchangeID, order.m_strInstrumentID);
}

void PaperTradeCommander::pushAccountState(const std::string& accountID, const std::string& exchangeId,
                                           const std::string& instrumentId) {
    host::CounterValuation valuation;
    // Without a valuation neither the position nor the account is pushed.
    if (!valueAccount(accountID, valuation)) return;
    host::CounterHolding sold;  // what the account holds of an instrument it sold out of: nothing
    sold.exchangeId = exchangeId;
    sold.instrumentId = instrumentId;
    // Starts at the empty holding, so selling out still pushes a position, with nothing in it. The
    // pointer may later lead into valuation.holdings, so valuation must stay alive and unchanged
    // until the push.
    const host::CounterHolding* holding = &sold;
    for (const auto& held : valuation.holdings)
        if (held.instrumentId == instrumentId) holding = &held;
    const std::string type = accountTypeOf(accountID);
    pushPosition(accountID, type, positionRecord(accountID, *holding));
    pushAccount(accountID, type, accountRecord(accountID, valuation));
}

// A given exchange is returned as it is. Otherwise the kept orders are searched, of whatever
// account and including refused ones, and an empty text means that none names the instrument.
std::string PaperTradeCommander::exchangeOf(const std::string& exchangeId, const std::string& instrumentId) const {
    if (!exchangeId.empty()) return exchangeId;
    std::lock_guard<std::mutex> lock(m_lock);
    // Runs backwards because keys ascend with time, so the newest order of the instrument decides.
    for (auto order = m_orders.rbegin(); order != m_orders.rend(); ++order)
        if (order->second.m_strInstrumentID == instrumentId) return order->second.m_strExchangeID;
    return {};
}

bool PaperTradeCommander::cancel(const std::string& accountID, const std::string& accountType,
                                 const std::string& orderId) {
    std::string error;
    // The order of the tests matters: the counter is asked to cancel only once the account is
    // known to be opened under this type, so a wrong type leaves the order untouched.
    if (!m_counter || !isOpened(accountID, accountType) || !m_counter->cancel(accountID, orderId, error)) return false;
    se::COrderDetail order;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto key = m_orderKeys.find(orderId);
        if (key == m_orderKeys.end()) return true;  // placed at the counter by another of its users
        se::COrderDetail& kept = m_orders[key->second];
        kept.m_nOrderStatus = kCancelled;
        // What was still untraded is recorded as cancelled; m_nVolumeTotal itself keeps its value.
        kept.m_dCancelAmount = kept.m_nVolumeTotal;
        // A copy is taken under the lock so that the push can run after it is released.
        order = kept;
    }
    pushOrder(accountID, accountTypeOf(accountID), order);
    return true;
}

// Finds the task, applies the operation if its present status allows it, and pushes the changed
// task. It returns false, with nothing changed or pushed, for an unknown table, an unknown task or
// an operation that does not fit the status.
bool PaperTradeCommander::changeTaskStatus(const std::string& accountID, const std::string& accountType, int taskNo,
                                           int groupNo, int operateType) {
    se::CTaskDetail changed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto table = m_tasks.find({accountID, utils::toUpper(accountType)});
        if (table == m_tasks.end()) return false;
        se::CTaskDetail* task = nullptr;
        // The map's keys are not used for the search: a task is identified by its id, held as text
        // and read as a number, together with its group.
        for (auto& entry : table->second)
            if (std::atoi(entry.second.m_nTaskId.c_str()) == taskNo && entry.second.m_nGroupId == groupNo)
                task = &entry.second;
        if (!task) return false;
        // Stopping works from any status below 7, so a paused task (4) becomes stopped (8), and
        // stopping it again returns false. Pausing needs a running task and resuming a paused one.
        if (operateType == kTaskStop && task->m_eStatus < kTaskFinishedFrom) {
            task->m_eStatus = kTaskStopped;
        } else if (operateType == kTaskPause && task->m_eStatus == kTaskRunning) {
            task->m_eStatus = kTaskPaused;
        } else if (operateType == kTaskResume && task->m_eStatus == kTaskPaused) {
            task->m_eStatus = kTaskRunning;
        } else {
            return false;
        }
        changed = *task;
    }
    pushTask(accountID, utils::toUpper(accountType), changed);
    return true;
}

// Adds copies of the account's orders under their record keys, so the caller's map lists them
// oldest first. Entries already in the map are not cleared.
bool PaperTradeCommander::getOrderDetail(const std::string& accountID, const std::string& accountType,
                                         std::map<std::string, boost::shared_ptr<se::COrderDetail>>& orders) {
    // Has to come before the lock below, because isOpened takes m_lock too. An opened account
    // without orders still gets true.
    if (!isOpened(accountID, accountType)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& entry : m_orders)
        if (entry.second.m_strAccountID == accountID) orders[entry.first] = shared(entry.second);
    return true;
}

// Follows getOrderDetail. Deal keys come from the same counter as order keys, so the two results
// can be put in one time sequence.
bool PaperTradeCommander::getDealDetail(const std::string& accountID, const std::string& accountType,
                                        std::map<std::string, boost::shared_ptr<se::CDealDetail>>& deals) {
    if (!isOpened(accountID, accountType)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& entry : m_deals)
        if (entry.second.m_strAccountID == accountID) deals[entry.first] = shared(entry.second);
    return true;
}

// Success depends on setTasks having been called for this account and type, not on the account
// being opened. The keys are those given to setTasks.
bool PaperTradeCommander::getTaskDetail(const std::string& accountID, const std::string& accountType,
                                        std::map<std::string, boost::shared_ptr<se::CTaskDetail>>& tasks) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto table = m_tasks.find({accountID, utils::toUpper(accountType)});
    if (table == m_tasks.end()) return false;
    for (const auto& entry : table->second) tasks[entry.first] = shared(entry.second);
    return true;
}

// Does not go to the counter: the arguments are packed into a PaperOrderCall and handed to
// recordOrderCall. The fields are reused, with prType holding the combination type.
void PaperTradeCommander::makeOptionCombination(int combType, const std::vector<std::pair<std::string, int>>& legs,
                                                double volume, const std::string& accountID,
                                                const std::string& strategyName, const std::string& extraText,
                                                const std::string&) {
    PaperOrderCall call;
    call.operation = "makeOptionCombination";
    call.accountID = accountID;
    // Joins the legs into one text with a comma after each, the last included: legs (A, 48) and
    // (B, 49) give "A_48,B_49,".
    for (const auto& leg : legs) call.orderCode += leg.first + "_" + std::to_string(leg.second) + ",";
    call.prType = combType;
    call.volume = volume;
    call.strategyName = strategyName;
    call.extraText = extraText;
    recordOrderCall(std::move(call));
}

// Recorded like makeOptionCombination, with other reuse of the fields: kind holds the account
// type, orderCode the combination id and prType the count.
void PaperTradeCommander::releaseOptionCombination(const std::string& accountID, const std::string& accountType,
                                                   const std::string& comId, int count,
                                                   const std::string& strategyName, const std::string& extraText,
                                                   const std::string&) {
    PaperOrderCall call;
    call.operation = "releaseOptionCombination";
    call.accountID = accountID;
    call.kind = accountType;
    call.orderCode = comId;
    call.prType = count;
    call.strategyName = strategyName;
    call.extraText = extraText;
    recordOrderCall(std::move(call));
}

// Replaces the closed and unclosed lists together under one lock, so a query never sees a new list
// beside an old one.
void PaperTradeCommander::setCompacts(const std::string& accountID, const std::string& accountType,
                                      const std::vector<se::CStkClosedCompacts>& closed,
                                      const std::vector<se::CStkUnclosedCompacts>& unclosed) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_compacts[{accountID, utils::toUpper(accountType)}] = {closed, unclosed};
}

bool PaperTradeCommander::getStkClosedCompacts(const std::string& accountID, const std::string& accountType,
                                               std::vector<boost::shared_ptr<se::CStkClosedCompacts>>& compacts) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_compacts.find({accountID, utils::toUpper(accountType)});
    // The pointer leads into m_compacts, so the lock must be held until appendShared has copied
    // the records. An account without an entry gives false.
    return appendShared(found == m_compacts.end() ? nullptr : &found->second.closed, compacts);
}

bool PaperTradeCommander::getStkUnclosedCompacts(const std::string& accountID, const std::string& accountType,
                                                 std::vector<boost::shared_ptr<se::CStkUnclosedCompacts>>& compacts) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_compacts.find({accountID, utils::toUpper(accountType)});
    return appendShared(found == m_compacts.end() ? nullptr : &found->second.unclosed, compacts);
}

void PaperTradeCommander::setAccountLists(const std::string& accountID, const std::string& accountType,
                                          const AccountLists& lists) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_accountLists[{accountID, utils::toUpper(accountType)}] = lists;
}

// Takes no lock itself: call it with m_lock held and keep holding it while using the pointer,
// which leads into m_accountLists. Null means setAccountLists was never called for this account
// and type.
const PaperTradeCommander::AccountLists* PaperTradeCommander::listsOf(const std::string& accountID,
                                                                    const std::string& accountType) const {
    const auto found = m_accountLists.find({accountID, utils::toUpper(accountType)});
    return found == m_accountLists.end() ? nullptr : &found->second;
}

// Shared body of the list queries below; the member pointer picks which vector of AccountLists to
// copy. A new vector in AccountLists needs only a one-line getter that names it.
template <class Record>
bool PaperTradeCommander::appendListOf(std::vector<Record> AccountLists::*member, const std::string& accountID,
                                       const std::string& accountType, std::vector<boost::shared_ptr<Record>>& out) {
    std::lock_guard<std::mutex> lock(m_lock);
    const AccountLists* lists = listsOf(accountID, accountType);
    // Null is passed on when the account has no lists, which makes the query return false; lists
    // that exist but are empty return true.
    return appendShared(lists ? &(lists->*member) : nullptr, out);
}

bool PaperTradeCommander::getCStkCompacts(const std::string& accountID, const std::string& accountType,
                                          std::vector<boost::shared_ptr<se::CStkCompacts>>& out) {
    return appendListOf(&AccountLists::compacts, accountID, accountType, out);
}

bool PaperTradeCommander::getCStkSubjects(const std::string& accountID, const std::string& accountType,
                                          std::vector<boost::shared_ptr<se::CStkSubjects>>& out) {
    return appendListOf(&AccountLists::subjects, accountID, accountType, out);
}

bool PaperTradeCommander::getCCreditSloEnableAmount(const std::string& accountID, const std::string& accountType,
                                                    std::vector<boost::shared_ptr<se::CCreditSloEnableAmount>>& out) {
    return appendListOf(&AccountLists::shortSellable, accountID, accountType, out);
}

bool PaperTradeCommander::getStkOptCombPositionDetail(const std::string& accountID, const std::string& accountType,
                                                      std::vector<boost::shared_ptr<se::CStkOptCombPositionDetail>>& out) {
    return appendListOf(&AccountLists::combinations, accountID, accountType, out);
}

bool PaperTradeCommander::getCLockPosition(const std::string& accountID, const std::string& accountType,
                                           std::vector<boost::shared_ptr<se::CLockPosition>>& out) {
    return appendListOf(&AccountLists::lockedPositions, accountID, accountType, out);
}

// Stands apart from appendListOf because the whitelist is a map, not a vector. An entry already in
// out under the same key is replaced.
bool PaperTradeCommander::getDMAWhitelistInfo(const std::string& accountID, const std::string& accountType,
                                              std::map<std::string, boost::shared_ptr<se::DMAWhitelistInfo>>& out) {
    std::lock_guard<std::mutex> lock(m_lock);
    const AccountLists* lists = listsOf(accountID, accountType);
    if (!lists) return false;
    for (const auto& [key, entry] : lists->dmaWhitelist) out[key] = shared(entry);
    return true;
}

void PaperTradeCommander::setIpoCodes(const std::vector<std::string>& codes) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_ipoCodes = codes;
}

// Appends to codes without clearing it, so calling twice with the same vector repeats the codes.
void PaperTradeCommander::getIpoCode(std::vector<std::string>& codes) {
    std::lock_guard<std::mutex> lock(m_lock);
    codes.insert(codes.end(), m_ipoCodes.begin(), m_ipoCodes.end());
}

void PaperTradeCommander::setNewPurchaseLimits(const std::string& accountID, const std::map<std::string, int>& limits) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_purchaseLimits[accountID] = limits;
}

void PaperTradeCommander::getNewPurchaseLimit(const std::string& accountID, std::map<std::string, int>& limits) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_purchaseLimits.find(accountID);
    // insert leaves keys already in limits as they are, so the caller's values win over the stored
    // ones. An unknown account leaves the map unchanged and is not reported.
    if (found != m_purchaseLimits.end()) limits.insert(found->second.begin(), found->second.end());
}

// Adds no statistics to the map; the result only tells whether the account is opened under this
// type.
bool PaperTradeCommander::getPositionStatistics(const std::string& accountID, const std::string& accountType,
                                                std::map<std::string, boost::shared_ptr<se::CFuturePositionStatics>>&) {
    return isOpened(accountID, accountType);
}

}  // namespace se
