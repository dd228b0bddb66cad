#include "BrokerCounter.h"

#include <cmath>
#include <cstdlib>

namespace host {

void BrokerCounter::addAccount(const CounterAccount& account) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_accounts[account.id] = account;
}

bool BrokerCounter::checkLogin(const std::string& accountId, const std::string& password, std::string& error) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_accounts.find(accountId);
    // One text for both, so that a caller cannot probe which account ids exist.
    if (found == m_accounts.end() || found->second.password != password) {
        error = "unknown account or wrong password";
        return false;
    }
    return true;
}

bool BrokerCounter::placeOrder(const CounterOrderRequest& request, std::string& orderSysId, std::string& error) {
    if (request.volume <= 0) {
        error = "volume must be greater than 0";
        return false;
    }
    if (!(request.price > 0) || !std::isfinite(request.price)) {
        error = "price must be greater than 0";
        return false;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_accounts.find(request.accountId);
    if (found == m_accounts.end()) {
        error = "unknown account " + request.accountId;
        return false;
    }
    CounterAccount& account = found->second;
    const double amount = request.price * static_cast<double>(request.volume);
    if (request.side == OrderSide::Buy) {
        if (amount > account.funds) {
            error = "not enough funds";
            return false;
        }
        account.funds -= amount;
    } else {
        const auto position = account.positions.find(request.instrumentId);
        const int64_t volume = position == account.positions.end() ? 0 : position->second;
        if (request.volume > volume - heldVolumeLocked(request.accountId, request.instrumentId)) {
            error = "not enough position";
            return false;
        }
    }
    CounterOrder order;
    order.request = request;
    order.orderSysId = std::to_string(m_orders.size() + 1);
    m_orders.push_back(order);
    orderSysId = order.orderSysId;
    return true;
}

bool BrokerCounter::cancel(const std::string& accountId, const std::string& orderSysId, std::string& error) {
    std::lock_guard<std::mutex> lock(m_lock);
    CounterOrder* order = findLocked(orderSysId);
    if (!order || order->request.accountId != accountId) {
        error = "no order " + orderSysId;
        return false;
    }
    if (order->state != OrderState::Working) {
        error = "order " + orderSysId + " has finished";
        return false;
    }
    order->state = OrderState::Cancelled;
    if (order->request.side == OrderSide::Buy)
        m_accounts[accountId].funds += order->request.price * static_cast<double>(order->request.volume);
    return true;
}

bool BrokerCounter::fill(const std::string& orderSysId, CounterFill& fill) {
    std::lock_guard<std::mutex> lock(m_lock);
    CounterOrder* order = findLocked(orderSysId);
    if (!order || order->state != OrderState::Working) return false;
    const CounterOrderRequest& request = order->request;
    CounterAccount& account = m_accounts[request.accountId];
    if (request.side == OrderSide::Buy) {
        account.positions[request.instrumentId] += request.volume;
    } else {
        account.positions[request.instrumentId] -= request.volume;
        account.funds += request.price * static_cast<double>(request.volume);
    }
    order->state = OrderState::Filled;
    fill.order = *order;
    fill.tradeId = std::to_string(++m_nTrades);
    fill.price = request.price;
    fill.volume = request.volume;
    return true;
}

bool BrokerCounter::account(const std::string& accountId, CounterAccount& account) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_accounts.find(accountId);
    if (found == m_accounts.end()) return false;
    account = found->second;
    return true;
}

std::vector<CounterOrder> BrokerCounter::orders(const std::string& accountId) const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<CounterOrder> result;
    for (const auto& order : m_orders)
        if (order.request.accountId == accountId) result.push_back(order);
    return result;
}

int64_t BrokerCounter::heldVolumeLocked(const std::string& accountId, const std::string& instrumentId) const {
    int64_t held = 0;
    for (const auto& order : m_orders)
        if (order.state == OrderState::Working && order.request.side == OrderSide::Sell &&
            order.request.accountId == accountId && order.request.instrumentId == instrumentId)
            held += order.request.volume;
    return held;
}

CounterOrder* BrokerCounter::findLocked(const std::string& orderSysId) {
    char* end = nullptr;
    const unsigned long long number = std::strtoull(orderSysId.c_str(), &end, 10);
    if (orderSysId.empty() || *end != '\0' || number == 0 || number > m_orders.size()) return nullptr;
    CounterOrder& order = m_orders[number - 1];
    return order.orderSysId == orderSysId ? &order : nullptr;  // "01" is not "1"
}

}  // namespace host
