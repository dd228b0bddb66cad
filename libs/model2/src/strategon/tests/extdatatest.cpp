// The external index functions (ext_data and its kin) as a script calls them, on the process's
// index data, for a strategy on the daily bars of 600000.SH.
#include "enginelog.h"
#include "function/extdata.h"
#include "enginetest.h"
#include "gaugelib/IndexData.h"
#include "loadedstrategies.h"
#include "python/strategon.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"
#include "utils/Singleton.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#define EXT_DATA_TEST KD_ENGINE_SUITE(ExtData)

namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int kBars = 10;

int64_t barTime(int i) { return utils::timeToMilliseconds(20250106, 0) + i * kDayMs; }

se::IndexData& indexData() { return *utils::CSingletonT<se::IndexData>::instance(); }

// Sets TZ for its lifetime, so that a conversion through the machine's zone would show.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (m_had) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

class EXT_DATA_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        m_strategy = m_strategies.load(testRunParam("ext_data"), kRaisedHelperSource, m_quotes);
        // Index X: value i + 0.5 and rank i + 1 of SH600000 at bar i; an empty stock key ranks 42 at
        // bar 3; a minute point stays out of the daily lists.
        std::vector<se::IndexData::Point> points;
        for (int i = 0; i < kBars; ++i) points.push_back({"X", "SH600000", kDayMs, barTime(i), i + 0.5, i + 1});
        points.push_back({"X", "", kDayMs, barTime(3), 0.0, 42});
        points.push_back({"X", "SH600000", 60000, barTime(2) + 60000, 99.0, 99});
        indexData().addPoints(points);
        onWork([&] {
            se::ContextInfo& context = m_strategy->getContextInfo();
            context.bar_timetags.clear();
            for (int i = 0; i < kBars; ++i) context.bar_timetags.push_back(barTime(i));
            context.time_tick_size.set(kBars);
            context.current_bar.set(3);
        });
    }
    void TearDown() override { indexData().clear(); }

    template <class T>
    T eval(const std::string& expression) {
        return evalInScript<T>(*m_strategy, expression);
    }

    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
};

// The value is asked for at the bar the offset names from the current one (3), for the stock as
// MARKETCODE; offsets past either end stay at the first or last bar, also at the int limits.
TEST_F(EXT_DATA_TEST, ValueIsAskedAtTheOffsetBarForTheIndexStockKey) {
    const struct {
        const char* call;
        double value;
    } cases[] = {
        {"ext_data('X', '600000.SH', 0, C)", 3.5},
        {"ext_data('X', '600000.SH', -1, C)", 2.5},
        {"ext_data('X', '600000.SH', -100, C)", 0.5},
        {"ext_data('X', '600000.SH', 6, C)", 9.5},
        {"ext_data('X', '600000.SH', 2147483647, C)", 9.5},
        {"ext_data('X', '600000.SH', -2147483648, C)", 0.5},
        {"ext_data('X', 'SH600000', 0, C)", 3.5},
        {"ext_data('X', '', 0, C)", 3.5},
        {"get_factor_value('X', '600000.SH', 1, C)", 4.5},
    };
    for (const auto& c : cases) EXPECT_EQ(eval<double>(c.call), c.value) << c.call;
    EXPECT_TRUE(std::isnan(eval<double>("ext_data('Y', '600000.SH', 0, C)")));
    EXPECT_TRUE(std::isnan(eval<double>("ext_data('X', '600000', 0, C)"))) << "no dot: asked as it is";
}

// The rank keeps an empty code empty instead of taking the strategy's own.
TEST_F(EXT_DATA_TEST, RankKeepsAnEmptyCode) {
    EXPECT_EQ(eval<int>("ext_data_rank('X', '600000.SH', 0, C)"), 4);
    EXPECT_EQ(eval<int>("get_factor_rank('X', '600000.SH', -2, C)"), 2);
    EXPECT_EQ(eval<int>("ext_data_rank('X', '', 0, C)"), 42);
    EXPECT_EQ(eval<int>("ext_data_rank('X', '', 1, C)"), 0);
}

