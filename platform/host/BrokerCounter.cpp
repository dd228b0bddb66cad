/*
 * Plays a broker's counter: it takes orders against an account's funds and positions, fills them
 * by hand or from quotes, and values the accounts. One lock guards the shared state, and methods
 * named with "Locked" expect the caller to hold it. Orders, cancels, fills and money movements
 * follow one pattern: copy the ledger, change it in place, then write what was touched to the
 * book, if there is one. When the write fails, the copy is put back and the caller gets a refusal,
 * so memory does not run ahead of the book.
 */
#include "BrokerCounter.h"

#include "CounterBook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <utility>

namespace host {
namespace {

// A price as the refusals name it: the shortest text that reads back as the same number.
std::string priceText(double price) {
    // Fifteen digits hide the binary tail of a double: 10.3 is written as "10.3", where seventeen
    // digits would give "10.300000000000001".
    std::ostringstream text;
    text << std::setprecision(15) << price;
    return text.str();
}

// A sum of money rounded to the cent, as a broker states it.
double toCents(double money) { return std::round(money * 100) / 100; }

const char* const kBookRefusal = "the counter's book refused the change: ";

}  // namespace

BrokerCounter::BrokerCounter() = default;
BrokerCounter::~BrokerCounter() = default;

// An id already held has its whole account replaced, funds and positions included. The book is not
// written here: startBook stores the accounts present at that time, and reopenBook accepts stored
// accounts whose ids are already known, so accounts are added before either.
void BrokerCounter::addAccount(const CounterAccount& account) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_ledger.accounts[account.id] = account;
}

// The first instrument added also switches on the instrument checks for orders; while there is
// none, any instrument is accepted.
void BrokerCounter::addInstrument(const CounterInstrument& instrument) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_instruments[{instrument.exchangeId, instrument.instrumentId}] = instrument;
}

bool BrokerCounter::checkLogin(const std::string& accountId, const std::string& password, std::string& error) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_ledger.accounts.find(accountId);
    // One text for both, so that a caller cannot probe which account ids exist.
    if (found == m_ledger.accounts.end() || found->second.password != password) {
        error = "unknown account or wrong password";
        return false;
    }
    return true;
}

// A buy pays for itself at once at its own price: with funds of 1000, an order for 100 at 9 leaves
// 100. A sell changes nothing in the account, and its volume is held back by counting the working
// sells. The order id is handed out after the book has taken the order.
bool BrokerCounter::placeOrder(const CounterOrderRequest& request, std::string& orderSysId, std::string& error,
                               CounterRefusal* refusal) {
    CounterRefusal reason = COUNTER_ACCEPTED;
    // Fills in both outputs and returns false, so that each check below is a single statement. The
    // caller may pass no refusal pointer.
    const auto refuse = [&](CounterRefusal why, std::string text) {
        if (refusal) *refusal = why;
        error = std::move(text);
        return false;
    };
    if (request.volume <= 0) return refuse(COUNTER_BAD_VOLUME, "volume must be greater than 0");
    // Written as a negation so that NaN, for which every comparison is false, is refused too;
    // infinity needs the second test.
    if (!(request.price > 0) || !std::isfinite(request.price))
        return refuse(COUNTER_BAD_PRICE, "price must be greater than 0");
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_ledger.accounts.find(request.accountId);
    if (found == m_ledger.accounts.end()) return refuse(COUNTER_UNKNOWN_ACCOUNT, "unknown account " + request.accountId);
    std::string wrong = instrumentRefusalLocked(request, reason);
    if (!wrong.empty()) return refuse(reason, std::move(wrong));
    // Has to come before the funds are touched, or a failed write would restore a ledger already
    // charged. The refusals between here and the first change just drop the copy.
    auto before = beforeChangeLocked();
    CounterAccount& account = found->second;
    const double amount = request.price * static_cast<double>(request.volume);
    if (request.side == OrderSide::Buy) {
        if (amount > account.funds) return refuse(COUNTER_NO_FUNDS, "not enough funds");
        account.funds -= amount;
    } else {
        const auto position = account.positions.find(request.instrumentId);
        const int64_t volume = position == account.positions.end() ? 0 : position->second;
        // Sells still working have a claim on the position: with 500 held and 200 unfilled in
        // other sells, 300 can be sold and 301 is refused.
        if (request.volume > volume - heldVolumeLocked(request.accountId, request.instrumentId))
            return refuse(COUNTER_NO_POSITION, "not enough position");
    }
    CounterOrder order;
    order.request = request;
    // Ids count from 1 in the order of placing, so order n sits at index n - 1. findLocked relies
    // on this, so orders must not be removed from the list or reordered.
    order.orderSysId = std::to_string(m_ledger.orders.size() + 1);
    m_ledger.orders.push_back(order);
    std::string unkept;
    // Passing the present number of trades says that this change adds none.
    if (!keepLocked(std::move(before), Touched{{request.accountId}, {order.orderSysId}, m_ledger.trades.size()}, unkept))
        return refuse(COUNTER_BOOK_FAILED, kBookRefusal + unkept);
    orderSysId = order.orderSysId;
    if (refusal) *refusal = COUNTER_ACCEPTED;
    return true;
}

