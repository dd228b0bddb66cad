/*
 * Drives SampleQuoteSub with small in-memory series whose times and prices follow a formula, so an
 * expected delivery can be worked out from bar indexes. A subscription runs on a thread of its
 * own: it hands over one history batch, then the realtime bars, and stays registered until it is
 * cancelled. Arrivals is the bridge between that thread and the test: its callback records under a
 * lock and the test waits on a condition variable. An interval of zero makes realtime bars due at
 * once, while kForever parks the thread so that cancelling can be observed. The remaining tests
 * call the plain lookups directly, without threads.
 */
#include "SampleQuoteSub.h"

#include "ThreadEndMark.h"

#include "corerecs/InstrumentDetail.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "quoter/TSMRequest.h"
#include "utils/LeftThreads.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <limits>
#include <memory>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace host {
namespace {

using std::chrono::milliseconds;

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kFirst = 1735747200000;  // 2025-01-02 00:00 in UTC+8
// Serves both as the key a series is stored under and as the meta of the requests, so the two
// match. Log texts print it as code.market_id_period, here 600000.SH_3001_86400000.
const quoter::TSMetaInfo kDaily{"SH", "600000", 3001, kDayMs};
// Long enough that a test waiting for deliveries is never held up by it, and far longer than any
// test: a realtime bar behind it arrives only if unsubscribe fails to wake the delivery thread.
constexpr milliseconds kForever{std::chrono::hours(1)};
// An upper bound for deliveries that must come; reached only when they never do.
constexpr auto kDeliveryLimit = std::chrono::seconds(30);

// Daily bars from kFirst, the last realtime of them realtime.
SampleSeries dailySeries(int count, int realtime) {
    // realtime must not exceed count, since a negative difference would wrap to a huge
    // historyCount in the cast below. With dailySeries(10, 3), historyCount is 7: bars 0 to 6 are
    // history and 7 to 9 realtime.
    SampleSeries series;
    for (int i = 0; i < count; ++i) {
        auto bar = std::make_shared<quoter::KLineData>(kFirst + i * kDayMs);
        // Closes rise by one a bar, so a price identifies its bar: 12 can only be bar 2.
        bar->close = 10 + i;
        series.bars.push_back(bar);
    }
    series.historyCount = static_cast<size_t>(count - realtime);
    return series;
}

std::shared_ptr<quoter::TSMRequest> request(const quoter::TSMetaInfo& meta, int64_t start, int64_t end, int count) {
    auto made = std::make_shared<quoter::TSMRequest>();
    made->m_meta = meta;
    // The region is start, end and count, both ends inclusive. A count of zero or less sets no
    // limit, as the region table below checks.
    made->m_region = {{start, 0}, {end, 0}, count};
    return made;
}

std::shared_ptr<quoter::TSMRequest> wholeSeries(const quoter::TSMetaInfo& meta) {
    // The widest region there is here: open start, latest end and a count no sample reaches, so
    // nothing is cut off.
    return request(meta, quoter::TimeSeq::TIME_START2.m_nTime, quoter::TimeSeq::TIME_LASTED.m_nTime,
                   std::numeric_limits<int>::max());
}

std::vector<int64_t> timesOf(const quoter::QuoterRecords& records) {
    std::vector<int64_t> times;
    for (const auto& record : records) times.push_back(record->time);
    return times;
}

std::vector<int64_t> dayTimes(int from, int to) {  // bars from..to inclusive
    std::vector<int64_t> times;
    // i is widened to 64 bits by kDayMs before the product is taken, so far-off days do not
    // overflow int. When from is greater than to the result is empty.
    for (int i = from; i <= to; ++i) times.push_back(kFirst + i * kDayMs);
    return times;
}

// What a subscription's callback received, in order.
class Arrivals {
public:
    // One callback call. Only the times of the records are kept, which is enough to identify bars
    // made by the helpers above.
    struct Arrival {
        int historyArrived;
        int backType;
        std::vector<int64_t> times;
        std::thread::id thread;
    };

    // The returned function captures this, so the object must outlive the deliveries made through
    // it. Where a test declares it after the subscriber it is destroyed first, and the
    // subscription has to be cancelled or fully delivered before the scope ends.
    quoter::IQuoteSub::DataCallback callback() {
        return [this](int historyArrived, int backType, const quoter::QuoterRecords& records) {
            // Runs on the delivery thread while the test thread may be reading, hence the lock
            // around the append.
            std::lock_guard<std::mutex> lock(m_lock);
            m_arrivals.push_back({historyArrived, backType, timesOf(records), std::this_thread::get_id()});
            m_changed.notify_all();
        };
    }
    // The arrivals once there are at least count of them (fewer only when they never come).
    std::vector<Arrival> waitFor(size_t count) {
        // The predicate is tested before sleeping, so arrivals that came earlier count and no
        // notification can be missed. If count is already reached the call returns at once, which
        // makes a repeated call a plain snapshot. The result is a copy taken under the lock, so
        // later deliveries do not change it.
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, kDeliveryLimit, [&] { return m_arrivals.size() >= count; });
        return m_arrivals;
    }

private:
    // Guards m_arrivals, and is the mutex m_changed waits with.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Arrival> m_arrivals;
};

