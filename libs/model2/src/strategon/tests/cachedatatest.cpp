// The process-wide market-data cache: subscriptions at the quote subscriber, the fan-out of
// arrivals, the series cache and its price look-ups, synchronous requests, and get_close_price
// through a strategy's context. Every test uses series of its own, since the cache lives for the
// whole process.
#include "cachedatatestaccess.h"
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "hostrecord.h"
#include "python/metaidbyname.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "python/syncwaiter.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "recordingquotesub.h"
#include "TempFolder.h"
#include "strategontestaccess.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace py = pybind11;

// Each of these macros names a suite. CACHE_TEST and CACHE_PRICE_TEST also name the fixture
// classes below, so the class and its TEST_F cases have to keep using the same macro.
#define CACHE_TEST KD_ENGINE_SUITE(CacheData)
#define CACHE_PRICE_TEST KD_ENGINE_SUITE(CacheClosePrice)
#define SYNC_WAITER_TEST KD_ENGINE_SUITE(SyncWaiter)
#define META_ID_TEST KD_ENGINE_SUITE(MetaIdByName)

namespace {

using se::PythonCacheData;
constexpr auto kEventWait = std::chrono::seconds(10);  // generous: only a failing test waits this long
constexpr int64_t kDayMs = 86400000;
constexpr int64_t kMinuteMs = 60000;
// Times are milliseconds since the epoch. This one is 2023-11-14 22:13:20 UTC, so bars built on it
// lie on neither a minute nor a day boundary, and a bar's span is counted from its own time.
constexpr int64_t kFirstBar = 1700000000000;

PythonCacheData& cache() { return *PythonCacheData::instance(); }

// The cache lives for the whole process: each test names its instruments with its own run number,
// so that no test meets the series of another, nor of an earlier repetition of itself.
int g_run = 0;
// In run 3, code("first_1") gives "first_1_3". Both fixtures raise g_run in SetUp before any test
// body asks for a code, so a code stays the same within one test.
std::string code(const std::string& name) { return name + "_" + std::to_string(g_run); }

// All four prices take the close, so these tests can tell bars apart by time and close alone.
std::shared_ptr<quoter::KLineData> bar(int64_t time, double close) {
    auto record = std::make_shared<quoter::KLineData>(time);
    record->open = record->high = record->low = record->close = close;
    return record;
}

// The (time, close) pairs of K-line records.
std::vector<std::pair<int64_t, double>> closes(const quoter::QuoterRecords& records) {
    std::vector<std::pair<int64_t, double>> result;
    // Only K-line records may come here: the cast gives null for any other type and its close is
    // read without a check. Tick series are compared by time alone in the whole-quoter test.
    for (const auto& record : records)
        result.emplace_back(record->time, std::dynamic_pointer_cast<quoter::KLineData>(record)->close);
    return result;
}

// Reads over the widest range. If the test stored no history for the series at the quote source,
// the result is what the cache itself holds; otherwise it is the source's history with the cached
// bars over it.
std::vector<std::pair<int64_t, double>> cachedCloses(const quoter::TSMetaInfo& meta) {
    quoter::QuoterRecords records;
    cache().getMetaCacheData(meta, records, 0, std::numeric_limits<int64_t>::max());
    return closes(records);
}

// The fields are market, code, record kind and period in milliseconds. The market can be given
// because some tests group or drop series by market.
quoter::TSMetaInfo minuteBars(const std::string& code, const std::string& market = "CT") {
    return quoter::TSMetaInfo{market, code, 3001, kMinuteMs};
}

// One day from the first bar, with a count of 500. Registrations that pass this same region are
// covered by one subscription, so they share it.
const quoter::TRegionInfo kRegion{{kFirstBar, 0}, {kFirstBar + kDayMs, 0}, 500};

// Registers the callback for the series and waits until the cache has subscribed it at quotes.
int64_t subscribeAndWait(RecordingQuoteSub& quotes, const quoter::TSMetaInfo& meta, se::CacheDataCallback callback) {
    // The count is read before registering, because the worker may subscribe before subscribeData
    // even returns. The series must not be subscribed yet: a later registration reuses the
    // subscription, the count would not rise and the wait would fail.
    const size_t before = quotes.subscriptionCount();
    // The 3 is the data demand passed on in the quote request. The number returned is the cache's
    // own sequence for this callback, which unsubscribeData takes; the quote subscriber gives the
    // subscription a separate one.
    const int64_t seq = cache().subscribeData(meta, kRegion, 3, std::move(callback), "cachetest");
    // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(quotes.awaitSubscriptions(before + 1));
    return seq;
}

// A series the cache holds: subscribed with a callback that records nothing, so that its updates
// are kept.
void holdSeries(RecordingQuoteSub& quotes, const quoter::TSMetaInfo& meta) { subscribeAndWait(quotes, meta, {}); }

// The calls of the cache's data callbacks, in order, with the tag of each callback.
struct Delivery {
    // The tag tells which registration was called, as one recorder serves several callbacks of a
    // test.
    std::string tag;
    int historyArrived;
    int dataBackType;
    std::vector<std::pair<int64_t, double>> records;
};

// Records the calls of any number of callbacks in one list, so that their order across callbacks
// can be checked. The list sits behind a mutex because calls may come from the cache's worker as
// well as from the test's thread.
class Deliveries {
public:
    // The lambda holds the shared state and not this object. The cache keeps callbacks beyond the
    // end of a test, and a late call then still finds a live mutex and list.
    se::CacheDataCallback callback(const std::string& tag) {
        return [state = m_state, tag](int historyArrived, int dataBackType, const quoter::QuoterRecords& records) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->calls.push_back({tag, historyArrived, dataBackType, closes(records)});
        };
    }
    // Gives a copy taken under the lock, so a test can index into it while further calls arrive.
    // Two calls of this method may therefore give different lists.
    std::vector<Delivery> calls() const {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->calls;
    }
    // Works on the copy from calls(), so the lock is not held here and is not taken twice.
    std::vector<std::string> tags() const {
        std::vector<std::string> result;
        for (const Delivery& call : calls()) result.push_back(call.tag);
        return result;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<Delivery> calls;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();  // callbacks may outlive the test's object
};

// No strategy is registered while it lives; those registered before come back after.
class NoStrategyRegistered {
public:
    // m_saved is still empty here, so the swap leaves the cache with no strategy and puts the
    // registered ones in m_saved. The destructor's swap puts them back; a strategy added in
    // between ends up in m_saved and goes with it.
    NoStrategyRegistered() { se::PythonCacheDataTestAccess::swapFormulaIds(m_saved); }
    ~NoStrategyRegistered() { se::PythonCacheDataTestAccess::swapFormulaIds(m_saved); }

private:
    std::set<std::string> m_saved;
};

// Gives each test a fresh recording quote subscriber in front of the one process-wide cache.
// Subscription indexes therefore start at 0 in each test, while series of earlier tests may still
// be in the cache.
class CACHE_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        ++g_run;
        cache().setQuoteSubscriber(m_quotes);
        // The registration matters for removal: with a strategy registered, unsubscribing drops
        // one callback and clearCache keeps the data; with none, one unsubscription removes the
        // whole series and clearCache empties the cache.
        cache().addFormula(kUser);  // a strategy is registered unless a test says otherwise
    }
    void TearDown() override {
        // Comes first so that a test that ended between hold() and release() does not leave the
        // cache's worker waiting in its subscribe call.
        m_quotes->release();
        cache().removeFormula(kUser);
    }

    // Registers a first callback and waits until the cache has subscribed the series.
    int64_t subscribed(const quoter::TSMetaInfo& meta, const std::string& tag) {
        return subscribeAndWait(*m_quotes, meta, m_deliveries.callback(tag));
    }
    // Delivers a batch as the quote subscriber would, through its subscription index.
    void deliver(size_t index, int historyArrived, int dataBackType, const quoter::QuoterRecords& records) {
        // Calls the callback the cache handed over with that subscription, on the test's own
        // thread. The tests check the outcome right after, without waiting. The index counts this
        // test's subscriptions from 0, in the order they were made.
        m_quotes->subscription(index).callback(historyArrived, dataBackType, records);
    }

    static constexpr const char* kUser = "cachetest_user";
    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    Deliveries m_deliveries;
};

