/*
 * Passes orders and cancels to a simulated broker counter and mirrors the outcome in the data
 * centre, where later cancels and fills look the order up again. A request first takes a scripted
 * answer if one is queued, otherwise asks the counter; the reply is delivered next and the
 * resulting record copies are posted after it. Quotes arrive separately on the feed's thread, are
 * matched against working orders, and the fills update the same records. m_mutex guards the
 * primitive's own maps and queues and is held just long enough to read or change them, while each
 * record has its own lock. Accounts have to be in the data centre, as openAccounts files them,
 * before orders for them can be accepted, and records produced while no pushes are set are
 * dropped, not kept for later.
 */
#include "HostPrimitive.h"

#include "corerecs/OrderResp.h"
#include "corerecs/TradePushes.h"
#include "dealrecs/Positions.h"
#include "recordhub/DataCenter.h"
#include "recordhub/DataHelper.h"

#include "utils/Hash.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace host {
namespace {

constexpr int SIDE_LONG = 48;

// The market numbers of the markets the counter's sample set trades; INT_MAX for any other.
int marketNumber(const std::string& market) {
    if (market == "SH") return 0;
    if (market == "SZ") return 1;
    if (market == "BJ") return 70;
    return INT_MAX;
}

// Turns the counter's textual id into the int the reply item needs. "123" gives 123; text without
// a leading number parses as 0 and, like negative or too large values, gives INT_MAX.
int orderIdOf(const std::string& orderSysId) {
    const long long id = std::strtoll(orderSysId.c_str(), nullptr, 10);
    return id > 0 && id < INT_MAX ? int(id) : INT_MAX;
}

// The account's order in the data centre that carries the number, or an empty pointer.
boost::shared_ptr<kdservice::COrderDetailV2> findOrder(const boost::shared_ptr<kdservice::CAccountData>& data,
                                                       int64_t number) {
    std::vector<boost::shared_ptr<kdservice::COrderDetailV2>> orders;
    data->getDatas(orders);
    for (const auto& order : orders) {
        // The lock covers one record at a time and ends on return, so the caller must lock the
        // order again before it reads or changes it.
        kdservice::IData::Lock lock(*order);
        if (order->m_taskTag && order->m_taskTag->m_nOrderNumber == number) return order;
    }
    return {};
}

// The note an order carries at the counter: the group and task its tag names, so that a host that
// reads its orders back from the counter (after a restart) can tell whose they are.
std::string taskRemark(int64_t groupId, int64_t taskId) {
    // Group 3 and task 17 give "3/17", the form taskTagOf scans back; the two formats must change
    // together.
    return std::to_string(groupId) + "/" + std::to_string(taskId);
}

// Rebuilds the tag from what the counter kept: the order number from the reference that
// placeAtCounter sent, the group and task from the remark. Both numbers must parse: "3/17" sets
// group 3 and task 17, while "3" alone leaves both at the tag's defaults.
boost::shared_ptr<kdservice::CTaskTag> taskTagOf(const CounterOrder& order) {
    auto tag = boost::make_shared<kdservice::CTaskTag>();
    tag->m_nOrderNumber = std::strtoll(order.request.orderRef.c_str(), nullptr, 10);
    long long groupId = 0, taskId = 0;
    if (std::sscanf(order.request.remark.c_str(), "%lld/%lld", &groupId, &taskId) == 2) {
        tag->m_nGroupId = int(groupId);
        tag->m_nTaskId = int(taskId);
    }
    return tag;
}

// The entrust status of the counter's order: 50 working, 55 partly filled and working, 56 filled,
// 53 partly filled and cancelled, 54 cancelled.
kdservice::EEntrustStatus entrustStatusOf(const CounterOrder& order) {
    // An order with 300 of 1000 traded is 55 while working and 53 once cancelled; with nothing
    // traded it is 50 or 54. Working leaves the switch so that the last return decides it.
    switch (order.state) {
    case OrderState::Filled: return kdservice::ENTRUST_STATUS_SUCCEEDED;
    case OrderState::Cancelled: return order.traded > 0 ? kdservice::ENTRUST_STATUS_53 : kdservice::ENTRUST_STATUS_54;
    case OrderState::Working: break;
    }
    return order.traded > 0 ? kdservice::ENTRUST_STATUS_55 : kdservice::ENTRUST_STATUS_50;
}

}  // namespace

