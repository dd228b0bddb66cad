// Starting a run, the data requests of a run, the arrival of data and the stop of a run, against a
// quote subscriber of the test's own.
#include "enginetest.h"
#include "engineloops.h"
#include "hostrecord.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"
#include "TempFolder.h"
#include "strategontestaccess.h"
#include "utils/LogCapture.h"

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace py = pybind11;

#define DATA_REQUEST_TEST KD_ENGINE_SUITE(DataRequest)

namespace {

// One day in milliseconds, 24 * 60 * 60 * 1000. It is both the spacing of the generated bars and
// the period in the key built by daily(), and its 64-bit type carries the products below.
constexpr int64_t kDayMs = 86400000;
constexpr int64_t kFirstBarTime = 1700000000000;

// Builds count records one day apart, with closes rising from 10.0. dailyBars(3) gives times
// first, first + 1 day and first + 2 days with closes 10, 11 and 12. A later firstTime continues a
// series: after five bars, dailyBars(1, kFirstBarTime + 5 * kDayMs) is the bar with index 5.
quoter::QuoterRecords dailyBars(int count, int64_t firstTime = kFirstBarTime) {
    quoter::QuoterRecords records;
    for (int i = 0; i < count; ++i) {
        auto bar = std::make_shared<quoter::KLineData>();
        // The product is 64-bit because kDayMs is. In 32-bit int it would overflow from i = 25 on
        // (2160000000), and the history test asks for 250 bars.
        bar->time = firstTime + i * kDayMs;
        bar->close = 10.0 + i;
        records.push_back(bar);
    }
    return records;
}

// A quote subscriber holding fixed series: synchronous reads answer them, and a subscription keeps
// its callback for the test to deliver through.
class FakeQuotes : public quoter::IQuoteSub {
public:
    // Files the callback under the request's meta, so a second subscription to the same meta
    // replaces the first one's callback. The notification wakes a deliver() that is already
    // waiting for this meta. Sequences start at 1 and are not reused.
    int64_t subscribe(int, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_callbacks[request->m_meta] = std::move(callback);
        m_changed.notify_all();
        return ++m_lastSequence;
    }
    // Only notes the sequence. The callback stays in m_callbacks, so what a test learns about a
    // stop comes from unsubscribed(), not from deliver() failing.
    void unsubscribe(int, int64_t sequence) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_unsubscribed.push_back(sequence);
    }
    // The region is ignored: a known meta answers its whole series, whatever start and end were
    // asked for. For an unknown meta, out is left as the caller passed it. The call is counted in
    // both cases, so a count of 0 means that no read was attempted.
    void queryData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo&, quoter::QuoterRecords& out,
                   int) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_queries;
        const auto found = m_series.find(meta);
        if (found != m_series.end()) out = found->second;
    }
    std::string getMainContract(const std::string&, const std::string& code) override { return code; }
    int getCustomPeriodCount(const std::string&) override { return 1; }

    // Serves the synchronous reads only, and has to be called before the run that reads the
    // series. Subscribed runs get their records through deliver() instead.
    void setSeries(const quoter::TSMetaInfo& meta, quoter::QuoterRecords records) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_series[meta] = std::move(records);
    }
    // Waits (up to 10 s) until the cache subscribed the meta, then delivers as the quote source would.
    bool deliver(const quoter::TSMetaInfo& meta, int historyArrived, int dataBackType, const quoter::QuoterRecords& records) {
        DataCallback callback;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // wait_for gives up the lock while it sleeps, which lets subscribe() store the
            // callback from another thread. The predicate also covers a subscription made before
            // this call.
            if (!m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_callbacks.count(meta) != 0; }))
                return false;
            callback = m_callbacks[meta];
        }
        // Called on the test's own thread with m_lock already released. The mutex is not
        // recursive, so a callback that came back into subscribe() or queryData() while it was
        // held would deadlock.
        callback(historyArrived, dataBackType, records);
        return true;
    }
    int queries() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_queries;
    }
    std::vector<int64_t> unsubscribed() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_unsubscribed;
    }

