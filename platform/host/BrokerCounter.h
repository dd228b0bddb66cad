#pragma once
// The host stand-in's simulated broker counter: accounts with a password, available funds and
// positions; orders that it accepts under an order system id or refuses with a text; fills and
// cancels of working orders. A buy holds back its price * volume from the funds until it fills
// or is cancelled; a sell holds back its volume of the position. Orders fill whole, at their price,
// when the owner of the counter says so (fill): the counter keeps no clock of its own.
//
// Every operation is thread-safe (one lock per counter) and returns copies.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace host {

enum class OrderSide { Buy, Sell };
enum class OrderState { Working, Filled, Cancelled };

struct CounterAccount {
    std::string id;
    std::string password;
    double funds = 0;                         // available, what is held back excluded
    std::map<std::string, int64_t> positions;  // instrument -> volume, what is held back included
};

struct CounterOrderRequest {
    std::string accountId;
    std::string exchangeId;
    std::string instrumentId;
    std::string orderRef;  // the client's reference, kept as given
    OrderSide side = OrderSide::Buy;
    double price = 0;
    int64_t volume = 0;
};

struct CounterOrder {
    CounterOrderRequest request;
    std::string orderSysId;
    OrderState state = OrderState::Working;
};

struct CounterFill {
    CounterOrder order;  // in its state after the fill
    std::string tradeId;
    double price = 0;
    int64_t volume = 0;
};

class BrokerCounter {
public:
    BrokerCounter() = default;
    BrokerCounter(const BrokerCounter&) = delete;
    BrokerCounter& operator=(const BrokerCounter&) = delete;

    // Adds or replaces the account of that id.
    void addAccount(const CounterAccount& account);

    // True when the account exists and the password is its own; else false with the reason.
    bool checkLogin(const std::string& accountId, const std::string& password, std::string& error) const;

    // Accepts the order (true, orderSysId set) or refuses it (false, error set): unknown account,
    // volume or price 0 or less (or not a number), a buy beyond the available funds, a sell beyond
    // the position not yet held back.
    bool placeOrder(const CounterOrderRequest& request, std::string& orderSysId, std::string& error);

    // Cancels a working order of the account and releases what it held back; false with the reason
    // when the account has no such order or the order has finished.
    bool cancel(const std::string& accountId, const std::string& orderSysId, std::string& error);

    // Fills the order when it is still working (true, fill set); false when it is unknown or finished.
    bool fill(const std::string& orderSysId, CounterFill& fill);

    // False when the account is unknown.
    bool account(const std::string& accountId, CounterAccount& account) const;
    // The account's orders in the order they were accepted.
    std::vector<CounterOrder> orders(const std::string& accountId) const;

private:
    // The volume of the instrument that the account's working sells hold back.
    int64_t heldVolumeLocked(const std::string& accountId, const std::string& instrumentId) const;
    // The order of that sys id, or null.
    CounterOrder* findLocked(const std::string& orderSysId);

    mutable std::mutex m_lock;  // everything below
    std::map<std::string, CounterAccount> m_accounts;
    std::vector<CounterOrder> m_orders;  // in acceptance order; the sys id is the index + 1
    int64_t m_nTrades = 0;
};

}  // namespace host