HostPrimitive::HostPrimitive(std::shared_ptr<SampleQuoteFeed> feed, std::shared_ptr<BrokerCounter> counter)
    : m_feed(std::move(feed)), m_counter(std::move(counter)), m_thread("host_counter") {
    // Without both a feed and a counter there is nothing to match, so no subscription is made and
    // m_quoteSubscription stays -1, which the destructor checks.
    if (!m_feed || !m_counter) return;
    m_quoteLink->primitive = this;
    // The callback holds a weak pointer to the link instead of the primitive itself, so a quote
    // that comes late finds either an expired link or a null primitive and is ignored.
    const std::weak_ptr<QuoteLink> link = m_quoteLink;
    m_quoteSubscription = m_feed->subscribe([link](boost::shared_ptr<kdservice::CPriceData> quote) {
        const auto alive = link.lock();
        if (!alive) return;
        // Held for the whole of onQuote: quotes for this primitive are matched one at a time, and
        // the destructor cannot get past its own lock while one is in progress.
        std::lock_guard<std::mutex> lock(alive->mutex);
        if (alive->primitive) alive->primitive->onQuote(quote);
    });
}

HostPrimitive::~HostPrimitive() {
    {
        // Waits for a quote being matched; none reaches this primitive afterwards.
        std::lock_guard<std::mutex> lock(m_quoteLink->mutex);
        m_quoteLink->primitive = nullptr;
    }
    // Done after the link's mutex is released, so a callback waiting for that mutex can run on and
    // see the null primitive. An id of 0 or more also implies that m_feed is set.
    if (m_quoteSubscription >= 0) m_feed->unsubscribe(m_quoteSubscription);
}

// The counter gets each account before fileAccount runs, because fileAccount reads the holdings
// back from the counter instead of taking them from the sample.
void HostPrimitive::openAccounts(const CounterSample& sample) {
    if (!m_counter) return;
    for (const auto& instrument : sample.instruments) m_counter->addInstrument(instrument);
    for (const auto& entry : sample.accounts) {
        m_counter->addAccount(entry.account);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Keyed by code alone: if two accounts list the same code with different markets, the
            // later entry applies to both.
            for (const auto& position : entry.positionMarkets) m_positionMarkets[position.first] = position.second;
        }
        auto account = boost::make_shared<kdservice::CAccountInfo>();
        account->m_nBrokerType = entry.brokerType;
        account->m_nPlatformID = entry.platformId;
        account->m_strBrokerID = entry.brokerId;
        account->m_strAccountId = entry.account.id;
        {
            // The lock must end before fileAccount, which reaches publishHoldings; that locks
            // m_mutex itself, and a std::mutex cannot be locked twice by one thread.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_accounts[entry.account.id] = account;
        }
        fileAccount(account);
    }
}

void HostPrimitive::refreshAccounts() {
    // Works on a copy of the map so that m_mutex is free during filing, where publishHoldings
    // needs it.
    std::map<std::string, boost::shared_ptr<kdservice::CAccountInfo>> accounts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        accounts = m_accounts;
    }
    for (const auto& entry : accounts) fileAccount(entry.second);
}