TEST_F(CACHE_TEST, FirstRegistrationPostsOneSubscriptionAndReturnsAtOnce) {
    const quoter::TSMetaInfo meta = minuteBars(code("first_1"));
    m_quotes->hold();  // the worker's subscribe call waits until released
    // The call returns although the subscriber is held, which shows that subscribing is left to a
    // worker and the caller never waits for it.
    const int64_t first = cache().subscribeData(meta, kRegion, 5, m_deliveries.callback("a"), "req_first");
    EXPECT_TRUE(cache().isSubscribed(meta)) << "registered before the subscription is made";
    // Still 0 because the held subscribe call has not been recorded; the series counts as
    // subscribed all the same, so a second registration in this state would not subscribe again.
    EXPECT_EQ(m_quotes->subscriptionCount(), 0u);
    m_quotes->release();
    ASSERT_TRUE(m_quotes->awaitSubscriptions(1));

    const RecordingQuoteSub::Subscription made = m_quotes->subscription(0);
    EXPECT_EQ(made.request->m_meta, meta);
    EXPECT_EQ(made.request->m_region.m_start.m_nTime, kRegion.m_start.m_nTime);
    EXPECT_EQ(made.request->m_region.m_end.m_nTime, kRegion.m_end.m_nTime);
    EXPECT_EQ(made.request->m_region.m_nCount, 500);
    // The demand of 5 given above, unlike the 3 used elsewhere, shows that the argument is passed
    // on and not a constant.
    EXPECT_EQ(made.request->m_nDataDemand, 5);
    EXPECT_EQ(made.request->m_nDividType, 0);
    EXPECT_TRUE(made.request->m_bRequest);
    // The caller's id "req_first" stays with the registration; the shared quote request carries
    // none.
    EXPECT_EQ(made.request->m_strRequestId, "");

    // A later registration reuses the subscription and gets the (empty) cache at once.
    const int64_t second = cache().subscribeData(meta, kRegion, 5, m_deliveries.callback("b"), "req_second");
    EXPECT_NE(second, first);
    // Only "b" has been called. "a" made the subscription and waits for the first batch, while "b"
    // is answered inside its own subscribeData call, here with no records and a history state of
    // 0.
    ASSERT_EQ(m_deliveries.calls().size(), 1u);
    EXPECT_EQ(m_deliveries.calls()[0].tag, "b");
    EXPECT_EQ(m_deliveries.calls()[0].historyArrived, 0);
    EXPECT_EQ(m_deliveries.calls()[0].dataBackType, 0);
    EXPECT_TRUE(m_deliveries.calls()[0].records.empty());
    EXPECT_EQ(m_quotes->subscriptionCount(), 1u);
}

TEST_F(CACHE_TEST, LaterRegistrationGetsTheCachedRecordsAndHistoryState) {
    const quoter::TSMetaInfo meta = minuteBars(code("later_1"));
    subscribed(meta, "a");
    deliver(0, 1, 0, {bar(kFirstBar, 1.0), bar(kFirstBar + kMinuteMs, 2.0)});  // history: not kept
    // Back type 2 is a live update and is kept. The call above had back type 0, which goes to the
    // callbacks but leaves no K-lines in the cache.
    deliver(0, 1, 2, {bar(kFirstBar + 2 * kMinuteMs, 3.0)});
    cache().subscribeData(meta, kRegion, 3, m_deliveries.callback("b"), "cachetest");
    const std::vector<Delivery> calls = m_deliveries.calls();
    // Two batches for "a" and one answer at once for "b".
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].tag, "b");
    EXPECT_EQ(calls[2].historyArrived, 1);
    // The answer from the cache goes out as back type 0, like history, even though the bar in it
    // arrived as type 2.
    EXPECT_EQ(calls[2].dataBackType, 0);
    EXPECT_EQ(calls[2].records, (std::vector<std::pair<int64_t, double>>{{kFirstBar + 2 * kMinuteMs, 3.0}}));
}

// A series of bars reads as a host's cache holds it: the history the quote source stores, with
// the bars that arrived since over it (a bar of a time it holds replaces that one), in time order,
// within the range asked for; the history batch itself is not kept.
TEST_F(CACHE_TEST, BarsReadAsTheSourcesHistoryWithTheArrivalsSinceOverIt) {
    const quoter::TSMetaInfo meta = minuteBars(code("seam_1"));
    const quoter::QuoterRecords history = {bar(kFirstBar, 1.0), bar(kFirstBar + kMinuteMs, 2.0),
                                           bar(kFirstBar + 2 * kMinuteMs, 3.0)};
    // The same bars are stored at the source and later delivered as the history batch. The first
    // is what reads use; the batch only sets the history state.
    m_quotes->store(meta, history);
    EXPECT_EQ(cachedCloses(meta), closes(history)) << "not subscribed: the source's history alone";
    subscribed(meta, "a");
    deliver(0, 1, 0, history);
    // Has the time of the last history bar, so on reading 3.5 takes the place of the stored 3.0.
    // The next bar has a new time and is appended.
    deliver(0, 1, 2, {bar(kFirstBar + 2 * kMinuteMs, 3.5)});  // the last history bar goes on
    deliver(0, 1, 2, {bar(kFirstBar + 3 * kMinuteMs, 4.0)});
    using Closes = std::vector<std::pair<int64_t, double>>;
    const Closes all = {{kFirstBar, 1.0}, {kFirstBar + kMinuteMs, 2.0}, {kFirstBar + 2 * kMinuteMs, 3.5},
                        {kFirstBar + 3 * kMinuteMs, 4.0}};
    EXPECT_EQ(cachedCloses(meta), all);
    quoter::QuoterRecords inRange;
    cache().getMetaCacheData(meta, inRange, kFirstBar + kMinuteMs, kFirstBar + 2 * kMinuteMs);
    // Both ends of the range belong to it: bars 1 and 2 of the four come back, with closes 2.0 and
    // 3.5.
    EXPECT_EQ(closes(inRange), Closes(all.begin() + 1, all.begin() + 3));

    // By market and code as written: the series under the code the source keeps it.
    m_quotes->mapCode(code("written_1"), meta.m_strCode);
    quoter::QuoterRecords written;
    // The series is looked up under the written code, which the source maps to the kept one. The 0
    // after the period asks for unadjusted prices, so the arrived bars count and the result equals
    // the read by series.
    cache().getMetaCacheData(written, meta.m_strMarket, code("written_1"), kMinuteMs, 0, 3001, 0,
                             std::numeric_limits<int64_t>::max());
    EXPECT_EQ(closes(written), all);
    // Adjusted prices: the source's answer alone, since the arrived bars are unadjusted.
    quoter::QuoterRecords adjusted;
    // The 1 asks for adjusted prices. The third bar then reads 3.0 from the source and not the
    // arrived 3.5, and the fourth bar, which only the cache holds, is missing.
    cache().getMetaCacheData(adjusted, meta.m_strMarket, meta.m_strCode, kMinuteMs, 1, 3001, 0,
                             std::numeric_limits<int64_t>::max());
    EXPECT_EQ(closes(adjusted), closes(history));
    EXPECT_EQ(m_quotes->queriedDividendCodes().back(), 1);

    // The later registration of a strategy gets the same.
    cache().subscribeData(meta, kRegion, 3, m_deliveries.callback("b"), "cachetest");
    // The answer at once to "b" is the merged series, not just the two bars the cache holds.
    EXPECT_EQ(m_deliveries.calls().back().records, all);
}

