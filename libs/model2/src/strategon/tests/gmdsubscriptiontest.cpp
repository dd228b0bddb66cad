// The shared get_market_data subscriptions of the market-data cache: one quote subscription per
// key for all strategies, the wait for a new series' history, refusals, and their release when the
// strategies holding them stop. The cache lives for the whole process, so every test uses codes of
// its own.
#include "enginelog.h"
#include "enginetest.h"
#include "python/pythoncachedata.h"
#include "python/pythoncachedata_subscribe.h"
#include "recordingquotesub.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

// Runs the real process-wide cache against a recording quote subscriber and checks both sides:
// what gmdSubscribe returns and logs, and which subscriptions and releases the recorder saw. A
// test first tells the recorder how to answer, then subscribes, since an unanswered request blocks
// until the history wait runs out. Strategies take part only as names: addGmdSubscription ties a
// subscription to a name and removeGmdSubscriptions drops all that a name holds. Release also
// depends on the pointers the test itself still holds, so several tests reset theirs before they
// remove a strategy.
#define GMD_TEST KD_ENGINE_SUITE(GmdSubscriptions)

namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int32_t kNoLimit = 2147483647;

class GMD_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    // Each test has its own recorder, so its counts start at 0 even though the cache carries on.
    // The wait is cut to 200 ms so that a test whose history never comes ends quickly.
    void SetUp() override {
        cache().setQuoteSubscriber(m_quotes);
        cache().setGmdHistoryWait(std::chrono::milliseconds(200));
    }
    // The cache outlives the fixture, so this test's recorder and short wait must not stay behind
    // for the next suite in the process.
    void TearDown() override {
        cache().setGmdHistoryWait(std::chrono::seconds(10));
        cache().setQuoteSubscriber(nullptr);
    }
    static se::PythonCacheData& cache() { return *se::PythonCacheData::instance(); }
    // A daily series of SH under a code of this test.
    static quoter::TSMetaInfo daily(const std::string& code) { return {"SH", "gmd_" + code, 3001, kDayMs}; }
    // Start and end are fixed and only the count varies, so two calls with different counts give
    // requests that differ in nothing else.
    static quoter::TRegionInfo region(int32_t count = kNoLimit) {
        quoter::TRegionInfo made;
        made.m_start = {1734364800000, 0};
        made.m_end = quoter::TimeSeq::TIME_LASTED;
        made.m_nCount = count;
        return made;
    }
    void answerWithHistory() {
        // The first argument is the history state that ends up in historyArrived, here 1. The
        // batch itself is empty: the wait looks for the arrival, not for bars.
        m_quotes->answerWith([](const quoter::IQuoteSub::DataCallback& callback) { callback(1, 0, {}); });
    }

    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
};

TEST_F(GMD_TEST, KeyNamesEveryPartOfTheRequest) {
    quoter::TRegionInfo range;
    range.m_start = {1704038400000, 0};
    range.m_end = {-5, 0};
    range.m_nCount = 0;
    // The period stands before the metaID in the key, the reverse of their order in TSMetaInfo.
    // The negative end -5 and the count 0 are written as they are, not replaced by a default.
    EXPECT_EQ(se::gmd::subscriptionKey({"SH", "600000", 3001, kDayMs}, range),
              "__SH__600000__86400000__3001__1704038400000__-5__0");
}