// Removes and adds the account again so that filing starts from fresh data, then fills in
// holdings, orders and deals in that order. Must be called without m_mutex held.
void HostPrimitive::fileAccount(const boost::shared_ptr<kdservice::CAccountInfo>& account) {
    const auto center = kdservice::DataCenter::instance();
    center->removeAccount(account->getHashKey(0));
    center->addAccount(account);
    publishHoldings(account);
    const auto data = center->checkAccount(account->getHashKey(0));
    if (!data || !m_counter) return;
    // Orders are filed before trades because each deal takes its market, code and task tag from
    // the order it belongs to, found here by sys id.
    std::map<std::string, boost::shared_ptr<kdservice::COrderDetailV2>> details;  // by sys id
    for (const auto& order : m_counter->orders(account->m_strAccountId)) {
        auto detail = boost::make_shared<kdservice::COrderDetailV2>();
        detail->m_taskTag = taskTagOf(order);
        detail->m_eOrderStatus = entrustStatusOf(order);
        detail->m_nMarketType = marketNumber(order.request.exchangeId);
        detail->m_strCode = order.request.instrumentId;
        // The counter's 64-bit volumes are capped, not wrapped, when narrowed: 3000000000 is filed
        // as 2147483647.
        detail->m_nVolumeTotalOriginal = int(std::min<int64_t>(order.request.volume, INT_MAX));
        detail->m_nVolumeTraded = int(std::min<int64_t>(order.traded, INT_MAX));
        detail->m_dTradeAmount = order.tradedAmount;
        detail->m_strOrderSysID = order.orderSysId;
        data->putData(detail);
        details[order.orderSysId] = detail;
    }
    for (const auto& trade : m_counter->trades(account->m_strAccountId)) {
        const auto detail = details.find(trade.orderSysId);
        // A trade whose order is not among the account's orders has no tag to carry and is left
        // out.
        if (detail == details.end()) continue;
        auto deal = boost::make_shared<kdservice::CDealDetailV2>();
        deal->m_nMarketType = detail->second->m_nMarketType;
        deal->m_strCode = detail->second->m_strCode;
        // The deal gets a copy of the tag, so the two records do not share one tag object.
        deal->m_taskTag = boost::dynamic_pointer_cast<kdservice::CTaskTag>(detail->second->m_taskTag->copy());
        deal->m_strOrderSysID = trade.orderSysId;
        deal->m_strTradeID = trade.tradeId;
        deal->m_nVolume = int(std::min<int64_t>(trade.volume, INT_MAX));
        deal->m_dPrice = trade.price;
        // Uses the full 64-bit volume, not the capped one: 200 shares at 10.5 give 2100.
        deal->m_dAmount = trade.price * double(trade.volume);
        data->putData(deal);
    }
}

std::string HostPrimitive::getSessionTag(const boost::shared_ptr<kdservice::CAccountInfo>&) {
    return m_counter ? m_counter->session() : std::string();
}

boost::shared_ptr<kdservice::CAccountInfo> HostPrimitive::openedAccount(const std::string& id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_accounts.find(id);
    return found == m_accounts.end() ? nullptr : found->second;
}

// Stamps the order number first, so the tag carries it even when the order is then refused or
// answered by a script. The two unnamed flags are ignored.
void HostPrimitive::order(const boost::shared_ptr<kdservice::CAccountInfo>& account,
                          const boost::shared_ptr<kdservice::COrderInfo>& order, const ReplyCallback& callback, bool,
                          bool) {
    if (order && order->m_zuTag) {
        // Read back with strtoll by the task: the signed text of the unsigned hash.
        const auto number = static_cast<int64_t>(utils::hash(order->getKey()));
        kdservice::IData::Lock lock(*order);
        order->m_zuTag->m_strOrderNumber = std::to_string(number);
    }
    utils::KDError error;
    boost::shared_ptr<kdservice::IData> reply;
    Pushes pushes;
    // A scripted answer leaves the counter and the data centre untouched, and pushes stays empty.
    if (!takeScripted(error, reply)) placeAtCounter(account, order, error, reply, pushes);
    deliver(callback, error, reply);
    // Posted after deliver, so in OwnThread mode both are queued on the same thread with the reply
    // ahead of the pushes.
    postPushes(std::move(pushes));
}

// Follows the same path as order but stamps no number: the record passed in must already carry the
// one that order gave it.
void HostPrimitive::cancel(const boost::shared_ptr<kdservice::CAccountInfo>& account,
                           const boost::shared_ptr<kdservice::IData>& order, const ReplyCallback& callback, bool,
                           bool) {
    utils::KDError error;
    boost::shared_ptr<kdservice::IData> reply;
    Pushes pushes;
    if (!takeScripted(error, reply)) cancelAtCounter(account, order, error, reply, pushes);
    deliver(callback, error, reply);
    postPushes(std::move(pushes));
}

