// The holder and turnover module functions, answered from the data centre's files and the quote
// source's daily bars.
#include "enginetest.h"
#include "feedwell/DataCenter.h"
#include "feedwell/QuoteSource.h"
#include "function/pyfunction.h"
#include "loadedstrategies.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/DateTime.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#define HOLDER_FUNCTIONS_TEST KD_ENGINE_SUITE(HolderFunctions)

namespace {

constexpr int64_t kDayMs = 86400000;
int64_t day(int date) { return utils::timeToMilliseconds(date, 0); }

std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// 600000.SH: A and B in 2024-12-31 (B at ratio 0); A, B changed, C new, a 300-byte name, a 6-text
// and an 8-text row in 2025-03-31; A changed in 2025-06-30. 000001.SZ: A with other shares
// and D, in its first period.
std::string holdersJson() {
    const std::string longName = repeated("中", 100);
    return R"({"600000.SH": {"top10": [
        {"period": "20241231", "rows": [["A", "t1", "100", "f", "1.0", "s", "1"], ["B", "t2", "200", "f", "0", "s", "2"]]},
        {"period": "20250331", "rows": [["A", "t1", "100", "f", "1.0", "s", "1"], ["B", "t2", "250", "f", "0.5", "s", "2"],
                                        ["X", "t", "1", "f", "1", "s"], ["Y", "t", "1", "f", "1", "s", "1", "extra"],
                                        ["C", "t3", "300", "f", "2.0", "s", "3"],
                                        [")" + longName + R"(", "t4", "1", "f", "0.1", "s", "4"]]},
        {"period": "20250630", "rows": [["A", "t1", "150", "f", "1.5", "s", "1"]]}]},
      "000001.SZ": {"top10": [{"period": "20250331", "rows": [["A", "t1", "999", "f", "1.0", "s", "1"],
                                                              ["D", "t1", "5", "f", "1.0", "s", "2"]]}]}})";
}

class HOLDER_FUNCTIONS_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        m_strategy = m_strategies.load(testRunParam("holder_functions"), kRaisedHelperSource, m_quotes);
        m_data.write("holders.json", holdersJson());
        m_data.write("holdernumbers.json", R"({"600000.SH": [{"time": "20250331", "row": ["1", "2", "3", "4", "5", "6"]},
                                                             {"time": "20250630", "row": ["1", "2", "3", "4", "5"]}]})");
        m_data.write("capital.json", R"({"600000.SH": {"20250101": 100000, "20250106": 0}})");
        std::vector<std::string> errors;
        se::DataCenter::instance().loadFolder(m_data.path(), errors);
        ASSERT_TRUE(errors.empty()) << errors.front();
        auto bar = [](int date, int64_t volume) {
            auto record = std::make_shared<quoter::KLineData>(day(date));
            record->volume = volume;
            return record;
        };
        m_quotes->store({"SH", "600000", 3001, kDayMs},
                        {bar(20250102, 1000), bar(20250103, 2500), bar(20250106, 700), bar(20250107, -1)});
        m_quotes->store({"SZ", "000001", 3001, kDayMs}, {bar(20250102, 1000)});
        kolm::setQuoteSubscriber(m_quotes);
    }
    void TearDown() override {
        kolm::setQuoteSubscriber(nullptr);
        std::vector<std::string> errors;
        se::DataCenter::instance().loadFolder(m_data.path("none"), errors);
    }

    template <class T>
    T eval(const std::string& expression) {
        return evalInScript<T>(*m_strategy, expression);
    }

    TempFolder m_data;
    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
};