// A request id under which nothing runs gives the empty results silently; a context without one
// gives them with one ERROR line each, never an exception.
TEST_F(EXT_DATA_TEST, MissingStrategyOrRequestIdGivesEmptyResults) {
    execInScript(*m_strategy, "import types\nnobody = types.SimpleNamespace(request_id='nobody')\n"
                                  "bare = object()\n");
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_TRUE(eval<bool>("ext_data('X', '600000.SH', 0, nobody) != ext_data('X', '600000.SH', 0, nobody)"));
    EXPECT_EQ(eval<int>("ext_data_rank('X', '600000.SH', 0, nobody)"), 0);
    EXPECT_TRUE(eval<bool>("ext_data_range('X', '', '2025-01-01 00:00:00', '2026-01-01 00:00:00', nobody) == {}"));
    EXPECT_TRUE(eval<bool>("ext_data_rank_range('X', '', '2025-01-01 00:00:00', '2026-01-01 00:00:00', nobody) == {}"));
    EXPECT_TRUE(log.lines().empty());

    const struct {
        const char* call;
        const char* logged;
    } cases[] = {
        {"ext_data('X', '600000.SH', 0, bare)", "[ext_data]get ext_data error!name:X,stockCode:SH600000,error:"},
        {"ext_data_rank('X', '', 0, bare)", "[ext_data_rank]get ext_data_rank error!name:X,stockCode:,error:"},
        {"ext_data_range('X', '600000.SH', '', '', bare)",
         "[ext_data]get extData_multiperiod error!name:X,stockCode:SH600000,error:"},
        {"ext_data_rank_range('X', '600000.SH', '', '', bare)",
         "[ext_data_rank]get extData_multiperiod error!name:X,stockCode:SH600000,error:"},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(eval<std::string>(std::string("raised(lambda: ") + c.call + ")"), "") << c.call;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.call;
        EXPECT_EQ(lines[0].level, utils::LOG_ERROR);
        EXPECT_EQ(lines[0].text.rfind(c.logged, 0), 0u) << lines[0].text;
        EXPECT_NE(lines[0].text.find("request_id"), std::string::npos) << "the error's message: " << lines[0].text;
    }
    EXPECT_TRUE(std::isnan(eval<double>("ext_data('X', '600000.SH', 0, bare)")));
}

// A range holds every daily bar time from start to end, both included, keyed by its UTC+8 time
// whatever the machine's zone; values are floats, ranks ints; a start after the end gives {}.
TEST_F(EXT_DATA_TEST, RangeIncludesBothBoundsKeyedInMarketTime) {
    using Values = std::map<std::string, double>;
    using Ranks = std::map<std::string, int>;
    const Values expected{{"2025-01-07 00:00:00", 1.5}, {"2025-01-08 00:00:00", 2.5}, {"2025-01-09 00:00:00", 3.5}};
    for (const char* zone : {"UTC", "America/New_York", "Asia/Shanghai"}) {
        ScopedTimeZone timeZone(zone);
        EXPECT_EQ(eval<Values>("ext_data_range('X', '600000.SH', '2025-01-07 00:00:00', '2025-01-09 00:00:00', C)"),
                  expected)
            << zone;
        EXPECT_EQ(eval<Ranks>("ext_data_rank_range('X', '', '2025-01-07 00:00:00', '2025-01-09 00:00:00', C)"),
                  (Ranks{{"2025-01-07 00:00:00", 2}, {"2025-01-08 00:00:00", 3}, {"2025-01-09 00:00:00", 4}}))
            << zone;
    }
    EXPECT_TRUE(eval<bool>("all(type(v) is float for v in ext_data_range('X', '', '2025', '2026', C).values())"));
    EXPECT_TRUE(eval<bool>("all(type(v) is int for v in ext_data_rank_range('X', '', '2025', '2026', C).values())"));
    EXPECT_TRUE(eval<Values>("ext_data_range('X', '', '2025-01-09 00:00:00', '2025-01-07 00:00:00', C)").empty());
    // The end's time of day counts: one second before midnight of the 9th leaves the 9th out.
    EXPECT_EQ(eval<Values>("ext_data_range('X', '', '2025-01-07 00:00:00', '2025-01-08 23:59:59', C)").size(), 2u);
}

// Shorter texts are read as far as they go, the missing fields 0 (day 0 is the last of the month
// before); nothing is read past the end.
TEST_F(EXT_DATA_TEST, ShortRangeTextsCountMissingFieldsAsZero) {
    const struct {
        const char* text;
        int64_t ms;
    } cases[] = {
        {"2025-01-07 09:30:15", utils::timeToMilliseconds(2025, 1, 7, 9, 30, 15)},
        {"2025-01-07 09:30", utils::timeToMilliseconds(2025, 1, 7, 9, 30, 0)},
        {"2025-01-07", utils::timeToMilliseconds(2025, 1, 7, 0, 0, 0)},
        {"2025-01", utils::timeToMilliseconds(2025, 1, 0, 0, 0, 0)},
        {"2025", utils::timeToMilliseconds(2025, 0, 0, 0, 0, 0)},
        {"", utils::timeToMilliseconds(0, 0, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(se::rangeTextToMilliseconds(c.text), c.ms) << c.text;
    EXPECT_EQ(se::millisecondsToRangeText(barTime(1) + 3723000), "2025-01-07 01:02:03");
    using Values = std::map<std::string, double>;
    EXPECT_EQ(eval<Values>("ext_data_range('X', '', '2025-01-15', '2025-01-16', C)"),
              (Values{{"2025-01-15 00:00:00", 9.5}}));
}

}  // namespace