private:
    // Guards all the members below, since the engine calls the overrides while the test's thread
    // sets series, delivers and reads the counters.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<quoter::TSMetaInfo, DataCallback> m_callbacks;
    std::map<quoter::TSMetaInfo, quoter::QuoterRecords> m_series;
    std::vector<int64_t> m_unsubscribed;
    int64_t m_lastSequence = 0;
    int m_queries = 0;
};

// Records each handlebar's bar index in the module list "bars".
const char* const kBarScript = R"(
bars = []
after_init_called = False
def after_init(C):
    global after_init_called
    after_init_called = True
def handlebar(C):
    bars.append(C.current_bar)
)";

class DATA_REQUEST_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    // Stops what the test left running and lets the work loop finish what was queued, while the
    // quotes, the host record and the script folder still exist. A test that stopped its run
    // itself has it stopped a second time here, so unsubscribe() has to bear being repeated.
    void TearDown() override {
        for (const auto& strategy : m_strategies) strategy->unsubscribe();
        drainLoop(g_workLoop);
    }

    // A strategy for the script on the fake quotes, its output recorded.
    std::shared_ptr<se::Strategon> strategy(const std::string& requestId, const std::string& source,
                                            const std::function<void(se::RPCFormulaParam&)>& adjust = {}) {
        se::RPCFormulaParam param = testRunParam(requestId);
        param.m_strCode = requestId;  // a series of its own per test: the cache is shared by the process
        param.m_strFilePath = m_scripts.write(requestId + ".py", source);
        // Runs after the defaults are set, so a test can override them: one replaces the file path
        // by a missing file, another gives two requests the same stock code to make them share a
        // series.
        if (adjust) adjust(param);
        std::shared_ptr<se::Strategon> created = createTestStrategy(param);
        m_host.attach(*created);
        created->setQuoteSubscriber(m_quotes);
        // The fixture keeps an owning reference until the test ends. A test that wants to see the
        // strategy destroyed must clear this list as well as drop its own pointer.
        m_strategies.push_back(created);
        return created;
    }

    // The key under which a run's main series is subscribed and read with the default test
    // parameters: daily("keep_1") is SH, keep_1, 3001, 86400000. A different period or id makes it
    // another series.
    static quoter::TSMetaInfo daily(const std::string& code, const std::string& market = "SH") {
        return {market, code, 3001, kDayMs};
    }

    // Reads the script's list on the work thread, as Python objects must be touched there. Until
    // the module is loaded the result is empty, so a test can poll this right after runFormula().
    std::vector<int> bars(se::Strategon& strategy) {
        return onWork<std::vector<int>>([&] {
            const py::object& module = se::StrategonTestAccess(strategy).module().get();
            return module ? module.attr("bars").cast<std::vector<int>>() : std::vector<int>();
        });
    }
    // Unlike bars(), this expects the module to be loaded and the script to define
    // after_init_called, as kBarScript does.
    bool afterInitCalled(se::Strategon& strategy) {
        return onWork<bool>([&] {
            return se::StrategonTestAccess(strategy).module().get().attr("after_init_called").cast<bool>();
        });
    }

    // The expected content of "bars" when each bar ran once and in order: range(7) is 0 to 6.
    static std::vector<int> range(int count) {
        std::vector<int> all;
        for (int i = 0; i < count; ++i) all.push_back(i);
        return all;
    }

    const quoter::TimeSeq m_start{kFirstBarTime, 0};
    // A thousand days after the start, so that even the longest series here, 250 daily bars, lies
    // inside the requested span.
    const quoter::TimeSeq m_end{kFirstBarTime + 1000 * kDayMs, 0};
    std::shared_ptr<FakeQuotes> m_quotes = std::make_shared<FakeQuotes>();
    TempFolder m_scripts;
    HostRecord m_host;
    // Declared last and therefore destroyed first, before the quotes, the script folder and the
    // host record that the strategies were given.
    std::vector<std::shared_ptr<se::Strategon>> m_strategies;
};

