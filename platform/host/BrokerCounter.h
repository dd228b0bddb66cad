#pragma once
// The host stand-in's simulated broker counter: accounts with a password, available funds and
// positions; orders that it accepts under an order system id or refuses with a text; fills and
// cancels of working orders. A buy holds back its price * volume from the funds until it fills
// or is cancelled; a sell holds back its volume of the position. Orders fill when the owner of the
// counter says so: whole, at their price (fill), or against a quote's best levels, partly or
// wholly (match); the counter keeps no clock of its own. Once it knows instruments
// (addInstrument), it trades those only: buys in whole lots, no order above the instrument's
// largest volume, prices on the tick and within the limits.
//
// It values an account as a broker does (valuation): each position at its instrument's last price,
// which the owner of the counter names, and the account's total assets from its funds and those
// values.
//
// It can keep a book (startBook, reopenBook): a SQLite file that every change is written to before
// the operation that made it returns, so that the counter reopens as it was after a crash of its
// owner. An operation whose change the book cannot take fails and changes nothing.
//
// Every operation is thread-safe (one lock per counter) and returns copies.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace host {

enum class OrderSide { Buy, Sell };
enum class OrderState { Working, Filled, Cancelled };

// Why the counter refused an order or a cancel; the values are the error ids its users report.
enum CounterRefusal : int {
    COUNTER_ACCEPTED = 0,
    COUNTER_UNKNOWN_ACCOUNT = 300001,
    COUNTER_UNKNOWN_INSTRUMENT = 300002,
    COUNTER_BAD_VOLUME = 300003,
    COUNTER_BAD_PRICE = 300004,
    COUNTER_NO_FUNDS = 300005,
    COUNTER_NO_POSITION = 300006,
    COUNTER_NO_WORKING_ORDER = 300007,  // a cancel of an unknown or finished order
    COUNTER_BOOK_FAILED = 300008,       // the book could not be written: nothing changed
};

// An instrument the counter trades. A limit of 0 is no limit.
struct CounterInstrument {
    std::string exchangeId;
    std::string instrumentId;
    int64_t lot = 1;  // buys are whole multiples of it
    double priceTick = 0.01;
    double downLimit = 0;
    double upLimit = 0;
    int64_t maxVolume = 0;  // the largest volume of one order
};

struct CounterAccount {
    std::string id;
    std::string password;
    double funds = 0;                         // available, what is held back excluded
    std::map<std::string, int64_t> positions;  // instrument -> volume, what is held back included
    // instrument -> what its volume cost: what its buys paid at their fill prices, less the share of
    // it that sells took out; none for a position that cost nothing.
    std::map<std::string, double> costs = {};
};

struct CounterOrderRequest {
    std::string accountId;
    std::string exchangeId;
    std::string instrumentId;
    std::string orderRef;  // the client's reference, kept as given
    OrderSide side = OrderSide::Buy;
    double price = 0;
    int64_t volume = 0;
    std::string remark = {};  // the client's note on the order, kept as given
};

struct CounterOrder {
    CounterOrderRequest request;
    std::string orderSysId;
    OrderState state = OrderState::Working;  // a partly filled order works on; Cancelled keeps traded
    int64_t traded = 0;                      // the volume filled so far
    double tradedAmount = 0;                 // the sum of price * volume of its fills
};

struct CounterFill {
    CounterOrder order;  // in its state after the fill
    std::string tradeId;
    double price = 0;
    int64_t volume = 0;
};

// One fill as the counter books it.
struct CounterTrade {
    std::string tradeId;
    std::string orderSysId;
    double price = 0;
    int64_t volume = 0;
};

// The best levels of a quote of one instrument, volumes in the instrument's units (shares).
struct CounterQuote {
    std::string exchangeId;
    std::string instrumentId;
    double bidPrice = 0;
    int64_t bidVolume = 0;
    double askPrice = 0;
    int64_t askVolume = 0;
    int64_t sequence = 0;  // the quote's place in its feed; the counter keeps the last one it matched
};

// One position of an account, valued as the counter's account book answers it.
struct CounterHolding {
    std::string exchangeId;  // of the traded instrument of that id; empty when the counter knows none
    std::string instrumentId;
    int64_t volume = 0;
    int64_t canUse = 0;  // what the working sells do not hold back
    int64_t frozen = 0;  // what they do
    double cost = 0;       // CounterAccount::costs
    double openPrice = 0;  // the cost of one unit; 0 for no volume
    double lastPrice = 0;  // 0 when there is none
    double marketValue = 0;  // volume * lastPrice, to the cent
};

// An account as the counter values it. Money figures are to the cent.
struct CounterValuation {
    double available = 0;    // the funds, what is held back excluded
    double frozenFunds = 0;  // what the working buys hold back
    double marketValue = 0;  // of every position
    double totalAssets = 0;  // available + frozenFunds + marketValue
    std::vector<CounterHolding> holdings;  // in instrument id order
};

// The last price of an instrument (exchange, id); 0 or less, or not a number, when there is none.
using CounterLastPrice = std::function<double(const std::string& exchangeId, const std::string& instrumentId)>;

class CounterBook;

class BrokerCounter {
public:
    BrokerCounter();
    ~BrokerCounter();
    BrokerCounter(const BrokerCounter&) = delete;
    BrokerCounter& operator=(const BrokerCounter&) = delete;

    // Adds or replaces the account of that id.
    void addAccount(const CounterAccount& account);

    // Adds or replaces the instrument of that exchange and id.
    void addInstrument(const CounterInstrument& instrument);

    // True when the account exists and the password is its own; else false with the reason.
    bool checkLogin(const std::string& accountId, const std::string& password, std::string& error) const;

