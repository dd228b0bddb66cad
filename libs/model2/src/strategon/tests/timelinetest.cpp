// The data time line: the history, realtime and supplementary merges of the main meta, the bar
// count of its region, the requested-meta count, and what the host reads of the line.
#include "enginetest.h"
#include "engineloops.h"
#include "python/strategon.h"
#include "TempFolder.h"
#include "strategontestaccess.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

#define TIME_LINE_TEST KD_ENGINE_SUITE(TimeLine)

namespace {

constexpr int64_t kDayMs = 86400000;

// Records at the given day numbers (day d at d * kDayMs), in the given order.
quoter::QuoterRecords days(const std::vector<int64_t>& dayNumbers) {
    quoter::QuoterRecords records;
    for (const int64_t day : dayNumbers) records.push_back(std::make_shared<quoter::QuoterBase>(day * kDayMs));
    return records;
}

std::vector<int64_t> dayTimes(const std::vector<int64_t>& dayNumbers) {
    std::vector<int64_t> times;
    for (const int64_t day : dayNumbers) times.push_back(day * kDayMs);
    return times;
}

// Works on the strategy's cache directly: a test merges batches of records that carry only a time,
// then compares bar times, loop cursor, region and bar count. No script is needed except for the
// data info level.
class TIME_LINE_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        // The counter gives each test a request id of its own, so that no test meets a strategy of
        // an earlier one.
        m_strategy = createTestStrategy(testRunParam("timeline_" + std::to_string(++s_runs)));
        ASSERT_TRUE(m_strategy);
    }

    se::StrategonTestAccess access() { return se::StrategonTestAccess(*m_strategy); }
    // The reference points to the strategy's cache and outlives the temporary access object.
    se::CPythonSyncCache& line() { return access().syncCache(); }
    // at() throws when the main meta has no entry, so a missing region fails the test instead of
    // being created empty.
    se::CPythonSyncCache::Region mainRegion() { return line().regions.at(access().mainMetaKey()); }
    int mainBarCount() { return line().barCounts.at(access().mainMetaKey()); }

    std::shared_ptr<se::Strategon> m_strategy;
    static int s_runs;
};

int TIME_LINE_TEST::s_runs = 0;

TEST_F(TIME_LINE_TEST, RequestedMetaIsCountedOnce) {
    const quoter::TSMetaInfo first{"SH", "600000", 3001, kDayMs};
    const quoter::TSMetaInfo other{"SZ", "000001", 3001, kDayMs};
    access().countRequestedMeta(first);
    access().countRequestedMeta(other);
    // The repeated meta has the same key as the first and must not raise the count.
    access().countRequestedMeta(first);
    EXPECT_EQ(line().requestedCount, 2);
    EXPECT_EQ(line().requestedKeys.size(), 2u);
}

TEST_F(TIME_LINE_TEST, HistoryMergeBuildsTheLineAndAppendsOnlyLaterTimes) {
    access().mergeHistory(days({10, 11, 12}));
    EXPECT_TRUE(line().historyMerged);
    EXPECT_EQ(line().times, dayTimes({10, 11, 12}));
    EXPECT_EQ(line().lastIndex, 2);
    // -1 places the loop before the first bar, so the next step would be bar 0.
    EXPECT_EQ(line().cursor, -1);
    EXPECT_EQ(mainRegion().first, 10 * kDayMs);
    EXPECT_EQ(mainRegion().last, 12 * kDayMs);
    EXPECT_EQ(mainBarCount(), 3);

    // Pretends that the loop has reached the last bar, to show that the next history merge sends
    // it back.
    line().cursor = 2;
    // The line ends at day 12, so 9, 11 and 12 are passed over and only 13 and 14 are added.
    access().mergeHistory(days({9, 11, 12, 13, 14}));
    EXPECT_EQ(line().times, dayTimes({10, 11, 12, 13, 14})) << "older or equal times are not inserted";
    EXPECT_EQ(line().lastIndex, 4);
    EXPECT_EQ(line().cursor, -1) << "a history merge makes the loop start over";
    EXPECT_EQ(mainRegion().last, 12 * kDayMs) << "the region of the first batch stays";
    // The count follows the region, which still ends at day 12: three bars, although the line now
    // has five.
    EXPECT_EQ(mainBarCount(), 3);
}

TEST_F(TIME_LINE_TEST, EmptyHistoryOnlyMarksTheMerge) {
    access().mergeHistory({});
    EXPECT_TRUE(line().historyMerged);
    EXPECT_TRUE(line().times.empty());
    // The maps are checked themselves, because the helpers would throw on the missing entries.
    EXPECT_TRUE(line().regions.empty());
    EXPECT_TRUE(line().barCounts.empty());
}

