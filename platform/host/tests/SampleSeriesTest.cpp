/*
 * Checks the readers that turn CSV text into sample series, trading days, sessions, dividends,
 * index weights, rates, instruments and financial values. The tests write small files to a
 * temporary folder, read them back, compare the parsed values, and then feed in malformed content.
 * The readers share one contract: they return false, put the path and usually a line number into
 * the error, and leave the caller's container as it was. The last test runs readSampleFolder over
 * a whole tree, where the good files must survive next to the bad ones.
 */
#include "SampleSeries.h"

#include "quoter/BuySellData.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "utils/DateTime.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {
namespace {

const std::string kHeader = "time,open,high,low,close,volume,amount,realtime\n";

// historyCount is the number of leading rows whose realtime flag is 0. Here the flags are 0, 0, 1,
// so bars 0 and 1 are history and bar 2 is the realtime tail.
TEST(SampleSeries, ReadsBarsAndSplitsHistoryFromTheRealtimeTail) {
    TempFolder folder;
    // One row ends in a carriage return and line feed and a blank line separates two others;
    // neither may disturb the last field or the number of bars.
    const std::string path = folder.write("600000.SH_3001_86400000.csv",
                                          kHeader +
                                              "20250102,10.0,10.5,9.8,10.2,1200,12240.5,0\r\n"
                                              "20250103,10.2,10.4,10.0,10.1,900,9090,0\n"
                                              "\n"
                                              "20250106 150000,10.1,10.9,10.1,10.8,1500,16200,1\n");
    SampleSeries series;
    std::string error;
    ASSERT_TRUE(readSampleSeries(path, series, error)) << error;
    ASSERT_EQ(series.bars.size(), 3u);
    EXPECT_EQ(series.historyCount, 2u);
    // The bars are held through a base type. The cast to a reference throws if the reader made
    // another record type, which fails the test.
    const auto& first = dynamic_cast<const quoter::KLineData&>(*series.bars[0]);
    // A date without a time of day stands for midnight, hence the 0.
    EXPECT_EQ(first.time, utils::timeToMilliseconds(20250102, 0));
    EXPECT_DOUBLE_EQ(first.open, 10.0);
    EXPECT_DOUBLE_EQ(first.high, 10.5);
    EXPECT_DOUBLE_EQ(first.low, 9.8);
    EXPECT_DOUBLE_EQ(first.close, 10.2);
    EXPECT_EQ(first.volume, 1200);
    EXPECT_DOUBLE_EQ(first.amount, 12240.5);
    // With a time part the digits are hours, minutes and seconds, so 150000 is 15:00:00.
    EXPECT_EQ(series.bars[2]->time, utils::timeToMilliseconds(20250106, 150000));
}

TEST(SampleSeries, MalformedFilesAreReportedWithTheirLineAndLeaveTheSeriesAlone) {
    // The first field only labels the case in the failure trace.
    struct Case {
        const char* why;
        std::string content;
        std::string expected;  // the error after the path
    };
    const std::string good = "20250102,10,11,9,10.5,100,1050,0\n";
    const Case cases[] = {
        {"empty file", "", " line 0: the header must be \"time,open,high,low,close,volume,amount,realtime\""},
        {"other header", "time,close\n" + good, " line 1: the header must be"},
        {"missing field", kHeader + "20250102,10,11,9,10.5,100,1050\n", " line 2: expected 8 fields, found 7"},
        {"bad time", kHeader + "2025-01-02,10,11,9,10.5,100,1050,0\n",
         " line 2: time \"2025-01-02\" is not YYYYMMDD or YYYYMMDD hhmmss"},
        {"bad price", kHeader + good + "20250103,10,11,x,10.5,100,1050,0\n", " line 3: low \"x\" is not a number"},
        {"price with trailing text", kHeader + "20250102,10,11,9,10.5abc,100,1050,0\n",
         " line 2: close \"10.5abc\" is not a number"},
        {"fractional volume", kHeader + "20250102,10,11,9,10.5,100.5,1050,0\n",
         " line 2: volume \"100.5\" is not a whole number"},
        {"realtime flag", kHeader + "20250102,10,11,9,10.5,100,1050,yes\n",
         " line 2: realtime \"yes\" is neither 0 nor 1"},
        {"same time twice", kHeader + good + good, " line 3: time \"20250102\" is not later than the line before"},
        {"history after realtime", kHeader + "20250102,10,11,9,10.5,100,1050,1\n20250103,10,11,9,10.5,100,1050,0\n",
         " line 3: a history record follows a realtime record; realtime records come last"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = folder.write("bad.csv", c.content);
        SampleSeries series;
        // An arbitrary marker: a reader that resets the count before it fails would turn the 7
        // into 0.
        series.historyCount = 7;
        std::string error;
        EXPECT_FALSE(readSampleSeries(path, series, error));
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. It is needed because the "other header" case gives just the beginning of its
        // message.
        EXPECT_EQ(error.rfind(path + c.expected, 0), 0u) << error;
        EXPECT_EQ(series.historyCount, 7u);
        EXPECT_TRUE(series.bars.empty());
    }
    // A file that cannot be opened has no line to blame, so its message carries a colon and no
    // number.
    std::string error;
    SampleSeries series;
    EXPECT_FALSE(readSampleSeries(folder.path() + "/absent.csv", series, error));
    EXPECT_EQ(error, folder.path() + "/absent.csv: cannot be read");
}

// A name has the form code.market_kind_period.csv, while the key lists the market first:
// "600000.SH_3001_60000.csv" becomes SH, 600000, 3001, 60000.
TEST(SampleSeries, FileNamesAreExactlySeriesKeysOfKLinesOrTicks) {
    struct Case {
        const char* name;
        bool valid;
        quoter::TSMetaInfo meta;
    };
    // The period has to suit the kind: 3000 takes only 0, whereas 3001 and 4002 need a positive
    // length. The text must also be what the key itself would print, so 060000 is refused although
    // it has the value 60000; otherwise two file names could mean the same series. An empty code
    // or market is refused as well.
    const Case cases[] = {
        {"600000.SH_3001_86400000.csv", true, {"SH", "600000", 3001, 86400000}},
        {"600000.SH_3001_60000.csv", true, {"SH", "600000", 3001, 60000}},
        {"IF.IF.CFE_3001_60000.csv", true, {"CFE", "IF.IF", 3001, 60000}},  // the market follows the last dot
        {"600000.SH_3000_0.csv", true, {"SH", "600000", 3000, 0}},
        {"600000.SH_3000_60000.csv", false, {}},                            // ticks have no bar length
        {"600000.SH_4002_86400000.csv", true, {"SH", "600000", 4002, 86400000}},  // buy and sell volumes
        {"600000.SH_4002_0.csv", false, {}},                                // have a bar length
        {"600000.SH_1010_0.csv", false, {}},                                // nor are level-2 quotes served
        {"600000.SH_3001_060000.csv", false, {}},                           // not the key's own text
        {"600000.SH_3001_-60000.csv", false, {}},
        {"600000.SH_3001_0.csv", false, {}},
        {"600000SH_3001_60000.csv", false, {}},
        {".SH_3001_60000.csv", false, {}},
        {"600000._3001_60000.csv", false, {}},
        {"600000.SH_3001.csv", false, {}},
        {"600000.SH_3001_60000.txt", false, {}},
        {"_3001_60000.csv", false, {}},
        {".csv", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values that no case expects, so a rejected name that still wrote part of the key would
        // be noticed.
        const quoter::TSMetaInfo before{"unchanged", "x", 1, 2};
        quoter::TSMetaInfo meta = before;
        EXPECT_EQ(sampleMetaOfFileName(c.name, meta), c.valid);
        // On success the whole key is compared, on rejection the untouched starting value.
        EXPECT_EQ(meta, c.valid ? c.meta : before);
    }
}

// The header alone selects the kind of record: the malformed files below are named bad.csv, which
// holds no kind, and are still judged as buy and sell volumes.
TEST(SampleSeries, ReadsBuyAndSellVolumes) {
    TempFolder folder;
    // 4200000000 is above 2147483647, the largest signed 32-bit value, so a reader that parses
    // volumes as int would fail here.
    const std::string path = folder.write("600000.SH_4002_86400000.csv",
                                          "time,buyVolume,sellVolume,realtime\n"
                                          "20251216,4200000000,3100,0\n"
                                          "20251217,52,61,1\n");
    SampleSeries series;
    std::string error;
    ASSERT_TRUE(readSampleSeries(path, series, error)) << error;
    // The kind is reported with the series, which lets a folder read compare it with the kind in
    // the file name.
    EXPECT_EQ(series.metaId, 4002);
    ASSERT_EQ(series.bars.size(), 2u);
    EXPECT_EQ(series.historyCount, 1u);
    const auto& first = dynamic_cast<const quoter::BuySellData&>(*series.bars[0]);
    EXPECT_EQ(first.time, utils::timeToMilliseconds(20251216, 0));
    EXPECT_EQ(first.buyVolume, 4200000000);
    EXPECT_EQ(first.sellVolume, 3100);
    // Volumes are whole numbers and the message names the column, so the two volume columns can be
    // told apart.
    const struct {
        const char* line;
        const char* expected;
    } bad[] = {
        {"20251216,1,2\n", " line 2: expected 4 fields, found 3"},
        {"20251216,1.5,2,0\n", " line 2: buyVolume \"1.5\" is not a whole number"},
        {"20251216,1,x,0\n", " line 2: sellVolume \"x\" is not a whole number"},
    };
    for (const auto& b : bad) {
        const std::string badPath = folder.write("bad.csv", std::string("time,buyVolume,sellVolume,realtime\n") + b.line);
        EXPECT_FALSE(readSampleSeries(badPath, series, error));
        EXPECT_EQ(error, badPath + b.expected);
    }
}

// Nineteen columns. The four price and volume ladders, askPrice to bidVol, each pack five numbers
// into one comma field with | between them, which keeps the number of columns fixed.
const std::string kTickHeader =
    "time,lastPrice,open,high,low,lastClose,amount,volume,pvolume,stockStatus,openInt,transactionNum,"
    "lastSettlementPrice,settlementPrice,askPrice,bidPrice,askVol,bidVol,realtime\n";

// The second row differs from the first mainly in being realtime, so of two ticks one counts as
// history.
TEST(SampleSeries, ReadsTicksWithTheirFiveLevels) {
    TempFolder folder;
    const std::string path = folder.write(
        "600000.SH_3000_0.csv",
        kTickHeader +
            "20251219 093000,10.34,10.35,10.35,10.34,10.3,32054.5,3100,3100,1,2,1099511627776,0.5,0.25,"
            "10.35|10.36|10.37|10.38|10.39,10.34|10.33|10.32|10.31|10.30,5100|1900|8800|600|1800,1|2|3|4|5,0\n"
            "20251219 093003,10.35,10.35,10.35,10.34,10.3,35159,3400,300,0,0,3,0,0,1|1|1|1|1,1|1|1|1|1,1|1|1|1|1,"
            "1|1|1|1|1,1\n");
    SampleSeries series;
    std::string error;
    ASSERT_TRUE(readSampleSeries(path, series, error)) << error;
    EXPECT_EQ(series.metaId, 3000);
    ASSERT_EQ(series.bars.size(), 2u);
    EXPECT_EQ(series.historyCount, 1u);
    const auto& tick = dynamic_cast<const quoter::QuoterAllData&>(*series.bars[0]);
    // The leading zero of 093000 is dropped in the number, as a C++ literal starting with 0 would
    // be octal.
    EXPECT_EQ(tick.time, utils::timeToMilliseconds(20251219, 93000));
    EXPECT_DOUBLE_EQ(tick.lastPrice, 10.34);
    EXPECT_DOUBLE_EQ(tick.lastClose, 10.3);
    EXPECT_DOUBLE_EQ(tick.amount, 32054.5);
    EXPECT_EQ(tick.volume, 3100);
    EXPECT_EQ(tick.pvolume, 3100);
    EXPECT_EQ(tick.stockStatus, 1);
    EXPECT_EQ(tick.openInt, 2);
    // 1099511627776 is 2 to the power of 40 and does not fit into 32 bits. The shift is done on an
    // int64_t for the same reason.
    EXPECT_EQ(tick.transactionNum, int64_t{1} << 40);
    EXPECT_DOUBLE_EQ(tick.lastSettlementPrice, 0.5);
    EXPECT_DOUBLE_EQ(tick.settlementPrice, 0.25);
    // Levels keep the order of the text, with index 0 for the first number: askPrice[4] is the
    // fifth, 10.39, and askVol[3] the fourth, 600. Checking different positions in the ladders
    // catches a shifted index or two swapped columns.
    EXPECT_DOUBLE_EQ(tick.askPrice[4], 10.39);
    EXPECT_DOUBLE_EQ(tick.bidPrice[0], 10.34);
    EXPECT_EQ(tick.askVol[3], 600);
    EXPECT_EQ(tick.bidVol[4], 5);

    // The simplest valid tick. Doubled in the last case, its second copy fails only because its
    // time is not later.
    const std::string good = "20251219 093000,1,1,1,1,1,1,1,1,0,0,1,0,0,1|1|1|1|1,1|1|1|1|1,1|1|1|1|1,1|1|1|1|1,0\n";
    // A ladder with four levels and one with a letter in it give the same message, which quotes
    // the whole field and not the single bad number.
    const struct {
        std::string line;
        std::string expected;
    } cases[] = {
        {"20251219 093000,1,1\n", " line 2: expected 19 fields, found 3"},
        {"20251219 093000,1,1,1,1,1,1,1,1,0,0,1,0,0,1|1|1|1,1|1|1|1|1,1|1|1|1|1,1|1|1|1|1,0\n",
         " line 2: askPrice \"1|1|1|1\" is not five numbers separated by |"},
        {"20251219 093000,1,1,1,1,1,1,1.5,1,0,0,1,0,0,1|1|1|1|1,1|1|1|1|1,1|1|1|1|1,1|1|1|1|1,0\n",
         " line 2: volume \"1.5\" is not a whole number"},
        {"20251219 093000,1,1,1,1,1,1,1,1,0,0,1,0,0,1|1|1|1|1,1|1|1|1|1,1|1|1|1|1,1|1|x|1|1,0\n",
         " line 2: bidVol \"1|1|x|1|1\" is not five numbers separated by |"},
        {good + good, " line 3: time \"20251219 093000\" is not later than the line before"},
    };
    for (const auto& c : cases) {
        const std::string bad = folder.write("bad.csv", kTickHeader + c.line);
        // Fresh for each case, so nothing read by an earlier case can influence this one.
        SampleSeries untouched;
        EXPECT_FALSE(readSampleSeries(bad, untouched, error)) << c.line;
        EXPECT_EQ(error, bad + c.expected);
    }
}

// Days are stored as the milliseconds of their midnight, strictly ascending. Carriage returns and
// the blank line in the first file must leave just two days.
TEST(SampleSeries, TradingDaysAreAscendingDates) {
    TempFolder folder;
    std::vector<int64_t> days;
    std::string error;
    ASSERT_TRUE(readTradingDays(folder.write("SH.csv", "date\r\n20251218\r\n\r\n20251219\r\n"), days, error)) << error;
    EXPECT_EQ(days, (std::vector<int64_t>{utils::timeToMilliseconds(20251218, 0), utils::timeToMilliseconds(20251219, 0)}));
    // Unlike the time column of a series, a day may not carry a time of day, so "20251218 093000"
    // is refused here. Repeating a date is an error too, since a day is either listed once or not
    // at all.
    const struct {
        const char* content;
        const char* expected;
    } cases[] = {
        {"", " line 0: the header must be \"date\""},
        {"day\n20251218\n", " line 1: the header must be \"date\""},
        {"date\n2025-12-18\n", " line 2: date \"2025-12-18\" is not YYYYMMDD"},
        {"date\n20251218 093000\n", " line 2: date \"20251218 093000\" is not YYYYMMDD"},
        {"date\n20251218\n20251218\n", " line 3: date \"20251218\" is not later than the line before"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.write("bad.csv", c.content);
        // A single value that is not a real day here, to show that a failed read does not replace
        // the vector.
        std::vector<int64_t> kept = {7};
        EXPECT_FALSE(readTradingDays(path, kept, error)) << c.content;
        EXPECT_EQ(error, path + c.expected);
        EXPECT_EQ(kept, std::vector<int64_t>{7});
    }
}

// A session maps its start to its end in milliseconds from midnight, and negative values lie on
// the evening before: -10800000 is 21:00 and -3600000 is 23:00 of the previous day, while 32400000
// to 36900000 is 9:00 to 10:15.
TEST(SampleSeries, TradingSessionsAreAscendingOffsetsFromMidnight) {
    TempFolder folder;
    std::map<int64_t, int64_t> sessions;
    std::string error;
    ASSERT_TRUE(readTradingSessions(folder.write("SF.csv", "start,end\r\n-10800000,-3600000\r\n\r\n32400000,36900000\n"),
                                    sessions, error))
        << error;
    EXPECT_EQ(sessions, (std::map<int64_t, int64_t>{{-10800000, -3600000}, {32400000, 36900000}}));
    // 86400000 is one day, so 86400001 is one millisecond too far. In the last case the second
    // session starts at 40000000, before the first ends at 41400000. An overlap is blamed on the
    // later line, the others on their own.
    const struct {
        const char* content;
        const char* expected;
    } cases[] = {
        {"begin,end\n", " line 1: the header must be \"start,end\""},
        {"start,end\n34200000\n", " line 2: expected 2 fields, found 1"},
        {"start,end\n41400000,34200000\n", " line 2: session \"41400000,34200000\" is not start < end within a day either side of midnight"},
        {"start,end\n0,86400001\n", " line 2: session \"0,86400001\" is not start < end within a day either side of midnight"},
        {"start,end\n09:30,11:30\n", " line 2: session \"09:30,11:30\" is not start < end within a day either side of midnight"},
        {"start,end\n34200000,41400000\n40000000,54000000\n", " line 3: session \"40000000,54000000\" starts before the one before ends"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.write("bad.csv", c.content);
        // The pair is far too small to come from one of the files, so it can only be the entry
        // that was there before.
        std::map<int64_t, int64_t> kept = {{1, 2}};
        EXPECT_FALSE(readTradingSessions(path, kept, error)) << c.content;
        EXPECT_EQ(error, path + c.expected);
        EXPECT_EQ(kept, (std::map<int64_t, int64_t>{{1, 2}}));
    }
}

// Dates may repeat but not go back, a looser rule than for days and rates, because several actions
// can fall on one date. They stay separate records in file order.
TEST(SampleSeries, DividendsAreActionsInDateOrder) {
    TempFolder folder;
    std::vector<quoter::DividendRecord> records;
    std::string error;
    const std::string header = "date,interest,stockBonus,stockGift,allotNum,allotPrice,gugai,dr\n";
    ASSERT_TRUE(readDividends(folder.write("600000.SH.csv", header + "20250718,0.45,0,0,0,0,0,1.04\r\n\n"
                                                                     "20250718,0.1,0.2,0.3,0.4,5.5,1,1.2\n"),
                              records, error))
        << error;
    ASSERT_EQ(records.size(), 2u);
    // Written as a literal and not through timeToMilliseconds, so this also pins the time zone in
    // which dates are read.
    EXPECT_EQ(records[0].time, 1752768000000);  // 2025-07-18 00:00 in UTC+8
    // Exact comparison works because the text and the literal are the same decimal and round to
    // the same double.
    EXPECT_EQ(records[0].interest, 0.45);
    EXPECT_EQ(records[1].time, records[0].time) << "two actions may share a date";
    EXPECT_EQ(records[1].allotPrice, 5.5);
    EXPECT_EQ(records[1].gugai, 1);
    EXPECT_EQ(records[1].dr, 1.2);
    // The message for a bad decimal quotes only the text, but the one for gugai also names the
    // column, since that field must be whole. The last case goes from the 18th back to the 17th
    // and is reported on the later line.
    const struct {
        std::string content;
        const char* expected;
    } cases[] = {
        {"date,interest\n", " line 1: the header must be \"date,interest,stockBonus,stockGift,allotNum,allotPrice,gugai,dr\""},
        {header + "20250718,0.45\n", " line 2: expected 8 fields, found 2"},
        {header + "2025-07-18,0,0,0,0,0,0,1\n", " line 2: date \"2025-07-18\" is not YYYYMMDD"},
        {header + "20250718,x,0,0,0,0,0,1\n", " line 2: \"x\" is not a number"},
        {header + "20250718,0,0,0,0,0,0.5,1\n", " line 2: gugai \"0.5\" is not a whole number"},
        {header + "20250718,0,0,0,0,0,0,1\n20250717,0,0,0,0,0,0,1\n", " line 3: date \"20250717\" is earlier than the line before"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.write("bad.csv", c.content);
        // Starts with one default record, so both clearing and appending would change the size.
        std::vector<quoter::DividendRecord> kept(1);
        EXPECT_FALSE(readDividends(path, kept, error)) << c.content;
        EXPECT_EQ(error, path + c.expected);
        EXPECT_EQ(kept.size(), 1u);
    }
}

// A weight of 0 is valid and keeps its member in the map, so a stock without weight differs from
// one that is not listed.
TEST(SampleSeries, IndexWeightsAreOneWeightPerMember) {
    TempFolder folder;
    std::map<std::string, double> weights;
    std::string error;
    const std::string header = "stock,weight\n";
    ASSERT_TRUE(readIndexWeights(folder.write("SH000300.csv", header + "SH600000,0.5621\r\n\nSZ000001,0\n"), weights,
                                 error))
        << error;
    EXPECT_EQ(weights, (std::map<std::string, double>{{"SH600000", 0.5621}, {"SZ000001", 0.0}}));
    // The limits are 0 and 100, tried just outside with -0.1 and 100.5. A stock listed twice is
    // refused, even with a different weight, instead of letting one of the rows win silently.
    const struct {
        std::string content;
        const char* expected;
    } cases[] = {
        {"stock\n", " line 1: the header must be \"stock,weight\""},
        {header + "SH600000\n", " line 2: expected 2 fields, found 1"},
        {header + ",0.5\n", " line 2: the stock is empty"},
        {header + "SH600000,heavy\n", " line 2: weight \"heavy\" is not a number from 0 to 100"},
        {header + "SH600000,-0.1\n", " line 2: weight \"-0.1\" is not a number from 0 to 100"},
        {header + "SH600000,100.5\n", " line 2: weight \"100.5\" is not a number from 0 to 100"},
        {header + "SH600000,1\nSH600000,2\n", " line 3: stock \"SH600000\" is listed twice"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.write("bad.csv", c.content);
        std::map<std::string, double> kept{{"kept", 1.0}};
        EXPECT_FALSE(readIndexWeights(path, kept, error)) << c.content;
        EXPECT_EQ(error, path + c.expected);
        EXPECT_EQ(kept, (std::map<std::string, double>{{"kept", 1.0}}));
    }
}

// Rates are keyed by the midnight of their day and may be negative, as -0.25 shows, so only the
// number format is checked and no range.
TEST(SampleSeries, RatesAreValuesByAscendingDay) {
    TempFolder folder;
    std::map<int64_t, double> rates;
    std::string error;
    const std::string header = "date,rate\n";
    ASSERT_TRUE(readRates(folder.write("CGB10Y.csv", header + "20250102,1.6025\r\n20250701,-0.25\n"), rates, error))
        << error;
    EXPECT_EQ(rates, (std::map<int64_t, double>{{utils::timeToMilliseconds(20250102, 0), 1.6025},
                                                {utils::timeToMilliseconds(20250701, 0), -0.25}}));
    // 20251332 has eight digits but a month 13, so counting digits is not enough for a date. An
    // empty rate is an error and does not become 0.
    const struct {
        std::string content;
        const char* expected;
    } cases[] = {
        {"date,value\n", " line 1: the header must be \"date,rate\""},
        {header + "20250102,1,2\n", " line 2: expected 2 fields, found 3"},
        {header + "20250102 093000,1\n", " line 2: date \"20250102 093000\" is not YYYYMMDD"},
        {header + "20251332,1\n", " line 2: date \"20251332\" is not YYYYMMDD"},
        {header + "20250102,\n", " line 2: rate \"\" is not a number"},
        {header + "20250102,1\n20250102,2\n", " line 3: date \"20250102\" is not later than the line before"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.write("bad.csv", c.content);
        std::map<int64_t, double> kept{{1, 1.0}};
        EXPECT_FALSE(readRates(path, kept, error)) << c.content;
        EXPECT_EQ(error, path + c.expected);
        EXPECT_EQ(kept, (std::map<int64_t, double>{{1, 1.0}}));
    }
}

// The rest of a line after code, lot and tick: name, prices, dates, share counts, catalogue values.
const std::string kInstrumentHeader = "code,volumeMultiple,priceTick,name,preClose,upStopPrice,downStopPrice,openDate,expireDate,floatVolume,totalVolume,catalogue\n";
// Opens with the comma that follows priceTick and supplies the other nine fields: an empty name,
// seven zeros and an empty catalogue. Together with code, multiple and tick that makes the twelve
// fields a line must have.
const std::string kPlainRest = ",,0,0,0,0,0,0,0,";

// Rows are keyed by code. The first one fills every column and the second leaves out whatever may
// be empty, so both ends of what is allowed are covered.
TEST(SampleSeries, InstrumentsAreListedOncePerCode) {
    TempFolder folder;
    std::map<std::string, SampleInstrument> instruments;
    std::string error;
    // The catalogue field packs typed values as kind letter, number, equals sign and value, with |
    // between them, so it can grow without new columns.
    ASSERT_TRUE(readInstruments(folder.write("SH.csv", "code,volumeMultiple,priceTick,name,preClose,upStopPrice,downStopPrice,openDate,expireDate,floatVolume,totalVolume,catalogue\r\n600000,100,0.01,浦发银行,10.03,11.03,9.03,19991110,0,"
                                                       "1234.9,29352170000,S2=SH|I2004=6551|L4000=20260325|D3008=2.95|B1000=1\r\n"
                                                       "\r\n510050,1,0.001" + kPlainRest + "\n"),
                                instruments, error))
        << error;
    ASSERT_EQ(instruments.size(), 2u);
    const SampleInstrument& bank = instruments.at("600000");
    EXPECT_EQ(bank.volumeMultiple, 100);
    EXPECT_DOUBLE_EQ(bank.priceTick, 0.01);
    EXPECT_EQ(bank.name, "浦发银行");
    EXPECT_DOUBLE_EQ(bank.preClose, 10.03);
    EXPECT_DOUBLE_EQ(bank.upStopPrice, 11.03);
    EXPECT_DOUBLE_EQ(bank.downStopPrice, 9.03);
    EXPECT_EQ(bank.openDate, 19991110);
    EXPECT_DOUBLE_EQ(bank.floatVolume, 1234.9);
    // The kind letter picks the map and the number becomes the key: S2=SH goes to texts under 2,
    // I2004=6551 to ints, L4000 to longs, D3008 to doubles and B1000=1 to bools as true. Comparing
    // whole maps also shows that no value landed in a second one.
    EXPECT_EQ(bank.texts, (std::map<int, std::string>{{2, "SH"}}));
    EXPECT_EQ(bank.ints, (std::map<int, int>{{2004, 6551}}));
    EXPECT_EQ(bank.longs, (std::map<int, int64_t>{{4000, 20260325}}));
    EXPECT_EQ(bank.doubles, (std::map<int, double>{{3008, 2.95}}));
    EXPECT_EQ(bank.bools, (std::map<int, bool>{{1000, true}}));
    // The code is kept in the record as well as in the key, so a record can be used without its
    // map.
    EXPECT_EQ(instruments.at("510050").code, "510050");
    EXPECT_DOUBLE_EQ(instruments.at("510050").priceTick, 0.001);
    EXPECT_TRUE(instruments.at("510050").texts.empty());
    const std::string header = kInstrumentHeader;
    // A multiple below 1 and a tick of 0 are refused, while the prices after them may be 0. In the
    // catalogue an unknown letter, a missing equals sign and a value that does not suit its letter
    // have separate messages. With several values only the bad one is quoted: "S2=SH|I2001=1.5"
    // reports I2001=1.5.
    const struct {
        std::string content;
        std::string expected;
    } cases[] = {
        {"", " line 0: the header must be \"code,volumeMultiple,priceTick,name,preClose,upStopPrice,downStopPrice,openDate,expireDate,floatVolume,totalVolume,catalogue\""},
        {"code,volumeMultiple,priceTick\n600000,100,0.01\n", " line 1: the header must be \"code,volumeMultiple,priceTick,name,preClose,upStopPrice,downStopPrice,openDate,expireDate,floatVolume,totalVolume,catalogue\""},
        {header + "600000,100\n", " line 2: expected 12 fields, found 2"},
        {header + ",100,0.01" + kPlainRest + "\n", " line 2: the code is empty"},
        {header + "600000,0,0.01" + kPlainRest + "\n", " line 2: volumeMultiple \"0\" is not a whole number of at least 1"},
        {header + "600000,1.5,0.01" + kPlainRest + "\n",
         " line 2: volumeMultiple \"1.5\" is not a whole number of at least 1"},
        {header + "600000,100,0" + kPlainRest + "\n", " line 2: priceTick \"0\" is not a number above 0"},
        {header + "600000,100,tick" + kPlainRest + "\n", " line 2: priceTick \"tick\" is not a number above 0"},
        {header + "600000,100,0.01" + kPlainRest + "\n600000,100,0.01" + kPlainRest + "\n",
         " line 3: the code 600000 is listed twice"},
        {header + "600000,100,0.01,n,x,0,0,0,0,0,0,\n", " line 2: preClose \"x\" is not a number"},
        {header + "600000,100,0.01,n,0,0,0,2025-01-01,0,0,0,\n", " line 2: openDate \"2025-01-01\" is not a whole number"},
        {header + "600000,100,0.01,n,0,0,0,0,0,0,0,X2=1\n", " line 2: catalogue value \"X2=1\" has no kind S, I, L, D or B"},
        {header + "600000,100,0.01,n,0,0,0,0,0,0,0,I2001\n", " line 2: catalogue value \"I2001\" is not <kind><id>=<value>"},
        {header + "600000,100,0.01,n,0,0,0,0,0,0,0,S2=SH|I2001=1.5\n",
         " line 2: catalogue value \"I2001=1.5\" does not fit its kind"},
        {header + "600000,100,0.01,n,0,0,0,0,0,0,0,B1000=yes\n", " line 2: catalogue value \"B1000=yes\" does not fit its kind"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.write("bad.csv", c.content);
        // One entry under a key no file uses; size and key are both checked below, so swapping it
        // for a row of the file would show too.
        std::map<std::string, SampleInstrument> kept = {{"kept", SampleInstrument{}}};
        EXPECT_FALSE(readInstruments(path, kept, error)) << c.content;
        EXPECT_EQ(error, path + c.expected);
        EXPECT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept.count("kept"), 1u);
    }
}

// Values are grouped under market, code, table and column. The two rows share these four and
// differ in their dates, so they become one key with two entries in file order.
TEST(SampleSeries, FinancialValuesByInstrumentAndField) {
    TempFolder folder;
    SampleFinancials values;
    std::string error;
    ASSERT_TRUE(readFinancialValues(folder.write("values.csv", "market,code,table,column,reportTime,announceTime,value\n"
                                                               "SH,600000,Income,net_profit,20241231,20250328,5.5\n"
                                                               "SH,600000,Income,net_profit,20250331,20250429,1.5\n"),
                                    values, error))
        << error;
    // The index operator would add an empty list for a missing key, so the size is asserted before
    // element 1 is read.
    const auto& profit = values[{"SH", "600000", "Income", "net_profit"}];
    ASSERT_EQ(profit.size(), 2u);
    EXPECT_EQ(profit[1].reportTime, utils::timeToMilliseconds(20250331, 0));
    EXPECT_EQ(profit[1].announceTime, utils::timeToMilliseconds(20250429, 0));
    EXPECT_EQ(profit[1].value, 1.5);
    const char* const header = "market,code,table,column,reportTime,announceTime,value\n";
    // 2025032 has one digit too few. Both date columns are checked, and the message says which of
    // them was wrong.
    const struct {
        std::string content;
        const char* expected;
    } cases[] = {
        {"market,code\n", " line 1: the header must be \"market,code,table,column,reportTime,announceTime,value\""},
        {std::string(header) + "SH,600000,Income\n", " line 2: 7 fields expected, 3 found"},
        {std::string(header) + "SH,600000,I,c,2024-12-31,20250328,1\n", " line 2: reportTime \"2024-12-31\" is not YYYYMMDD"},
        {std::string(header) + "SH,600000,I,c,20241231,2025032,1\n", " line 2: announceTime \"2025032\" is not YYYYMMDD"},
        {std::string(header) + "SH,600000,I,c,20241231,20250328,x\n", " line 2: value \"x\" is not a number"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.write("bad.csv", c.content);
        SampleFinancials kept = values;
        EXPECT_FALSE(readFinancialValues(path, kept, error)) << c.content;
        EXPECT_EQ(error, path + c.expected);
        EXPECT_EQ(kept.size(), 1u);
    }
}

// Builds a tree with a good file for most kinds of sample and a bad one beside it. Reading must go
// on after an error, keep what is good, and report a bad file once with its full path.
TEST(SampleSeries, AFolderKeepsItsGoodSeriesAndReportsEachBadFile) {
    TempFolder folder;
    folder.write("600000.SH_3001_86400000.csv", kHeader + "20250102,10,11,9,10.5,100,1050,0\n");
    // Valid K-line content under a tick name. Name and content would each pass alone; only
    // comparing the two kinds reveals the mismatch.
    const std::string wrongKind = folder.write("600000.SH_3000_0.csv", kHeader + "20250102,10,11,9,10.5,100,1050,0\n");
    std::filesystem::create_directories(folder.path() + "/tradingdays");
    folder.write("tradingdays/SH.csv", "date\n20251218\n20251219\n");
    // The days run backwards, so the whole SZ list is dropped, including its valid first day.
    const std::string badDays = folder.write("tradingdays/SZ.csv", "date\n20251219\n20251218\n");
    std::filesystem::create_directories(folder.path() + "/instruments");
    folder.write("instruments/SH.csv", kInstrumentHeader + "600000,100,0.01" + kPlainRest + "\n");
    const std::string badInstruments = folder.write("instruments/SZ.csv", kInstrumentHeader + "000001\n");
    std::filesystem::create_directories(folder.path() + "/sessions");
    folder.write("sessions/SH.csv", "start,end\n34200000,41400000\n");
    const std::string badSessions = folder.write("sessions/SZ.csv", "start,end\n41400000,34200000\n");
    std::filesystem::create_directories(folder.path() + "/indexweights");
    folder.write("indexweights/SH000300.csv", "stock,weight\nSH600000,0.5\n");
    const std::string badWeights = folder.write("indexweights/SZ399001.csv", "stock,weight\nSZ000001,x\n");
    std::filesystem::create_directories(folder.path() + "/rates");
    folder.write("rates/CGB10Y.csv", "date,rate\n20251218,1.8\n");
    const std::string broken = folder.write("000001.SZ_3001_86400000.csv", kHeader + "20250102,10\n");
    // Its header is fine but the name gives no key, so there is nothing to file the series under,
    // and it is reported instead of skipped.
    const std::string misnamed = folder.write("daily.csv", kHeader);
    // Neither this file nor the strategies folder below may cause an error: a name without the csv
    // ending and an unfamiliar folder are passed over.
    folder.write("README.md", "not a series");
    std::filesystem::create_directories(folder.path() + "/strategies");

    const SampleFolder read = readSampleFolder(folder.path());
    ASSERT_EQ(read.series.size(), 1u);
    const quoter::TSMetaInfo meta{"SH", "600000", 3001, 86400000};
    // Asserted first because the lookup after it throws for a missing key.
    ASSERT_EQ(read.series.count(meta), 1u);
    EXPECT_EQ(read.series.at(meta).bars.size(), 1u);
    std::vector<std::string> errors = read.errors;
    // The order in which a directory lists its entries is unspecified, so both the errors and the
    // expectations are sorted before they are compared.
    std::sort(errors.begin(), errors.end());
    std::vector<std::string> expected = {
        broken + " line 2: expected 8 fields, found 2",
        misnamed + ": the name is not the key of a K-line or tick series such as \"600000.SH_3001_86400000.csv\"",
        wrongKind + ": the name is of kind 3000, the header of kind 3001",
        badDays + " line 3: date \"20251218\" is not later than the line before",
        badInstruments + " line 2: expected 12 fields, found 1",
        badSessions + " line 2: session \"41400000,34200000\" is not start < end within a day either side of midnight",
        badWeights + " line 2: weight \"x\" is not a number from 0 to 100"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(errors, expected);

    // Files in the subfolders are keyed by their name without the ending. Only SH remains here, as
    // SZ must not leave even an empty entry behind.
    EXPECT_EQ(read.tradingDays.size(), 1u);
    EXPECT_EQ(read.tradingDays.at("SH"), (std::vector<int64_t>{utils::timeToMilliseconds(20251218, 0),
                                                               utils::timeToMilliseconds(20251219, 0)}));
    // Two lookups are needed, first the market from the file name and then the code from the row.
    ASSERT_EQ(read.instruments.size(), 1u);
    EXPECT_EQ(read.instruments.at("SH").at("600000").volumeMultiple, 100);
    EXPECT_EQ(read.sessions, (std::map<std::string, std::map<int64_t, int64_t>>{{"SH", {{34200000, 41400000}}}}));
    EXPECT_EQ(read.indexWeights, (std::map<std::string, std::map<std::string, double>>{{"SH000300", {{"SH600000", 0.5}}}}));
    EXPECT_EQ(read.rates, (std::map<std::string, std::map<int64_t, double>>{
                              {"CGB10Y", {{utils::timeToMilliseconds(20251218, 0), 1.8}}}}));

    // A folder that does not exist gives an empty result with one error and no exception. Only the
    // start of the message is compared, since the reason after the last colon can differ between
    // systems.
    const SampleFolder missing = readSampleFolder(folder.path() + "/absent");
    EXPECT_TRUE(missing.series.empty());
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0].rfind(folder.path() + "/absent: cannot be listed: ", 0), 0u);
}

}  // namespace
}  // namespace host