// Sets error on a refusal or reply on acceptance, leaving the other as the caller passed it.
// Expects order to have stamped the number already, since that text becomes both the counter's
// reference and the filed tag's number.
void HostPrimitive::placeAtCounter(const boost::shared_ptr<kdservice::CAccountInfo>& account,
                                   const boost::shared_ptr<kdservice::COrderInfo>& order, utils::KDError& error,
                                   boost::shared_ptr<kdservice::IData>& reply, Pushes& pushes) {
    if (!m_counter) {
        error = noBrokerError();
        return;
    }
    const auto data = account ? kdservice::DataCenter::instance()->checkAccount(account->getHashKey(0))
                              : boost::shared_ptr<kdservice::CAccountData>();
    // These refusals happen before the counter is asked and are reported through error alone;
    // unlike a refusal by the counter, they push no COrderError.
    if (!data || !order || !order->m_zuTag) {
        error = utils::KDError(COUNTER_UNKNOWN_ACCOUNT,
                               !order || !order->m_zuTag ? "an order without its tag"
                                                         : "unknown account " + (account ? account->m_strAccountId : ""));
        return;
    }
    CounterOrderRequest request;
    auto detail = boost::make_shared<kdservice::COrderDetailV2>();
    detail->m_taskTag = boost::make_shared<kdservice::CTaskTag>();
    {
        // The order is locked just while its fields are copied, so the counter is called without
        // holding it.
        kdservice::IData::Lock lock(*order);
        request.accountId = account->m_strAccountId;
        request.exchangeId = order->m_strMarket;
        request.instrumentId = order->m_strCode;
        request.orderRef = order->m_zuTag->m_strOrderNumber;
        request.remark = taskRemark(order->m_zuTag->m_nGroupId, order->m_zuTag->m_nTaskId);
        request.side = kdservice::DataHelper::isBuy(order->m_eOperationType) ? OrderSide::Buy : OrderSide::Sell;
        request.price = order->m_dPrice;
        request.volume = order->m_nVolume;
        // findOrder compares against this number when a cancel comes, so it has to be parsed in
        // the same way as there.
        detail->m_taskTag->m_nOrderNumber = std::strtoll(order->m_zuTag->m_strOrderNumber.c_str(), nullptr, 10);
        detail->m_taskTag->m_nTaskId = order->m_zuTag->m_nTaskId;
        detail->m_taskTag->m_nGroupId = order->m_zuTag->m_nGroupId;
    }
    std::string orderSysId, text;
    CounterRefusal refusal = COUNTER_ACCEPTED;
    if (!m_counter->placeOrder(request, orderSysId, text, &refusal)) {
        error = utils::KDError(refusal, text);
        auto refused = boost::make_shared<kdservice::COrderError>();
        refused->m_nErrorId = refusal;
        refused->m_strErrorMsg = text;
        // The error carries a copy of the tag, so the receiver can match it to its order without
        // sharing the caller's tag.
        refused->m_zuTag = boost::dynamic_pointer_cast<kdservice::CZuOrderTag>(order->m_zuTag->copy());
        pushes.emplace_back(account->getKey(), refused);
        return;
    }
    detail->m_eOrderStatus = kdservice::ENTRUST_STATUS_50;
    detail->m_nMarketType = marketNumber(request.exchangeId);
    detail->m_strCode = request.instrumentId;
    detail->m_nVolumeTotalOriginal = int(request.volume);
    detail->m_strOrderSysID = orderSysId;
    // Filed once the counter has accepted, with the sys id set, because recordFill finds the order
    // by that id.
    data->putData(detail);
    publishHoldings(account);
    // A copy fixes the state at this moment: a fill that changes the filed record before the push
    // is handed over does not turn this 50 into a later state.
    pushes.emplace_back(account->getKey(), detail->copy());

    auto item = boost::make_shared<kdservice::StockOrderResp>();
    item->m_nOrderID = orderIdOf(orderSysId);
    auto accepted = boost::make_shared<kdservice::OrderResp>();
    accepted->m_bSuccess = true;
    accepted->m_strOrderRef = orderSysId;
    accepted->m_items.push_back(item);
    reply = accepted;
}