TEST_F(TIME_LINE_TEST, TickLikeHistoryDropsTimesBeforeTheStartButKeepsTheWholeRegion) {
    line().tickLike = 1;
    // Days 10 and 11 lie before the start and are left out of the line, so the last index is 1,
    // yet the region still covers the whole batch from 10 to 13.
    line().startTime = 12 * kDayMs;
    access().mergeHistory(days({10, 11, 12, 13}));
    EXPECT_EQ(line().times, dayTimes({12, 13}));
    EXPECT_EQ(line().lastIndex, 1);
    EXPECT_EQ(mainRegion().first, 10 * kDayMs);
    EXPECT_EQ(mainRegion().last, 13 * kDayMs);
}

TEST_F(TIME_LINE_TEST, RealtimeRecords) {
    struct Case {
        const char* name;
        std::vector<int64_t> bars;
        int cursor;
        std::vector<int64_t> arrived;
        std::vector<int64_t> expectedBars;
        int expectedCursor;
    };
    // The cursor tells whether a bar runs again. With the loop on the last bar, index 1, another
    // record of that time moves it back to 0, so the next step runs bar 1 once more. With the loop
    // still at 0 that bar is ahead anyway, and nothing moves.
    const Case cases[] = {
        {"first record of an empty line", {}, -1, {20}, {20}, -1},
        {"new time appends a bar", {10, 11}, 1, {11, 12}, {10, 11, 12}, 1},
        {"time of the last bar, loop on it: the bar runs again", {10, 11}, 1, {11}, {10, 11}, 0},
        {"time of the last bar, loop before it: nothing moves", {10, 11}, 0, {11}, {10, 11}, 0},
        {"an earlier new time still appends", {10, 11}, 1, {5}, {10, 11, 5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh cache for each row; a region left by the row before would be widened and spoil
        // the checks of its ends.
        line() = se::CPythonSyncCache{};
        line().times = dayTimes(c.bars);
        line().cursor = c.cursor;
        access().mergeRealtime(days(c.arrived));
        EXPECT_EQ(line().times, dayTimes(c.expectedBars));
        EXPECT_EQ(line().cursor, c.expectedCursor);
        EXPECT_EQ(line().lastIndex, static_cast<int64_t>(c.expectedBars.size()) - 1);
        EXPECT_EQ(mainRegion().first, c.arrived.front() * kDayMs);
        EXPECT_EQ(mainRegion().last, c.arrived.back() * kDayMs);
    }
}

TEST_F(TIME_LINE_TEST, RealtimeWidensTheRegionAndTheBarCount) {
    access().mergeHistory(days({10, 11, 12}));
    access().mergeRealtime(days({13}));
    EXPECT_EQ(mainRegion().first, 10 * kDayMs);
    EXPECT_EQ(mainRegion().last, 13 * kDayMs);
    // Days 10 to 13 now lie in the region, so the count grows from 3 to 4, unlike after a second
    // history merge.
    EXPECT_EQ(mainBarCount(), 4);
    access().mergeRealtime({});
    EXPECT_EQ(line().times, dayTimes({10, 11, 12, 13})) << "no records merge nothing";
}

TEST_F(TIME_LINE_TEST, SupplementaryBatches) {
    struct Case {
        const char* name;
        std::vector<int64_t> bars;
        std::vector<int64_t> arrived;
        std::vector<int64_t> expectedBars;
        bool merges;
    };
    // Bars between the batch's first and last time are replaced by the batch. In the second row 12
    // lies within 11 to 13 and goes, 11 and 13 come in, and 14 and 16 stay. A batch that reaches
    // no further than the first bar, or meets an empty line, is ignored.
    const Case cases[] = {
        {"overlap replaces the bars in its range", {10, 11, 12, 13, 14}, {11, 12, 13}, {10, 11, 12, 13, 14}, true},
        {"overlap with other times", {10, 12, 14, 16}, {11, 13}, {10, 11, 13, 14, 16}, true},
        {"after the last bar appends", {10, 11}, {11, 12, 13}, {10, 11, 12, 13}, true},
        {"ending at the first bar changes nothing", {10, 11}, {8, 10}, {10, 11}, false},
        {"before any history changes nothing", {}, {10, 11}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line() = se::CPythonSyncCache{};
        line().times = dayTimes(c.bars);
        line().lastIndex = c.bars.empty() ? 0 : static_cast<int64_t>(c.bars.size()) - 1;
        access().mergeSupplement(days(c.arrived));
        EXPECT_EQ(line().times, dayTimes(c.expectedBars));
        if (c.merges) {
            EXPECT_EQ(line().lastIndex, static_cast<int64_t>(c.expectedBars.size()) - 1);
            EXPECT_EQ(mainRegion().last, c.arrived.back() * kDayMs);
        } else {
            // A batch that is ignored must not leave a region either.
            EXPECT_TRUE(line().regions.empty());
        }
    }
}

TEST_F(TIME_LINE_TEST, BarCountOfARegionEndingAfterTheLastBarIsOneMore) {
    line().times = dayTimes({10, 11, 12});
    // The region ends at day 20 while the last bar is day 12, so the count is the three bars plus
    // one.
    line().regions[access().mainMetaKey()] = {10 * kDayMs, 20 * kDayMs};
    access().updateBarCount();
    EXPECT_EQ(mainBarCount(), 4);

    // Both maps are emptied, so a count found afterwards could only come from the update itself.
    line().barCounts.clear();
    line().regions.clear();
    access().updateBarCount();
    EXPECT_TRUE(line().barCounts.empty()) << "no region of the main meta, no count";
}

TEST_F(TIME_LINE_TEST, TimetagsFollowTheLine) {
    // A strategy without merged data gives an empty list; later calls show the line as it is at
    // that moment.
    EXPECT_TRUE(m_strategy->getTimetags().empty());
    access().mergeHistory(days({10, 11}));
    std::vector<quoter::TimeSeq> tags = m_strategy->getTimetags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].m_nTime, 10 * kDayMs);
    EXPECT_EQ(tags[1].m_nTime, 11 * kDayMs);
    EXPECT_EQ(tags[1].m_nSequence, 0);
    access().mergeRealtime(days({12}));
    tags = m_strategy->getTimetags();
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[2].m_nTime, 12 * kDayMs);
}