// Each holder's change against the stock's previous report period, in the lists' order: name,
// type, shares, fourth text, ratio, sixth text, rank, label, change, change ratio. Periods before
// the range only serve as the previous period; a stock's first period compares with nothing.
TEST_F(HOLDER_FUNCTIONS_TEST, TopTenHoldersCarryTheirChanges) {
    execInScript(*m_strategy,
                 "holders = get_top10_holder(['600000.SH', '000001.SZ', '600000'], 'top10', '20250101', '20250630', '')\n");
    EXPECT_TRUE(eval<bool>("sorted(holders) == ['000001.SZ', '600000.SH']")) << "600000 has no market: skipped";
    EXPECT_TRUE(eval<bool>("sorted(holders['600000.SH']) == ['20250331000000', '20250630000000']"));
    const std::string march = "holders['600000.SH']['20250331000000']";
    EXPECT_TRUE(eval<bool>(march + "[0][:3] == ['A', 'B', 'C'] and " + march + "[2][:3] == [100, 250, 300]"));
    EXPECT_TRUE(eval<bool>("all(len(l) == 4 for l in " + march + ")")) << "the 6- and 8-text rows are skipped";
    EXPECT_TRUE(eval<bool>(march + "[7] == ['不变', '改变', '新进', '新进']"));
    EXPECT_TRUE(eval<bool>(march + "[8] == [0, 50, 0, 0]"));
    EXPECT_TRUE(eval<bool>("[(v, type(v)) for v in " + march + "[9]] == [(0.0, float), (100.0, float), (0, int), (0, int)]"));
    EXPECT_TRUE(eval<bool>(march + "[4][:2] == [1.0, 0.5] and " + march + "[6] == [1, 2, 3, 4]"));
    EXPECT_TRUE(eval<bool>("len(" + march + "[0][3].encode()) == 198")) << "cut at a character boundary below 200 bytes";
    const std::string june = "holders['600000.SH']['20250630000000']";
    EXPECT_TRUE(eval<bool>(june + "[7:] == [['改变'], [50], [0.5]]"));
    // The first period of the next stock is not compared with the holders of the one before.
    EXPECT_TRUE(eval<bool>("holders['000001.SZ']['20250331000000'][7:] == [['不变', '不变'], [0, 0], [0, 0]]"));
    EXPECT_TRUE(eval<bool>("get_top10_holder(['600000.SH'], 'top10', '20250701', '20250101', '') == {'600000.SH': {}}"));
}

// A holder-count report of other than six texts is skipped; every stock gets its eight lists.
TEST_F(HOLDER_FUNCTIONS_TEST, HolderNumbersKeepSixTextRows) {
    execInScript(*m_strategy, "numbers = get_holder_number(['600000.SH', '000001.SZ'], '20250101', '20251231', '')\n");
    EXPECT_TRUE(eval<bool>("numbers['600000.SH'] == {0: ['600000.SH'], 1: ['20250331000000'], 2: [1], 3: [2], 4: [3], "
                           "5: [4], 6: [5], 7: [6]}"));
    EXPECT_TRUE(eval<bool>("numbers['000001.SZ'] == {i: [] for i in range(8)}"));
}

// The rate of each daily bar on the day grid from the start: volume x 100 / the capital in force
// (0.0 for a capital of 0), negative volumes skipped; a stock without capital gets no key.
TEST_F(HOLDER_FUNCTIONS_TEST, TurnoverRateOfTheDailyBars) {
    EXPECT_TRUE(eval<bool>("turnover_rate(['600000.SH', '000001.SZ'], '20250102', '20250107') == "
                           "{'600000.SH': {20250102: 1.0, 20250103: 2.5, 20250106: 0.0}}"));
    EXPECT_TRUE(eval<bool>("turnover_rate(['600000.SH'], '20250102093000', '20250107') == {'600000.SH': {}}"))
        << "a start off the day grid matches no bar";
    EXPECT_TRUE(eval<bool>("turnover_rate(['600000.SH'], '20250103', '20250103') == {'600000.SH': {20250103: 2.5}}"));
    kolm::setQuoteSubscriber(nullptr);
    EXPECT_TRUE(eval<bool>("turnover_rate(['600000.SH'], '20250102', '20250107') == {}"));
}

TEST(HolderTextHelpers, LooseTimeTextsAndUtf8Cuts) {
    const struct {
        const char* text;
        int64_t ms;
    } times[] = {
        {"", 0},
        {"20250102", day(20250102)},
        {"20250102093000", day(20250102) + (9 * 3600 + 30 * 60) * 1000},
        {"20250102093000.250", day(20250102) + (9 * 3600 + 30 * 60) * 1000 + 250},
        {"2025.5", utils::timeToMilliseconds(2025, 0)},
    };
    for (const auto& t : times) EXPECT_EQ(se::timeTextToMillisecondsLoose(t.text), t.ms) << t.text;
    const struct {
        std::string text;
        size_t limit;
        std::string kept;
    } cuts[] = {
        {"abc", 3, "ab"},
        {"中文", 7, "中文"},
        {"中文", 6, "中"},
        {"a中", 5, "a中"},
        {"a中", 4, "a"},
        {"\xF0\x9F\x98\x80x", 5, "\xF0\x9F\x98\x80"},
        {"\x80\xFFz", 3, "\x80\xFF"},
        {"abc", 0, ""},
    };
    for (const auto& c : cuts) EXPECT_EQ(se::truncateUtf8(c.text, c.limit), c.kept) << c.text << " " << c.limit;
}

}  // namespace