bool BrokerCounter::cancel(const std::string& accountId, const std::string& orderSysId, std::string& error,
                           CounterRefusal* refusal) {
    std::lock_guard<std::mutex> lock(m_lock);
    CounterOrder* order = findLocked(orderSysId);
    // Set ahead for both refusals below, and overwritten once the outcome is known.
    if (refusal) *refusal = COUNTER_NO_WORKING_ORDER;
    // An order of another account gets the same answer as an order that does not exist.
    if (!order || order->request.accountId != accountId) {
        error = "no order " + orderSysId;
        return false;
    }
    if (order->state != OrderState::Working) {
        error = "order " + orderSysId + " has finished";
        return false;
    }
    auto before = beforeChangeLocked();
    order->state = OrderState::Cancelled;
    // Gives back what the unfilled part still holds. For a buy of 1000 at 10 with 400 traded, 600
    // * 10 = 6000 returns to the funds; the traded part was settled when it was filled. A sell had
    // taken no money.
    if (order->request.side == OrderSide::Buy)
        m_ledger.accounts[accountId].funds += order->request.price * static_cast<double>(order->request.volume - order->traded);
    std::string unkept;
    // A failed write replaces the whole ledger, and with it the list that the order pointer points
    // into, so the pointer must not be used after this.
    if (!keepLocked(std::move(before), Touched{{accountId}, {orderSysId}, m_ledger.trades.size()}, unkept)) {
        if (refusal) *refusal = COUNTER_BOOK_FAILED;
        error = kBookRefusal + unkept;
        return false;
    }
    if (refusal) *refusal = COUNTER_ACCEPTED;
    return true;
}

// Fills the whole rest at the order's own price. On false the output is left as it was.
bool BrokerCounter::fill(const std::string& orderSysId, CounterFill& fill) {
    std::lock_guard<std::mutex> lock(m_lock);
    CounterOrder* order = findLocked(orderSysId);
    if (!order || order->state != OrderState::Working) return false;
    return fillKeptLocked(*order, order->request.volume - order->traded, order->request.price, fill);
}

bool BrokerCounter::fill(const std::string& orderSysId, double price, CounterFill& fill) {
    std::lock_guard<std::mutex> lock(m_lock);
    CounterOrder* order = findLocked(orderSysId);
    if (!order || order->state != OrderState::Working || !(price > 0) || !std::isfinite(price)) return false;
    const bool buy = order->request.side == OrderSide::Buy;
    // An order may be filled at its own price or a better one: a buy at 10 takes 9.9 but not 10.1,
    // a sell at 10 takes 10.1 but not 9.9.
    if (buy ? price > order->request.price : price < order->request.price) return false;
    return fillKeptLocked(*order, order->request.volume - order->traded, price, fill);
}

