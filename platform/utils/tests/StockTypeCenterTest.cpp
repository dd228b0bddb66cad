/*
 * Checks how StockTypeCenter reads its text table of stock, option and market rows and answers
 * lookups from it. Most tests parse a small table into a local object and query that; the later
 * ones let the object find ../config/stocktypes.txt from the working directory, or use the shared
 * singleton. A table that is refused must leave the previous answers in place, so the failure test
 * keeps querying the rows it loaded first. The last test depends on the rows of the shipped table
 * and on running in the runtime tree's bin folder.
 */
#include "utils/FileHelper.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using kdservice::StockTypeCenter;

TEST(StockTypeCenter, PatternsMatchWholeCodes) {
    StockTypeCenter center;
    ASSERT_TRUE(center.parse("stock 1 SH 60####\n"
                             "stock 2 SZ 1318?? 9*\n"
                             "stock 3 XX *#C#* ab\n")
                    .isSuccess());
    const struct {
        int type;
        const char *market, *code;
        bool expected;
    } cases[] = {
        {1, "SH", "600000", true},
        {1, "SH", "60000", false},    // one digit short
        {1, "SH", "6000000", false},  // one too many
        {1, "SH", "60000a", false},   // '#' takes only digits
        {1, "SZ", "600000", false},   // another market
        {1, "sh", "600000", false},   // markets compare case-sensitively
        {2, "SZ", "131810", true},
        {2, "SZ", "1318ab", true},    // '?' takes any character
        {2, "SZ", "13181", false},
        {2, "SZ", "9", true},         // '*' takes nothing as well
        {2, "SZ", "9xyz", true},
        {3, "XX", "SR401C5000", true},
        {3, "XX", "cu2401P60000", false},
        {3, "XX", "SR401", false},
        {3, "XX", "ab", true},
        {3, "XX", "abc", false},
        {4, "SH", "600000", false},   // a type without rows
        {1, "SH", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(center.isTypedStock(c.type, c.market, c.code), c.expected) << c.type << " " << c.market << " " << c.code;
}

// Both rows use type id 100051, yet each lookup sees only rows of its own kind, even for a code
// that the other kind's pattern matches.
TEST(StockTypeCenter, OptionRowsAreSeparate) {
    StockTypeCenter center;
    ASSERT_TRUE(center.parse("option 100051 ZFO *#C#* *#P#*\nstock 100051 ZF SR###\n").isSuccess());
    EXPECT_TRUE(center.isTypedOptionStock(100051, "ZFO", "SR401C5000"));
    EXPECT_FALSE(center.isTypedStock(100051, "ZFO", "SR401C5000"));
    EXPECT_TRUE(center.isTypedStock(100051, "ZF", "SR401"));
    EXPECT_FALSE(center.isTypedOptionStock(100051, "ZF", "SR401"));
}

TEST(StockTypeCenter, MarketsAndOverseasFlag) {
    StockTypeCenter center;
    ASSERT_TRUE(center.parse("market SH 0\nmarket CME 36 overseas\n").isSuccess());
    EXPECT_EQ(center.getMarketEnumFromString("SH"), 0);
    EXPECT_EQ(center.getMarketEnumFromString("CME"), 36);
    // An unknown market cannot be reported as 0, since that is the number of SH.
    EXPECT_EQ(center.getMarketEnumFromString("XX"), -1);
    EXPECT_FALSE(center.isWPMarket("SH"));
    EXPECT_TRUE(center.isWPMarket("CME"));
    EXPECT_FALSE(center.isWPMarket("XX"));
}

TEST(StockTypeCenter, BadTableChangesNothing) {
    StockTypeCenter center;
    ASSERT_TRUE(center.parse("market SH 0\nstock 1 SH 6#####\n").isSuccess());
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"market SH 0\nmarket SH 1\n", "line 2: market SH appears twice"},
        {"# comment\n\nmarket SH zero\n", "line 3: expected: market <market> <number> [overseas]"},
        {"market SH 0 abroad\n", "line 1: expected: market <market> <number> [overseas]"},
        {"stock 1 SH\n", "line 1: expected: stock <type id> <market> <pattern>..."},
        {"option x SH 1\n", "line 1: expected: option <type id> <market> <pattern>..."},
        {"stock 99999999999 SH 1\n", "line 1: expected: stock <type id> <market> <pattern>..."},
        {"stocks 1 SH 1\n", "line 1: unknown row kind stocks"},
    };
    // One center goes through all the cases, so a trace left by any refused table would show in
    // the later ones too. The first case begins with a valid row and fails on its second; the
    // stock row, which that text lacks, must still answer.
    for (const auto& c : cases) {
        const utils::KDError error = center.parse(c.text);
        EXPECT_EQ(error.errorID(), kdservice::STOCKTYPE_BAD_ROW) << c.text;
        EXPECT_EQ(error.errorMsg(), c.message);
        EXPECT_EQ(center.getMarketEnumFromString("SH"), 0);
        EXPECT_TRUE(center.isTypedStock(1, "SH", "600000"));
    }
    // A file that cannot be read has its own error id, apart from a bad row, and keeps the loaded
    // table as well.
    const utils::KDError missing = center.load("no/such/stocktypes.txt");
    EXPECT_EQ(missing.errorID(), kdservice::STOCKTYPE_UNREADABLE);
    EXPECT_TRUE(center.isTypedStock(1, "SH", "600000"));
}

