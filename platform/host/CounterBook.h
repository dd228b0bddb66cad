#pragma once
// The simulated broker counter's book in a SQLite file, so that the counter keeps its accounts,
// orders and fills while the terminal that trades at it is down, as a broker does. It holds each
// account's funds, positions and costs (never its password: accounts are opened from the counter
// sample, and the book only lays its figures over them), every order with its state, every fill,
// and the book's marks: the trading day, how many sessions opened it, the last quote the counter
// matched.
//
// A write is one transaction: it lands whole or not at all, and a process killed at any moment
// leaves the book as the last write that returned true left it. Not thread-safe: the counter calls
// it under its own lock.
#include "BrokerCounter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace host {

struct CounterBookMarks {
    std::string tradingDay;  // yyyymmdd; empty in a file that holds no book
    int64_t sessions = 0;    // how many times the book was opened, its start included
    int64_t lastQuote = 0;   // CounterQuote::sequence of the last quote matched; 0 before any
};

// Records of the book. Read back: the whole book, accounts without passwords, orders in sys id
// order, fills in the order they were made. Written: each account, order and fill replaces its
// stored form (by id), and the marks are written every time.
struct CounterBookContents {
    CounterBookMarks marks;
    std::vector<CounterAccount> accounts;
    std::vector<CounterOrder> orders;
    std::vector<CounterTrade> trades;
};

class CounterBook {
public:
    // Opens the file (made with its folder when absent); empty, with the reason, when it cannot.
    static std::unique_ptr<CounterBook> open(const std::string& path, std::string& error);
    ~CounterBook();
    CounterBook(const CounterBook&) = delete;
    CounterBook& operator=(const CounterBook&) = delete;

    // Replaces whatever the file held by the contents.
    bool restart(const CounterBookContents& contents, std::string& error);
    bool write(const CounterBookContents& change, std::string& error);
    // False, with the reason, when the file cannot be read; a file without a book reads as
    // contents whose trading day is empty.
    bool read(CounterBookContents& contents, std::string& error);

    const std::string& path() const { return m_path; }

private:
    CounterBook(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}
    // Runs the statements of body in one transaction; false, rolled back, with the reason (the
    // book cannot be `what`).
    template <typename Body>
    bool transaction(Body body, const char* what, std::string& error);
    // The statements of write, inside a transaction.
    bool writeRecords(const CounterBookContents& records);
    bool writeAccount(const CounterAccount& account);
    bool writeOrder(const CounterOrder& order);
    bool writeTrade(const CounterTrade& trade);
    bool writeMarks(const CounterBookMarks& marks);
    std::string failure(const std::string& what) const;

    sqlite3* m_db;
    const std::string m_path;
};

}  // namespace host
