/*
 * Checks the helpers that turn request texts into values and back: times, period names, code and
 * market pairs, GBK and UTF-8, and sector files. Most tests walk a table of cases, with
 * SCOPED_TRACE naming the failing row. Outputs are often preset to a marker such as -1, 42 or
 * "old", so a test can tell that a rejected input left them alone. The tests are independent and
 * share only msOf.
 */
#include "codetext.h"
#include "periodtable.h"
#include "sectorfile.h"
#include "timetext.h"

#include "TempFolder.h"
#include "utils/DateTime.h"

#include <gtest/gtest.h>

namespace tickhub_test {
namespace {

// Builds expected values with the project's own calendar conversion, so the tables need no
// hand-written epoch numbers.
long long msOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return utils::timeToSeconds(year, month, day, hour, minute, second) * 1000;
}

TEST(RequestHelpersTest, TimeTextsAreClampedIntoMilliseconds) {
    struct Case {
        const char* text;
        bool endOfDay;
        long long expected;
    };
    // Each part is clamped by itself: "18991231" only has its year raised and becomes 1900-12-31,
    // and month 13 becomes 12 while day 01 stays. Hours are clamped to 24, not 23, so "993000"
    // becomes 24:30:00, which is 00:30 on the next day. The end-of-day flag adds 86399999 ms, one
    // less than a full day, and only to a text without a time.
    const Case cases[] = {
        {"20240230", false, msOf(2024, 2, 29)},   // leap year
        {"20230230", false, msOf(2023, 2, 28)},
        {"19000229", false, msOf(1900, 2, 28)},   // divisible by 100, not by 400
        {"20000230", false, msOf(2000, 2, 29)},
        {"20231301", false, msOf(2023, 12, 1)},
        {"20240100", false, msOf(2024, 1, 1)},
        {"18991231", false, msOf(1900, 12, 31)},
        {"29991231", false, msOf(2100, 12, 31)},
        {"20240101", true, msOf(2024, 1, 1) + 86399999},
        {"20240101000000", true, msOf(2024, 1, 1)},   // a date and time is never moved
        {"20240101236161", false, msOf(2024, 1, 1, 23, 59, 59)},
        {"20240101240000", false, msOf(2024, 1, 2)},  // hour 24 passes on
        {"20240101993000", false, msOf(2024, 1, 2, 0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        long long ms = -1;
        EXPECT_TRUE(se::parseTimeText(c.text, c.endOfDay, ms));
        EXPECT_EQ(ms, c.expected);
    }
    // Only texts of exactly 8 or 14 digits parse. "+2024010" and "2024010a" have the right length
    // but contain a non-digit; the others have a wrong length. A failure leaves ms at 42.
    for (const char* bad : {"123456789", "2024010a", "", "+2024010", "2024-01-01", "202401011", "2024010112345"}) {
        SCOPED_TRACE(bad);
        long long ms = 42;
        EXPECT_FALSE(se::parseTimeText(bad, true, ms));
        EXPECT_EQ(ms, 42);
    }
}

TEST(RequestHelpersTest, TimesAreWrittenInTheResolutionOfThePeriod) {
    const long long at = msOf(2024, 3, 5, 9, 30, 1);
    struct Case {
        long long ms;
        long long period;
        const char* expected;
    };
    // Periods of a day or more show the date only, a minute shows seconds, and period 0 appends
    // the milliseconds without zero padding: 5 ms gives ".5" and 120 ms gives ".120". A negative
    // period gives an empty text.
    const Case cases[] = {
        {at, 86400000, "20240305"}, {at, 604800000, "20240305"}, {at + 5, 60000, "20240305093001"},
        {at + 5, 0, "20240305093001.5"}, {at + 120, 0, "20240305093001.120"}, {at, 0, "20240305093001.0"},
        {at, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(se::formatTimeByPeriod(c.ms, c.period), c.expected);
    }
    // Before the epoch the milliseconds belong to the floored second that the time text shows.
    EXPECT_EQ(se::formatTimeByPeriod(-1, 0), std::to_string(utils::millisecondsToTime(-1)) + ".999");
}

TEST(RequestHelpersTest, PeriodNamesAreFoundLowerCased) {
    struct Case {
        const char* name;
        long long period;
        int metaId;
    };
    // Because names are lower-cased first, "1M" is one minute; a month has to be written "1mon"
    // and counts as 30 days (2592000000 ms). A year counts as 365 days.
    const Case found[] = {
        {"1D", 86400000, 3001}, {"1d", 86400000, 3001}, {"1M", 60000, 3001}, {"1mon", 2592000000LL, 3001},
        {"tick", 0, 3000}, {"L2Thousand", 86400000, 1803}, {"l2quote", 0, 1010}, {"pershareindex", 86400000, 7008},
        {"1y", 31536000000LL, 3001},
    };
    for (const Case& c : found) {
        SCOPED_TRACE(c.name);
        long long period = -1;
        int metaId = -1;
        EXPECT_TRUE(se::lookupPeriod(c.name, period, metaId));
        EXPECT_EQ(period, c.period);
        EXPECT_EQ(metaId, c.metaId);
    }
    // The match is exact apart from case: the trailing space in "tick " is not trimmed, and a miss
    // leaves both outputs at -1.
    for (const char* name : {"2m", "", "tick ", "1min"}) {
        SCOPED_TRACE(name);
        long long period = -1;
        int metaId = -1;
        EXPECT_FALSE(se::lookupPeriod(name, period, metaId));
        EXPECT_EQ(period, -1);
        EXPECT_EQ(metaId, -1);
    }
    // Pins the table's size, so adding or removing a period means changing this number too.
    EXPECT_EQ(se::g_periodTable.size(), 29u);
}

TEST(RequestHelpersTest, CodeMarketTextsSplitOnlyAtExactlyOneDot) {
    struct Case {
        const char* text;
        bool splits;
        const char* code;
        const char* market;
    };
    // One dot is enough even when a side is empty, so ".SH" splits into an empty code and "SH".
    // With no dot or two, both outputs keep "old".
    const Case cases[] = {
        {"600000.SH", true, "600000", "SH"}, {".SH", true, "", "SH"}, {"SH.", true, "SH", ""},
        {"SH", false, "old", "old"},         {"A.B.C", false, "old", "old"}, {"", false, "old", "old"},
        {"..", false, "old", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string market = "old", code = "old";
        // The market output comes before the code output, the reverse of their order in the text.
        EXPECT_EQ(se::splitCodeMarket(c.text, market, code), c.splits);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(market, c.market);
    }
}

TEST(RequestHelpersTest, TextsConvertBetweenGbkAndUtf8AndBack) {
    // The same two characters take six bytes in UTF-8 and four in GBK; ASCII text is the same in
    // both.
    const std::string utf8 = "\xE7\xB3\xBB\xE7\xBB\x9F";  // 系统
    const std::string gbk = "\xCF\xB5\xCD\xB3";
    EXPECT_EQ(se::utf8ToGbk(utf8), gbk);
    EXPECT_EQ(se::gbkToUtf8(gbk), utf8);
    EXPECT_EQ(se::gbkToUtf8("SH600000"), "SH600000");
}

TEST(RequestHelpersTest, SectorFileGivesTheMembersOfTheFirstMatchingLine) {
    TempFolder folder;
    const std::string path = folder.write("sector.txt",
                                          "S0;SH,600001,1\n"
                                          "S1;SH,600000,0.5;;000001.SZ,0.3;X\n"
                                          "S1;SZ,000002,1\n"
                                          "S2\r\n");
    std::map<std::string, std::vector<std::string>> sectors = {{"S1", {"kept"}}};
    se::readSectorFile(path, sectors, "S1");
    // Members are appended after "kept". "SH,600000,0.5" has three parts and becomes "600000.SH";
    // "000001.SZ,0.3" has two and keeps its first; the empty field is skipped; "X" has one part
    // and gives an empty text. The second S1 line is not read, so 000002 is absent.
    EXPECT_EQ(sectors["S1"], (std::vector<std::string>{"kept", "600000.SH", "000001.SZ", ""}));
    EXPECT_EQ(sectors.size(), 1u);
    // The "\r" stays part of the line, so "S2" does not match; a missing sector or file adds nothing.
    for (const std::string& name : {std::string("S2"), std::string("S9")}) se::readSectorFile(path, sectors, name);
    se::readSectorFile(folder.path("missing.txt"), sectors, "S1");
    // Still one entry: a name that is not found does not get an empty list of its own.
    EXPECT_EQ(sectors.size(), 1u);
    se::readSectorFile(path, sectors, "S2\r");
    EXPECT_EQ(sectors["S2\r"], std::vector<std::string>());
}

}  // namespace
}  // namespace tickhub_test