// A read made before a run knew its range subscribes the series for less than the run asks: the
// run's registration subscribes it anew over both regions and gets the history from there, and
// the narrow subscription is cancelled and its data dropped.
TEST_F(CACHE_TEST, RegistrationForMoreThanTheSubscriptionCoversSubscribesAnew) {
    const quoter::TSMetaInfo meta = minuteBars(code("narrow_1"));
    // Start and end are both 0 with an unlimited count, so the region does not reach the run's end
    // and cannot serve it.
    const quoter::TRegionInfo narrow{{0, 0}, {0, 0}, std::numeric_limits<int>::max()};
    cache().subscribeData(meta, narrow, 3, m_deliveries.callback("read"), "");
    ASSERT_TRUE(m_quotes->awaitSubscriptions(1));
    // An empty batch still counts as arrived history and calls "read" once, which is the one call
    // the checks below expect.
    deliver(0, 1, 0, {});
    const int64_t run = cache().subscribeData(meta, kRegion, 3, m_deliveries.callback("run"), "cachetest");
    EXPECT_NE(run, -1);
    ASSERT_TRUE(m_quotes->awaitSubscriptions(2));
    // The joined region takes the start 0 from the narrow one, the end from the run's and the
    // larger of the two counts, so nothing either registration asked for is lost.
    const quoter::TRegionInfo joined = m_quotes->subscription(1).request->m_region;
    EXPECT_EQ(joined.m_start.m_nTime, 0);
    EXPECT_EQ(joined.m_end.m_nTime, kRegion.m_end.m_nTime);
    EXPECT_EQ(joined.m_nCount, std::numeric_limits<int>::max());
    ASSERT_TRUE(m_quotes->awaitUnsubscriptions(1));
    EXPECT_EQ(m_quotes->unsubscribed(), std::vector<int64_t>{m_quotes->subscription(0).seq});
    EXPECT_EQ(m_deliveries.tags(), std::vector<std::string>{"read"}) << "no answer at once: the history follows";

    // Goes through the callback of the cancelled subscription. It must neither reach a
    // registration nor enter the cache, or the old and the new data would mix.
    deliver(0, 1, 2, {bar(kFirstBar, 9.0)});  // the cancelled one, late
    EXPECT_EQ(m_deliveries.tags(), std::vector<std::string>{"read"});
    EXPECT_TRUE(cachedCloses(meta).empty());
    deliver(1, 1, 0, {bar(kFirstBar, 1.0)});
    // One call from before and two from the new history. The order of the two is left open; only
    // that their tags differ is checked.
    std::vector<Delivery> calls = m_deliveries.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[1].tag, calls[2].tag) << "both registrations get the new history";
    EXPECT_EQ(calls[2].records, (std::vector<std::pair<int64_t, double>>{{kFirstBar, 1.0}}));

    // Registrations the subscription covers share it.
    cache().subscribeData(meta, kRegion, 3, m_deliveries.callback("again"), "cachetest");
    EXPECT_EQ(m_quotes->subscriptionCount(), 2u);
    EXPECT_EQ(m_deliveries.tags().back(), "again");
}

TEST_F(CACHE_TEST, ArrivalsReachEveryCallbackInSequenceOrder) {
    const quoter::TSMetaInfo meta = minuteBars(code("fanout_1"));
    subscribed(meta, "a");
    cache().subscribeData(meta, kRegion, 3, m_deliveries.callback("b"), "cachetest");
    // A callback that removes itself while the batch is handed out: the later ones still get it.
    int64_t selfRemoving = 0;
    selfRemoving = cache().subscribeData(
        meta, kRegion, 3,
        [&](int, int dataBackType, const quoter::QuoterRecords&) {
            if (dataBackType == 2) cache().unsubscribeData(meta, selfRemoving);
        },
        "cachetest");
    cache().subscribeData(meta, kRegion, 3, m_deliveries.callback("d"), "cachetest");
    cache().subscribeData(meta, kRegion, 3, se::CacheDataCallback(), "cachetest");  // an empty callback is skipped
    // "b" and "d" were already answered at once when they registered, so the checks count from
    // here.
    const size_t before = m_deliveries.calls().size();

    deliver(0, 0, 2, {bar(kFirstBar, 4.0)});
    const std::vector<Delivery> calls = m_deliveries.calls();
    // "a", "b" and "d" in the order of registration. The callback that removed itself between "b"
    // and "d" does not cut the round short, and the empty one is passed over without a call.
    ASSERT_EQ(calls.size(), before + 3);
    EXPECT_EQ(calls[before].tag, "a");
    EXPECT_EQ(calls[before + 1].tag, "b");
    EXPECT_EQ(calls[before + 2].tag, "d");
    EXPECT_EQ(calls[before + 2].dataBackType, 2);
    EXPECT_EQ(calls[before + 2].records, (std::vector<std::pair<int64_t, double>>{{kFirstBar, 4.0}}));
    EXPECT_TRUE(cache().isSubscribed(meta));
}

TEST_F(CACHE_TEST, HistoryArrivedOnlyRisesAndIsLoggedOnce) {
    const quoter::TSMetaInfo meta = minuteBars(code("history_1"));
    subscribed(meta, "a");
    utils::ScopedLogCapture log(se::engineLogger());
    deliver(0, 1, 0, {bar(kFirstBar, 1.0)});
    // This batch says 0 after the history came in. The state kept for the series stays 1 and no
    // second line is logged.
    deliver(0, 0, 2, {bar(kFirstBar + kMinuteMs, 2.0)});
    const auto lines = log.matching("PythonCache subData meta:" + meta.getKey());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "PythonCache subData meta:" + meta.getKey() + " historyArrived: 0 to 1 ");
    EXPECT_EQ(lines[0].level, utils::LOG_INFO);
    cache().subscribeData(meta, kRegion, 3, m_deliveries.callback("b"), "cachetest");
    // "b" gets the kept state of the series, which is 1, while the check below finds the batch's
    // own 0 handed to "a" unchanged.
    EXPECT_EQ(m_deliveries.calls().back().historyArrived, 1);
    // The batches reach the callbacks with the history state of each arrival.
    EXPECT_EQ(m_deliveries.calls()[1].historyArrived, 0);
}

