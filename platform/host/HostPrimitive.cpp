#include "HostPrimitive.h"

#include "corerecs/OrderResp.h"
#include "corerecs/TradePushes.h"
#include "dealrecs/Positions.h"
#include "recordhub/DataCenter.h"
#include "recordhub/DataHelper.h"

#include "utils/Hash.h"

#include <boost/make_shared.hpp>

#include <climits>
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
        kdservice::IData::Lock lock(*order);
        if (order->m_taskTag && order->m_taskTag->m_nOrderNumber == number) return order;
    }
    return {};
}

}  // namespace

HostPrimitive::HostPrimitive(std::shared_ptr<SampleQuoteFeed> feed, std::shared_ptr<BrokerCounter> counter)
    : m_feed(std::move(feed)), m_counter(std::move(counter)), m_thread("host_counter") {}

HostPrimitive::~HostPrimitive() = default;

void HostPrimitive::openAccounts(const CounterSample& sample) {
    if (!m_counter) return;
    for (const auto& instrument : sample.instruments) m_counter->addInstrument(instrument);
    for (const auto& entry : sample.accounts) {
        m_counter->addAccount(entry.account);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto& position : entry.positionMarkets) m_positionMarkets[position.first] = position.second;
        }
        auto account = boost::make_shared<kdservice::CAccountInfo>();
        account->m_nBrokerType = entry.brokerType;
        account->m_nPlatformID = entry.platformId;
        account->m_strBrokerID = entry.brokerId;
        account->m_strAccountId = entry.account.id;
        const auto center = kdservice::DataCenter::instance();
        center->removeAccount(account->getHashKey(0));
        center->addAccount(account);
        publishHoldings(account);
    }
}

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
    if (!takeScripted(error, reply)) placeAtCounter(account, order, error, reply);
    deliver(callback, error, reply);
}

void HostPrimitive::cancel(const boost::shared_ptr<kdservice::CAccountInfo>& account,
                           const boost::shared_ptr<kdservice::IData>& order, const ReplyCallback& callback, bool,
                           bool) {
    utils::KDError error;
    boost::shared_ptr<kdservice::IData> reply;
    if (!takeScripted(error, reply)) cancelAtCounter(account, order, error, reply);
    deliver(callback, error, reply);
}

void HostPrimitive::placeAtCounter(const boost::shared_ptr<kdservice::CAccountInfo>& account,
                                   const boost::shared_ptr<kdservice::COrderInfo>& order, utils::KDError& error,
                                   boost::shared_ptr<kdservice::IData>& reply) {
    if (!m_counter) {
        error = noBrokerError();
        return;
    }
    const auto data = account ? kdservice::DataCenter::instance()->checkAccount(account->getHashKey(0))
                              : boost::shared_ptr<kdservice::CAccountData>();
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
        kdservice::IData::Lock lock(*order);
        request.accountId = account->m_strAccountId;
        request.exchangeId = order->m_strMarket;
        request.instrumentId = order->m_strCode;
        request.orderRef = order->m_zuTag->m_strOrderNumber;
        request.side = kdservice::DataHelper::isBuy(order->m_eOperationType) ? OrderSide::Buy : OrderSide::Sell;
        request.price = order->m_dPrice;
        request.volume = order->m_nVolume;
        detail->m_taskTag->m_nOrderNumber = std::strtoll(order->m_zuTag->m_strOrderNumber.c_str(), nullptr, 10);
        detail->m_taskTag->m_nTaskId = order->m_zuTag->m_nTaskId;
        detail->m_taskTag->m_nGroupId = order->m_zuTag->m_nGroupId;
    }
    std::string orderSysId, text;
    CounterRefusal refusal = COUNTER_ACCEPTED;
    if (!m_counter->placeOrder(request, orderSysId, text, &refusal)) {
        error = utils::KDError(refusal, text);
        return;
    }
    detail->m_eOrderStatus = kdservice::ENTRUST_STATUS_50;
    detail->m_nMarketType = marketNumber(request.exchangeId);
    detail->m_strCode = request.instrumentId;
    detail->m_nVolumeTotalOriginal = int(request.volume);
    detail->m_strOrderSysID = orderSysId;
    data->putData(detail);
    publishHoldings(account);

    auto item = boost::make_shared<kdservice::StockOrderResp>();
    item->m_nOrderID = orderIdOf(orderSysId);
    auto accepted = boost::make_shared<kdservice::OrderResp>();
    accepted->m_bSuccess = true;
    accepted->m_strOrderRef = orderSysId;
    accepted->m_items.push_back(item);
    reply = accepted;
}