// Uses the caller's record just for its number, then acts on the account's filed order. A record
// that is not a COrderInfo, or has no tag, yields no number and ends as a refusal.
void HostPrimitive::cancelAtCounter(const boost::shared_ptr<kdservice::CAccountInfo>& account,
                                    const boost::shared_ptr<kdservice::IData>& record, utils::KDError& error,
                                    boost::shared_ptr<kdservice::IData>& reply, Pushes& pushes) {
    if (!m_counter) {
        error = noBrokerError();
        return;
    }
    const auto order = boost::dynamic_pointer_cast<kdservice::COrderInfo>(record);
    const auto data = account ? kdservice::DataCenter::instance()->checkAccount(account->getHashKey(0))
                              : boost::shared_ptr<kdservice::CAccountData>();
    std::string numberText;
    boost::shared_ptr<kdservice::CZuOrderTag> tag;
    if (order) {
        kdservice::IData::Lock lock(*order);
        if (order->m_zuTag) {
            numberText = order->m_zuTag->m_strOrderNumber;
            tag = boost::dynamic_pointer_cast<kdservice::CZuOrderTag>(order->m_zuTag->copy());
        }
    }
    // Reports a refusal both ways: error for the reply, and a CCancelError push. The push needs a
    // tag and an account to address it, so without either just the reply tells of the refusal.
    const auto refuse = [&](const utils::KDError& refusal) {
        error = refusal;
        if (!tag || !account) return;
        auto refused = boost::make_shared<kdservice::CCancelError>();
        refused->m_nErrorId = refusal.errorID();
        refused->m_strErrorMsg = refusal.errorMsg();
        refused->m_zuTag = tag;
        if (order) refused->m_order = order->copy();
        pushes.emplace_back(account->getKey(), refused);
    };
    const auto detail = data && !numberText.empty() ? findOrder(data, std::strtoll(numberText.c_str(), nullptr, 10))
                                                    : boost::shared_ptr<kdservice::COrderDetailV2>();
    if (!detail) return refuse(utils::KDError(COUNTER_NO_WORKING_ORDER, "no order " + numberText));
    std::string orderSysId, text;
    {
        // Released again before the counter is called, so the record is not locked during that
        // call.
        kdservice::IData::Lock lock(*detail);
        orderSysId = detail->m_strOrderSysID;
    }
    CounterRefusal refusal = COUNTER_ACCEPTED;
    // The counter decides whether the order can still be cancelled; the filed record's status is
    // not consulted, and it stays unchanged on refusal.
    if (!m_counter->cancel(account->m_strAccountId, orderSysId, text, &refusal))
        return refuse(utils::KDError(refusal, text));
    {
        kdservice::IData::Lock lock(*detail);
        // Locked anew because recordFill may change the record from the feed's thread. With 300
        // shares traded the order ends in 53, with none in 54.
        detail->m_eOrderStatus = detail->m_nVolumeTraded > 0 ? kdservice::ENTRUST_STATUS_53 : kdservice::ENTRUST_STATUS_54;
    }
    // Must follow the counter's cancel: a cancelled sell no longer counts as working, so the
    // shares it held back become sellable again.
    publishHoldings(account);
    pushes.emplace_back(account->getKey(), detail->copy());
    // The reply is the record that was found, while the push above holds a copy of it.
    reply = detail;
}

void HostPrimitive::onQuote(const boost::shared_ptr<kdservice::CPriceData>& quote) {
    // Just the first level is matched, but all four arrays must have one, as each is indexed at 0
    // below.
    if (!quote || quote->m_dBidPrice.empty() || quote->m_dAskPrice.empty() || quote->m_nBidVolume.empty() ||
        quote->m_nAskVolume.empty())
        return;
    // Unset levels (INT_MAX, DBL_MAX) offer nothing.
    const auto shares = [](int lots) { return lots > 0 && lots < INT_MAX ? int64_t(lots) * SampleQuoteFeed::LOT : 0; };
    // Compared with half of DBL_MAX, not tested for equality, so values near the marker also count
    // as unset; a NaN fails the comparison and becomes 0 too.
    const auto price = [](double value) { return value < DBL_MAX / 2 ? value : 0; };
    CounterQuote levels;
    levels.exchangeId = quote->m_strMarket;
    levels.instrumentId = quote->m_strCode;
    levels.bidPrice = price(quote->m_dBidPrice[0]);
    levels.bidVolume = shares(quote->m_nBidVolume[0]);
    levels.askPrice = price(quote->m_dAskPrice[0]);
    levels.askVolume = shares(quote->m_nAskVolume[0]);
    levels.sequence = quote->m_nTickSeq;
    Pushes pushes;
    // m_counter needs no check, since the constructor subscribes just when both feed and counter
    // are set. The pushes of all fills from one quote go out as a single job, in the order the
    // counter returned them.
    for (const auto& fill : m_counter->match(levels)) recordFill(fill, pushes);
    postPushes(std::move(pushes));
}