TEST(SampleQuoteSub, SubscriptionDeliversTheHistoryThenEachRealtimeBarOnItsOwnThread) {
    SampleQuoteSub subscriber({{kDaily, dailySeries(10, 3)}}, milliseconds(0));
    Arrivals arrivals;
    const int64_t sequence = subscriber.subscribe(0, wholeSeries(kDaily), arrivals.callback());
    EXPECT_GE(sequence, 1);
    // One history batch plus three realtime bars makes four calls.
    const auto received = arrivals.waitFor(4);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].historyArrived, 1);
    EXPECT_EQ(received[0].backType, 0);
    EXPECT_EQ(received[0].times, dayTimes(0, 6));
    for (size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].historyArrived, 1);
        EXPECT_EQ(received[i].backType, 2);
        // Realtime bars come singly: i = 1 gives bar 7, i = 3 gives bar 9.
        EXPECT_EQ(received[i].times, dayTimes(6 + static_cast<int>(i), 6 + static_cast<int>(i)));
    }
    for (const auto& arrival : received) EXPECT_NE(arrival.thread, std::this_thread::get_id());
    // Having delivered its last bar does not remove a subscription; it counts until unsubscribe.
    EXPECT_EQ(subscriber.subscriptionCount(), 1u);
    subscriber.unsubscribe(0, sequence);
    EXPECT_EQ(subscriber.subscriptionCount(), 0u);
    // Four have already arrived, so this does not wait; it would show a fifth delivery made before
    // the cancellation finished.
    EXPECT_EQ(arrivals.waitFor(4).size(), 4u);
}

