// The data centre's reference data, read from the JSON files of a folder.
#include "feedwell/DataCenter.h"
#include "feedwell/QuoteSource.h"
#include "utils/DateTime.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Turns a YYYYMMDD number with a zero time part into milliseconds through the library's own
// helper, so the expectations need no fixed millisecond values.
int64_t day(int date) { return utils::timeToMilliseconds(date, 0); }

class DataCenterTest : public ::testing::Test {
protected:
    // The data centre is one instance shared by the whole process. Each test therefore ends by
    // loading a path it never wrote to, so that its data is not left for the next test; errors
    // from that load are ignored.
    void TearDown() override {
        std::vector<std::string> errors;
        se::DataCenter::instance().loadFolder(m_folder.path("none"), errors);
    }
    // Loads whatever the test has written so far and returns the complaints, so files must be
    // written before this is called.
    std::vector<std::string> load() {
        std::vector<std::string> errors;
        se::DataCenter::instance().loadFolder(m_folder.path(), errors);
        return errors;
    }
    TempFolder m_folder;
};

TEST_F(DataCenterTest, AnswersFromTheFolderFiles) {
    m_folder.write("holders.json", R"({"600000.SH": {"top10": [
        {"period": "20250331", "rows": [["A", "t", "100", "x", "1.5", "y", "1"]]},
        {"period": "20250630", "rows": []}]}})");
    m_folder.write("holdernumbers.json", R"({"600000.SH": [{"time": "20250331", "row": ["1", "2", "3", "4", "5", "6"]}]})");
    m_folder.write("capital.json", R"({"600000.SH": {"20250102": 1000, "20250601": 2000.5}})");
    m_folder.write("factors.json", R"({"VALUATION": {"pe": {"600000.SH": {"20250102": 7.5}}}})");
    m_folder.write("horizon.json", R"({"SH": "20251219"})");
    m_folder.write("static.json", R"({"SH_XXXXXX_2011_86400000": {"600000.SH": [["20250102", "x", "1"]]}})");
    EXPECT_TRUE(load().empty());
    se::DataCenter& center = se::DataCenter::instance();

    se::DataCenter::Top10Periods periods;
    center.getTop10ShareHolder("SH", "600000", "top10", "", periods);
    // The period with no rows still counts, so two periods come back, in the order of the file.
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0].first, day(20250331));
    EXPECT_EQ(periods[0].second, (std::vector<std::vector<std::string>>{{"A", "t", "100", "x", "1.5", "y", "1"}}));
    // Clearing first makes sure that an empty result comes from the call and not from leftovers.
    periods.clear();
    center.getTop10ShareHolder("SH", "600000", "other", "", periods);
    EXPECT_TRUE(periods.empty()) << "another selector";

    se::DataCenter::HolderReports reports;
    center.getHolderNumber("SH", "600000", "", reports);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second.size(), 6u);

    std::map<int64_t, double> capital;
    center.queryFinancialField("CAPITALSTRUCTURE", "circulating_capital", 0, "SH", "600000", capital);
    EXPECT_EQ(capital, (std::map<int64_t, double>{{day(20250102), 1000.0}, {day(20250601), 2000.5}}));
    capital.clear();
    // The column exists under CAPITALSTRUCTURE only; asking for the same name under another table
    // must find nothing.
    center.queryFinancialField("BALANCE", "circulating_capital", 0, "SH", "600000", capital);
    EXPECT_TRUE(capital.empty());

    EXPECT_EQ(center.getDataHorizon("SH"), day(20251219));
    // A market absent from horizon.json answers 0 rather than an error.
    EXPECT_EQ(center.getDataHorizon("SZ"), 0);

    std::vector<std::list<double>> values;
    // Here each stock is given as code then market, the reverse of the calls above. Of the four
    // stock and date pairs only 600000.SH on 20250102 has a value in factors.json, so 7.5 comes
    // first and the gaps must be NaN, which keeps them apart from a real zero.
    center.getFactorData({{"600000", "SH"}, {"000001", "SZ"}}, {"VALUATION"}, {"pe"}, {day(20250102), day(20250103)},
                         "key", values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].front(), 7.5);
    EXPECT_TRUE(std::isnan(values[0].back()));
    EXPECT_TRUE(std::isnan(values[1].front()));
    // The centre remembers the cache key passed with the last factor query.
    EXPECT_EQ(center.lastFactorCacheKey(), "key");

    se::DataCenter::StaticRows rows;
    // The static rows are read through the free function and with the full name 600000.SH, which
    // shows that it answers from the same loaded folder.
    kolm::getHistoryStaticData("SH_XXXXXX_2011_86400000", "600000.SH", rows);
    EXPECT_EQ(rows, (se::DataCenter::StaticRows{{"20250102", "x", "1"}}));
}

// A file that cannot be used is reported and holds nothing; the other files still load.
TEST_F(DataCenterTest, BrokenFilesAreReportedAndLeftOut) {
    m_folder.write("capital.json", R"({"600000.SH": {"2025-01-02": 1000}})");
    m_folder.write("horizon.json", R"({"SH": 20251219})");
    m_folder.write("static.json", R"({"K": {"C": [["a", 1]]}})");
    m_folder.write("holders.json", "{not json");
    m_folder.write("holdernumbers.json", R"({"600000.SH": [{"time": "20250331", "row": ["1"]}]})");
    const std::vector<std::string> errors = load();
    // Five files are written but only four are faulty: holdernumbers.json loads even though its
    // row has one entry instead of six. The errors follow the loader's order, holders, capital,
    // horizon, static, and not the order of writing.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("holders.json: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("capital.json: a stock's capital must be a date YYYYMMDD"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("horizon.json: a horizon must be a text"), std::string::npos) << errors[2];
    EXPECT_NE(errors[3].find("static.json: a static row entry must be a text"), std::string::npos) << errors[3];
    se::DataCenter::HolderReports reports;
    se::DataCenter::instance().getHolderNumber("SH", "600000", "", reports);
    EXPECT_EQ(reports.size(), 1u);
    // A rejected horizon file leaves the same answer as an unknown market.
    EXPECT_EQ(se::DataCenter::instance().getDataHorizon("SH"), 0);
}

// The engine's tests give the centre a quote source and read its bars and days through it.
TEST_F(DataCenterTest, BarsAndDatesNeedAQuoteSource) {
    // The quote source is process-wide, so it is cleared here rather than assumed to be absent.
    kolm::setQuoteSubscriber(nullptr);
    EXPECT_FALSE(se::DataCenter::instance().getQuoteSubscriber());
    // The vector starts with a 1 so the check can tell an untouched output from one that was
    // emptied.
    std::vector<int64_t> dates{1};
    se::DataCenter::instance().getMarketTradingDates(dates, "SH");
    EXPECT_EQ(dates, (std::vector<int64_t>{1}));
    quoter::QuoterRecords bars;
    se::DataCenter::instance().queryHistoryBars({"SH", "600000", 3001, 86400000}, {}, 0, bars);
    EXPECT_TRUE(bars.empty());
    // Market names are case-sensitive: SH is known, sh is not.
    EXPECT_TRUE(kolm::getMarkets().count("SH") == 1 && kolm::getMarkets().count("sh") == 0);
}

}  // namespace