TEST_F(DATA_REQUEST_TEST, SynchronousRunReturnsAfterTheLastBar) {
    auto run = strategy("sync_1", kBarScript);
    EXPECT_TRUE(run->getTimetags().empty());
    EXPECT_EQ(run->getDataInfoLevel(), 0);
    m_quotes->setSeries(daily("sync_1"), dailyBars(7));

    // The results are checked straight after the call with no polling: the synchronous run has to
    // have finished its bars and after_init by the time it returns.
    run->runFormulaSync(m_start, m_end, 0, "");
    EXPECT_EQ(bars(*run), range(7));
    EXPECT_TRUE(afterInitCalled(*run));
    EXPECT_EQ(run->getTimetags().size(), 7u);
    EXPECT_EQ(run->getTimetags().back().m_nTime, kFirstBarTime + 6 * kDayMs);
    // A synchronous request is kept marked as such, never under a made-up cache sequence.
    onWork([&] {
        for (const auto& entry : se::StrategonTestAccess(*run).dataSubscriptions())
            EXPECT_EQ(entry.second, se::PythonCacheData::kSyncSequence);
    });
}

TEST_F(DATA_REQUEST_TEST, SynchronousRunWhoseInitFailsRequestsNothing) {
    // kBarScript defines no init of its own, so the raising one put in front of it stays in
    // effect.
    auto run = strategy("sync_init_fail_1", "def init(C):\n    raise ValueError('no')\n" + std::string(kBarScript));
    m_quotes->setSeries(daily("sync_init_fail_1"), dailyBars(3));
    EXPECT_FALSE(run->runFormulaSync(m_start, m_end, 0, ""));
    // No read at all shows that init runs before the data is requested, and that its failure ends
    // the run there. The progress position of -1 below is how a failed run appears to the host.
    EXPECT_EQ(m_quotes->queries(), 0);
    EXPECT_FALSE(afterInitCalled(*run));
    int position = 0, total = 0;
    run->getProgress(position, total);
    EXPECT_EQ(position, -1);
}

// A run whose script cannot be read has failed, in both kinds of run: the host sees the end of the
// run in its progress and the reason as message 23 and as error output.
TEST_F(DATA_REQUEST_TEST, RunOfAnUnreadableScriptFailsAndTellsTheHost) {
    for (const bool synchronous : {false, true}) {
        SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
        const std::string requestId = synchronous ? "unreadable_sync_1" : "unreadable_1";
        // The suffix keeps this path apart from the file that strategy() writes for the same
        // request, which does exist.
        const std::string missing = m_scripts.path() + "/" + requestId + "_absent.py";
        auto run = strategy(requestId, kBarScript, [&](se::RPCFormulaParam& p) { p.m_strFilePath = missing; });
        // Both passes share one host record, so the messages are cleared for the count of one to
        // concern this pass. The output is not cleared, but the text searched for contains the
        // request id and cannot match the other pass.
        m_host.clearMessages();
        if (synchronous) {
            EXPECT_FALSE(run->runFormulaSync(m_start, m_end, 0, ""));
        } else {
            run->runFormula(m_start, m_end, 0, "");
            // runFormula() leaves its work to the work loop, so the failure is only visible once
            // the loop has been drained.
            drainLoop(g_workLoop);
        }
        int position = 0, total = 0;
        run->getProgress(position, total);
        EXPECT_EQ(position, -1);
        const std::string message = "open " + missing + " failed!";
        ASSERT_EQ(m_host.messages().size(), 1u);
        EXPECT_EQ(m_host.messages()[0], std::make_pair(23, message));
        const HostRecord::Lines output = m_host.output();
        EXPECT_NE(std::find(output.begin(), output.end(), std::make_pair(static_cast<int>(se::STD_DATA_ERROR), message)),
                  output.end());
        EXPECT_EQ(m_quotes->queries(), 0);
    }
}