TEST(SampleQuoteSub, RegionsBoundTheBarsOfQueriesAndSubscriptions) {
    // Ten daily bars 0..9, the last three realtime.
    struct Case {
        const char* why;
        int64_t start;
        int64_t end;
        int count;
        std::vector<int64_t> queried;   // queryData: every bar inside the region
        std::vector<int64_t> history;   // subscription: its history batch
        std::vector<int64_t> realtime;  // subscription: its realtime bars
    };
    const int64_t open = quoter::TimeSeq::TIME_START2.m_nTime;
    const int64_t latest = quoter::TimeSeq::TIME_LASTED.m_nTime;
    const int all = std::numeric_limits<int>::max();
    // The count works differently in the two paths. With count 4, queryData takes the last four of
    // all ten bars, 6 to 9, while a subscription takes the last four history bars, 3 to 6, and
    // still gets realtime bars 7 to 9. For ends between bars, one millisecond after bar 2 and one
    // before bar 8 leave 3 to 7, split at the history end into 3 to 6 and 7.
    const Case cases[] = {
        {"whole series", open, latest, all, dayTimes(0, 9), dayTimes(0, 6), dayTimes(7, 9)},
        {"both ends are inside", kFirst + 2 * kDayMs, kFirst + 8 * kDayMs, all, dayTimes(2, 8), dayTimes(2, 6),
         dayTimes(7, 8)},
        {"ends between bars", kFirst + 2 * kDayMs + 1, kFirst + 8 * kDayMs - 1, all, dayTimes(3, 7), dayTimes(3, 6),
         dayTimes(7, 7)},
        {"the count keeps the latest", open, latest, 4, dayTimes(6, 9), dayTimes(3, 6), dayTimes(7, 9)},
        {"count one at a time: the bar at or before it", open, kFirst + 4 * kDayMs + 5, 1, dayTimes(4, 4),
         dayTimes(4, 4), {}},
        {"a count of zero is no limit", open, latest, 0, dayTimes(0, 9), dayTimes(0, 6), dayTimes(7, 9)},
        {"nor is a negative one", open, kFirst + 8 * kDayMs, -1, dayTimes(0, 8), dayTimes(0, 6), dayTimes(7, 8)},
        {"before the first bar", open, kFirst - 1, all, {}, {}, {}},
        {"after the last bar", kFirst + 10 * kDayMs, latest, all, {}, {}, {}},
    };
    SampleQuoteSub subscriber({{kDaily, dailySeries(10, 3)}}, milliseconds(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Seeded with a record at time 1, which would turn up in the comparison if queryData
        // appended.
        quoter::QuoterRecords out{std::make_shared<quoter::KLineData>(1)};  // replaced, not appended to
        subscriber.queryData(kDaily, {{c.start, 0}, {c.end, 0}, c.count}, out, 0);
        EXPECT_EQ(timesOf(out), c.queried);

        Arrivals arrivals;
        const int64_t sequence = subscriber.subscribe(0, request(kDaily, c.start, c.end, c.count), arrivals.callback());
        // The history batch is delivered even when it is empty, so at least one arrival is due in
        // each case, including regions before the first bar or after the last.
        const auto received = arrivals.waitFor(1 + c.realtime.size());
        // Cancelled before the assertion below, because a failed ASSERT leaves the test and
        // destroys arrivals, which the callback still points to, ahead of the subscriber.
        subscriber.unsubscribe(0, sequence);
        ASSERT_EQ(received.size(), 1 + c.realtime.size());
        EXPECT_EQ(received[0].backType, 0);
        EXPECT_EQ(received[0].times, c.history);
        std::vector<int64_t> realtime;
        // Joins the realtime deliveries into one list, so the comparison checks their order and
        // total but not how they were split.
        for (size_t i = 1; i < received.size(); ++i) realtime.insert(realtime.end(), received[i].times.begin(), received[i].times.end());
        EXPECT_EQ(realtime, c.realtime);
    }
}

TEST(SampleQuoteSub, UnsubscribeEndsTheDeliveriesAtOnce) {
    // History comes at once, then the thread waits an hour for bar 7. Unsubscribe has to interrupt
    // that wait, or the test would hang.
    SampleQuoteSub subscriber({{kDaily, dailySeries(10, 3)}}, kForever);
    Arrivals arrivals;
    const int64_t sequence = subscriber.subscribe(0, wholeSeries(kDaily), arrivals.callback());
    ASSERT_EQ(arrivals.waitFor(1).size(), 1u);
    subscriber.unsubscribe(0, sequence);  // returns only once the thread waiting for the next bar ended
    EXPECT_EQ(subscriber.subscriptionCount(), 0u);
    subscriber.unsubscribe(0, sequence);  // already cancelled: ignored
    // A sequence that was never given out is ignored like a cancelled one.
    subscriber.unsubscribe(0, 999);
    // Returns at once because one arrival is present; a realtime bar slipping out during
    // cancellation would make it two.
    EXPECT_EQ(arrivals.waitFor(1).size(), 1u);
}

TEST(SampleQuoteSub, ACallbackMayCancelItsOwnSubscription) {
    SampleQuoteSub subscriber({{kDaily, dailySeries(10, 3)}}, milliseconds(0));
    // Set when the subscription lets go of its callback, which its thread does as it ends.
    struct Released {
        std::promise<void> done;
        // Runs when the last shared_ptr to it goes. Copies live in the callback, so the future
        // becomes ready once the subscription has dropped that callback.
        ~Released() { done.set_value(); }
    };
    auto released = std::make_shared<Released>();
    // Taken while the test still holds the object; afterwards the promise is reachable only
    // through the callback.
    std::future<void> threadEnded = released->done.get_future();
    std::promise<int64_t> sequence;
    // The callback needs its own sequence number, but may run before subscribe has returned it. A
    // shared future can be copied into the lambda, which a plain future, being move-only, would
    // prevent for a copyable function object.
    std::shared_future<int64_t> known = sequence.get_future().share();
    Arrivals arrivals;
    auto record = arrivals.callback();
    ThreadEndMark mark;
    // The value is set from subscribe's return. If the history batch gets there first, known.get()
    // blocks the delivery thread until this line finishes; that works because subscribe does not
    // wait for the first delivery.
    sequence.set_value(subscriber.subscribe(
        0, wholeSeries(kDaily),
        [&subscriber, &mark, record, known, released](int historyArrived, int backType,
                                                      const quoter::QuoterRecords& records) {
            mark.mark();
            record(historyArrived, backType, records);
            subscriber.unsubscribe(0, known.get());
        }));
    // Drops the test's own reference. While it is held the destructor cannot run, and the wait
    // below would use up its full limit.
    released.reset();
    ASSERT_EQ(threadEnded.wait_for(kDeliveryLimit), std::future_status::ready);
    // The delivery's thread could not join itself: it was handed over, and is joined there.
    utils::joinLeftThreads();
    // Checked after the join, when the thread that called mark() must have ended.
    EXPECT_TRUE(mark.ended());
    EXPECT_EQ(subscriber.subscriptionCount(), 0u);
    const auto received = arrivals.waitFor(1);
    ASSERT_EQ(received.size(), 1u);  // the realtime bars that were due at once never came
    EXPECT_EQ(received[0].backType, 0);
}

TEST(SampleQuoteSub, DestructionCancelsAndJoinsWhatIsLeft) {
    // Declared outside the inner scope so that it outlives the subscriber, whose destructor may
    // still have a delivery under way.
    Arrivals arrivals;
    {
        SampleQuoteSub subscriber({{kDaily, dailySeries(10, 3)}}, kForever);
        // The sequence is dropped on purpose of the scenario: nothing cancels this subscription
        // except the destructor, which must wake a thread waiting for an hour.
        subscriber.subscribe(0, wholeSeries(kDaily), arrivals.callback());
        ASSERT_EQ(arrivals.waitFor(1).size(), 1u);
    }
    EXPECT_EQ(arrivals.waitFor(1).size(), 1u);
}

TEST(SampleQuoteSub, SeriesWithoutSamplesAndBadRequests) {
    SampleQuoteSub subscriber({{kDaily, dailySeries(3, 0)}}, milliseconds(0));
    const quoter::TSMetaInfo absent{"SZ", "000001", 3001, kDayMs};
    // Must exist before the calls whose messages are counted below.
    utils::ScopedLogCapture log;
    Arrivals arrivals;
    const int64_t sequence = subscriber.subscribe(0, wholeSeries(absent), arrivals.callback());
    // A series without samples still gets its history call, with no records, so a caller waiting
    // for history is not left hanging.
    const auto received = arrivals.waitFor(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].historyArrived, 1);
    EXPECT_EQ(received[0].backType, 0);
    EXPECT_TRUE(received[0].times.empty());
    EXPECT_EQ(log.matching("no sample series 000001.SZ_3001_86400000: its history is delivered empty").size(), 1u);
    subscriber.unsubscribe(0, sequence);

    // A query of the same absent series leaves the output empty, with no call back and no error
    // value.
    quoter::QuoterRecords out;
    subscriber.queryData(absent, {quoter::TimeSeq::TIME_START2, quoter::TimeSeq::TIME_LASTED, 10}, out, 0);
    EXPECT_TRUE(out.empty());

    // Refusals return -1, while accepted subscriptions are numbered from 1, so the sign tells them
    // apart. Neither refused request is registered, as the count of zero below confirms.
    EXPECT_EQ(subscriber.subscribe(0, nullptr, arrivals.callback()), -1);
    EXPECT_EQ(subscriber.subscribe(0, wholeSeries(kDaily), nullptr), -1);
    EXPECT_EQ(log.matching("subscribe refused: no request").size(), 1u);
    EXPECT_EQ(log.matching("subscribe refused: no callback").size(), 1u);
    EXPECT_EQ(subscriber.subscriptionCount(), 0u);

    // These lookups hand back fixed answers: the code as it was given, and a custom period count
    // of 1.
    EXPECT_EQ(subscriber.normalizeCode("SH", "600000"), "600000");
    EXPECT_EQ(subscriber.getMainContract("CFE", "IF2506"), "IF2506");
    EXPECT_EQ(subscriber.getCustomPeriodCount("mm"), 1);
}