TEST_F(GMD_TEST, StrategiesOfOneKeyShareOneSubscriptionUntilTheLastStops) {
    answerWithHistory();
    const quoter::TSMetaInfo meta = daily("shared");
    auto first = cache().gmdSubscribe(meta, region());
    ASSERT_TRUE(first);
    cache().addGmdSubscription("gmd_strategy_a", first);
    cache().addGmdSubscription("gmd_strategy_a", first);  // once per strategy
    auto second = cache().gmdSubscribe(meta, region());
    EXPECT_EQ(second, first);
    cache().addGmdSubscription("gmd_strategy_b", second);
    ASSERT_EQ(m_quotes->subscriptionCount(), 1u);
    const RecordingQuoteSub::Subscription made = m_quotes->subscription(0);
    EXPECT_EQ(made.kind, 0);
    EXPECT_EQ(made.request->m_meta, meta);
    EXPECT_EQ(made.request->m_nDataDemand, 3);
    EXPECT_TRUE(made.request->m_bRequest);
    EXPECT_TRUE(first->subscribed);
    // The seq that the subscriber handed out is kept in the subscription; the release further down
    // must pass this same number back.
    EXPECT_EQ(first->seq, made.seq);
    EXPECT_EQ(first->historyArrived, 1);

    // The count is the last part of the key, so 5 against 2147483647 gives a second key. No
    // strategy is registered for this one, which is why its seq is missing from the releases
    // checked below.
    const auto otherCount = cache().gmdSubscribe(meta, region(5));
    EXPECT_NE(otherCount, first) << "a request of another count is a subscription of its own";
    EXPECT_EQ(m_quotes->subscriptionCount(), 2u);

    // Copied now because first is null after the reset, and the expected release needs the number.
    const int64_t seq = first->seq;
    first.reset();  // no caller holds it any more: only the key table and the strategies
    second.reset();
    cache().removeGmdSubscriptions("gmd_strategy_a");
    EXPECT_TRUE(m_quotes->unsubscribed().empty()) << "strategy b still holds it";
    cache().removeGmdSubscriptions("gmd_strategy_b");
    EXPECT_EQ(m_quotes->unsubscribed(), std::vector<int64_t>{seq});
    // Removing a name a second time, or one that was never added, must not release again: the
    // count stays at 1.
    cache().removeGmdSubscriptions("gmd_strategy_b");
    cache().removeGmdSubscriptions("gmd_never_registered");
    EXPECT_EQ(m_quotes->unsubscribed().size(), 1u);

    EXPECT_TRUE(cache().gmdSubscribe(meta, region()));
    // Three in all: the first shared one, the one with count 5 and this new one. A stale entry
    // under the key would have left the count at 2.
    EXPECT_EQ(m_quotes->subscriptionCount(), 3u) << "the erased key subscribes afresh";
}

TEST_F(GMD_TEST, ASubscriptionACallerHoldsOutlivesItsLastStrategy) {
    answerWithHistory();
    const quoter::TSMetaInfo meta = daily("held");
    // This pointer is the whole point of the test: it stays alive across the removal, so the
    // subscription still has a user when its last strategy goes.
    const auto held = cache().gmdSubscribe(meta, region());
    ASSERT_TRUE(held);
    cache().addGmdSubscription("gmd_strategy_held", held);
    cache().removeGmdSubscriptions("gmd_strategy_held");
    EXPECT_TRUE(m_quotes->unsubscribed().empty());
    EXPECT_EQ(cache().gmdSubscribe(meta, region()), held) << "still under its key";
    EXPECT_EQ(m_quotes->subscriptionCount(), 1u);
}

TEST_F(GMD_TEST, ARefusalIsForgottenSoTheNextRequestSubscribesAgain) {
    const quoter::TSMetaInfo meta = daily("refused");
    // The capture has to exist before the request, as the failure line is written during the call.
    utils::ScopedLogCapture log(se::engineLogger());
    m_quotes->refuseWith(-1);
    EXPECT_FALSE(cache().gmdSubscribe(meta, region()));
    // The -1 set by refuseWith shows up as the seq in the log line, and the caller gets a null
    // pointer.
    EXPECT_EQ(log.matching("PythonCacheData subscribe failed, seq:-1, market:SH, code:gmd_refused, metaID:3001").size(), 1u);
    m_quotes->stopRefusing();
    answerWithHistory();
    const auto accepted = cache().gmdSubscribe(meta, region());
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->subscribed);
    // The recorder does not count the refused attempt, so 1 is the accepted request alone.
    EXPECT_EQ(m_quotes->subscriptionCount(), 1u);
}

TEST_F(GMD_TEST, NoQuoteSubscriberCountsAsARefusal) {
    cache().setQuoteSubscriber(nullptr);
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_FALSE(cache().gmdSubscribe(daily("no_source"), region()));
    EXPECT_EQ(log.matching("PythonCacheData subscribe failed, seq:-1, market:SH, code:gmd_no_source").size(), 1u);
    cache().setQuoteSubscriber(m_quotes);
    answerWithHistory();
    // The code is the same as in the failed request, so success here shows that the failure left
    // no dead entry under the key.
    EXPECT_TRUE(cache().gmdSubscribe(daily("no_source"), region()));
}