TEST_F(DATA_REQUEST_TEST, AStartWithoutOwnerIsRefusedAndLeavesNothingLocked) {
    onWork([] {
        // A plain local object has no shared_ptr owner, so taking a shared reference to itself
        // throws std::bad_weak_ptr. The second round matters: a lock still held after the first
        // throw would show up there.
        se::Strategon unowned(testRunParam("unowned_1"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_THROW(unowned.runFormulaSync({}, {}, 0, ""), std::bad_weak_ptr);
            EXPECT_THROW(unowned.runFormula({}, {}, 0, ""), std::bad_weak_ptr);
        }
    });
}

TEST_F(DATA_REQUEST_TEST, HistoryKeepMergesOnlyTheLastRecordsOfTheMainPeriod) {
    auto run = strategy("keep_1", kBarScript, [](se::RPCFormulaParam& p) { p.m_nHistoryKeep = 100; });
    m_quotes->setSeries(daily("keep_1"), dailyBars(250));
    run->runFormulaSync(m_start, m_end, 0, "");
    const auto times = run->getTimetags();
    ASSERT_EQ(times.size(), 100u);
    // Of 250 bars the last 100 remain, indices 150 to 249, so the first kept time is 150 days
    // after the first bar. The script sees only those 100 bars.
    EXPECT_EQ(times.front().m_nTime, kFirstBarTime + 150 * kDayMs);
    EXPECT_EQ(bars(*run).size(), 100u);

    // A batch of another period is merged whole (it is not the main series: it only counts as arrived).
    onWork([&] {
        se::StrategonTestAccess access(*run);
        // The same stock with a period of 60000 instead of a day is a different meta. Its 250
        // records must leave the 100 times of the main series untouched.
        access.doOnData(1, 0, dailyBars(250), {"SH", "keep_1", 3001, 60000});
        EXPECT_EQ(access.syncCache().times.size(), 100u);
    });
}

TEST_F(DATA_REQUEST_TEST, UniverseIsRequestedOnceEachWithTheMainStockLast) {
    auto run = strategy("universe_1", kBarScript);
    utils::ScopedLogCapture log;
    onWork([&] {
        // Five entries lead to three requests: the repeated 000001.SZ counts once, "nomarket" has
        // no market suffix and is passed over, and the main stock is held back to the end although
        // it stands second.
        run->getContextInfo().universe = {"000001.SZ", "universe_1.SH", "nomarket", "000002.SZ", "000001.SZ"};
        run->requestData("universe_1", "SH", m_start, m_end);
    });
    std::vector<std::string> subscribed;
    // The order is taken from the log because the fake keeps its callbacks in a sorted map. The
    // "meta:" before and the underscore after the key make the match cover the whole code and
    // market.
    for (const auto& line : log.matching("PythonCacheData::subscribeData")) {
        for (const std::string key : {"000001.SZ", "000002.SZ", "universe_1.SH"})
            if (line.text.find("meta:" + key + "_") != std::string::npos) subscribed.push_back(key);
    }
    EXPECT_EQ(subscribed, (std::vector<std::string>{"000001.SZ", "000002.SZ", "universe_1.SH"}));
    onWork([&] {
        se::StrategonTestAccess access(*run);
        EXPECT_EQ(access.syncCache().requestedCount, 3);
        // Universe stocks come with the main meta id and period.
        EXPECT_EQ(access.dataSubscriptions().count(daily("000002", "SZ")), 1u);
        // A second request of the same run asks for nothing new.
        run->requestData("universe_1", "SH", m_start, m_end);
        EXPECT_EQ(access.syncCache().requestedCount, 3);
        EXPECT_EQ(access.dataSubscriptions().size(), 3u);
    });
}

TEST_F(DATA_REQUEST_TEST, ARunRunsItsBarsAsTheDataArrives) {
    auto run = strategy("async_1", kBarScript);
    run->runFormula(m_start, m_end, 0, "");
    ASSERT_TRUE(m_quotes->deliver(daily("async_1"), 1, 0, dailyBars(5)));
    ASSERT_TRUE(eventually([&] { return bars(*run).size() == 5; }));
    EXPECT_TRUE(afterInitCalled(*run));

    // A realtime record of a new bar runs that bar; one with the same time again is an update of it.
    const quoter::QuoterRecords next = dailyBars(1, kFirstBarTime + 5 * kDayMs);
    // Five history bars have indices 0 to 4, so this record, five days after the first, becomes
    // bar 5 and the sixth entry in "bars".
    ASSERT_TRUE(m_quotes->deliver(daily("async_1"), 1, 2, next));
    ASSERT_TRUE(eventually([&] { return bars(*run).size() == 6; }));
    // Capture starts only now, so that the two log counts below concern the repeated record and
    // not the deliveries before it.
    utils::ScopedLogCapture log;
    ASSERT_TRUE(m_quotes->deliver(daily("async_1"), 1, 2, next));
    ASSERT_TRUE(eventually([&] { return bars(*run).size() == 7; }));
    // The update runs handlebar again on the same index: "bars" ends in 5, 5 and has seven
    // entries, while the series still has six times.
    EXPECT_EQ(bars(*run).back(), 5);
    EXPECT_EQ(log.matching("convert datatype reqid: async_1,datatype: 2 ,").size(), 1u);
    EXPECT_EQ(log.matching("data size: 1,data type: 2,").size(), 1u);
    EXPECT_EQ(run->getTimetags().size(), 6u);
}

// Realtime bars that arrive before the history has run (the work thread is busy) are run after
// it, as realtime: the history's run ends at its own last bar, which is its last bar, so that an
// order queued there goes out with the first realtime bar, as it does when they come later.
TEST_F(DATA_REQUEST_TEST, RealtimeBarsMergedBeforeTheHistoryRanRunAsRealtimeAfterIt) {
    const char* const script = R"(
bars = []
def handlebar(C):
    bars.append((C.current_bar, C.is_last_bar(), C.arrived_data_type))
)";
    auto run = strategy("merged_early_1", script);
    run->runFormula(m_start, m_end, 0, "");
    ASSERT_TRUE(m_quotes->deliver(daily("merged_early_1"), 0, 1, {}));  // once subscribed: resumes nothing
    // Finishes whatever the subscription and the empty delivery queued, so that nothing of the
    // run's start is left behind the blocking task posted next.
    drainLoop(g_workLoop);
    std::promise<void> release;
    // Holds the work loop until release is set, so the three deliveries below are all merged
    // before any bar runs. Nothing in between may wait for the work loop, or the test would hang.
    // Should an ASSERT return early, destroying the promise makes the future ready and frees the
    // loop.
    boost::asio::post(g_workLoop, [held = release.get_future().share()] { held.wait(); });
    ASSERT_TRUE(m_quotes->deliver(daily("merged_early_1"), 1, 0, dailyBars(3)));
    ASSERT_TRUE(m_quotes->deliver(daily("merged_early_1"), 1, 2, dailyBars(1, kFirstBarTime + 3 * kDayMs)));
    ASSERT_TRUE(m_quotes->deliver(daily("merged_early_1"), 1, 2, dailyBars(1, kFirstBarTime + 4 * kDayMs)));
    release.set_value();
    using Bar = std::tuple<int, bool, int>;
    // Each entry is bar index, is_last_bar and arrived_data_type. Bar 2 counts as last although
    // five bars are already merged, because the history's run ends there. Bar 3 is realtime but
    // not last, since bar 4 is known by then.
    const std::vector<Bar> expected = {{0, false, 0}, {1, false, 0}, {2, true, 0}, {3, false, 1}, {4, true, 1}};
    ASSERT_TRUE(eventually([&] {
        return onWork<size_t>([&] {
                   return se::StrategonTestAccess(*run).module().get().attr("bars").cast<std::vector<Bar>>().size();
               }) >= expected.size();
    }));
    // The wait above ends at five entries or more. Draining once more gives a surplus bar the
    // chance to run, so the exact comparison would catch it.
    drainLoop(g_workLoop);
    EXPECT_EQ(onWork<std::vector<Bar>>([&] {
                  return se::StrategonTestAccess(*run).module().get().attr("bars").cast<std::vector<Bar>>();
              }),
              expected);
}