bool BrokerCounter::fillKeptLocked(CounterOrder& order, int64_t volume, double price, CounterFill& fill) {
    auto before = beforeChangeLocked();
    // Counted before the fill, so that keepLocked finds the new trade behind this position.
    const size_t tradesBefore = m_ledger.trades.size();
    CounterFill made = fillLocked(order, volume, price);
    std::string unkept;
    // The ids come from the copy in the fill. The caller sees the fill once the book holds it, and
    // gets nothing when the write fails.
    if (!keepLocked(std::move(before), Touched{{made.order.request.accountId}, {made.order.orderSysId}, tradesBefore},
                    unkept))
        return false;
    fill = std::move(made);
    return true;
}

// Goes through the orders in the order they were placed, so an earlier one is served first even if
// a later one names a better price. With 500 on the ask side, crossing buys of 300 and 400 get 300
// and 200.
std::vector<CounterFill> BrokerCounter::match(const CounterQuote& quote) {
    std::lock_guard<std::mutex> lock(m_lock);
    // One copy for the whole quote: its fills are kept together or undone together.
    auto before = beforeChangeLocked();
    Touched touched{{}, {}, m_ledger.trades.size()};
    // Part of the ledger, so a failed write takes it back as well. It is written to the book even
    // when the quote fills nothing.
    m_ledger.lastQuote = quote.sequence;
    std::vector<CounterFill> fills;
    int64_t askLeft = quote.askVolume;
    int64_t bidLeft = quote.bidVolume;
    for (auto& order : m_ledger.orders) {
        const CounterOrderRequest& request = order.request;
        if (order.state != OrderState::Working || request.exchangeId != quote.exchangeId ||
            request.instrumentId != quote.instrumentId)
            continue;
        const bool buy = request.side == OrderSide::Buy;
        // The fill is made at the quote's price, not the order's own; fillLocked gives a buyer the
        // difference back.
        const double price = buy ? quote.askPrice : quote.bidPrice;
        // A reference, so that what one order takes is missing for the next order on the same
        // side.
        int64_t& left = buy ? askLeft : bidLeft;
        // Within a millionth, so that a price written with a rounding error still meets the level.
        const bool crosses = buy ? request.price >= price - 1e-6 : request.price <= price + 1e-6;
        // A side without volume or without a positive price cannot fill anything; the negated test
        // also turns NaN away.
        if (left <= 0 || !(price > 0) || !crosses) continue;
        const int64_t volume = std::min(left, request.volume - order.traded);
        left -= volume;
        // Adds a trade but no order, so the loop over the orders stays valid.
        fills.push_back(fillLocked(order, volume, price));
        // An account with several fills is listed several times. That does no harm, as keepLocked
        // reads its final state each time.
        touched.accounts.push_back(request.accountId);
        touched.orders.push_back(order.orderSysId);
    }
    std::string unkept;
    if (!keepLocked(std::move(before), touched, unkept)) {
        // No fill is made that the book does not hold; the working orders meet the next quote instead.
        std::fprintf(stderr, "%s%s\n", kBookRefusal, unkept.c_str());
        return {};
    }
    return fills;
}