TEST(SampleQuoteSub, AThrowingCallbackIsLoggedAndItsSubscriptionGoesOn) {
    // Four bars with two realtime give one history batch and two single bars: three calls, each of
    // which throws.
    SampleQuoteSub subscriber({{kDaily, dailySeries(4, 2)}}, milliseconds(0));
    utils::ScopedLogCapture log;
    Arrivals arrivals;
    auto record = arrivals.callback();
    const int64_t sequence =
        subscriber.subscribe(0, wholeSeries(kDaily), [record](int historyArrived, int backType, const quoter::QuoterRecords& records) {
            // Recorded before the throw, so the arrivals show that delivery continued after the
            // earlier failures.
            record(historyArrived, backType, records);
            throw std::runtime_error("bad bar");
        });
    EXPECT_EQ(arrivals.waitFor(3).size(), 3u);
    // The third arrival is recorded before its exception is logged, so waitFor can return too
    // early for the log. Unsubscribing waits for the delivery thread to end, after which all three
    // messages are present.
    subscriber.unsubscribe(0, sequence);
    EXPECT_EQ(log.matching("the callback of 600000.SH_3001_86400000 failed: bad bar").size(), 3u);
}

// Ticks go the way of K-lines, through subscribeTick; the calendars answer by market; a wait for
// the deliveries ends once every record has gone out.
TEST(SampleQuoteSub, TicksCalendarsAndTheEndOfTheDeliveries) {
    const quoter::TSMetaInfo ticks{"SH", "600000", 3000, 0};
    SampleSeries series;
    // Ticks lie three seconds apart: kFirst, then 3000, 6000 and 9000 ms later. The first two are
    // history.
    for (int i = 0; i < 4; ++i) series.bars.push_back(std::make_shared<quoter::QuoterAllData>(kFirst + i * 3000));
    series.historyCount = 2;
    // Set by hand to match the id in the tick meta; dailySeries leaves this field at its default.
    series.metaId = 3000;
    SampleQuoteSub subscriber({{ticks, series}, {kDaily, dailySeries(3, 1)}}, milliseconds(0),
                              {{"SH", {kFirst - kDayMs, kFirst}}});
    EXPECT_EQ(subscriber.getTradingDates("SH"), (std::vector<int64_t>{kFirst - kDayMs, kFirst}));
    EXPECT_TRUE(subscriber.getTradingDates("SZ").empty());
    // The latest quote is the series' last tick, realtime or not, as a copy.
    const auto latest = subscriber.getLatestQuote("SH", "600000");
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->time, kFirst + 9000);
    // Compares pointers: equal times but a different object, so a caller changing the quote cannot
    // alter the sample.
    EXPECT_NE(latest, series.bars.back());
    EXPECT_FALSE(subscriber.getLatestQuote("SZ", "600000"));

    Arrivals arrivals;
    // The first argument, 5, is passed again when unsubscribing.
    const int64_t sequence = subscriber.subscribeTick(5, wholeSeries(ticks), arrivals.callback());
    // Returns true once the history and both realtime ticks have gone out, without needing a
    // cancellation.
    EXPECT_TRUE(subscriber.waitUntilDelivered(milliseconds(kDeliveryLimit)));
    const auto received = arrivals.waitFor(3);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].backType, 0);
    EXPECT_EQ(received[0].times, (std::vector<int64_t>{kFirst, kFirst + 3000}));
    EXPECT_EQ(received[2].backType, 2);
    EXPECT_EQ(received[2].times, (std::vector<int64_t>{kFirst + 9000}));
    EXPECT_EQ(subscriber.subscriptionCount(), 1u) << "delivered to the end, not cancelled";
    subscriber.unsubscribe(5, sequence);

    // A second subscriber whose one realtime bar is an hour away, so its delivery is still
    // unfinished when the 20 ms run out.
    SampleQuoteSub slow({{kDaily, dailySeries(3, 1)}}, kForever);
    const int64_t pending = slow.subscribe(0, wholeSeries(kDaily), arrivals.callback());
    EXPECT_FALSE(slow.waitUntilDelivered(milliseconds(20)));
    slow.unsubscribe(0, pending);
    // With a zero timeout this can only succeed if nothing is pending any more.
    EXPECT_TRUE(slow.waitUntilDelivered(milliseconds(0))) << "a cancelled delivery is not waited for";
}