// Finds the account and its filed order, updates the order, adds the deal and collects copies of
// both. When either is not found, nothing is filed or pushed here for the fill.
void HostPrimitive::recordFill(const CounterFill& fill, Pushes& pushes) {
    boost::shared_ptr<kdservice::CAccountInfo> account;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_accounts.find(fill.order.request.accountId);
        if (found != m_accounts.end()) account = found->second;
    }
    const auto data = account ? kdservice::DataCenter::instance()->checkAccount(account->getHashKey(0))
                              : boost::shared_ptr<kdservice::CAccountData>();
    if (!data) return;
    std::vector<boost::shared_ptr<kdservice::COrderDetailV2>> details;
    data->getDatas(details);
    boost::shared_ptr<kdservice::COrderDetailV2> detail;
    for (const auto& candidate : details) {
        // The sys id is the key here, not the order number that findOrder uses, because the fill
        // names the counter's own id.
        kdservice::IData::Lock lock(*candidate);
        if (candidate->m_strOrderSysID == fill.order.orderSysId) detail = candidate;
    }
    if (!detail) return;
    auto deal = boost::make_shared<kdservice::CDealDetailV2>();
    {
        kdservice::IData::Lock lock(*detail);
        // The order's totals are assigned from the counter, not added up, while the deal below
        // takes this fill alone. If a fill of 200 brings the order to 500 traded, the order shows
        // 500 and the deal 200.
        detail->m_nVolumeTraded = int(std::min<int64_t>(fill.order.traded, INT_MAX));
        detail->m_dTradeAmount = fill.order.tradedAmount;
        detail->m_eOrderStatus = entrustStatusOf(fill.order);
        deal->m_nMarketType = detail->m_nMarketType;
        deal->m_strCode = detail->m_strCode;
        if (detail->m_taskTag) deal->m_taskTag = boost::dynamic_pointer_cast<kdservice::CTaskTag>(detail->m_taskTag->copy());
    }
    deal->m_strOrderSysID = fill.order.orderSysId;
    deal->m_strTradeID = fill.tradeId;
    deal->m_nVolume = int(std::min<int64_t>(fill.volume, INT_MAX));
    deal->m_dPrice = fill.price;
    deal->m_dAmount = fill.price * double(fill.volume);
    data->putData(deal);
    // Run after the fill so that funds, positions and sellable volumes in the data centre reflect
    // it before the pushes are posted.
    publishHoldings(account);
    // The deal is queued ahead of the order's new state, and subscribers are handed them in that
    // order.
    pushes.emplace_back(account->getKey(), deal->copy());
    pushes.emplace_back(account->getKey(), detail->copy());
}

void HostPrimitive::setPushes(std::shared_ptr<DataPushes> pushes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Jobs already posted keep the target they captured; the new one applies from the next
    // postPushes.
    m_pushes = std::move(pushes);
}

void HostPrimitive::postPushes(Pushes pushes) {
    if (pushes.empty()) return;
    std::shared_ptr<DataPushes> target;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        target = m_pushes;
    }
    if (!target) return;
    // The job owns its target and records by value, so it touches no member of the primitive and
    // keeps the target alive until it has run.
    m_thread.post([target, pushes] {
        for (const auto& push : pushes)
            push.first.empty() ? target->pushToEveryAccount(push.second) : target->push(push.first, push.second);
    });
}

// Puts the one status object in the data of each account open at this moment; an account opened
// later does not get it from this call.
void HostPrimitive::publishExchangeStatus(const boost::shared_ptr<kdservice::CExchangeStatus>& status) {
    if (!status) return;
    std::map<std::string, boost::shared_ptr<kdservice::CAccountInfo>> accounts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        accounts = m_accounts;
    }
    for (const auto& entry : accounts)
        if (const auto data = kdservice::DataCenter::instance()->checkAccount(entry.second->getHashKey(0)))
            data->putData(status);
    // Pushed once under the empty key, which postPushes turns into a push to every account,
    // instead of once per account.
    postPushes(Pushes{{std::string(), status->copy()}});
}