    // Accepts the order (true, orderSysId set) or refuses it (false, error set, and the reason in
    // refusal when given): unknown account, volume or price 0 or less (or not a number), an
    // instrument it does not trade, a buy not in whole lots, a volume above the instrument's
    // largest, a price off the tick or outside the limits, a buy beyond the available funds, a
    // sell beyond the position not yet held back.
    bool placeOrder(const CounterOrderRequest& request, std::string& orderSysId, std::string& error,
                    CounterRefusal* refusal = nullptr);

    // Cancels a working order of the account and releases what it held back; false with the reason
    // (COUNTER_NO_WORKING_ORDER) when the account has no such order or the order has finished.
    bool cancel(const std::string& accountId, const std::string& orderSysId, std::string& error,
                CounterRefusal* refusal = nullptr);

    // Fills the rest of the order at its price when it is still working (true, fill set); false
    // when it is unknown or finished (or the book cannot take the fill).
    bool fill(const std::string& orderSysId, CounterFill& fill);
    // The same at price, which must not be worse for the order than its own price (a buy's not
    // above, a sell's not below); false for such a price too. A buy gets the difference back.
    bool fill(const std::string& orderSysId, double price, CounterFill& fill);

    // Fills the working orders of the quote's instrument against its best levels, in acceptance
    // order: a buy priced at or above the best ask takes what is left of the ask volume, up to its
    // own rest, at the ask price; a sell at or below the best bid likewise at the bid. A buy filled
    // below its price gets the difference back into the funds. Returns the fills made: none, with a
    // line on the standard error, when the book cannot take them.
    std::vector<CounterFill> match(const CounterQuote& quote);

    // Moves amount (above 0) into the account's funds from outside the counter (a bank), or out of
    // them with a negative amount when the available funds hold it; false with the reason
    // otherwise (unknown account, not enough funds, an amount of 0 or not a number).
    bool adjustFunds(const std::string& accountId, double amount, std::string& error);
    // Moves amount (above 0) from one account's available funds to another's; false with the
    // reason, nothing moved, otherwise.
    bool transferFunds(const std::string& fromAccountId, const std::string& toAccountId, double amount,
                       std::string& error);

    // Starts the book of a new trading day in the file at path: whatever it held is replaced by the
    // counter as it is now. False, with the reason, when the file cannot be opened or written.
    bool startBook(const std::string& path, const std::string& tradingDay, std::string& error);
    // Reopens the book in the file at path: its funds, positions, costs, orders, fills and marks
    // replace the counter's over the accounts added before (their passwords are kept; the book has
    // none). False, with the reason and the counter unchanged, when the file cannot be read, holds no
    // book, or names an account the counter was not given.
    bool reopenBook(const std::string& path, std::string& error);
    // The book's trading day; empty without a book.
    std::string tradingDay() const;
    // The login session, as a broker numbers them: how many times the book was opened ("1" for a
    // book just started); empty without a book.
    std::string session() const;
    // The sequence of the last quote match was given; 0 before any.
    int64_t lastQuote() const;

    // False when the account is unknown.
    bool account(const std::string& accountId, CounterAccount& account) const;
    // The account's orders in the order they were accepted.
    std::vector<CounterOrder> orders(const std::string& accountId) const;
    // The fills of the account's orders in the order they were made.
    std::vector<CounterTrade> trades(const std::string& accountId) const;
    // The account valued at the last prices: false when the account is unknown. lastPrice is called
    // once per position, outside the counter's lock; a position without a price is worth 0.
    bool valuation(const std::string& accountId, const CounterLastPrice& lastPrice, CounterValuation& valuation) const;

private:
    // Everything the book keeps.
    struct Ledger {
        std::map<std::string, CounterAccount> accounts;
        std::vector<CounterOrder> orders;  // in acceptance order; the sys id is the index + 1
        std::vector<CounterTrade> trades;  // the trade id is the index + 1
        int64_t lastQuote = 0;
    };
    // What a change touched, for the book.
    struct Touched {
        std::vector<std::string> accounts;
        std::vector<std::string> orders;  // sys ids
        size_t tradesBefore = 0;
    };

    // A copy of the ledger to return to when the book refuses the change; empty without a book.
    std::unique_ptr<Ledger> beforeChangeLocked() const;
    // Writes what the change touched to the book, when there is one. When the book cannot take it,
    // the ledger returns to before and error says why.
    bool keepLocked(std::unique_ptr<Ledger> before, const Touched& touched, std::string& error);
    // The volume of the instrument that the account's working sells hold back.
    int64_t heldVolumeLocked(const std::string& accountId, const std::string& instrumentId) const;
    // The order of that sys id, or null.
    CounterOrder* findLocked(const std::string& orderSysId);
    const CounterOrder* findLocked(const std::string& orderSysId) const;
    // Fills volume of the working order at price and settles funds and position.
    CounterFill fillLocked(CounterOrder& order, int64_t volume, double price);
    // The same, kept in the book; false, nothing filled, when the book cannot take it.
    bool fillKeptLocked(CounterOrder& order, int64_t volume, double price, CounterFill& fill);
    // The empty text when the counter trades the instrument at that price and volume, else why not.
    std::string instrumentRefusalLocked(const CounterOrderRequest& request, CounterRefusal& refusal) const;

    mutable std::mutex m_lock;  // everything below
    Ledger m_ledger;
    std::map<std::pair<std::string, std::string>, CounterInstrument> m_instruments;  // by exchange, id
    std::unique_ptr<CounterBook> m_book;  // empty without a book
    std::string m_strTradingDay;          // of the book
    int64_t m_nSessions = 0;              // of the book
};

}  // namespace host
