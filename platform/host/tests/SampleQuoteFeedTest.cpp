#include "SampleQuoteFeed.h"

#include "HostServices.h"

#include "utils/Clock.h"
#include "utils/DateTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace host {
namespace {

const char* const kSamples = "../samples";

std::shared_ptr<SampleQuoteFeed> loadFeed() {
    std::string error;
    auto feed = SampleQuoteFeed::load(kSamples, "SH", "600000", error);
    EXPECT_TRUE(feed) << error;
    return feed;
}

// The first bar: 20251219 093100, close 10.35, volume 215100; the second: close 10.36, volume
// 346100. The last daily bar before that day closes the previous day.
TEST(SampleQuoteFeed, SnapshotsFollowTheBarsDeterministically) {
    const auto feed = loadFeed();
    ASSERT_TRUE(feed);
    EXPECT_EQ(240u, feed->size());
    const auto first = feed->snapshot(0);
    EXPECT_EQ("SH", first->m_strMarket);
    EXPECT_EQ("600000", first->m_strCode);
    EXPECT_DOUBLE_EQ(10.35, first->m_dLastPrice);
    EXPECT_EQ(2151, first->m_nVolume);
    EXPECT_EQ(93100, first->m_nTime);
    const std::vector<double> bids{10.35, 10.34, 10.33, 10.32, 10.31};
    const std::vector<double> asks{10.36, 10.37, 10.38, 10.39, 10.40};
    const std::vector<int> volumes{717, 573, 430, 286, 143};
    for (size_t level = 0; level < 5; ++level) {
        EXPECT_NEAR(bids[level], first->m_dBidPrice[level], 1e-9) << level;
        EXPECT_NEAR(asks[level], first->m_dAskPrice[level], 1e-9) << level;
        EXPECT_EQ(volumes[level], first->m_nBidVolume[level]) << level;
        EXPECT_EQ(volumes[level], first->m_nAskVolume[level]) << level;
    }
    const double previousClose = first->m_dPreClosePrice;
    ASSERT_GT(previousClose, 1.0);
    EXPECT_NEAR(std::round(previousClose * 110) / 100, first->m_dUpStopPrice, 1e-9);
    EXPECT_NEAR(std::round(previousClose * 90) / 100, first->m_dDownStopPrice, 1e-9);

    const auto second = feed->snapshot(1);
    EXPECT_EQ(2151 + 3461, second->m_nVolume);  // cumulative
    EXPECT_EQ(93200, second->m_nTime);
    EXPECT_EQ(150000, feed->snapshot(239)->m_nTime);
    // The day's open and a sequence that tells the ticks apart.
    EXPECT_DOUBLE_EQ(10.36, first->m_dOpenPrice);
    EXPECT_DOUBLE_EQ(10.36, feed->snapshot(239)->m_dOpenPrice);
    EXPECT_EQ(1, first->m_nTickSeq);
    EXPECT_EQ(2, second->m_nTickSeq);
    EXPECT_EQ(240, feed->snapshot(239)->m_nTickSeq);

    const auto instrument = feed->instrument();
    EXPECT_DOUBLE_EQ(0.01, instrument->m_dPriceTick);
    EXPECT_EQ(100, instrument->getLotSize());
    EXPECT_DOUBLE_EQ(first->m_dUpStopPrice, instrument->m_dUpStopPrice);
    EXPECT_DOUBLE_EQ(first->m_dDownStopPrice, instrument->m_dDownStopPrice);
}

TEST(SampleQuoteFeed, MissingFilesAreReportedByName) {
    std::string error;
    EXPECT_FALSE(SampleQuoteFeed::load(kSamples, "SZ", "600999", error));
    EXPECT_NE(std::string::npos, error.find("600999.SZ_3001_60000.csv")) << error;
}

// Publishing makes the snapshot the latest, moves the clock to the bar's time and calls each
// subscriber on the feed's thread; an unsubscribed callback is not called again.
TEST(SampleQuoteFeed, PublishesOnItsOwnThreadAndMovesTheClock) {
    const auto feed = loadFeed();
    ASSERT_TRUE(feed);
    utils::ScopedTestClock clock(0);
    feed->moveClock(std::shared_ptr<utils::TestClock>(std::shared_ptr<void>(), &clock.clock()));
    EXPECT_FALSE(feed->latest());

    std::vector<int> times;
    std::atomic<bool> offThread{true};
    const auto caller = std::this_thread::get_id();
    const int64_t id = feed->subscribe([&](boost::shared_ptr<kdservice::CPriceData> quote) {
        offThread = offThread && std::this_thread::get_id() != caller;
        times.push_back(quote->m_nTime);
    });
    feed->subscribe({});  // an empty callback is not kept
    EXPECT_TRUE(feed->publishNext());
    EXPECT_TRUE(feed->publishNext());
    feed->waitUntilIdle();
    EXPECT_EQ((std::vector<int>{93100, 93200}), times);
    EXPECT_TRUE(offThread);
    EXPECT_EQ(93200, feed->latest()->m_nTime);
    EXPECT_EQ(utils::timeToMilliseconds(20251219, 93200), clock.clock().nowMs());

    feed->unsubscribe(id);
    EXPECT_TRUE(feed->publishNext());
    feed->waitUntilIdle();
    EXPECT_EQ(2u, times.size());
    EXPECT_EQ(93300, feed->latest()->m_nTime);
    feed->moveClock(nullptr);
}

// After a restart the feed goes on where the market was left: the snapshot of the tick sequence is
// the latest and sets the clock without reaching any subscriber, and the next one published is the
// one after it. A sequence it has not, or one at or before a snapshot already published, changes
// nothing.
TEST(SampleQuoteFeed, ResumesAfterTheSnapshotOfATickSequence) {
    const auto feed = loadFeed();
    ASSERT_TRUE(feed);
    utils::ScopedTestClock clock(0);
    feed->moveClock(std::shared_ptr<utils::TestClock>(std::shared_ptr<void>(), &clock.clock()));
    std::vector<int> times;
    feed->subscribe([&](boost::shared_ptr<kdservice::CPriceData> quote) { times.push_back(quote->m_nTime); });
    for (const int unknown : {0, -1, 241}) EXPECT_FALSE(feed->resumeAfter(unknown)) << unknown;
    EXPECT_FALSE(feed->latest());
    ASSERT_TRUE(feed->resumeAfter(16));
    EXPECT_EQ(94600, feed->latest()->m_nTime);
    EXPECT_EQ(utils::timeToMilliseconds(20251219, 94600), clock.clock().nowMs());
    EXPECT_TRUE(feed->publishNext());
    feed->waitUntilIdle();
    EXPECT_EQ((std::vector<int>{94700}), times);
    EXPECT_FALSE(feed->resumeAfter(16));
    EXPECT_FALSE(feed->resumeAfter(17));  // published already
    EXPECT_TRUE(feed->resumeAfter(240));  // the last: nothing is left to publish
    EXPECT_FALSE(feed->publishNext());
    feed->moveClock(nullptr);
}

// The host's primitive and instrument centre answer from the feed, for its instrument only.
TEST(SampleQuoteFeed, HostServicesServeTheFeedsInstrumentOnly) {
    const auto feed = loadFeed();
    ASSERT_TRUE(feed);
    HostPrimitive primitive(feed);
    HostInstrumentCenter instruments(feed);
    EXPECT_FALSE(primitive.queryQuote(0, "SH", "600000"));
    int calls = 0;
    EXPECT_GT(primitive.subscribeQuote(0, "SH", "600000", [&](boost::shared_ptr<kdservice::CPriceData>) { ++calls; }),
              0);
    EXPECT_EQ(-1, primitive.subscribeQuote(0, "SZ", "000001", [&](boost::shared_ptr<kdservice::CPriceData>) {}));
    feed->publishNext();
    feed->waitUntilIdle();
    EXPECT_EQ(1, calls);
    EXPECT_EQ(feed->snapshot(0), primitive.queryQuote(0, "SH", "600000"));
    EXPECT_FALSE(primitive.queryQuote(0, "SZ", "000001"));
    EXPECT_TRUE(instruments.getInstrument("SH", "600000"));
    EXPECT_FALSE(instruments.getInstrument("SZ", "000001"));
    EXPECT_FALSE(HostInstrumentCenter().getInstrument("SH", "600000"));
}

}  // namespace
}  // namespace host