// Changes memory alone; the callers make the copy beforehand and write the book afterwards. They
// pass a volume above 0 and no larger than the unfilled rest.
CounterFill BrokerCounter::fillLocked(CounterOrder& order, int64_t volume, double price) {
    const CounterOrderRequest& request = order.request;
    CounterAccount& account = m_ledger.accounts[request.accountId];
    // Creates the entry with 0 when the account has not held this instrument before.
    int64_t& position = account.positions[request.instrumentId];
    if (request.side == OrderSide::Buy) {
        position += volume;
        account.costs[request.instrumentId] += price * static_cast<double>(volume);
        // The order was charged at its own price when placed. A buy at 10 filled at 9.8 for 100
        // returns 0.2 * 100 = 20.
        account.funds += (request.price - price) * static_cast<double>(volume);  // held at its own price
    } else {
        // The volume sold takes its share of the cost with it.
        const auto cost = account.costs.find(request.instrumentId);
        // Keeps the average cost of what remains: 300 held at a cost of 3000, with 100 sold,
        // leaves 3000 * 200 / 300 = 2000, still 10 each. Selling everything sets the cost to 0,
        // which leaves no rounding remainder. The position is reduced afterwards, because the
        // share is worked out from the old one.
        if (cost != account.costs.end())
            cost->second = position > volume
                               ? cost->second * static_cast<double>(position - volume) / static_cast<double>(position)
                               : 0;
        position -= volume;
        account.funds += price * static_cast<double>(volume);
    }
    order.traded += volume;
    order.tradedAmount += price * static_cast<double>(volume);
    if (order.traded >= request.volume) order.state = OrderState::Filled;
    CounterFill fill;
    // Copied after the totals and the state are updated, so the fill shows the order as it stands
    // after this trade.
    fill.order = order;
    fill.tradeId = std::to_string(m_ledger.trades.size() + 1);
    fill.price = price;
    fill.volume = volume;
    m_ledger.trades.push_back(CounterTrade{fill.tradeId, order.orderSysId, price, volume});
    return fill;
}

// Hands out a copy, so the caller can read it without the lock; later changes do not show in it.
bool BrokerCounter::account(const std::string& accountId, CounterAccount& account) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_ledger.accounts.find(accountId);
    if (found == m_ledger.accounts.end()) return false;
    account = found->second;
    return true;
}

std::vector<CounterTrade> BrokerCounter::trades(const std::string& accountId) const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<CounterTrade> result;
    for (const auto& trade : m_ledger.trades) {
        // A trade does not name its account, so the owner is found through its order.
        const CounterOrder* order = findLocked(trade.orderSysId);
        if (order && order->request.accountId == accountId) result.push_back(trade);
    }
    return result;
}

std::vector<CounterOrder> BrokerCounter::orders(const std::string& accountId) const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<CounterOrder> result;
    for (const auto& order : m_ledger.orders)
        if (order.request.accountId == accountId) result.push_back(order);
    return result;
}

// Works in two stages: volumes, costs and held money are copied under the lock, then priced
// without it. The output is written at the end, so an unknown account leaves it untouched.
bool BrokerCounter::valuation(const std::string& accountId, const CounterLastPrice& lastPrice,
                              CounterValuation& valuation) const {
    CounterValuation valued;
    double funds = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_ledger.accounts.find(accountId);
        if (found == m_ledger.accounts.end()) return false;
        const CounterAccount& account = found->second;
        funds = account.funds;
        std::map<std::string, std::string> exchanges;  // instrument id -> exchange, in one pass
        // Positions are stored by instrument id alone, so the exchange has to be looked up. The
        // first exchange met for an id is kept; an id without an instrument leaves the exchange
        // empty.
        for (const auto& instrument : m_instruments) exchanges.emplace(instrument.first.second, instrument.first.first);
        std::map<std::string, int64_t> held;  // by the working sells
        // Gathers the held volumes and the frozen money in one pass, instead of searching all
        // orders again for each position.
        for (const auto& order : m_ledger.orders) {
            if (order.state != OrderState::Working || order.request.accountId != accountId) continue;
            const int64_t rest = order.request.volume - order.traded;
            if (order.request.side == OrderSide::Sell)
                held[order.request.instrumentId] += rest;
            else
                valued.frozenFunds += order.request.price * static_cast<double>(rest);
        }
        valued.holdings.reserve(account.positions.size());
        for (const auto& position : account.positions) {
            CounterHolding holding;
            const auto exchange = exchanges.find(position.first);
            // The price source is asked with this exchange, so it has to be filled in before the
            // pricing below.
            if (exchange != exchanges.end()) holding.exchangeId = exchange->second;
            holding.instrumentId = position.first;
            holding.volume = position.second;
            const auto heldBack = held.find(position.first);
            holding.frozen = heldBack == held.end() ? 0 : heldBack->second;
            // With 500 held and 200 in working sells, 300 can still be sold, the same figure
            // placeOrder allows.
            holding.canUse = holding.volume - holding.frozen;
            const auto cost = account.costs.find(position.first);
            holding.cost = cost == account.costs.end() ? 0 : toCents(cost->second);
            valued.holdings.push_back(std::move(holding));
        }
    }
    // Priced outside the lock: the source is the owner's, and may take locks of its own.
    for (CounterHolding& holding : valued.holdings) {
        const double price = lastPrice ? lastPrice(holding.exchangeId, holding.instrumentId) : 0;
        // A missing source, or a price that is negative, NaN or infinite, counts as 0, so one bad
        // price does not spoil the totals.
        holding.lastPrice = price > 0 && std::isfinite(price) ? price : 0;
        holding.marketValue = toCents(static_cast<double>(holding.volume) * holding.lastPrice);
        // The average cost of one unit; a position sold out has volume 0 and must not be divided
        // by.
        holding.openPrice = holding.volume > 0 ? holding.cost / static_cast<double>(holding.volume) : 0;
        valued.marketValue += holding.marketValue;
    }
    valued.available = toCents(funds);
    valued.frozenFunds = toCents(valued.frozenFunds);
    valued.marketValue = toCents(valued.marketValue);
    // Added up from the rounded parts, so the total agrees with the figures shown beside it.
    valued.totalAssets = toCents(valued.available + valued.frozenFunds + valued.marketValue);
    valuation = std::move(valued);
    return true;
}

