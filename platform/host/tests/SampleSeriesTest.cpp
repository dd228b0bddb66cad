#include "SampleSeries.h"

#include "quoter/KLineData.h"
#include "utils/DateTime.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace host {
namespace {

const std::string kHeader = "time,open,high,low,close,volume,amount,realtime\n";

TEST(SampleSeries, ReadsBarsAndSplitsHistoryFromTheRealtimeTail) {
    TempFolder folder;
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
    const auto& first = dynamic_cast<const quoter::KLineData&>(*series.bars[0]);
    EXPECT_EQ(first.time, utils::timeToMilliseconds(20250102, 0));
    EXPECT_DOUBLE_EQ(first.open, 10.0);
    EXPECT_DOUBLE_EQ(first.high, 10.5);
    EXPECT_DOUBLE_EQ(first.low, 9.8);
    EXPECT_DOUBLE_EQ(first.close, 10.2);
    EXPECT_EQ(first.volume, 1200);
    EXPECT_DOUBLE_EQ(first.amount, 12240.5);
    EXPECT_EQ(series.bars[2]->time, utils::timeToMilliseconds(20250106, 150000));
}

TEST(SampleSeries, MalformedFilesAreReportedWithTheirLineAndLeaveTheSeriesAlone) {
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
         " line 3: a history bar follows a realtime bar; realtime bars come last"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = folder.write("bad.csv", c.content);
        SampleSeries series;
        series.historyCount = 7;
        std::string error;
        EXPECT_FALSE(readSampleSeries(path, series, error));
        EXPECT_EQ(error.rfind(path + c.expected, 0), 0u) << error;
        EXPECT_EQ(series.historyCount, 7u);
        EXPECT_TRUE(series.bars.empty());
    }
    std::string error;
    SampleSeries series;
    EXPECT_FALSE(readSampleSeries(folder.path() + "/absent.csv", series, error));
    EXPECT_EQ(error, folder.path() + "/absent.csv: cannot be read");
}

TEST(SampleSeries, FileNamesAreExactlySeriesKeysOfKLines) {
    struct Case {
        const char* name;
        bool valid;
        quoter::TSMetaInfo meta;
    };
    const Case cases[] = {
        {"600000.SH_3001_86400000.csv", true, {"SH", "600000", 3001, 86400000}},
        {"600000.SH_3001_60000.csv", true, {"SH", "600000", 3001, 60000}},
        {"IF.IF.CFE_3001_60000.csv", true, {"CFE", "IF.IF", 3001, 60000}},  // the market follows the last dot
        {"600000.SH_3000_60000.csv", false, {}},                            // ticks are not K-lines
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
        const quoter::TSMetaInfo before{"unchanged", "x", 1, 2};
        quoter::TSMetaInfo meta = before;
        EXPECT_EQ(sampleMetaOfFileName(c.name, meta), c.valid);
        EXPECT_EQ(meta, c.valid ? c.meta : before);
    }
}

TEST(SampleSeries, AFolderKeepsItsGoodSeriesAndReportsEachBadFile) {
    TempFolder folder;
    folder.write("600000.SH_3001_86400000.csv", kHeader + "20250102,10,11,9,10.5,100,1050,0\n");
    const std::string broken = folder.write("000001.SZ_3001_86400000.csv", kHeader + "20250102,10\n");
    const std::string misnamed = folder.write("daily.csv", kHeader);
    folder.write("README.md", "not a series");
    std::filesystem::create_directories(folder.path() + "/strategies");

    const SampleFolder read = readSampleFolder(folder.path());
    ASSERT_EQ(read.series.size(), 1u);
    const quoter::TSMetaInfo meta{"SH", "600000", 3001, 86400000};
    ASSERT_EQ(read.series.count(meta), 1u);
    EXPECT_EQ(read.series.at(meta).bars.size(), 1u);
    std::vector<std::string> errors = read.errors;
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{
                          broken + " line 2: expected 8 fields, found 2",
                          misnamed + ": the name is not a K-line series key such as \"600000.SH_3001_86400000.csv\""}));

    const SampleFolder missing = readSampleFolder(folder.path() + "/absent");
    EXPECT_TRUE(missing.series.empty());
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0].rfind(folder.path() + "/absent: cannot be listed: ", 0), 0u);
}

}  // namespace
}  // namespace host