// An instrument's last price: where the samples' history ends until a subscription delivers a
// record of it (the daily close before the tick), then the close of the record delivered last.
TEST(SampleQuoteSub, LastPriceStartsWhereTheHistoryEndsAndFollowsTheDeliveries) {
    const quoter::TSMetaInfo shTicks{"SH", "600000", 3000, 0};
    const quoter::TSMetaInfo szTicks{"SZ", "000001", 3000, 0};
    SampleSeries ticks;
    for (int i = 0; i < 3; ++i) {
        auto tick = std::make_shared<quoter::QuoterAllData>(kFirst + i * 3000);
        // Prices are 7.5, 8.5 and 9.5. With two history ticks the starting price is 8.5, and 9.5
        // can only come from the realtime tick.
        tick->lastPrice = 7.5 + i;
        ticks.bars.push_back(tick);
    }
    ticks.historyCount = 2;
    ticks.metaId = 3000;
    // Both tick series share the same record objects, so a price kept per record instead of per
    // instrument would show up when only SH is subscribed. The daily history is bars 0 to 2,
    // ending at a close of 12.
    SampleQuoteSub subscriber({{kDaily, dailySeries(5, 2)}, {shTicks, ticks}, {szTicks, ticks}}, milliseconds(0));
    EXPECT_EQ(subscriber.lastPrice("SH", "600000"), 12) << "the close of the last history bar of the daily series";
    EXPECT_EQ(subscriber.lastPrice("SZ", "000001"), 8.5) << "without a daily series, the last history tick";
    EXPECT_EQ(subscriber.lastPrice("SZ", "000002"), 0) << "not in the samples";

    Arrivals arrivals;
    subscriber.subscribeTick(0, wholeSeries(shTicks), arrivals.callback());
    // Waiting here ensures the final tick has been delivered before the price is read, and that
    // the callback is done with arrivals.
    ASSERT_TRUE(subscriber.waitUntilDelivered(milliseconds(kDeliveryLimit)));
    EXPECT_EQ(subscriber.lastPrice("SH", "600000"), 9.5) << "the last tick delivered";
    EXPECT_EQ(subscriber.lastPrice("SZ", "000001"), 8.5) << "nothing of it delivered";
}

