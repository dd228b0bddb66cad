// The data backend of the sample files: the market pushes of the sample ticks (a market without
// realtime ticks is refused) and the last day of each sample calendar.
#include "SampleFeedBackend.h"

#include "utils/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace host {
namespace {

// Builds a new backend from the sample folder for each test and compares its answers with values
// known from the samples. Pushed batches come through a callback, so the push test gathers them
// under a mutex and waits on a condition variable; the other tests read the answer right after the
// call. BJ stands for a market the samples do not serve: subscribing gives -1, the date and the
// price tick are 0, and the session map stays empty.
const char* const kSamples = "../samples";  // the runtime tree's samples, beside the tests' bin folder
constexpr auto kDeliveryLimit = std::chrono::seconds(30);  // reached only when batches never come

SampleFeedBackend sampleBackend() {
    SampleFolder read = readSampleFolder(kSamples);
    // EXPECT, not ASSERT: a fatal assertion returns void and would not compile in a function that
    // returns a backend. After a read error the test is marked failed but still runs on what was
    // read.
    EXPECT_TRUE(read.errors.empty());
    return SampleFeedBackend(read.series, std::move(read.tradingDays), std::chrono::milliseconds(1),
                             std::move(read.instruments), std::move(read.sessions));
}

kolm::PushQuoteParam marketParam(const std::string& market) {
    kolm::PushQuoteParam param;
    param.m_bSubscribe = true;
    param.m_strMarket = market;
    return param;
}

TEST(SampleFeedBackend, AMarketIsPushedWholeWithItsCodesAscendingAndOneWithoutTicksIsRefused) {
    SampleFeedBackend backend = sampleBackend();
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::vector<std::string>> batches;
    const auto record = [&](const std::vector<std::string>&, const std::vector<std::string>& codes,
                            const std::vector<std::shared_ptr<quoter::QuoterAllData>>& records) {
        // Inside the lambda ASSERT leaves only the lambda, so a batch with unequal lengths is not
        // counted and the wait below runs into its limit.
        ASSERT_EQ(codes.size(), records.size());
        std::lock_guard<std::mutex> guard(lock);
        batches.push_back(codes);
        changed.notify_all();
    };
    kolm::PushQuoteParam sz = marketParam("SZ");
    sz.m_vecCodes = {"000002"};  // every market is served whole
    const int64_t id = backend.subscribePushQuoter(sz, record);
    EXPECT_GT(id, 0);
    {
        std::unique_lock<std::mutex> guard(lock);
        // wait_for releases the mutex while it sleeps, which lets the callback add batches. The
        // predicate is also checked first, so batches delivered before the wait are not missed.
        ASSERT_TRUE(changed.wait_for(guard, kDeliveryLimit, [&] { return batches.size() == 5; }));
        for (const auto& codes : batches) EXPECT_EQ(codes, (std::vector<std::string>{"000001", "000002", "000003"}));
    }
    // The callback refers to locals of this test, so it is unsubscribed before they go. The
    // guard's scope has ended by now, so a delivery waiting for the mutex can finish.
    backend.unsubPushQuoter(id);
    EXPECT_EQ(backend.subscribePushQuoter(marketParam("BJ"), record), -1);
    EXPECT_EQ(backend.subscribePushQuoter(marketParam("../SH"), record), -1);
}

TEST(SampleFeedBackend, TheLastTradeDateIsTheLastDayOfTheMarketsCalendar) {
    SampleFeedBackend backend = sampleBackend();
    EXPECT_EQ(backend.getMarketLastTradeDate("SH"), utils::timeToMilliseconds(20251219, 0));
    EXPECT_EQ(backend.getMarketLastTradeDate("SZ"), utils::timeToMilliseconds(20251219, 0));
    EXPECT_EQ(backend.getMarketLastTradeDate("BJ"), 0);
}


TEST(SampleFeedBackend, PriceTicksComeFromTheInstrumentListsAndSessionsFromTheSessionFiles) {
    SampleFeedBackend backend = sampleBackend();
    EXPECT_DOUBLE_EQ(backend.getPriceTick("SH", "600000"), 0.01);
    // Zero means no price tick is known, here for a code missing from the list; the next check
    // finds 600000 under SH only, so the market counts too.
    EXPECT_EQ(backend.getPriceTick("SH", "999999"), 0.0);
    EXPECT_EQ(backend.getPriceTick("BJ", "600000"), 0.0);
    std::map<int64_t, int64_t> sessions;
    backend.getMarketTradeTime("SZ", sessions);
    // Start and end in milliseconds from midnight: 34200000 / 3600000 = 9.5, so 09:30 to 11:30,
    // then 13:00 to 15:00.
    EXPECT_EQ(sessions, (std::map<int64_t, int64_t>{{34200000, 41400000}, {46800000, 54000000}}));
    sessions.clear();
    backend.getMarketTradeTime("BJ", sessions);
    EXPECT_TRUE(sessions.empty());
}

}  // namespace
}  // namespace host