// Runs storeData directly with one series for each case, so no callbacks take part. The cases fix
// which batches enter the cache and where a bar goes.
TEST_F(CACHE_TEST, StoreDataMergesOnlyValidUpdates) {
    struct Batch {
        int dataBackType;
        quoter::QuoterRecords records;
    };
    struct Case {
        const char* name;
        quoter::TSMetaInfo meta;
        bool subscribed;
        std::vector<Batch> batches;
        std::vector<std::pair<int64_t, double>> expected;
    };
    // Three successive minutes. A case names its bars by these, and the closes show which batch a
    // surviving bar came from.
    const int64_t t1 = kFirstBar, t2 = kFirstBar + kMinuteMs, t3 = kFirstBar + 2 * kMinuteMs;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the second case, a batch of t2 and t3 leaves only t3 beside the earlier t1. In the last,
    // t1 is stored, then replaced by t2, and the batch of two records is ignored, so t2 alone
    // remains although the series was never subscribed.
    const Case cases[] = {
        {"an update of the same time replaces the last bar", minuteBars(code("store_same")), true,
         {{1, {bar(t1, 1.0)}}, {1, {bar(t1, 2.0)}}}, {{t1, 2.0}}},
        {"a new time is appended; only the batch's last record is kept", minuteBars(code("store_new")), true,
         {{1, {bar(t1, 1.0)}}, {2, {bar(t2, 8.0), bar(t3, 3.0)}}}, {{t1, 1.0}, {t3, 3.0}}},
        {"an older time takes its place in time order", minuteBars(code("store_older")), true,
         {{2, {bar(t3, 3.0)}}, {2, {bar(t1, 1.0)}}, {1, {bar(t3, 4.0)}}}, {{t1, 1.0}, {t3, 4.0}}},
        {"a NaN close stores nothing", minuteBars(code("store_nan")), true, {{1, {bar(t1, 1.0)}}, {1, {bar(t2, nan)}}},
         {{t1, 1.0}}},
        {"history and supplementary K-line batches store nothing", minuteBars(code("store_history")), true,
         {{0, {bar(t1, 1.0)}}, {3, {bar(t2, 2.0)}}}, {}},
        {"back types other than 1 and 2 store nothing", minuteBars(code("store_type")), true, {{4, {bar(t1, 1.0)}}}, {}},
        {"a series of period 0 is never merged", quoter::TSMetaInfo{"CT", code("store_tick"), 3001, 0}, true,
         {{1, {bar(t1, 1.0)}}}, {}},
        {"a series not subscribed is not merged", minuteBars(code("store_unsubscribed")), false, {{1, {bar(t1, 1.0)}}}, {}},
        {"a kind 1803 batch of one record replaces the series", quoter::TSMetaInfo{"CT", code("store_1803"), 1803, 0}, false,
         {{0, {bar(t1, 1.0)}}, {3, {bar(t2, 2.0)}}, {0, {bar(t1, 5.0), bar(t3, 6.0)}}}, {{t2, 2.0}}},
    };
    for (const Case& c : cases) {
        // An update is merged only into a subscribed series, so the case has to be held before its
        // first batch. The two cases marked false skip this on purpose of their rule: one must
        // stay empty, the other needs no subscription.
        if (c.subscribed) holdSeries(*m_quotes, c.meta);
        for (const Batch& batch : c.batches) cache().storeData(batch.dataBackType, batch.records, c.meta);
        // Nothing is stored at the quote source for these series, so the read shows the cache's
        // own records alone.
        EXPECT_EQ(cachedCloses(c.meta), c.expected) << c.name;
    }
}

TEST_F(CACHE_TEST, UnsubscribingTheLastCallbackCancelsTheQuoteSubscriptionOnce) {
    const quoter::TSMetaInfo meta = minuteBars(code("unsub_1"));
    const int64_t first = subscribed(meta, "a");
    const int64_t second = cache().subscribeData(meta, kRegion, 3, m_deliveries.callback("b"), "cachetest");
    // The subscriber's own sequence, which is the one it must be given to cancel. It differs in
    // meaning from first and second, which name callbacks inside the cache.
    const int64_t quoteSeq = m_quotes->subscription(0).seq;

    // "b" is still registered and so is a strategy, so only the callback goes and the quote
    // subscription stays.
    cache().unsubscribeData(meta, first);
    EXPECT_TRUE(cache().isSubscribed(meta));
    EXPECT_TRUE(m_quotes->unsubscribed().empty());
    // The callback removed last did not make the subscription; the quote subscriber's own
    // sequence is cancelled all the same.
    cache().unsubscribeData(meta, second);
    EXPECT_FALSE(cache().isSubscribed(meta));
    ASSERT_TRUE(m_quotes->awaitUnsubscriptions(1));  // by the subscription task when it has not finished yet
    EXPECT_EQ(m_quotes->unsubscribed(), std::vector<int64_t>{quoteSeq});
    // The pair was removed above. Asking again must not cancel a second time, so the count of
    // cancellations stays at 1.
    cache().unsubscribeData(meta, second);
    EXPECT_EQ(m_quotes->unsubscribed().size(), 1u) << "an unknown pair is ignored";

    // Late data of the series is neither kept nor handed out.
    const size_t before = m_deliveries.calls().size();
    // The subscriber may still have a batch under way after the cancellation. The series is
    // unknown by now, so the batch is dropped.
    deliver(0, 1, 2, {bar(kFirstBar, 1.0)});
    EXPECT_EQ(m_deliveries.calls().size(), before);
    EXPECT_TRUE(cachedCloses(meta).empty());
}

TEST_F(CACHE_TEST, WithoutStrategiesOneUnsubscriptionRemovesTheWholeSeries) {
    const quoter::TSMetaInfo meta = minuteBars(code("unsub_all"));
    subscribed(meta, "a");
    const int64_t second = cache().subscribeData(meta, kRegion, 3, m_deliveries.callback("b"), "cachetest");
    // Set up after both registrations and destroyed at the end of the body, before TearDown, so
    // kUser is back by the time TearDown removes it.
    NoStrategyRegistered noStrategy;
    cache().unsubscribeData(meta, second);
    // "a" was never unsubscribed, yet the series is gone: without a registered strategy the cache
    // does not look at the callbacks that are left.
    EXPECT_FALSE(cache().isSubscribed(meta));
    ASSERT_TRUE(m_quotes->awaitUnsubscriptions(1));
    EXPECT_EQ(m_quotes->unsubscribed(), std::vector<int64_t>{m_quotes->subscription(0).seq});
}

