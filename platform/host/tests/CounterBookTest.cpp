/*
 * Runs a BrokerCounter through orders, quotes and transfers, then opens another on the same file
 * to see what its on-disk book kept. The fixture gives each test its own folder and book path, the
 * same two accounts, and short builders for orders and quotes. A counter is flattened to text by
 * state(), so one string comparison shows that a reopened counter equals the one that wrote the
 * book, or that a failed call left nothing behind. Accounts are added before the book is started
 * or reopened, and orders follow only after that.
 */
#include "BrokerCounter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

namespace host {
namespace {

// A counter as its owner opens it: the account from the sample, then its book.
class CounterBookTest : public ::testing::Test {
protected:
    static void open(BrokerCounter& counter) {
        // A1 starts with 5000 shares so that the sells below have something to sell; A2 holds none
        // and receives the transfer.
        counter.addAccount({"A1", "pw", 100000, {{"600000", 5000}}, {{"600000", 50000}}});
        counter.addAccount({"A2", "pw2", 2000, {}});
    }

    static CounterOrderRequest order(OrderSide side, double price, int64_t volume, const std::string& ref) {
        CounterOrderRequest request;
        request.accountId = "A1";
        request.exchangeId = "SH";
        request.instrumentId = "600000";
        request.orderRef = ref;
        request.remark = "1/" + ref;
        request.side = side;
        request.price = price;
        request.volume = volume;
        return request;
    }

    static CounterQuote quote(int64_t sequence, double bid, int64_t bidVolume, double ask, int64_t askVolume) {
        return CounterQuote{"SH", "600000", bid, bidVolume, ask, askVolume, sequence};
    }

    // Everything the book is to keep of the counter, as text, so that two counters compare whole.
    static std::string state(const BrokerCounter& counter) {
        // The session number is left out because it differs between the counters compared: 1 after
        // startBook, 2 after the first reopening. Tests check it apart.
        std::string text = counter.tradingDay() + " quote " + std::to_string(counter.lastQuote()) + "\n";
        for (const char* id : {"A1", "A2"}) {
            CounterAccount account;
            if (!counter.account(id, account)) continue;
            // std::to_string prints six decimals, so amounts that differ by less than that can
            // compare equal.
            text += account.id + " " + account.password + " " + std::to_string(account.funds) + "\n";
            for (const auto& position : account.positions)
                text += " position " + position.first + " " + std::to_string(position.second) + "\n";
            for (const auto& cost : account.costs) text += " cost " + cost.first + " " + std::to_string(cost.second) + "\n";
            for (const auto& order : counter.orders(id))
                text += " order " + order.orderSysId + " " + order.request.orderRef + " " + order.request.remark + " " +
                        std::to_string(int(order.request.side)) + " " + std::to_string(order.request.price) + " " +
                        std::to_string(order.request.volume) + " " + std::to_string(int(order.state)) + " " +
                        std::to_string(order.traded) + " " + std::to_string(order.tradedAmount) + "\n";
            for (const auto& trade : counter.trades(id))
                text += " trade " + trade.tradeId + " " + trade.orderSysId + " " + std::to_string(trade.price) + " " +
                        std::to_string(trade.volume) + "\n";
        }
        return text;
    }