TEST_F(DATA_REQUEST_TEST, StopReleasesTheRunAtTheCacheAndTheRefreshTicker) {
    std::weak_ptr<se::Strategon> weak;
    {
        // A non-zero refresh interval brings the ticker into play, the second place that might
        // hold on to the run.
        auto run = strategy("stop_release_1", kBarScript, [](se::RPCFormulaParam& p) { p.m_nRefreshInterval = 1; });
        weak = run;
        run->runFormula(m_start, m_end, 0, "");
        ASSERT_TRUE(m_quotes->deliver(daily("stop_release_1"), 1, 0, dailyBars(3)));
        ASSERT_TRUE(eventually([&] { return bars(*run).size() == 3; }));
        run->unsubscribe();
        // Drops the fixture's reference, and the end of the block drops the local one. From then
        // on only the engine could keep the strategy alive, which the weak pointer reveals.
        m_strategies.clear();
    }
    // Neither the cache's callback nor the ticker keeps the stopped run alive.
    EXPECT_TRUE(eventually([&] { return weak.expired(); }));
    EXPECT_EQ(m_quotes->unsubscribed().size(), 1u);
    EXPECT_FALSE(se::PythonCacheData::instance()->isSubscribed(daily("stop_release_1")));
}

TEST_F(DATA_REQUEST_TEST, StoppingASynchronousRunLeavesAnotherRunsSubscriptionAlone) {
    auto live = strategy("shared_series_live", kBarScript, [](se::RPCFormulaParam& p) { p.m_strCode = "shared_1"; });
    live->runFormula(m_start, m_end, 0, "");
    ASSERT_TRUE(m_quotes->deliver(daily("shared_1"), 1, 0, dailyBars(2)));
    ASSERT_TRUE(eventually([&] { return bars(*live).size() == 2; }));

    auto sync = strategy("shared_series_sync", kBarScript, [](se::RPCFormulaParam& p) { p.m_strCode = "shared_1"; });
    m_quotes->setSeries(daily("shared_1"), dailyBars(2));
    // Reads the same meta that the live run is subscribed to, but through queryData(), so it has
    // no cache subscription of its own to give up when it is stopped.
    sync->runFormulaSync(m_start, m_end, 0, "");
    sync->unsubscribe();
    drainLoop(g_workLoop);

    // Two bars have run, so this third one arrives only if the live run's subscription survived
    // the other's stop. The empty unsubscribed() list shows that the quote source was not told to
    // end it either.
    ASSERT_TRUE(m_quotes->deliver(daily("shared_1"), 1, 2, dailyBars(1, kFirstBarTime + 2 * kDayMs)));
    EXPECT_TRUE(eventually([&] { return bars(*live).size() == 3; }));
    EXPECT_TRUE(m_quotes->unsubscribed().empty());
}