// Counts the unfilled part of the working sells: an order for 500 with 200 traded holds 300. The
// traded part has already left the position.
int64_t BrokerCounter::heldVolumeLocked(const std::string& accountId, const std::string& instrumentId) const {
    int64_t held = 0;
    for (const auto& order : m_ledger.orders)
        if (order.state == OrderState::Working && order.request.side == OrderSide::Sell &&
            order.request.accountId == accountId && order.request.instrumentId == instrumentId)
            held += order.request.volume - order.traded;
    return held;
}

// An empty text means accepted. The refusal is set ahead of each group of checks to the reason
// that group would give, so the returns need not name it; with an empty text the caller does not
// look at it.
std::string BrokerCounter::instrumentRefusalLocked(const CounterOrderRequest& request,
                                                  CounterRefusal& refusal) const {
    if (m_instruments.empty()) return {};  // a counter without instruments trades any
    const auto found = m_instruments.find({request.exchangeId, request.instrumentId});
    refusal = COUNTER_UNKNOWN_INSTRUMENT;
    if (found == m_instruments.end()) return "unknown instrument " + request.instrumentId + "." + request.exchangeId;
    const CounterInstrument& instrument = found->second;
    refusal = COUNTER_BAD_VOLUME;
    // Whole lots are asked of buys alone, so an odd remainder can still be sold. With a lot of
    // 100, a buy of 250 leaves 50 over and is refused.
    if (request.side == OrderSide::Buy && instrument.lot > 1 && request.volume % instrument.lot != 0)
        return "volume " + std::to_string(request.volume) + " is not whole lots of " + std::to_string(instrument.lot);
    // A limit of 0 means that the instrument has none; the price limits below work the same way.
    if (instrument.maxVolume > 0 && request.volume > instrument.maxVolume)
        return "volume " + std::to_string(request.volume) + " is above the largest order of " +
               std::to_string(instrument.maxVolume);
    refusal = COUNTER_BAD_PRICE;
    // Prices are compared within a hundredth of a tick, so that 10.3 is on a tick of 0.01.
    const double tolerance = instrument.priceTick / 100;
    const double ticks = request.price / instrument.priceTick;
    // The distance to the nearest tick is turned back into money before it is compared. On a tick
    // of 0.01 the tolerance is 0.0001: 10.305 lies half a tick off, 0.005, and is refused. An
    // instrument with a tick of 0 skips the check, as that is tested before the quotient is used.
    if (instrument.priceTick > 0 && std::fabs(ticks - std::round(ticks)) * instrument.priceTick > tolerance)
        return "price " + priceText(request.price) + " is not on the tick " + priceText(instrument.priceTick);
    // The tolerance lets a price equal to the limit pass even when it carries a small rounding
    // error.
    if (instrument.upLimit > 0 && request.price > instrument.upLimit + tolerance)
        return "price " + priceText(request.price) + " is above the upper limit " + priceText(instrument.upLimit);
    if (instrument.downLimit > 0 && request.price < instrument.downLimit - tolerance)
        return "price " + priceText(request.price) + " is below the lower limit " + priceText(instrument.downLimit);
    refusal = COUNTER_ACCEPTED;
    return {};
}