    // Must stay above m_path, whose initializer calls it; members are built in the order they are
    // declared.
    TempFolder m_folder;
    const std::string m_path = m_folder.path("users/counter_book.db");
};

// Every kind of change reaches the book: a reopened counter holds what the first one held, its
// passwords from its owner's accounts, and numbers its later orders and fills after the earlier.
TEST_F(CounterBookTest, AReopenedCounterHoldsWhatItHeld) {
    std::string error, id;
    {
        BrokerCounter first;
        open(first);
        ASSERT_TRUE(first.startBook(m_path, "20251219", error)) << error;
        EXPECT_EQ("1", first.session());
        ASSERT_TRUE(first.placeOrder(order(OrderSide::Buy, 10.5, 3000, "11"), id, error)) << error;
        ASSERT_TRUE(first.placeOrder(order(OrderSide::Sell, 10.0, 1000, "12"), id, error)) << error;
        ASSERT_TRUE(first.placeOrder(order(OrderSide::Buy, 10.2, 500, "13"), id, error)) << error;
        // At the ask of 10.3, buy 1 (limit 10.5) takes the 2000 offered and leaves 1000 open. At
        // the bid of 10.1, sell 2 (limit 10.0) takes the 600 wanted and leaves 400. These are
        // trades 1 and 2.
        EXPECT_EQ(2u, first.match(quote(7, 10.1, 600, 10.3, 2000)).size());  // 1 and 2 partly; 3 is below the ask
        ASSERT_TRUE(first.cancel("A1", "1", error)) << error;
        ASSERT_TRUE(first.adjustFunds("A1", 250.5, error)) << error;
        ASSERT_TRUE(first.transferFunds("A1", "A2", 100, error)) << error;
        CounterFill fill;
        // Order 3, which the quote could not reach, is filled directly and takes trade number 3,
        // so the next trade in the reopened counter has to be 4.
        ASSERT_TRUE(first.fill("3", fill));
        const std::string held = state(first);

        // The first counter is still alive here, so the second sees only what each operation had
        // already written, nothing that depends on the first being destroyed.
        BrokerCounter second;
        open(second);
        ASSERT_TRUE(second.reopenBook(m_path, error)) << error;
        EXPECT_EQ(held, state(second));
        EXPECT_EQ("2", second.session());
        EXPECT_TRUE(second.checkLogin("A1", "pw", error));
        ASSERT_TRUE(second.placeOrder(order(OrderSide::Sell, 10.0, 100, "14"), id, error)) << error;
        EXPECT_EQ("4", id);
        // The bid volume of 1000 covers both sells, 400 left of order 2 and 100 of order 4. Buy 1
        // was cancelled and buy 3 filled, so no other order is open.
        const auto fills = second.match(quote(8, 10.0, 1000, 10.1, 0));
        ASSERT_EQ(2u, fills.size());  // the rest of sell 2, and sell 4
        EXPECT_EQ("4", fills[0].tradeId);
    }
    BrokerCounter third;
    open(third);
    ASSERT_TRUE(third.reopenBook(m_path, error)) << error;
    EXPECT_EQ("3", third.session());
    EXPECT_EQ(8, third.lastQuote());
    EXPECT_EQ(4u, third.orders("A1").size());
    // Two trades from the first quote, one from the direct fill and two from the second quote; the
    // numbering and the list run on across the reopening.
    EXPECT_EQ(5u, third.trades("A1").size());
}

// A new trading day replaces whatever the file held.
TEST_F(CounterBookTest, StartingABookReplacesTheOneBefore) {
    std::string error, id;
    {
        BrokerCounter yesterday;
        open(yesterday);
        ASSERT_TRUE(yesterday.startBook(m_path, "20251218", error)) << error;
        // Gives the old book an order, so that one surviving into the new day would show in the
        // last check.
        ASSERT_TRUE(yesterday.placeOrder(order(OrderSide::Buy, 10.5, 3000, "11"), id, error)) << error;
    }
    BrokerCounter today;
    open(today);
    ASSERT_TRUE(today.startBook(m_path, "20251219", error)) << error;
    const std::string fresh = state(today);
    BrokerCounter reopened;
    open(reopened);
    ASSERT_TRUE(reopened.reopenBook(m_path, error)) << error;
    EXPECT_EQ(fresh, state(reopened));
    EXPECT_TRUE(reopened.orders("A1").empty());
}

TEST_F(CounterBookTest, ABookThatCannotBeReopenedLeavesTheCounterAsItWas) {
    std::string error;
    BrokerCounter counter;
    open(counter);
    const std::string opened = state(counter);
    // This refusal must come before any book is started at the path; the block below then puts one
    // there that fails for another reason.
    EXPECT_FALSE(counter.reopenBook(m_path, error));  // a file without a book
    EXPECT_NE(std::string::npos, error.find("holds no trading day")) << error;
    {
        BrokerCounter other;
        // The counter under test has A1 and A2 but not B9, and a book that names an account its
        // owner did not add is refused as a whole.
        other.addAccount({"B9", "pw", 1, {}});
        ASSERT_TRUE(other.startBook(m_path, "20251219", error)) << error;
    }
    // Cleared so that the message checked next can only come from the second attempt.
    error.clear();
    EXPECT_FALSE(counter.reopenBook(m_path, error));
    EXPECT_NE(std::string::npos, error.find("B9")) << error;
    EXPECT_EQ(opened, state(counter));
    EXPECT_EQ("", counter.session());
}

// While another connection holds the file's write lock past the book's wait, no change can be
// written: each operation fails and changes nothing, and the book still reopens as before it.
TEST_F(CounterBookTest, AChangeTheBookCannotTakeIsNotMade) {
    std::string error, id;
    BrokerCounter counter;
    open(counter);
    ASSERT_TRUE(counter.startBook(m_path, "20251219", error)) << error;
    ASSERT_TRUE(counter.placeOrder(order(OrderSide::Buy, 10.5, 1000, "11"), id, error)) << error;
    const std::string before = state(counter);
    sqlite3* blocker = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(m_path.c_str(), &blocker));
    // IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would wait for the first write
    // and block nothing here.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(blocker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    // Starts as accepted, so the check below passes only if placeOrder sets it.
    CounterRefusal refusal = COUNTER_ACCEPTED;
    EXPECT_FALSE(counter.placeOrder(order(OrderSide::Buy, 10.5, 1000, "12"), id, error, &refusal));
    EXPECT_EQ(COUNTER_BOOK_FAILED, refusal);
    EXPECT_NE(std::string::npos, error.find("the counter's book refused the change")) << error;
    // The ask equals the order's limit and has volume enough, so only the locked book keeps order
    // 1 from filling. The quote's number 2 must not be kept either, which the lastQuote part of
    // state() shows.
    EXPECT_TRUE(counter.match(quote(2, 10.4, 5000, 10.5, 5000)).empty());
    EXPECT_FALSE(counter.cancel("A1", "1", error));
    EXPECT_EQ(before, state(counter));
    sqlite3_exec(blocker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(blocker);
    BrokerCounter reopened;
    open(reopened);
    ASSERT_TRUE(reopened.reopenBook(m_path, error)) << error;
    EXPECT_EQ(before, state(reopened));
    // With the lock gone the same counter goes on working. One fill also shows that the refused
    // order 12 was not kept, since it had the same limit and would have filled as well.
    EXPECT_EQ(1u, counter.match(quote(3, 10.4, 5000, 10.5, 5000)).size());
}

}  // namespace
}  // namespace host