TEST_F(DATA_REQUEST_TEST, ArrivalsThatResumeNothing) {
    auto tradeMode = strategy("skip_1", kBarScript, [](se::RPCFormulaParam& p) { p.m_nRunMode = 1; });
    utils::ScopedLogCapture log;
    // onData() is called directly on a run that was not started. In run mode 1, an arrival with
    // historyArrived 0 is logged as skipped.
    tradeMode->onData(0, 2, dailyBars(1), daily("skip_1"));
    EXPECT_EQ(log.matching("Strategon::doOnData skip, historyArrived:0, requestID:skip_1").size(), 1u);

    // One-second bars in a back test: every arrival is ignored.
    auto seconds = strategy("seconds_1", kBarScript, [](se::RPCFormulaParam& p) { p.m_nPeriod = 1000; });
    onWork([&] { seconds->setBackTest(std::make_shared<se::BackTest>(std::make_shared<se::BackTestParam>())); });
    seconds->onData(1, 0, dailyBars(3), {"SH", "seconds_1", 1803, 0});
    EXPECT_TRUE(log.matching("data return, reqid: seconds_1").empty());

    // Records the source left empty are dropped, not read.
    auto holes = strategy("holes_1", kBarScript);
    quoter::QuoterRecords withHole = dailyBars(2);
    // The batch becomes bar, null, bar. The size of 2 logged below shows that the null record was
    // removed before the batch was counted.
    withHole.insert(withHole.begin() + 1, nullptr);
    holes->onData(1, 2, withHole, daily("holes_1"));
    EXPECT_EQ(log.matching("data return, reqid: holes_1, meta: holes_1.SH_3001_86400000, data size: 2").size(), 1u);
}

}  // namespace