// Bars end every bar length after each session's start; a short last bar ends at the close.
TEST(SampleQuoteSub, BarOffsetsTradingDayAndDividendsOfTheSamples) {
    // Session times are milliseconds from midnight: 09:30 to 11:30 and 13:00 to 15:00.
    SampleQuoteSub subscriber({}, milliseconds(0), {{"SH", {kFirst - kDayMs, kFirst}}}, {}, {}, {},
                              {{"SH", {{34200000, 41400000}, {46800000, 54000000}}}});
    quoter::DividendRecord action;
    action.time = kFirst;
    action.interest = 0.45;
    subscriber.setDividends({{"600000.SH", {action, action}}});
    const std::vector<int64_t> minutes = subscriber.getBarOffsets("SH", 60000);
    // Two sessions of 120 minutes give 240 bars. Offsets mark bar ends, so index 119 closes the
    // morning and index 120 is one minute into the afternoon.
    ASSERT_EQ(minutes.size(), 240u);
    EXPECT_EQ(minutes.front(), 34260000);  // 09:31
    EXPECT_EQ(minutes[119], 41400000);     // 11:30
    EXPECT_EQ(minutes[120], 46860000);     // 13:01
    EXPECT_EQ(minutes.back(), 54000000);   // 15:00
    // Seven-minute bars fit 17 times into 120 minutes, covering 119; the last minute becomes an
    // eighteenth bar. The afternoon starts afresh, so the leftover does not carry over.
    EXPECT_EQ(subscriber.getBarOffsets("SH", 7 * 60000).size(), 18u + 18u) << "a short bar at each close";
    EXPECT_EQ(subscriber.getBarOffsets("SH", 7 * 60000)[17], 41400000);
    EXPECT_TRUE(subscriber.getBarOffsets("SZ", 60000).empty());
    // A bar length of zero is answered with an empty list.
    EXPECT_TRUE(subscriber.getBarOffsets("SH", 0).empty());
    // The last date of the market's calendar; a market without a calendar gives 0.
    EXPECT_EQ(subscriber.getCurrentTradingDay("SH"), kFirst);
    EXPECT_EQ(subscriber.getCurrentTradingDay("SZ"), 0);
    const auto records = subscriber.getDividendRecords({"SH", "600000", 3001, kDayMs});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->interest, 0.45);
    EXPECT_NE(records[0], records[1]) << "a record of its own each";
    EXPECT_TRUE(subscriber.getDividendRecords({"SH", "600001", 3001, kDayMs}).empty());
}

// Weights by index and member key; a rate holds from its day until the next one's.
TEST(SampleQuoteSub, IndexWeightsAndTheRateInForce) {
    SampleQuoteSub subscriber({}, milliseconds(0));
    EXPECT_EQ(subscriber.getIndexWeight("SH000300", "SH600000", 0), 0.0) << "nothing set";
    EXPECT_EQ(subscriber.getRateAt("CGB10Y", kFirst), 0.0) << "nothing set";
    subscriber.setIndexWeights({{"SH000300", {{"SH600000", 0.5621}, {"SZ000001", 0.4837}}}});
    subscriber.setRates({{"CGB10Y", {{kFirst, 1.6}, {kFirst + 2 * kDayMs, 1.7}}}});
    // Names are matched exactly: an unknown member, an unknown index and the lower-case spelling
    // of a known index all weigh 0.
    const struct {
        const char* index;
        const char* stock;
        double weight;
    } weights[] = {{"SH000300", "SH600000", 0.5621}, {"SH000300", "SZ000001", 0.4837},
                   {"SH000300", "SH600001", 0.0}, {"SZ399001", "SH600000", 0.0}, {"sh000300", "SH600000", 0.0}};
    for (const auto& c : weights)
        EXPECT_EQ(subscriber.getIndexWeight(c.index, c.stock, 0), c.weight) << c.index << " " << c.stock;
    // Covers both sides of each boundary. One millisecond before the first day there is no rate,
    // one before the second day 1.6 still holds, and the last rate runs on without end, here to
    // day 400.
    const struct {
        const char* series;
        int64_t time;
        double rate;
    } rates[] = {{"CGB10Y", kFirst - 1, 0.0},          {"CGB10Y", kFirst, 1.6},
                 {"CGB10Y", kFirst + kDayMs, 1.6},     {"CGB10Y", kFirst + 2 * kDayMs - 1, 1.6},
                 {"CGB10Y", kFirst + 2 * kDayMs, 1.7}, {"CGB10Y", kFirst + 400 * kDayMs, 1.7},
                 {"CGB5Y", kFirst, 0.0}};
    for (const auto& c : rates) EXPECT_EQ(subscriber.getRateAt(c.series, c.time), c.rate) << c.series << " " << c.time;
}

