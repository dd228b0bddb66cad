/*
 * Stores a counter's accounts, positions, orders, trades and marks in a SQLite file and loads them
 * back. A book begins at open, which prepares the tables; after that restart replaces the whole
 * contents, write upserts the records a change touched, and read rebuilds everything. These three
 * run their statements inside transaction, so each takes effect whole or leaves the file as it
 * was. Failures come back as false with a text built from SQLite's last error on the shared
 * connection. There is no locking between threads here.
 */
#include "CounterBook.h"

#include "SqliteBusyTimeout.h"
#include "SqliteStatement.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

namespace host {
namespace {

// Written ahead: a killed process loses no committed transaction, and a reader never sees half
// of one.
const char* const kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS marks (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, funds REAL NOT NULL);"
    // volume NULL: a cost without a position; cost NULL: a position that cost nothing.
    "CREATE TABLE IF NOT EXISTS positions (account TEXT NOT NULL, instrument TEXT NOT NULL, volume INTEGER,"
    " cost REAL, PRIMARY KEY (account, instrument));"
    "CREATE TABLE IF NOT EXISTS orders (sys_id INTEGER PRIMARY KEY, account TEXT NOT NULL, exchange TEXT NOT NULL,"
    " instrument TEXT NOT NULL, order_ref TEXT NOT NULL, remark TEXT NOT NULL, side INTEGER NOT NULL,"
    " price REAL NOT NULL, volume INTEGER NOT NULL, state INTEGER NOT NULL, traded INTEGER NOT NULL,"
    " traded_amount REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS trades (trade_id INTEGER PRIMARY KEY, sys_id TEXT NOT NULL, price REAL NOT NULL,"
    " volume INTEGER NOT NULL);";

// Turns the text ids and number marks back into integers, the inverse of std::to_string: "12"
// gives 12. Text that does not start with a number, or is too large for the type, gives 0 instead
// of throwing.
int64_t decimal(const std::string& text) {
    try {
        return std::stoll(text);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

// Returns null with error set on failure. SQLite creates a missing file, so a path that held no
// book opens successfully with empty tables.
std::unique_ptr<CounterBook> CounterBook::open(const std::string& path, std::string& error) {
    // A failure to create the directory is not reported here; sqlite3_open then fails and supplies
    // the reason.
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    // Set before the schema runs, since its statements may already meet a lock held by another
    // connection.
    if (opened) setSqliteBusyTimeout(db);
    if (!opened || sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and the message is read from
        // it, so this must come before the close. The handle is null only when memory ran out;
        // closing null does nothing.
        error = "the counter's book " + path + " cannot be opened: " + (db ? sqliteFailure(db) : "no memory");
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<CounterBook>(new CounterBook(db, path));
}

// sqlite3_close refuses while statements are still open, so a SqliteStatement must not outlive the
// book; here they are all locals of the methods.
CounterBook::~CounterBook() { sqlite3_close(m_db); }

std::string CounterBook::failure(const std::string& what) const {
    return "the counter's book " + m_path + " cannot be " + what + ": " + sqliteFailure(m_db);
}

// Runs body between BEGIN and COMMIT; body returns false to give up. Calls must not be nested,
// because SQLite rejects a BEGIN inside an open transaction.
template <typename Body>
bool CounterBook::transaction(Body body, const char* what, std::string& error) {
    // IMMEDIATE takes the write lock at the start, so a competing writer shows up here, before
    // body has done any work, and not halfway through.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = failure(what);
        return false;
    }
    if (body() && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    // Built before the ROLLBACK, which would replace the connection's last error with its own
    // result. A failed COMMIT comes this way too, so no transaction stays open for the next call.
    error = failure(what);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// The deletes and the new records share one transaction: if a record cannot be written, the former
// contents remain.
bool CounterBook::restart(const CounterBookContents& contents, std::string& error) {
    return transaction(
        [&] {
            return sqlite3_exec(m_db, "DELETE FROM marks; DELETE FROM accounts; DELETE FROM positions;"
                                      " DELETE FROM orders; DELETE FROM trades;",
                                nullptr, nullptr, nullptr) == SQLITE_OK &&
                   writeRecords(contents);
        },
        "written", error);
}

bool CounterBook::write(const CounterBookContents& change, std::string& error) {
    return transaction([&] { return writeRecords(change); }, "written", error);
}

// The marks are written on every call, even for a change that touched only an order, so records
// must carry the current value of each mark.
bool CounterBook::writeRecords(const CounterBookContents& records) {
    for (const auto& account : records.accounts)
        if (!writeAccount(account)) return false;
    for (const auto& order : records.orders)
        if (!writeOrder(order)) return false;
    for (const auto& trade : records.trades)
        if (!writeTrade(trade)) return false;
    return writeMarks(records.marks);
}

// Replaces the account's row and all its positions, so account must be complete: an instrument
// absent from both maps disappears from the book. The password is not stored.
bool CounterBook::writeAccount(const CounterAccount& account) {
    SqliteStatement funds(m_db, "INSERT OR REPLACE INTO accounts (id, funds) VALUES (?1, ?2)");
    SqliteStatement clear(m_db, "DELETE FROM positions WHERE account = ?1");
    if (!funds.bind(1, account.id) || !funds.bind(2, account.funds) || funds.step() != SQLITE_DONE) return false;
    if (!clear.bind(1, account.id) || clear.step() != SQLITE_DONE) return false;
    SqliteStatement position(m_db,
                             "INSERT INTO positions (account, instrument, volume, cost) VALUES (?1, ?2, ?3, ?4)");
    // Joins both maps by instrument, a null pointer marking the missing side. With positions {A:
    // 100} and costs {A: 950, B: 20}, A gets the row (100, 950) and B the row (NULL, 20). The
    // pointers refer into account, which stays unchanged meanwhile.
    std::map<std::string, std::pair<const int64_t*, const double*>> rows;
    for (const auto& entry : account.positions) rows[entry.first].first = &entry.second;
    for (const auto& entry : account.costs) rows[entry.first].second = &entry.second;
    for (const auto& row : rows) {
        position.reset();
        if (!position.bind(1, account.id) || !position.bind(2, row.first) ||
            !(row.second.first ? position.bind(3, *row.second.first) : position.bindNull(3)) ||
            !(row.second.second ? position.bind(4, *row.second.second) : position.bindNull(4)) ||
            position.step() != SQLITE_DONE)
            return false;
    }
    return true;
}

// The sys id is the key, so writing an order again after a fill or cancel replaces its earlier
// row.
bool CounterBook::writeOrder(const CounterOrder& order) {
    SqliteStatement row(m_db,
                        "INSERT OR REPLACE INTO orders (sys_id, account, exchange, instrument, order_ref, remark, side,"
                        " price, volume, state, traded, traded_amount)"
                        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    const CounterOrderRequest& request = order.request;
    // Side is stored as 0 for a buy and 1 for a sell, state as the enumerator's number (Working 0,
    // Filled 1, Cancelled 2). Reordering OrderState would change the meaning of books already
    // written.
    return row.bind(1, decimal(order.orderSysId)) && row.bind(2, request.accountId) &&
           row.bind(3, request.exchangeId) && row.bind(4, request.instrumentId) && row.bind(5, request.orderRef) &&
           row.bind(6, request.remark) && row.bind(7, int64_t(request.side == OrderSide::Buy ? 0 : 1)) &&
           row.bind(8, request.price) && row.bind(9, request.volume) && row.bind(10, int64_t(order.state)) &&
           row.bind(11, order.traded) && row.bind(12, order.tradedAmount) && row.step() == SQLITE_DONE;
}

bool CounterBook::writeTrade(const CounterTrade& trade) {
    SqliteStatement row(m_db, "INSERT OR REPLACE INTO trades (trade_id, sys_id, price, volume) VALUES (?1, ?2, ?3, ?4)");
    return row.bind(1, decimal(trade.tradeId)) && row.bind(2, trade.orderSysId) && row.bind(3, trade.price) &&
           row.bind(4, trade.volume) && row.step() == SQLITE_DONE;
}

bool CounterBook::writeMarks(const CounterBookMarks& marks) {
    SqliteStatement row(m_db, "INSERT OR REPLACE INTO marks (name, value) VALUES (?1, ?2)");
    // Every mark is kept as text, numbers included; read turns those back with decimal.
    for (const auto& mark : {std::make_pair("trading_day", marks.tradingDay),
                             std::make_pair("sessions", std::to_string(marks.sessions)),
                             std::make_pair("last_quote", std::to_string(marks.lastQuote))}) {
        row.reset();
        if (!row.bind(1, std::string(mark.first)) || !row.bind(2, mark.second) || row.step() != SQLITE_DONE)
            return false;
    }
    return true;
}

// Collects into a local and moves it out at the end, so contents is untouched on failure. Freshly
// created tables read successfully as empty contents, with the marks at their defaults.
bool CounterBook::read(CounterBookContents& contents, std::string& error) {
    CounterBookContents read;
    // One transaction spans all the selects, so orders, trades and funds come from the same moment
    // even if another connection writes to the file.
    const bool done = transaction(
        [&] {
            SqliteStatement marks(m_db, "SELECT name, value FROM marks");
            int step;
            while ((step = marks.step()) == SQLITE_ROW) {
                const std::string name = marks.text(0);
                if (name == "trading_day") read.marks.tradingDay = marks.text(1);
                if (name == "sessions") read.marks.sessions = decimal(marks.text(1));
                if (name == "last_quote") read.marks.lastQuote = decimal(marks.text(1));
            }
            // The loop ends on any result but a row; only SQLITE_DONE means that all rows were
            // seen, anything else is an error.
            if (step != SQLITE_DONE) return false;
            std::map<std::string, CounterAccount> accounts;
            SqliteStatement funds(m_db, "SELECT id, funds FROM accounts");
            while ((step = funds.step()) == SQLITE_ROW) {
                CounterAccount& account = accounts[funds.text(0)];
                account.id = funds.text(0);
                account.funds = funds.real(1);
            }
            if (step != SQLITE_DONE) return false;
            SqliteStatement positions(m_db, "SELECT account, instrument, volume, cost FROM positions");
            while ((step = positions.step()) == SQLITE_ROW) {
                const auto account = accounts.find(positions.text(0));
                // A position whose account has no row is skipped.
                if (account == accounts.end()) continue;
                // A NULL leaves the instrument out of the map instead of entering 0, which keeps a
                // cost without a position distinct from a volume of 0.
                if (!positions.isNull(2)) account->second.positions[positions.text(1)] = positions.integer(2);
                if (!positions.isNull(3)) account->second.costs[positions.text(1)] = positions.real(3);
            }
            if (step != SQLITE_DONE) return false;
            for (auto& account : accounts) read.accounts.push_back(std::move(account.second));
            // The ledger finds an order by its place, sys id being index + 1, so the order of rows
            // matters. sys_id is an integer column, hence 9 sorts before 10, which as text it
            // would not.
            SqliteStatement orders(m_db,
                                   "SELECT sys_id, account, exchange, instrument, order_ref, remark, side, price, volume,"
                                   " state, traded, traded_amount FROM orders ORDER BY sys_id");
            while ((step = orders.step()) == SQLITE_ROW) {
                CounterOrder order;
                order.orderSysId = std::to_string(orders.integer(0));
                order.request.accountId = orders.text(1);
                order.request.exchangeId = orders.text(2);
                order.request.instrumentId = orders.text(3);
                order.request.orderRef = orders.text(4);
                order.request.remark = orders.text(5);
                order.request.side = orders.integer(6) == 0 ? OrderSide::Buy : OrderSide::Sell;
                order.request.price = orders.real(7);
                order.request.volume = orders.integer(8);
                const int64_t state = orders.integer(9);
                // A number that is neither Filled nor Cancelled reads as Working.
                order.state = state == int64_t(OrderState::Filled)      ? OrderState::Filled
                              : state == int64_t(OrderState::Cancelled) ? OrderState::Cancelled
                                                                        : OrderState::Working;
                order.traded = orders.integer(10);
                order.tradedAmount = orders.real(11);
                read.orders.push_back(std::move(order));
            }
            if (step != SQLITE_DONE) return false;
            // Sorted for the same reason as the orders: the trade id is the index + 1 in the
            // ledger.
            SqliteStatement trades(m_db, "SELECT trade_id, sys_id, price, volume FROM trades ORDER BY trade_id");
            while ((step = trades.step()) == SQLITE_ROW) {
                CounterTrade trade;
                trade.tradeId = std::to_string(trades.integer(0));
                trade.orderSysId = trades.text(1);
                trade.price = trades.real(2);
                trade.volume = trades.integer(3);
                read.trades.push_back(std::move(trade));
            }
            return step == SQLITE_DONE;
        },
        "read", error);
    if (!done) return false;
    contents = std::move(read);
    return true;
}

}  // namespace host