// Locks m_mutex itself, so callers must not hold it. Uses m_counter unchecked, relying on its
// callers: accounts enter m_accounts just through openAccounts, which returns early without a
// counter, and the order and cancel paths check it first.
void HostPrimitive::publishHoldings(const boost::shared_ptr<kdservice::CAccountInfo>& account) {
    const auto data = kdservice::DataCenter::instance()->checkAccount(account->getHashKey(0));
    CounterAccount holdings;
    if (!data || !m_counter->account(account->m_strAccountId, holdings)) return;
    auto funds = boost::make_shared<kdservice::CAccountDetailV2>();
    funds->m_strAccountKey = account->getKey();
    funds->m_dAvailable = holdings.funds;
    data->setAccountDetail(funds);
    std::map<std::string, int64_t> held;  // what working sells hold back, by code
    for (const auto& order : m_counter->orders(account->m_strAccountId))
        if (order.state == OrderState::Working && order.request.side == OrderSide::Sell)
            held[order.request.instrumentId] += order.request.volume - order.traded;
    std::map<std::string, std::string> markets;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        markets = m_positionMarkets;
    }
    for (const auto& entry : holdings.positions) {
        const auto market = markets.find(entry.first);
        auto position = boost::make_shared<kdservice::CPosition>();
        position->m_nMarketType = marketNumber(market == markets.end() ? "" : market->second);
        position->m_strCode = entry.first;
        position->m_strAccountKey = account->getKey();
        position->m_nSide = SIDE_LONG;
        position->m_nVolume = entry.second;
        // With 800 shares in the position and 400 held, 400 can be used. For a code without
        // working sells, the lookup creates a 0 entry and the whole volume is usable.
        position->m_nCanUseVolume = entry.second - held[entry.first];
        data->putData(position);
    }
}

int HostPrimitive::getRequestId(const boost::shared_ptr<kdservice::CAccountInfo>& account) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first request for a key creates a 0 and returns 1. Calls without an account share one
    // sequence under the empty key.
    return ++m_requestIds[account ? account->getKey() : std::string()];
}

// Uses up one scripted answer per order or cancel, oldest first. When none is left it returns
// false with error and reply untouched, and the caller goes to the counter.
bool HostPrimitive::takeScripted(utils::KDError& error, boost::shared_ptr<kdservice::IData>& reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_scripted.empty()) return false;
    error = m_scripted.front().first;
    reply = m_scripted.front().second;
    m_scripted.pop_front();
    return true;
}

void HostPrimitive::deliver(const ReplyCallback& callback, const utils::KDError& error,
                            const boost::shared_ptr<kdservice::IData>& reply) {
    if (!callback) return;
    // Captures by value because the answer may run long after the caller's error and reply have
    // gone out of scope.
    Reply answer = [callback, error, reply] { callback(error, reply); };
    ReplyMode mode;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        mode = m_mode;
        // The mode is read and the answer stored under one lock, so a concurrent
        // releaseHeldReplies either takes this answer or leaves it for the next call.
        if (mode == ReplyMode::Held) {
            m_held.push_back(std::move(answer));
            return;
        }
    }
    // Runs after m_mutex is released, so the callback may place or cancel another order from
    // inside itself.
    if (mode == ReplyMode::Inline)
        answer();
    else
        m_thread.post(std::move(answer));
}

void HostPrimitive::setReplyMode(ReplyMode mode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Affects later replies only: those already held stay held until releaseHeldReplies, even if
    // the mode is no longer Held.
    m_mode = mode;
}

size_t HostPrimitive::releaseHeldReplies() {
    std::vector<Reply> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Takes the whole list under the lock and runs it outside, so callbacks may use the
        // primitive again. A reply held during the loop goes to the now empty m_held, waits for
        // the next call and is not in the returned count.
        held.swap(m_held);
    }
    for (const auto& answer : held) answer();
    return held.size();
}

void HostPrimitive::scriptNextReply(utils::KDError error, boost::shared_ptr<kdservice::IData> reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripted.emplace_back(std::move(error), std::move(reply));
}

// Held replies are not queued on this thread, so they are not waited for.
void HostPrimitive::waitUntilReplied() { m_thread.waitUntilIdle(); }

int64_t HostPrimitive::subscribeQuote(int, const std::string& market, const std::string& code,
                                      const QuoteCallback& callback) {
    // The returned id is the feed's own, to be passed back unchanged to unSubscribeQuote.
    return m_feed && m_feed->serves(market, code) ? m_feed->subscribe(callback) : -1;
}

void HostPrimitive::unSubscribeQuote(int, const std::string& market, const std::string& code, int64_t requestId) {
    // The market and code must be ones the feed serves, as at subscription; with others the call
    // does nothing and the subscription stays.
    if (m_feed && m_feed->serves(market, code)) m_feed->unsubscribe(requestId);
}

boost::shared_ptr<kdservice::CPriceData> HostPrimitive::queryQuote(int, const std::string& market,
                                                                   const std::string& code) {
    return m_feed && m_feed->serves(market, code) ? m_feed->latest() : boost::shared_ptr<kdservice::CPriceData>();
}

}  // namespace host