// Instrument details come from the instrument lists by market and code, a new record each time.
TEST(SampleQuoteSub, InstrumentDetailsOfTheListedInstruments) {
    // The second and third values reappear as VolumeMultiple and m_dPriceTick.
    SampleInstrument listed{"600000", 100, 0.01};
    listed.name = "浦发银行";
    listed.preClose = 10.03;
    listed.upStopPrice = 11.03;
    listed.downStopPrice = 9.03;
    listed.openDate = 19991110;
    listed.expireDate = 20991231;
    listed.floatVolume = 1234.9;
    listed.totalVolume = 5678.0;
    // Catalogue entries may land in two places: text 2 becomes ProductID and int 2034 becomes
    // InstrumentStatus, while the others are read back by number through the getCatalog calls.
    listed.texts = {{2, "SH"}, {1, "extended"}};
    listed.ints = {{2034, 1}, {2033, 20260325}};
    listed.longs = {{4000, 20260326}};
    listed.doubles = {{3008, 2.95}};
    listed.bools = {{1000, true}};
    // The second instrument has no optional values; it serves the listing of codes below.
    SampleQuoteSub subscriber({}, milliseconds(0), {},
                              {{"SH", {{"600000", listed}, {"600004", SampleInstrument{"600004", 100, 0.01}}}}});
    const auto detail = subscriber.getInstrumentDetail("SH", "600000");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->ExchangeID, "SH");
    EXPECT_EQ(detail->InstrumentID, "600000");
    EXPECT_EQ(detail->InstrumentName, "浦发银行");
    EXPECT_EQ(detail->VolumeMultiple, 100);
    EXPECT_DOUBLE_EQ(detail->m_dPriceTick, 0.01);
    EXPECT_EQ(detail->PreClose, 10.03);
    EXPECT_EQ(detail->m_dUpStopPrice, 11.03);
    EXPECT_EQ(detail->m_dDownStopPrice, 9.03);
    EXPECT_EQ(detail->OpenDate, 19991110);
    EXPECT_EQ(detail->ExpireDate, 20991231);
    EXPECT_EQ(detail->getFloatVolume(), 1234.9);
    EXPECT_EQ(detail->getTotalVolume(), 5678.0);
    EXPECT_EQ(detail->ProductID, "SH") << "catalogue text 2 is the record's field";
    EXPECT_EQ(detail->getCatalogText(1), "extended");
    EXPECT_EQ(detail->InstrumentStatus, 1);
    EXPECT_EQ(detail->getCatalogInt(2033), 20260325);
    EXPECT_EQ(detail->getCatalogLong(4000), 20260326);
    EXPECT_EQ(detail->getCatalogDouble(3008), 2.95);
    EXPECT_TRUE(detail->getCatalogBool(1000));
    EXPECT_EQ(subscriber.getInstrumentCodes("SH"), (std::vector<std::string>{"600000", "600004"}));
    EXPECT_TRUE(subscriber.getInstrumentCodes("SZ").empty());
    // Compares pointers, so a second lookup must build a separate record.
    EXPECT_NE(subscriber.getInstrumentDetail("SH", "600000"), detail);
    EXPECT_FALSE(subscriber.getInstrumentDetail("SH", "999999"));
    EXPECT_FALSE(subscriber.getInstrumentDetail("SZ", "600000"));
}

}  // namespace
TEST(SampleQuoteSub, FinancialValuesByAnnouncementAndByReportTime) {
    // Entries are report time, announcement time and value. The earlier report, 100, is announced
    // later, at 300, so sorting by one time reverses the order of the other.
    const SampleFinancials financials = {
        {{"SH", "600000", "Income", "net_profit"}, {{200, 250, 2.0}, {100, 300, 1.0}}},
    };
    SampleQuoteSub subscriber({}, milliseconds(0), {}, {}, financials);
    std::vector<std::pair<int64_t, double>> series;
    subscriber.queryFinancialSeries("Income", "net_profit", 0, "SH", "600000", series);
    // Keyed by announcement: 250 carries 2.0 and 300 carries 1.0. The record form below is keyed
    // by report time and keeps the announcement beside the value.
    EXPECT_EQ(series, (std::vector<std::pair<int64_t, double>>{{250, 2.0}, {300, 1.0}}));
    std::map<int64_t, std::pair<int64_t, double>> records;
    subscriber.queryFinancialRecords("Income", "net_profit", 0, "SH", "600000", records);
    EXPECT_EQ(records, (std::map<int64_t, std::pair<int64_t, double>>{{100, {300, 1.0}}, {200, {250, 2.0}}}));
    // Cleared so that an empty result shows the unknown market added nothing, whatever the call
    // does with earlier contents.
    series.clear();
    subscriber.queryFinancialSeries("Income", "net_profit", 0, "SZ", "600000", series);
    EXPECT_TRUE(series.empty());
}