TEST_F(CACHE_TEST, SeriesGoneBeforeItsSubscriptionIsMadeIsCancelledWhenMade) {
    const quoter::TSMetaInfo meta = minuteBars(code("unsub_early"));
    m_quotes->hold();
    // The worker is held in its subscribe call, so the series is registered and removed again
    // before the subscriber's sequence exists.
    const int64_t seq = cache().subscribeData(meta, kRegion, 3, m_deliveries.callback("a"), "cachetest");
    cache().unsubscribeData(meta, seq);
    EXPECT_TRUE(m_quotes->unsubscribed().empty()) << "nothing to cancel yet";
    m_quotes->release();
    ASSERT_TRUE(m_quotes->awaitUnsubscriptions(1));
    // The subscription is made all the same once the hold ends, and the task that made it finds
    // the series gone and cancels it. Without that step it would stay open at the source with
    // nobody to end it.
    EXPECT_EQ(m_quotes->unsubscribed(), std::vector<int64_t>{m_quotes->subscription(0).seq});
}

// The stop of a synchronous run drops its callback; a series it never registered stays unknown, so
// a later live run subscribes it.
TEST_F(CACHE_TEST, RemovingASyncCallbackLeavesNoEntryBehind) {
    const quoter::TSMetaInfo meta = minuteBars(code("sync_remove_1"));
    // The series is unknown here, and the removal must not create an entry for it. An entry would
    // make the registration below count as a later one: it would be answered from an empty cache
    // and never subscribed.
    cache().removeSyncCallback(meta);
    EXPECT_FALSE(cache().isSubscribed(meta));
    subscribed(meta, "a");
    EXPECT_EQ(m_quotes->subscriptionCount(), 1u) << "the first registration subscribes the series";
    EXPECT_TRUE(m_deliveries.calls().empty()) << "and is not answered from an empty cache";

    // Now the series exists with the callback "a" and no synchronous one. Removing the latter
    // changes nothing, so the delivery still reaches "a" and nothing is cancelled.
    cache().removeSyncCallback(meta);
    EXPECT_TRUE(cache().isSubscribed(meta)) << "another callback keeps the series";
    deliver(0, 1, 0, {bar(kFirstBar, 1.0)});
    EXPECT_EQ(m_deliveries.tags(), std::vector<std::string>{"a"});
    EXPECT_TRUE(m_quotes->unsubscribed().empty());
}