// Only a history batch ends the wait: a batch without it (historyArrived 0) is no arrival, and the
// wait ends in a timeout; a later request of the key returns at once, without a new line.
TEST_F(GMD_TEST, TheWaitEndsOnTheHistoryOrAtTheDeadline) {
    utils::ScopedLogCapture log(se::engineLogger());
    // History state 0 is delivered at once, yet the request below still sits out the full 200 ms.
    m_quotes->answerWith([](const quoter::IQuoteSub::DataCallback& callback) { callback(0, 1, {}); });
    const auto late = cache().gmdSubscribe(daily("late"), region());
    ASSERT_TRUE(late);
    // A timeout is not a refusal: the caller gets a live subscription whose history may still
    // come.
    EXPECT_TRUE(late->subscribed);
    EXPECT_EQ(late->historyArrived, 0);
    EXPECT_EQ(log.matching("PythonCacheData::gmdSubscribe timeout, stockCode:gmd_late.SH, period:86400000").size(), 1u);
    EXPECT_TRUE(log.matching("gmdSubscribe success, stockCode:gmd_late.SH").empty());
    EXPECT_EQ(cache().gmdSubscribe(daily("late"), region()), late);
    EXPECT_EQ(log.matching("gmdSubscribe timeout, stockCode:gmd_late.SH").size(), 1u);

    // History delivered on the subscriber's thread while the cache waits; a second history state
    // later changes nothing.
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    // The thread is detached and may outlast this scope, so it owns copies of the callback and of
    // the shared flag instead of references to locals.
    m_quotes->answerWith([delivered](const quoter::IQuoteSub::DataCallback& callback) {
        std::thread([callback, delivered] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            callback(2, 0, {});
            callback(5, 0, {});
            *delivered = true;
        }).detach();
    });
    // With the 200 ms of SetUp a busy machine could miss a delivery planned for 20 ms; ten seconds
    // leave ample room.
    cache().setGmdHistoryWait(std::chrono::seconds(10));
    const auto arrived = cache().gmdSubscribe(daily("arrives"), region());
    ASSERT_TRUE(arrived);
    EXPECT_EQ(log.matching("PythonCacheData::gmdSubscribe success, stockCode:gmd_arrives.SH, period:86400000, "
                           "startTime:1734364800000, endTime:9223372036854775807, count:2147483647")
                  .size(),
              1u);
    // gmdSubscribe may return between the two callbacks. The flag is set after both, so only from
    // here on does a value of 2 prove that the later 5 was ignored.
    ASSERT_TRUE(eventually([&] { return delivered->load(); }));
    EXPECT_EQ(arrived->historyArrived, 2);
}

// A history that came with the subscribe call itself, before the wait began, needs no wait.
TEST_F(GMD_TEST, HistoryBeforeTheWaitGivesSuccessAtOnce) {
    utils::ScopedLogCapture log(se::engineLogger());
    answerWithHistory();
    cache().setGmdHistoryWait(std::chrono::seconds(10));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(cache().gmdSubscribe(daily("early"), region()));
    // A missed early arrival would cost the whole ten seconds, so the bound of five tells the two
    // cases apart without being tight.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(log.matching("gmdSubscribe success, stockCode:gmd_early.SH").size(), 1u);
}

// A data callback of a subscription that is gone does nothing.
TEST_F(GMD_TEST, ACallbackAfterTheSubscriptionIsGoneDoesNothing) {
    answerWithHistory();
    auto subscription = cache().gmdSubscribe(daily("gone"), region());
    ASSERT_TRUE(subscription);
    // The copy keeps the callback callable after the release, as a quote source with a late batch
    // would have it.
    const quoter::IQuoteSub::DataCallback callback = m_quotes->subscription(0).callback;
    cache().addGmdSubscription("gmd_strategy_gone", subscription);
    // The test's own pointer must go before the strategy is removed; otherwise the subscription
    // would survive and the last call would reach a live object.
    subscription.reset();
    cache().removeGmdSubscriptions("gmd_strategy_gone");
    ASSERT_EQ(m_quotes->unsubscribed().size(), 1u);
    // There is no value to check: the test passes if the call returns without touching the
    // destroyed subscription.
    callback(1, 0, {});
}

}  // namespace