// The full ticks are the last tick of each tick series asked for (a market with no codes stands
// for all of its series); the sessions of an instrument are those of its market; the cached read
// is queryData's.
TEST(SampleQuoteSub, FullTicksSessionsAndTheCachedRead) {
    const auto ticksOf = [](int count) {
        SampleSeries series;
        for (int i = 0; i < count; ++i) series.bars.push_back(std::make_shared<quoter::QuoterAllData>(kFirst + i * 3000));
        series.historyCount = static_cast<size_t>(count);
        series.metaId = 3000;
        return series;
    };
    // The sessions are passed afternoon first; getOpenCloseTimes is expected to give them in time
    // order.
    SampleQuoteSub subscriber({{{"SH", "600000", 3000, 0}, ticksOf(3)},
                               {{"SZ", "000001", 3000, 0}, ticksOf(2)},
                               {{"SZ", "000002", 3000, 0}, ticksOf(1)},
                               {kDaily, dailySeries(4, 1)}},
                              milliseconds(0), {}, {}, {}, {}, {{"SH", {{46800000, 54000000}, {34200000, 41400000}}}});
    // Reduces the ticks to key and time so that they can be compared by value instead of by
    // pointer.
    const auto full = [&](const std::map<std::string, std::set<std::string>>& markets) {
        std::vector<std::pair<std::string, std::shared_ptr<quoter::QuoterAllData>>> ticks;
        subscriber.getFullTickData(markets, ticks);
        std::vector<std::pair<std::string, int64_t>> keys;
        for (const auto& [key, tick] : ticks) keys.emplace_back(key, tick->time);
        return keys;
    };
    using Keys = std::vector<std::pair<std::string, int64_t>>;
    // 600001 has no series and is left out without a placeholder. The empty SZ set brings in both
    // its tick series, and the last ticks sit at index 2, 1 and 0, hence 6000, 3000 and 0 ms after
    // kFirst.
    EXPECT_EQ(full({{"SH", {"600000", "600001"}}, {"SZ", {}}}),
              (Keys{{"600000.SH", kFirst + 6000}, {"000001.SZ", kFirst + 3000}, {"000002.SZ", kFirst}}));
    // A market with neither codes nor series adds nothing, and asking for no market at all gives
    // an empty result.
    EXPECT_EQ(full({{"SZ", {"000002"}}, {"BJ", {}}}), (Keys{{"000002.SZ", kFirst}}));
    EXPECT_TRUE(full({}).empty());

    EXPECT_EQ(subscriber.getOpenCloseTimes("SH", "600000"),
              (std::vector<std::pair<int64_t, int64_t>>{{34200000, 41400000}, {46800000, 54000000}}));
    EXPECT_TRUE(subscriber.getOpenCloseTimes("SZ", "000001").empty());

    quoter::QuoterRecords cached;
    subscriber.getCacheData(kDaily, wholeSeries(kDaily)->m_region, cached, 0);
    EXPECT_EQ(timesOf(cached), dayTimes(0, 3)) << "history and realtime bars alike";
}

// Sector members in file order (ascending for the set form, at any time) and markets of bare codes
// from the instrument lists.
TEST(SampleQuoteSub, SectorMembersAndMarketsOfCodes) {
    SampleQuoteSub subscriber({}, milliseconds(0), {},
                              {{"SH", {{"600000", SampleInstrument{"600000", 100, 0.01}}}},
                               {"SZ", {{"000001", SampleInstrument{"000001", 100, 0.01}}}}},
                              {}, {}, {}, {{"深市样本", {"000003.SZ", "000001.SZ"}}});
    // Seeded to show that members are appended after what is already there, unlike queryData,
    // which replaces its output.
    std::vector<std::string> members{"kept"};
    subscriber.getSectorStocks("深市样本", members, 0);
    EXPECT_EQ(members, (std::vector<std::string>{"kept", "000003.SZ", "000001.SZ"}));
    std::set<std::string> atTime;
    subscriber.getSectorStocksAt("深市样本", atTime, 1735747200000);
    EXPECT_EQ(atTime, (std::set<std::string>{"000001.SZ", "000003.SZ"}));
    // Needed because the call appends; otherwise the unknown sector's empty answer would be hidden
    // by earlier members.
    members.clear();
    subscriber.getSectorStocks("沪深A股", members, 0);
    EXPECT_TRUE(members.empty());
    // Answered from the instrument lists, not from the sectors; a code in no list gives an empty
    // string.
    EXPECT_EQ(subscriber.findMarketOfCode("000001"), "SZ");
    EXPECT_EQ(subscriber.findMarketOfCode("600000"), "SH");
    EXPECT_EQ(subscriber.findMarketOfCode("999999"), "");
}

}  // namespace host