// Without a quote subscriber the series stays unsubscribed; its next registration subscribes it
// and the callbacks of both registrations receive its data.
TEST_F(CACHE_TEST, SeriesWhoseSubscriptionFoundNoQuoteSubscriberIsSubscribedByTheNextRequest) {
    const quoter::TSMetaInfo meta = minuteBars(code("no_source_1"));
    cache().setQuoteSubscriber(nullptr);
    utils::ScopedLogCapture log(se::engineLogger());
    cache().subscribeData(meta, kRegion, 3, m_deliveries.callback("a"), "cachetest");
    const auto deadline = std::chrono::steady_clock::now() + kEventWait;
    // The series counts as subscribed from the registration until the worker finds no subscriber,
    // and no event marks that moment, so the test polls. On success the loop ends early; the
    // deadline only bounds a failure.
    while (cache().isSubscribed(meta) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(cache().isSubscribed(meta)) << "the subscription task found no quote subscriber";
    EXPECT_EQ(log.matching("PythonCacheData::doSubscribe no quote subscriber, meta:" + meta.getKey()).size(), 1u);

    cache().setQuoteSubscriber(m_quotes);
    // Waits for a real subscription, which comes only if the failed attempt left the series marked
    // as not subscribed.
    subscribed(meta, "b");
    EXPECT_TRUE(cache().isSubscribed(meta));
    deliver(0, 1, 0, {bar(kFirstBar, 1.0)});
    // "a" kept its place through the failed attempt and is called before "b".
    EXPECT_EQ(m_deliveries.tags(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CACHE_TEST, SyncRequestOfARegisteredSeriesReturnsMinusOneAtOnce) {
    const quoter::TSMetaInfo meta = minuteBars(code("sync_registered"));
    holdSeries(*m_quotes, meta);
    utils::ScopedLogCapture log(se::engineLogger());
    // The -1 means that no request was made, as the series already has a callback. A timeout gives
    // -1 too, so the checks on the log lines below tell the two apart.
    EXPECT_EQ(cache().sendRequestASync("CT", code("sync_registered"), kMinuteMs, 3001, kRegion.m_start, kRegion.m_end, 3), -1);
    EXPECT_EQ(m_quotes->subscriptionCount(), 1u);
    EXPECT_TRUE(log.matching("sendRequestASync").empty());
    EXPECT_TRUE(log.matching("sendRquest").empty());
}

TEST_F(CACHE_TEST, SyncRequestReturnsItsSequenceOnceTheHistoryIsIn) {
    m_quotes->mapCode(code("sync_1"), code("sync_1_kept"));
    // The first batch carries a history state of 0 and does not end the wait; the second, with 1,
    // does.
    m_quotes->answerWith([](const quoter::IQuoteSub::DataCallback& callback) {
        callback(0, 0, {bar(kFirstBar, 1.0)});
        callback(1, 0, {bar(kFirstBar + kMinuteMs, 2.0)});
    });
    utils::ScopedLogCapture log(se::engineLogger());
    const int64_t seq = cache().sendRequestASync("CT", code("sync_1"), kMinuteMs, 3001, kRegion.m_start, kRegion.m_end, 3);
    EXPECT_GT(seq, 0);
    EXPECT_TRUE(cache().isSubscribed(minuteBars(code("sync_1_kept")))) << "the series under the code the source keeps";
    // The synchronous request passes only a start and an end, so the count is unlimited and the
    // range alone bounds the history.
    EXPECT_EQ(m_quotes->subscription(0).request->m_region.m_nCount, std::numeric_limits<int>::max());
    // The spelling inside the text is the one the cache logs and must match it letter for letter.
    // The code in it is the one asked for, not the kept one.
    const auto lines = log.matching("PythonCache sendRquest subscribe data, code CT" + code("sync_1") + ",metaid:3001,costTime: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, utils::LOG_INFO);
    // The start is written in local time of UTC+8: 22:13:20 UTC on 14 November becomes 06:13:20 on
    // the 15th, and the end is one day later.
    EXPECT_EQ(log.matching("PythonCacheData::sendRequestASync subscribe, code:CT" + code("sync_1") + ", metaID:3001, period:60000, "
                           "startTime:20231115061320, endTime:20231116061320")
                  .size(),
              1u);
}

// The product's own limit: a request whose history never arrives gives up after 2 seconds.
TEST_F(CACHE_TEST, SyncRequestTimesOutWhenTheHistoryNeverArrives) {
    // Answers with data but a history state of 0, so what runs out is the wait for history, not
    // the wait for a first batch.
    m_quotes->answerWith([](const quoter::IQuoteSub::DataCallback& callback) { callback(0, 0, {bar(kFirstBar, 1.0)}); });
    utils::ScopedLogCapture log(se::engineLogger());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(cache().sendRequestASync("CT", code("sync_late"), kMinuteMs, 3001, kRegion.m_start, kRegion.m_end, 3), -1);
    // Only a lower bound, so a slow machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    const auto lines = log.matching("PythonCache sendRquest subscribe data time out ,code CT" + code("sync_late") +
                                   ",metaid:3001,costTime: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, utils::LOG_WARN);
    // Giving up ends the wait, not the registration, so a caller that gets -1 here still has a
    // subscription to end.
    EXPECT_TRUE(cache().isSubscribed(minuteBars(code("sync_late")))) << "later data still reaches the cache";
}

// Only the time is set, because the whole-quoter test tells ticks apart by it.
std::shared_ptr<quoter::QuoterAllData> tickAt(int64_t time) { return std::make_shared<quoter::QuoterAllData>(time); }

// The subscriber's latest quote of a code wins, else the cached tick series' last record; a whole
// market is every code the subscriber lists or the cache holds ticks of.
TEST_F(CACHE_TEST, WholeQuoterTakesTheLatestQuoteElseTheCachedLastTick) {
    // The market itself carries the run number: a request for a whole market would otherwise pick
    // up ticks cached by an earlier repetition.
    const std::string market = "WQ" + std::to_string(g_run);
    m_quotes->knowInstrument(market, "listed");
    m_quotes->knowInstrument(market, "unquoted");
    m_quotes->storeLatestQuote(market, "listed", tickAt(kFirstBar + 3));
    // The quote at +2 is older than the cached tick at +9 below. The expected +2 shows that the
    // source decides and not the later time.
    m_quotes->storeLatestQuote(market, "both", tickAt(kFirstBar + 2));
    se::PythonCacheDataTestAccess::storeSeries({market, "both", 3000, 0}, {tickAt(kFirstBar + 9)});
    se::PythonCacheDataTestAccess::storeSeries({market, "cached", 3000, 0}, {tickAt(kFirstBar), tickAt(kFirstBar + 5)});
    // Minute bars of the same market. The code must not show up in the whole market, where only
    // tick series count.
    se::PythonCacheDataTestAccess::storeSeries({market, "minutes", 3001, kMinuteMs}, {bar(kFirstBar, 1.0)});

    // Turns the answer into pairs of "code.market" and time, in the order the cache gives them, so
    // order is part of each comparison.
    const auto quoter = [&](std::map<std::string, std::set<std::string>> markets) {
        std::vector<std::pair<std::string, std::shared_ptr<quoter::QuoterAllData>>> records;
        cache().getWholeQuoter(markets, records);
        std::vector<std::pair<std::string, int64_t>> times;
        for (const auto& record : records) times.emplace_back(record.first, record.second->time);
        return times;
    };
    using Times = std::vector<std::pair<std::string, int64_t>>;
    // "unquoted" is listed but has neither a quote nor ticks and "absent" is not known at all;
    // both are left out without an empty entry. "cached" gives its last tick, +5, not its first.
    EXPECT_EQ(quoter({{market, {"both", "cached", "unquoted", "absent"}}}),
              (Times{{"both." + market, kFirstBar + 2}, {"cached." + market, kFirstBar + 5}}));
    // An empty set of codes asks for the whole market. "listed" comes from the subscriber's list
    // and "cached" from the cache, while "both" is found through its cached ticks and takes its
    // quote.
    EXPECT_EQ(quoter({{market, {}}}), (Times{{"both." + market, kFirstBar + 2},
                                            {"cached." + market, kFirstBar + 5},
                                            {"listed." + market, kFirstBar + 3}}));
    EXPECT_TRUE(quoter({{"XX" + market, {}}}).empty());
}

TEST(SYNC_WAITER_TEST, KeepsAnArrivalThatComesBeforeTheWait) {
    const auto now = std::chrono::steady_clock::now();
    se::SyncWaiter early;
    early.notifyHistoryArrived();
    // The deadline has been reached already, so the result can only come from the arrival
    // remembered before the wait.
    EXPECT_TRUE(early.waitForHistory(now)) << "no wait needed, even at the deadline";
    se::SyncWaiter never;
    EXPECT_FALSE(never.waitForHistory(now));
}

TEST_F(CACHE_TEST, LatestTimesRiseByMarketAndPeriod) {
    subscribed(minuteBars(code("latest_1"), code("LTA")), "a");
    // The same market with a daily period. It is subscribed second, so its batches go through
    // index 1.
    subscribed(quoter::TSMetaInfo{code("LTA"), code("latest_1"), 3001, kDayMs}, "b");
    deliver(0, 0, 2, {bar(kFirstBar + 5, 1.0)});
    deliver(0, 0, 2, {bar(kFirstBar, 1.0)});  // earlier: the latest stays
    deliver(1, 0, 2, {bar(kFirstBar + 9, 1.0)});
    // The times rise only: after +5, a bar at +0 leaves the minute period at +5.
    const auto minutes = cache().getLatestTimes(kMinuteMs);
    EXPECT_EQ(minutes.at(code("LTA")), kFirstBar + 5);
    EXPECT_EQ(cache().getLatestTimes(kDayMs).at(code("LTA")), kFirstBar + 9);
    // The market is listed for any period once it has been seen, with 0 as the time where that
    // period had no data. A market never seen has no entry, as the last check shows.
    EXPECT_EQ(cache().getLatestTimes(1000).at(code("LTA")), 0) << "a market seen, but never in that period";
    EXPECT_EQ(minutes.count("LTB"), 0u);
}

TEST_F(CACHE_TEST, ClearCacheWaitsForTheLastStrategy) {
    const quoter::TSMetaInfo meta = minuteBars(code("clear_1"));
    holdSeries(*m_quotes, meta);
    m_quotes->deliverRealtime(meta, {bar(kFirstBar, 1.0)});
    cache().clearCache();
    EXPECT_EQ(cachedCloses(meta).size(), 1u) << "a strategy is still registered";
    // From here no strategy is registered, so the same call that kept the bar above now drops it,
    // although the series' callback was never removed.
    NoStrategyRegistered noStrategy;
    cache().clearCache();
    EXPECT_TRUE(cachedCloses(meta).empty());
}

TEST_F(CACHE_TEST, ResetCacheDropsShanghaiAndShenzhenOnly) {
    // "SHFE" begins like "SH" and must stay, so the market has to be compared as a whole and not
    // by its beginning.
    const std::pair<const char*, bool> markets[] = {{"SH", false}, {"SZ", false}, {"SHFE", true}, {"IF", true}};
    for (const auto& market : markets) {
        holdSeries(*m_quotes, minuteBars(code("reset_1"), market.first));
        m_quotes->deliverRealtime(minuteBars(code("reset_1"), market.first), {bar(kFirstBar, 1.0)});
    }
    se::PythonCacheDataTestAccess::setKeyCache(code("reset_1") + ".SH.close");
    se::PythonCacheDataTestAccess::setKeyCache(code("reset_1") + ".SZ.close");
    se::PythonCacheDataTestAccess::setKeyCache(code("reset_1") + ".SH");
    cache().resetCache();
    for (const auto& market : markets)
        EXPECT_EQ(cachedCloses(minuteBars(code("reset_1"), market.first)).size(), market.second ? 1u : 0u) << market.first;
    EXPECT_FALSE(se::PythonCacheDataTestAccess::hasKeyCache(code("reset_1") + ".SH.close"));
    EXPECT_FALSE(se::PythonCacheDataTestAccess::hasKeyCache(code("reset_1") + ".SZ.close"));
    EXPECT_TRUE(se::PythonCacheDataTestAccess::hasKeyCache(code("reset_1") + ".SH")) << "the key needs the dot after the market";
}

TEST_F(CACHE_TEST, PricesComeFromTheBarThatHoldsTheTimeOrTheLastValidOne) {
    const quoter::TSMetaInfo daily{"CT", code("price_1"), 3001, kDayMs};
    // Four successive days. The cache gets d1 and d2 only, while the source holds all four, so a
    // look-up at d0 can succeed only through the source.
    const int64_t d0 = kFirstBar - kDayMs, d1 = kFirstBar, d2 = kFirstBar + kDayMs, d3 = kFirstBar + 2 * kDayMs;
    holdSeries(*m_quotes, daily);
    // One batch for each bar, because the cache keeps only the last record of a batch. The second
    // bar's close of 0 stands for a day without trades.
    for (const auto& record : {bar(d1, 10.0), bar(d2, 0.0)}) m_quotes->deliverRealtime(daily, {record});
    // The source also holds the bars before the cache's and after them.
    m_quotes->store(daily, {bar(d0, 9.0), bar(d1, 10.0), bar(d2, 0.0), bar(d3, 30.0)});

    struct Case {
        const char* name;
        int64_t time;
        bool found;
        // The value getLastPrice leaves behind. When nothing is found it is the -7.0 set before
        // the call, so the method must not touch its output then.
        double last;
        double valid;
    };
    // An hour after d1 still falls in d1's bar, giving 10. At d2 the bar itself says 0, and
    // getValidPrice goes back to 10. At d0 + 1 the source's bar gives 9. Before d0 no bar applies:
    // getLastPrice reports false and getValidPrice gives 0.
    const Case cases[] = {
        {"inside the first day", d1 + 3600000, true, 10.0, 10.0},
        {"a bar without trades: the valid price is the day before's", d2, true, 0.0, 10.0},
        {"a bar only the quote subscriber holds", d0 + 1, true, 9.0, 9.0},
        {"before every bar", d0 - 1, false, -7.0, 0.0},
    };
    for (const Case& c : cases) {
        double value = -7.0;
        EXPECT_EQ(cache().getLastPrice("CT", code("price_1"), value, c.time, kDayMs, 0, se::CACHEDATA_CLOSE, 3001), c.found)
            << c.name;
        EXPECT_EQ(value, c.last) << c.name;
        EXPECT_EQ(cache().getValidPrice("CT", code("price_1"), c.time, kDayMs, 0, se::CACHEDATA_CLOSE, 3001), c.valid)
            << c.name;
    }
    double value = 0.0;
    // A bar does hold d1, so the false comes from the field asked for: a K-line series has no
    // quote record to read as a price.
    EXPECT_FALSE(cache().getLastPrice("CT", code("price_1"), value, d1, kDayMs, 0, se::CACHEDATA_QUOTER, 3001));

    // Adjusted prices are never the cache's unadjusted bars: the quote subscriber is asked.
    m_quotes->deliverRealtime(daily, {bar(d3, 31.0)});
    const size_t queriesBefore = m_quotes->queriedDividendCodes().size();
    EXPECT_TRUE(cache().getLastPrice("CT", code("price_1"), value, d3, kDayMs, 1, se::CACHEDATA_CLOSE, 3001));
    EXPECT_EQ(value, 30.0);
    // Exactly one query went to the source, and it carried the adjustment asked for.
    ASSERT_EQ(m_quotes->queriedDividendCodes().size(), queriesBefore + 1);
    EXPECT_EQ(m_quotes->queriedDividendCodes().back(), 1);
}

// get_close_price as a script calls it on its context.
class CACHE_PRICE_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    // Builds a running strategy for each test: host first, then the script, then the quote
    // subscriber. The script is trivial, since the tests call the context's method themselves.
    void SetUp() override {
        ++g_run;
        m_strategy = createTestStrategy(testRunParam(code("close_price")));
        m_host.attach(*m_strategy);
        const std::string path = m_scripts.write(m_strategy->getRequestId() + ".py", "x = 1\n");
        // The script is loaded on the work loop, as are the reads and writes of the context below.
        // The ASSERT ends SetUp at a failed load, and the test body is then not run.
        ASSERT_EQ(se::runOnLoop<int>(g_workLoop, [&] { return m_strategy->loadFile(path, "key"); }), 0);
        // The tests also register series at the cache directly and wait for them at m_quotes, so
        // this one subscriber has to serve both the strategy and the cache.
        m_strategy->setQuoteSubscriber(m_quotes);
        se::runOnLoop<void>(g_workLoop, [&] {
            // These are the values that empty texts passed to get_close_price stand for.
            // ownDaily() must name the same market and code.
            m_strategy->getContextInfo().market = "CP";
            m_strategy->getContextInfo().stockcode = code("own");
        });
    }
    void TearDown() override {
        // Runs on the loop like the calls before it, so the stop cannot overlap with a price
        // look-up.
        se::runOnLoop<void>(g_workLoop, [&] { m_strategy->stop(); });
    }

    quoter::TSMetaInfo ownDaily() const { return {"CP", code("own"), 3001, kDayMs}; }

    // get_close_price(market, stockCode, realTimetag, period, dividType) with keywords.
    double closePrice(const std::string& market, const std::string& code, int64_t time, int64_t period = kDayMs) {
        return se::runOnLoop<double>(g_workLoop, [&] {
            // The Python object is made, used and destroyed inside this one call on the loop; only
            // a plain double leaves it.
            py::object context = se::StrategonTestAccess(*m_strategy).pyContext().get();
            return context
                .attr("get_close_price")(py::arg("market") = market, py::arg("stockCode") = code,
                                         py::arg("realTimetag") = time, py::arg("period") = period,
                                         py::arg("dividType") = 0)
                .cast<double>();
        });
    }
    std::map<quoter::TSMetaInfo, int64_t> dataRequests() {
        // Returns a copy made on the loop, so the test compares a fixed state while the strategy
        // may go on.
        return se::runOnLoop<std::map<quoter::TSMetaInfo, int64_t>>(
            g_workLoop, [&] { return m_strategy->getContextInfo().data_requests; });
    }

    TempFolder m_scripts;
    HostRecord m_host;
    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    std::shared_ptr<se::Strategon> m_strategy;
};

TEST_F(CACHE_PRICE_TEST, HeldSeriesIsReadWithoutRequestAndEmptyTextsAreTheContextsOwn) {
    holdSeries(*m_quotes, ownDaily());
    m_quotes->deliverRealtime(ownDaily(), {bar(kFirstBar, 5.0)});
    m_quotes->deliverRealtime(ownDaily(), {bar(kFirstBar + kDayMs, 0.0)});
    // One minute into the first day, still inside the daily bar that begins at kFirstBar.
    EXPECT_EQ(closePrice("", "", kFirstBar + 60000), 5.0);
    EXPECT_EQ(closePrice("CP", ownDaily().m_strCode, kFirstBar + kDayMs), 5.0) << "a price of 0 takes the valid one";
    // The one subscription is that of holdSeries.
    EXPECT_EQ(m_quotes->subscriptionCount(), 1u) << "the prices subscribed nothing";
    EXPECT_TRUE(dataRequests().empty());
}

TEST_F(CACHE_PRICE_TEST, NewSeriesIsRequestedAndKeptInTheContextsRequests) {
    m_quotes->mapCode(code("other_code"), code("other_kept"));
    m_quotes->answerWith([](const quoter::IQuoteSub::DataCallback& callback) { callback(1, 0, {bar(kFirstBar, 8.0)}); });
    const quoter::TSMetaInfo kept{"CP", code("other_kept"), 3001, kDayMs};
    // The answer above ends the wait but leaves nothing in the cache, so without this stored bar
    // the request would succeed and still find no price.
    m_quotes->store(kept, {bar(kFirstBar, 8.0)});  // a history batch of K-lines is not cached: read at the source
    EXPECT_EQ(closePrice("CP", code("other_code"), kFirstBar + 1), 8.0);
    const auto requests = dataRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The context stores the request under the kept code, with the sequence from the cache. That
    // pair is what a later unsubscription needs.
    EXPECT_EQ(requests.begin()->first, kept);
    EXPECT_GT(requests.begin()->second, 0);
    // The next read finds the series under the kept code: no second request, which the cache would refuse.
    EXPECT_EQ(closePrice("CP", code("other_code"), kFirstBar + 1), 8.0);
    EXPECT_EQ(m_quotes->subscriptionCount(), 1u);
    EXPECT_EQ(dataRequests(), requests);
}

TEST_F(CACHE_PRICE_TEST, MainPeriodIsRequestedOverTheRunsRangeAnyOtherOverTheWholeHistory) {
    // An empty batch with the history state 1 ends the cache's wait at once, so neither look-up
    // runs into the 2-second limit.
    m_quotes->answerWith([](const quoter::IQuoteSub::DataCallback& callback) { callback(1, 0, {}); });
    se::runOnLoop<void>(g_workLoop, [&] {
        m_strategy->getContextInfo().request_start = kFirstBar;
        m_strategy->getContextInfo().request_end = kFirstBar + 10 * kDayMs;
    });
    // The prices are ignored here; the calls only cause the two requests whose regions are
    // checked. The daily one comes first and therefore has index 0.
    closePrice("CP", code("range_daily"), kFirstBar);
    closePrice("CP", code("range_minute"), kFirstBar, kMinuteMs);
    ASSERT_TRUE(m_quotes->awaitSubscriptions(2));
    const quoter::TRegionInfo daily = m_quotes->subscription(0).request->m_region;
    EXPECT_EQ(daily.m_start.m_nTime, kFirstBar);
    EXPECT_EQ(daily.m_end.m_nTime, kFirstBar + 10 * kDayMs);
    const quoter::TRegionInfo minute = m_quotes->subscription(1).request->m_region;
    EXPECT_EQ(m_quotes->subscription(1).request->m_meta, (quoter::TSMetaInfo{"CP", code("range_minute"), 3001, kMinuteMs}));
    // A run's range does not limit another period: the request goes from the earliest start
    // constant to the latest end constant.
    EXPECT_EQ(minute.m_start.m_nTime, quoter::TimeSeq::TIME_START2.m_nTime);
    EXPECT_EQ(minute.m_end.m_nTime, quoter::TimeSeq::TIME_LASTED.m_nTime);
}

// The source keeps the code under another one: the series is looked for under the kept code, so
// every request after the first reads the held series.
TEST_F(CACHE_PRICE_TEST, CodeTheSourceKeepsOtherwiseIsLookedForAsKept) {
    m_quotes->mapCode(code("alias_code"), code("held_code"));
    const quoter::TSMetaInfo held{"CP", code("held_code"), 3001, kDayMs};
    holdSeries(*m_quotes, held);
    m_quotes->deliverRealtime(held, {bar(kFirstBar, 6.0)});
    // The loop asks twice because the second look-up must behave like the first: the code is
    // mapped again and the held series is read, with no new subscription and no entry in the
    // context.
    for (int request = 0; request < 2; ++request) EXPECT_EQ(closePrice("CP", code("alias_code"), kFirstBar + 1), 6.0);
    EXPECT_EQ(m_quotes->subscriptionCount(), 1u);
    EXPECT_TRUE(dataRequests().empty());
}

// The request stays registered at the cache after the wait: the context keeps it, so that the
// strategy's stop ends its quote subscription.
TEST_F(CACHE_PRICE_TEST, RequestWhoseHistoryNeverComesGivesMinusOneAndIsReleasedByTheStop) {
    EXPECT_EQ(closePrice("CP", code("silent_code"), kFirstBar), -1.0);  // after the cache's wait of 2 s
    const quoter::TSMetaInfo silent{"CP", code("silent_code"), 3001, kDayMs};
    const auto requests = dataRequests();
    // The price failed but the request is kept. Dropping it here would leave the cache's
    // registration with nobody to end it.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.begin()->first, silent);
    ASSERT_TRUE(m_quotes->awaitSubscriptions(1));
    // Releases what the context kept. The cache's last callback for the series goes with it, so
    // the quote subscription is cancelled and the series becomes unknown.
    m_strategy->unsubscribe();
    ASSERT_TRUE(m_quotes->awaitUnsubscriptions(1));
    EXPECT_EQ(m_quotes->unsubscribed(), std::vector<int64_t>{m_quotes->subscription(0).seq});
    EXPECT_FALSE(cache().isSubscribed(silent));
}

TEST_F(CACHE_PRICE_TEST, ContextOnMarketEDNeverRequests) {
    se::runOnLoop<void>(g_workLoop, [&] { m_strategy->getContextInfo().market = "ED"; });
    m_quotes->store(quoter::TSMetaInfo{"ED", code("ed_code"), 3001, kDayMs}, {bar(kFirstBar, 3.0)});
    // The price is read from the source's stored bar directly. No subscription is made and nothing
    // is kept in the context's requests, although the series is not held by the cache.
    EXPECT_EQ(closePrice("ED", code("ed_code"), kFirstBar), 3.0);
    EXPECT_EQ(m_quotes->subscriptionCount(), 0u);
    EXPECT_TRUE(dataRequests().empty());
}

}  // namespace

namespace {

TEST(META_ID_TEST, KindNamesAndPeriodNamesGiveTheirRecordKind) {
    // Letter case does not matter, as "tick" and "TICK" show. A number such as "4002" stands for
    // itself, and the period name "1d" gives the K-line kind 3001.
    const std::pair<const char*, int> cases[] = {
        {"tick", 3000},        {"TICK", 3000},       {"extTick", 1803},  {"l2thousand", 1803}, {"1d", 3001},
        {"realtime", 3001},    {"4002", 4002},       {"3006", 3006},     {"l2quoteaux", 1011}, {"L2Quote", 1010},
        {"l2order", 1802},     {"L2TRANSACTION", 1801}, {"l2transactioncount", 1806}, {"l2orderqueue", 1804},
        {"", 3001},
    };
    for (const auto& c : cases) EXPECT_EQ(se::getMetaIdByName(c.first), c.second) << c.first;
}

}  // namespace