CounterOrder* BrokerCounter::findLocked(const std::string& orderSysId) {
    // Shares the search with the const version. Casting the const away is allowed, since this
    // object is not const here.
    return const_cast<CounterOrder*>(static_cast<const BrokerCounter*>(this)->findLocked(orderSysId));
}

const CounterOrder* BrokerCounter::findLocked(const std::string& orderSysId) const {
    char* end = nullptr;
    const unsigned long long number = std::strtoull(orderSysId.c_str(), &end, 10);
    // The id must be a number to its last character and lie within the list. One too large for the
    // type comes back as the largest value and fails the size test.
    if (orderSysId.empty() || *end != '\0' || number == 0 || number > m_ledger.orders.size()) return nullptr;
    const CounterOrder& order = m_ledger.orders[number - 1];
    // The parser also takes leading blanks, a plus sign and zeros, so the text itself is compared
    // in the end.
    return order.orderSysId == orderSysId ? &order : nullptr;  // "01" is not "1"
}

std::unique_ptr<BrokerCounter::Ledger> BrokerCounter::beforeChangeLocked() const {
    // Without a book a change cannot be refused, so the cost of copying the whole ledger is
    // spared.
    return m_book ? std::make_unique<Ledger>(m_ledger) : nullptr;
}

// Writes what the change touched, not the whole ledger, in a single call. Callers name the
// accounts and orders, and give the number of trades there were before the change.
bool BrokerCounter::keepLocked(std::unique_ptr<Ledger> before, const Touched& touched, std::string& error) {
    if (!m_book) return true;
    CounterBookContents change;
    for (const auto& id : touched.accounts) {
        const auto account = m_ledger.accounts.find(id);
        if (account != m_ledger.accounts.end()) change.accounts.push_back(account->second);
    }
    for (const auto& id : touched.orders)
        if (const CounterOrder* order = findLocked(id)) change.orders.push_back(*order);
    // Trades are added at the end of the list, so the new ones are those from the old count on.
    change.trades.assign(m_ledger.trades.begin() + static_cast<std::ptrdiff_t>(touched.tradesBefore),
                         m_ledger.trades.end());
    change.marks = CounterBookMarks{m_strTradingDay, m_nSessions, m_ledger.lastQuote};
    if (m_book->write(change, error)) return true;
    // The copy exists here: it was made under the same hold of the lock, while the book was
    // already in place.
    m_ledger = std::move(*before);
    return false;
}

// Begins a book with the counter's present state and session 1. The members are set after the
// restart has succeeded, so a failure leaves the counter with the book it had, or with none.
bool BrokerCounter::startBook(const std::string& path, const std::string& tradingDay, std::string& error) {
    auto book = CounterBook::open(path, error);
    if (!book) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    CounterBookContents contents;
    contents.marks = CounterBookMarks{tradingDay, 1, m_ledger.lastQuote};
    for (const auto& account : m_ledger.accounts) contents.accounts.push_back(account.second);
    contents.orders = m_ledger.orders;
    contents.trades = m_ledger.trades;
    if (!book->restart(contents, error)) return false;
    m_book = std::move(book);
    m_strTradingDay = tradingDay;
    m_nSessions = 1;
    return true;
}