TEST_F(TIME_LINE_TEST, DataInfoLevelIsWhatTheScriptSetOnItsContext) {
    EXPECT_EQ(m_strategy->getDataInfoLevel(), 0) << "no script context yet";

    TempFolder scripts;
    const std::string path = scripts.write("level.py", "def handlebar(C): pass\n");
    ASSERT_EQ(se::runOnLoop<int>(g_workLoop, [&] { return m_strategy->loadFile(path, "key"); }), 0);
    EXPECT_EQ(m_strategy->getDataInfoLevel(), 0) << "a context the script has not set it on";

    // Sets the attribute on the script's context object to a Python expression's value, on the
    // work thread; the name of the Python error it raised, empty when none.
    const auto setLevel = [this](const char* expression) {
        // The Python error is caught on the work thread and only its type name is returned as
        // text, so no Python exception object reaches the test thread.
        return se::runOnLoop<std::string>(g_workLoop, [&]() -> std::string {
            try {
                access().pyContext().get().attr("data_info_level") = py::eval(expression);
                return "";
            } catch (const py::error_already_set& error) {
                return py::str(error.type().attr("__name__"));
            }
        });
    };
    const auto readBack = [this] {
        return se::runOnLoop<int>(g_workLoop, [this] { return access().pyContext().get().attr("data_info_level").cast<int>(); });
    };
    EXPECT_EQ(setLevel("2"), "");
    EXPECT_EQ(m_strategy->getDataInfoLevel(), 2);
    EXPECT_EQ(readBack(), 2) << "the script reads back what it wrote";
    EXPECT_EQ(setLevel("'high'"), "TypeError") << "a value that is not an int is refused";
    // The refused value leaves the earlier level in place.
    EXPECT_EQ(m_strategy->getDataInfoLevel(), 2);

    // A host thread reads the level while the work thread is busy with a bar.
    LoopHold busy(g_workLoop);
    auto level = std::async(std::launch::async, [this] { return m_strategy->getDataInfoLevel(); });
    // The wait is bounded, so that a getter that needs the held work thread shows up as a failed
    // check and not as a test that hangs.
    const bool answered = level.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Released before the assertion. If that returned early with the loop still held, the future's
    // destructor would wait for the reading thread, which would in turn be waiting for the loop.
    busy.release();
    ASSERT_TRUE(answered) << "getDataInfoLevel waited for the work thread";
    EXPECT_EQ(level.get(), 2);
    se::runOnLoop<void>(g_workLoop, [this] { m_strategy->stop(); });
}

}  // namespace