void HostPrimitive::cancelAtCounter(const boost::shared_ptr<kdservice::CAccountInfo>& account,
                                    const boost::shared_ptr<kdservice::IData>& record, utils::KDError& error,
                                    boost::shared_ptr<kdservice::IData>& reply) {
    if (!m_counter) {
        error = noBrokerError();
        return;
    }
    const auto order = boost::dynamic_pointer_cast<kdservice::COrderInfo>(record);
    const auto data = account ? kdservice::DataCenter::instance()->checkAccount(account->getHashKey(0))
                              : boost::shared_ptr<kdservice::CAccountData>();
    std::string numberText;
    if (order) {
        kdservice::IData::Lock lock(*order);
        if (order->m_zuTag) numberText = order->m_zuTag->m_strOrderNumber;
    }
    const auto detail = data && !numberText.empty() ? findOrder(data, std::strtoll(numberText.c_str(), nullptr, 10))
                                                    : boost::shared_ptr<kdservice::COrderDetailV2>();
    if (!detail) {
        error = utils::KDError(COUNTER_NO_WORKING_ORDER, "no order " + numberText);
        return;
    }
    std::string orderSysId, text;
    {
        kdservice::IData::Lock lock(*detail);
        orderSysId = detail->m_strOrderSysID;
    }
    CounterRefusal refusal = COUNTER_ACCEPTED;
    if (!m_counter->cancel(account->m_strAccountId, orderSysId, text, &refusal)) {
        error = utils::KDError(refusal, text);
        return;
    }
    {
        kdservice::IData::Lock lock(*detail);
        detail->m_eOrderStatus = kdservice::ENTRUST_STATUS_54;
    }
    publishHoldings(account);
    reply = detail;
}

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
            held[order.request.instrumentId] += order.request.volume;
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
        position->m_nCanUseVolume = entry.second - held[entry.first];
        data->putData(position);
    }
}

int HostPrimitive::getRequestId(const boost::shared_ptr<kdservice::CAccountInfo>& account) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return ++m_requestIds[account ? account->getKey() : std::string()];
}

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
    Reply answer = [callback, error, reply] { callback(error, reply); };
    ReplyMode mode;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        mode = m_mode;
        if (mode == ReplyMode::Held) {
            m_held.push_back(std::move(answer));
            return;
        }
    }
    if (mode == ReplyMode::Inline)
        answer();
    else
        m_thread.post(std::move(answer));
}

void HostPrimitive::setReplyMode(ReplyMode mode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mode = mode;
}

size_t HostPrimitive::releaseHeldReplies() {
    std::vector<Reply> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_held);
    }
    for (const auto& answer : held) answer();
    return held.size();
}

void HostPrimitive::scriptNextReply(utils::KDError error, boost::shared_ptr<kdservice::IData> reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripted.emplace_back(std::move(error), std::move(reply));
}

void HostPrimitive::waitUntilReplied() { m_thread.waitUntilIdle(); }

int64_t HostPrimitive::subscribeQuote(int, const std::string& market, const std::string& code,
                                      const QuoteCallback& callback) {
    return m_feed && m_feed->serves(market, code) ? m_feed->subscribe(callback) : -1;
}

void HostPrimitive::unSubscribeQuote(int, const std::string& market, const std::string& code, int64_t requestId) {
    if (m_feed && m_feed->serves(market, code)) m_feed->unsubscribe(requestId);
}

boost::shared_ptr<kdservice::CPriceData> HostPrimitive::queryQuote(int, const std::string& market,
                                                                   const std::string& code) {
    return m_feed && m_feed->serves(market, code) ? m_feed->latest() : boost::shared_ptr<kdservice::CPriceData>();
}

}  // namespace host
