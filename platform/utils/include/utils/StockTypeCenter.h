#pragma once
// The security-type classifier: whether an instrument (market, code) is of a numbered stock type,
// and the number of a market. Table-driven; the table is text, one row a line:
//   market <market> <number> [overseas]          the market's number; overseas marks a foreign market
//   stock  <type id> <market> <pattern>...       codes of the market that are of the stock type
//   option <type id> <market> <pattern>...       the same for the option types (isTypedOptionStock)
// Blank lines and lines starting with '#' are comments. A code pattern matches a whole code: '#'
// stands for one digit, '?' for any one character, '*' for any run of characters (none included);
// every other character for itself. Markets and codes compare case-sensitively. A type id without a
// row for the market answers false.
//
// Reached through utils::CSingletonT<kdservice::StockTypeCenter>::instance(). All operations are
// thread-safe; the questions run concurrently (a shared lock), a load waits for them.
#include "utils/KDError.h"

#include <memory>
#include <shared_mutex>
#include <string>

namespace kdservice {

enum EStockTypeError : int {
    STOCKTYPE_UNREADABLE = 1,  // the table file cannot be read
    STOCKTYPE_BAD_ROW,         // a line is not a row, or a market appears twice
};

class StockTypeCenter {
public:
    // The table of the file "../config/stocktypes.txt" (relative to the working directory). A file
    // that cannot be read gives one WARN line on g_KDStdLogger naming its resolved absolute path, a
    // file that cannot be parsed an ERROR line; either leaves the table empty.
    StockTypeCenter();
    ~StockTypeCenter();
    StockTypeCenter(const StockTypeCenter&) = delete;
    StockTypeCenter& operator=(const StockTypeCenter&) = delete;

    bool isTypedStock(int typeId, const std::string& market, const std::string& code) const;
    bool isTypedOptionStock(int typeId, const std::string& market, const std::string& code) const;

    // The market's number (SH 0, SZ 1, IF 2, SF 3, DF 4, ZF 5, SHO 7, SZO 67, ... as the table
    // gives); -1 for a market the table does not know.
    int getMarketEnumFromString(const std::string& market) const;

    // True for a market the table marks overseas.
    bool isWPMarket(const std::string& market) const;

    // Replaces the table by the file's or the text's. On an error (the file cannot be read, a line
    // is not a row, a market appears twice) the table stays as it was and the error names the line,
    // or the resolved absolute path of a file that cannot be read.
    utils::KDError load(const std::string& path);
    utils::KDError parse(const std::string& text);

private:
    struct Table;

    mutable std::shared_mutex m_mutex;
    std::unique_ptr<Table> m_table;
};

}  // namespace kdservice