namespace {

// What a strategy writes, as the host's output callback receives it; safe to read while it runs.
class OutputLines {
public:
    void attach(se::Strategon& strategy) {
        strategy.registerStdIOCallback([this](std::shared_ptr<se::RPCStdOutPutData> data) {
            std::lock_guard<std::mutex> lock(m_lock);
            // Appends to one text instead of keeping pieces, because Python's print may hand over
            // a line and its newline separately. contains() then finds a fragment wherever the
            // pieces were split.
            m_text += data->m_strText;
        });
    }
    bool contains(const std::string& fragment) {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_text.find(fragment) != std::string::npos;
    }

private:
    std::mutex m_lock;
    std::string m_text;
};

TEST_F(DATA_REQUEST_TEST, StopInterruptsAScriptThatIsRunningAndThenCallsItsStop) {
    auto run = strategy("interrupt_1", R"(
def handlebar(C):
    print('looping')
    while True:
        pass
def stop(C):
    print('stop called')
)");
    OutputLines output;
    output.attach(*run);
    run->runFormula(m_start, m_end, 0, "");
    ASSERT_TRUE(m_quotes->deliver(daily("interrupt_1"), 1, 0, dailyBars(3)));
    // Seeing the text proves that the script is inside its endless loop before the stop is asked
    // for. The test polls the output and not bars(), which would wait for the work thread that the
    // loop occupies.
    ASSERT_TRUE(eventually([&] { return output.contains("looping"); }));

    utils::ScopedLogCapture log;
    run->unsubscribe();
    EXPECT_TRUE(eventually([&] { return output.contains("stop called"); }));
    EXPECT_EQ(log.matching("requestId = interrupt_1 Strategon unsubscribe:Py_AddPendingCall quitPython").size(), 1u);
    // The interrupted bar failed as a script error; the bars after it were not run.
    drainLoop(g_workLoop);
    int position = 0, total = 0;
    run->getProgress(position, total);
    // Three bars were delivered, and the first did not end by itself. The position of -1 marks the
    // run as failed, not as finished.
    EXPECT_EQ(position, -1);
}

TEST_F(DATA_REQUEST_TEST, StopOfAnIdleScriptInterruptsNothing) {
    auto run = strategy("idle_stop_1", "def stop(C):\n    print('stop called')\n");
    OutputLines output;
    output.attach(*run);
    run->runFormula(m_start, m_end, 0, "");
    ASSERT_TRUE(m_quotes->deliver(daily("idle_stop_1"), 1, 0, dailyBars(2)));
    // Lets the delivered data be worked off first, so that no script code is running when the stop
    // comes. The script's stop is still called, but the log must show no interrupt.
    drainLoop(g_workLoop);
    utils::ScopedLogCapture log;
    run->unsubscribe();
    EXPECT_TRUE(eventually([&] { return output.contains("stop called"); }));
    EXPECT_TRUE(log.matching("Strategon unsubscribe:Py_AddPendingCall quitPython").empty());
}

}  // namespace