// Takes up the state stored in a book and counts one more session. The accounts must have been
// added beforehand, as the book may not bring in new ones.
bool BrokerCounter::reopenBook(const std::string& path, std::string& error) {
    auto book = CounterBook::open(path, error);
    CounterBookContents contents;
    if (!book || !book->read(contents, error)) return false;
    if (contents.marks.tradingDay.empty()) {
        error = "the counter's book " + path + " holds no trading day";
        return false;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    Ledger ledger;
    // Built aside from the counter's own ledger, so a refusal halfway changes nothing. Accounts
    // that the book does not name keep what they have.
    ledger.accounts = m_ledger.accounts;
    for (auto& stored : contents.accounts) {
        const auto known = ledger.accounts.find(stored.id);
        if (known == ledger.accounts.end()) {
            error = "the counter's book " + path + " names the account " + stored.id + ", which the counter has not";
            return false;
        }
        // The password stays the one the counter was given; funds, positions and costs come from
        // the book.
        stored.password = known->second.password;
        known->second = std::move(stored);
    }
    ledger.orders = std::move(contents.orders);
    ledger.trades = std::move(contents.trades);
    ledger.lastQuote = contents.marks.lastQuote;
    // A book left at session 1 becomes session 2. Just the marks are written, as the rest was read
    // from this same book.
    contents.marks.sessions += 1;
    CounterBookContents opened;
    opened.marks = contents.marks;
    if (!book->write(opened, error)) return false;
    // Reached once the book has taken the new session number, so counter and book agree on it.
    m_ledger = std::move(ledger);
    m_book = std::move(book);
    m_strTradingDay = contents.marks.tradingDay;
    m_nSessions = contents.marks.sessions;
    return true;
}

std::string BrokerCounter::tradingDay() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strTradingDay;
}

std::string BrokerCounter::session() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // Empty while no book is in use, which tells that case apart from a numbered session.
    return m_book ? std::to_string(m_nSessions) : std::string();
}

// The sequence of the quote last matched; after reopenBook it is the one stored in the book.
int64_t BrokerCounter::lastQuote() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ledger.lastQuote;
}

// A negative amount takes money out. With funds of 100, -100 is allowed and leaves 0, while -101
// is refused. Money behind working buys has already left the funds, so it cannot be withdrawn.
bool BrokerCounter::adjustFunds(const std::string& accountId, double amount, std::string& error) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_ledger.accounts.find(accountId);
    if (found == m_ledger.accounts.end()) {
        error = "unknown account " + accountId;
        return false;
    }
    // NaN has to be caught here, because it would pass the comparison with 0 below.
    if (!std::isfinite(amount) || amount == 0) {
        error = "bad amount";
        return false;
    }
    if (found->second.funds + amount < 0) {
        error = "not enough funds";
        return false;
    }
    auto before = beforeChangeLocked();
    m_ledger.accounts[accountId].funds += amount;
    std::string unkept;
    if (keepLocked(std::move(before), Touched{{accountId}, {}, m_ledger.trades.size()}, unkept)) return true;
    error = kBookRefusal + unkept;
    return false;
}

bool BrokerCounter::transferFunds(const std::string& fromAccountId, const std::string& toAccountId, double amount,
                                  std::string& error) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto from = m_ledger.accounts.find(fromAccountId);
    const auto to = m_ledger.accounts.find(toAccountId);
    if (from == m_ledger.accounts.end() || to == m_ledger.accounts.end()) {
        // When both accounts are unknown, the paying one is named.
        error = "unknown account " + (from == m_ledger.accounts.end() ? fromAccountId : toAccountId);
        return false;
    }
    if (!std::isfinite(amount) || amount <= 0) {
        error = "bad amount";
        return false;
    }
    if (amount > from->second.funds) {
        error = "not enough funds";
        return false;
    }
    auto before = beforeChangeLocked();
    m_ledger.accounts[fromAccountId].funds -= amount;
    m_ledger.accounts[toAccountId].funds += amount;
    std::string unkept;
    // Both accounts go to the book in one write, and a failure restores both, so money is not
    // taken from one without reaching the other.
    if (keepLocked(std::move(before), Touched{{fromAccountId, toAccountId}, {}, m_ledger.trades.size()}, unkept))
        return true;
    error = kBookRefusal + unkept;
    return false;
}

}  // namespace host