// Changes the working directory for its lifetime.
class ScopedWorkingDirectory {
public:
    // The old folder is stored before the switch, so the destructor can return to it. The working
    // directory belongs to the whole process: other threads' relative paths change with it.
    explicit ScopedWorkingDirectory(const std::string& path) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~ScopedWorkingDirectory() { std::filesystem::current_path(m_previous); }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

// A program started outside runtime/bin finds no ../config/stocktypes.txt: one warning that names
// the file by its full path, so that the reader sees which folder was meant. A table that does not
// parse is an error instead.
TEST(StockTypeCenter, TableOfTheWorkingDirectoryIsReportedOnce) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path("bin"));
    std::filesystem::create_directories(folder.path("config"));
    // The expected message is compared as exact text, so links in the temporary folder's path are
    // resolved. canonical needs an existing path, hence it is applied to the folder and the file
    // name is added afterwards.
    const std::string table = (std::filesystem::canonical(folder.path("config")) / "stocktypes.txt").string();
    const struct {
        std::optional<std::string> content;
        int level;
        std::string text;
    } cases[] = {
        {std::nullopt, utils::LOG_WARN, "[StockTypeCenter] no stock types: cannot read stock-type table " + table},
        {"stocks 1 SH 1\n", utils::LOG_ERROR,
         "[StockTypeCenter] no stock types: ../config/stocktypes.txt: line 1: unknown row kind stocks"},
    };
    for (const auto& c : cases) {
        // Each case starts without a table, whatever the previous one wrote; removing a missing
        // file is no error.
        std::filesystem::remove(table);
        if (c.content) {
            ASSERT_TRUE(utils::FileHelper::write(table, *c.content));
        }
        // Must exist before the center is made, because the constructor loads the table and logs
        // the failure.
        utils::ScopedLogCapture capture(g_KDStdLogger);
        {
            // The inner block limits the changed directory to the center's construction and
            // lookup; it is restored before the captured lines are checked.
            ScopedWorkingDirectory inBin(folder.path("bin"));
            const StockTypeCenter center;
            // A failed load does not throw: the object is usable and answers as an empty table
            // does.
            EXPECT_EQ(center.getMarketEnumFromString("SH"), -1);
        }
        const auto lines = capture.lines();
        // Fatal, because lines[0] is read next. The count also shows that the lookup on the empty
        // table logged nothing more.
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0].level, c.level);
        EXPECT_EQ(lines[0].text, c.text);
    }
}

// The shipped table, loaded from the runtime configuration folder as the singleton does.
TEST(StockTypeCenter, ShippedTable) {
    const StockTypeCenter& center = *utils::CSingletonT<StockTypeCenter>::instance();
    const std::pair<const char*, int> markets[] = {{"SH", 0}, {"SZ", 1}, {"IF", 2}, {"SF", 3},
                                                   {"DF", 4}, {"ZF", 5}, {"SHO", 7}, {"SZO", 67}};
    for (const auto& m : markets) EXPECT_EQ(center.getMarketEnumFromString(m.first), m.second) << m.first;
    EXPECT_TRUE(center.isWPMarket("CME"));
    EXPECT_FALSE(center.isWPMarket("HK"));

    // The market counts as much as the code: under type 100003, 000001 belongs to SZ but not to
    // SH. Types divide one market too: 688001 is of type 277 and 600000 is not.
    const struct {
        int type;
        const char *market, *code;
        bool expected;
    } stocks[] = {
        {100003, "SH", "600000", true},  {100003, "SZ", "000001", true}, {100003, "SH", "000001", false},
        {100005, "SH", "000300", true},  {100005, "SZ", "399001", true}, {100013, "SH", "510300", true},
        {100004, "SZ", "159915", true},  {277, "SH", "688001", true},    {277, "SH", "600000", false},
        {126, "SH", "204001", true},     {100017, "SZ", "131810", true}, {100001, "SH", "900901", false},
        {100002, "SH", "900901", true},
    };
    for (const auto& c : stocks)
        EXPECT_EQ(center.isTypedStock(c.type, c.market, c.code), c.expected) << c.type << " " << c.market << " " << c.code;

    EXPECT_TRUE(center.isTypedOptionStock(100051, "ZFO", "SR401C5000"));
    EXPECT_TRUE(center.isTypedOptionStock(100050, "SFO", "cu2401P60000"));
    EXPECT_TRUE(center.isTypedOptionStock(100052, "DFO", "m2401-C-3000"));
    EXPECT_TRUE(center.isTypedOptionStock(100053, "IFO", "IO2401-P-3800"));
    // Neither code is an option: cu2401 has no C or P part, and the P of "SP m2401&m2405" has no
    // digits beside it, so a pattern that took a P anywhere would wrongly accept it.
    EXPECT_FALSE(center.isTypedOptionStock(100050, "SFO", "cu2401"));
    EXPECT_FALSE(center.isTypedOptionStock(100052, "DFO", "SP m2401&m2405"));
}

}  // namespace
