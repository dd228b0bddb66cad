/*
 * Feeds small hand-made tick series to a SampleWholeQuotes and checks what reaches a subscriber's
 * callback. ticks() builds the series, while a Batches hands out the callback, collects what it
 * receives under a mutex and lets the test wait for a number of batches, so it does not matter
 * which thread delivers. One test calls the feed directly, the other goes through the static hooks
 * that install() sets and uninstall() empties. A Batches must outlive the deliveries made to it,
 * because its callback holds a bare this.
 */
#include "SampleWholeQuotes.h"

#include "quoter/KLineData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {
namespace {

using std::chrono::milliseconds;

constexpr auto kDeliveryLimit = std::chrono::seconds(30);  // reached only when deliveries never come

// Ticks at the times, the last realtime of them realtime, with the time as last price.
SampleSeries ticks(const std::vector<int64_t>& times, size_t realtime) {
    SampleSeries series;
    for (const int64_t time : times) {
        auto tick = std::make_shared<quoter::QuoterAllData>(time);
        tick->lastPrice = static_cast<double>(time);
        series.bars.push_back(tick);
    }
    // realtime must not exceed the number of times, or this unsigned subtraction wraps. ticks({1,
    // 2, 3}, 2) gives 1: time 1 is history, 2 and 3 are realtime.
    series.historyCount = times.size() - realtime;
    series.metaId = 3000;
    return series;
}

// What a subscription's callback received: per batch, "code@time" entries.
class Batches {
public:
    se::FormulaEnv::WholeQuoteCallback callback() {
        return [this](const std::vector<std::string>&, const std::vector<std::string>& codes,
                      const std::vector<std::shared_ptr<quoter::QuoterAllData>>& records) {
            std::vector<std::string> batch;
            // at() throws if there are fewer records than codes. The batch is built before the
            // lock is taken, so the lock covers only the push.
            for (size_t i = 0; i < codes.size(); ++i) batch.push_back(codes[i] + "@" + std::to_string(records.at(i)->time));
            std::lock_guard<std::mutex> lock(m_lock);
            m_batches.push_back(batch);
            m_changed.notify_all();
        };
    }
    std::vector<std::vector<std::string>> waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        // On a timeout the batches so far are returned, so the caller's comparison fails instead
        // of the test hanging. The result is a copy made under the lock, and a count of 0 returns
        // at once.
        m_changed.wait_for(lock, kDeliveryLimit, [&] { return m_batches.size() >= count; });
        return m_batches;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::vector<std::string>> m_batches;
};

TEST(SampleWholeQuotes, AMarketGetsOneBatchPerTimeOfItsRealtimeTicks) {
    // ticks() stamps metaId 3000 on each series, so 000003 is set apart by its key alone.
    const std::map<quoter::TSMetaInfo, SampleSeries> series = {
        {{"SZ", "000002", 3000, 0}, ticks({1, 2, 3}, 2)},
        {{"SZ", "000001", 3000, 0}, ticks({1, 3}, 1)},
        {{"SH", "600000", 3000, 0}, ticks({2, 3}, 2)},
        {{"SZ", "000003", 3001, 60000}, ticks({2, 3}, 2)},  // not ticks
    };
    SampleWholeQuotes feed(series, milliseconds(0));
    Batches sz;
    const int64_t id = feed.subscribe("SZ", sz.callback());
    EXPECT_GE(id, 1);
    EXPECT_TRUE(feed.waitUntilDelivered(milliseconds(kDeliveryLimit)));
    // Time 1 is history in both SZ tick series. At time 2 only 000002 has a realtime tick; at time
    // 3 both have one and share a batch, in code order although 000002 was listed first. The SH
    // series and 000003 stay out.
    EXPECT_EQ(sz.waitFor(2), (std::vector<std::vector<std::string>>{{"000002@2"}, {"000001@3", "000002@3"}}));
    EXPECT_EQ(feed.subscriptionCount(), 1u);
    EXPECT_TRUE(feed.unsubscribe(id));
    EXPECT_FALSE(feed.unsubscribe(id));
    EXPECT_EQ(feed.subscriptionCount(), 0u);

    Batches none;
    const int64_t quiet = feed.subscribe("CFE", none.callback());
    // With no series for the market there is nothing to deliver, and the wait still reports
    // success. Only after it does an empty list mean that nothing came.
    EXPECT_TRUE(feed.waitUntilDelivered(milliseconds(kDeliveryLimit)));
    EXPECT_TRUE(none.waitFor(0).empty());
    // none is destroyed before feed, so its subscription is ended first.
    feed.unsubscribe(quiet);
}

TEST(SampleWholeQuotes, TheHooksReachTheFeedUntilUninstalled) {
    auto feed = std::make_shared<SampleWholeQuotes>(
        std::map<quoter::TSMetaInfo, SampleSeries>{{{"SH", "600000", 3000, 0}, ticks({5}, 1)}}, milliseconds(0));
    SampleWholeQuotes::install(feed);
    Batches sh;
    const int64_t id = se::FormulaEnv::s_subscribeWholeQuote("SH", sh.callback());
    EXPECT_EQ(sh.waitFor(1), (std::vector<std::vector<std::string>>{{"600000@5"}}));
    EXPECT_TRUE(se::FormulaEnv::s_unsubscribeWholeQuote(id));
    EXPECT_EQ(feed->subscriptionCount(), 0u);
    SampleWholeQuotes::uninstall();
    EXPECT_FALSE(se::FormulaEnv::s_subscribeWholeQuote);
    EXPECT_FALSE(se::FormulaEnv::s_unsubscribeWholeQuote);
}

}  // namespace
}  // namespace host
