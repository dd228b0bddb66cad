// The data-source library's layer: series deliveries through the quote source the host sets, and
// market pushes and calendars through the backend it installs; each handle ends once, at the source
// or backend that made it.
#include "feedwell/PushQuoter.h"
#include "feedwell/QuoteSource.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// A quote source that records what it is asked; it refuses while `refuse` is set.
class RecordingSource : public quoter::IQuoteSub {
public:
    bool refuse = false;
    std::vector<std::pair<int, quoter::TSMRequest>> subscribed;  // (kind, request); subscribeTick as kind + 100
    std::vector<std::pair<int, int64_t>> unsubscribed;
    DataCallback callback;

    // Both entry points share one recorder. Adding 100 to the kind of tick calls lets a test tell
    // which of the two was used, since the kind alone would not prove it.
    int64_t subscribe(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback made) override {
        return record(kind, *request, std::move(made));
    }
    int64_t subscribeTick(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback made) override {
        return record(kind + 100, *request, std::move(made));
    }
    // The kind is stored as received, without the 100 added for tick subscriptions.
    void unsubscribe(int kind, int64_t sequence) override { unsubscribed.emplace_back(kind, sequence); }
    std::string getMainContract(const std::string&, const std::string& code) override { return code; }
    int getCustomPeriodCount(const std::string&) override { return 1; }

private:
    int64_t record(int kind, const quoter::TSMRequest& request, DataCallback made) {
        // The request is stored by value and before the refusal is decided, so refused calls are
        // counted too. Because the size is read after this, the first accepted sequence is 40 + 1
        // = 41.
        subscribed.emplace_back(kind, request);
        callback = std::move(made);
        return refuse ? -1 : 40 + static_cast<int64_t>(subscribed.size());
    }
};

class RecordingBackend : public kolm::FeedBackend {
public:
    // Serves as the id of every subscription; a test sets it to -1 to make the backend refuse.
    int64_t answer = 7;
    std::vector<kolm::PushQuoteParam> subscribed;
    std::vector<int64_t> unsubscribed;
    std::map<std::string, int64_t> lastDates;

    int64_t subscribePushQuoter(const kolm::PushQuoteParam& param, const kolm::PushQuoteCallback&) override {
        // Recorded whatever the answer is, so a test can tell a refusal by the backend from one
        // made before it was asked.
        subscribed.push_back(param);
        return answer;
    }
    void unsubPushQuoter(int64_t id) override { unsubscribed.push_back(id); }
    int64_t getMarketLastTradeDate(const std::string& market) override {
        const auto found = lastDates.find(market);
        return found == lastDates.end() ? 0 : found->second;
    }
    double getPriceTick(const std::string& market, const std::string& code) override {
        // Only one instrument has a price tick, which lets a test show that both market and code
        // reach the backend.
        return market == "SH" && code == "600000" ? 0.01 : 0.0;
    }
    void getMarketTradeTime(const std::string& market, std::map<int64_t, int64_t>& sessions) override {
        if (market == "SH") sessions = {{46800000, 54000000}, {34200000, 41400000}};
    }
};

// These callbacks do nothing; the tests need them only because an empty callback is refused before
// the source or backend is asked.
void ignoreQuotes(int, int, const quoter::QuoterRecords&) {}
void ignorePushes(const std::vector<std::string>&, const std::vector<std::string>&,
                  const std::vector<std::shared_ptr<quoter::QuoterAllData>>&) {}

quoter::TSMetaInfo meta(int metaId, int64_t period) { return {"SH", "600000", metaId, period}; }

class Feedwell : public ::testing::Test {
protected:
    // The source and backend slots outlive a test, so both are emptied to let the next one start
    // with nothing installed.
    void TearDown() override {
        kolm::setQuoteSubscriber(nullptr);
        kolm::installFeedBackend(nullptr);
    }
};

TEST_F(Feedwell, SeriesGoToTheQuoteSourceWithTheRequestAndTicksThroughSubscribeTick) {
    const auto source = std::make_shared<RecordingSource>();
    kolm::setQuoteSubscriber(source);
    EXPECT_EQ(kolm::getQuoteSubscriber(), source);
    // Each field gets a different value, so a mixed-up or dropped one would show in the request.
    quoter::TRegionInfo region;
    region.m_start.m_nTime = 1000;
    region.m_end.m_nTime = 2000;
    region.m_nCount = 5;
    region.thousandGearNum = 3;
    // The two calls differ in meta id and in demand: 3001 must take the series path and 3000 the
    // tick path.
    const int64_t bars = kolm::subsribeTickAndWholeQuote(meta(3001, 86400000), region, ignoreQuotes, 3);
    const int64_t ticks = kolm::subsribeTickAndWholeQuote(meta(3000, 0), region, ignoreQuotes, 2);
    EXPECT_GT(bars, 0);
    // Handles come from one growing count for both paths, so the later one is larger.
    EXPECT_GT(ticks, bars);
    ASSERT_EQ(source->subscribed.size(), 2u);
    EXPECT_EQ(source->subscribed[0].first, 0);
    // Tick kind 5 plus the recorder's 100 shows that subscribeTick was called.
    EXPECT_EQ(source->subscribed[1].first, 105);
    const quoter::TSMRequest& request = source->subscribed[0].second;
    EXPECT_EQ(request.m_meta, meta(3001, 86400000));
    EXPECT_EQ(request.m_region.m_start.m_nTime, 1000);
    EXPECT_EQ(request.m_region.m_end.m_nTime, 2000);
    EXPECT_EQ(request.m_region.m_nCount, 5);
    EXPECT_EQ(request.m_region.thousandGearNum, 3);
    EXPECT_EQ(request.m_nDataDemand, 3);
    EXPECT_EQ(source->subscribed[1].second.m_nDataDemand, 2);
}

TEST_F(Feedwell, WithoutSourceOrCallbackOrWhenTheSourceRefusesTheSeriesIsRefused) {
    utils::ScopedLogCapture log;
    // The three refusals are taken in turn: no source installed, no callback, and a source that
    // answers -1.
    EXPECT_EQ(kolm::subsribeTickAndWholeQuote(meta(3001, 60000), {}, ignoreQuotes, 3), -1);
    const auto source = std::make_shared<RecordingSource>();
    kolm::setQuoteSubscriber(source);
    EXPECT_EQ(kolm::subsribeTickAndWholeQuote(meta(3001, 60000), {}, nullptr, 3), -1);
    // The missing callback was caught before the source saw the request.
    EXPECT_TRUE(source->subscribed.empty());
    source->refuse = true;
    EXPECT_EQ(kolm::subsribeTickAndWholeQuote(meta(3001, 60000), {}, ignoreQuotes, 3), -1);
    // Each refusal logs one line with the series key, made of code, market, meta id and period, so
    // three calls give three lines.
    EXPECT_EQ(log.matching("subscribe 600000.SH_3001_60000 refused").size(), 3u);
}

TEST_F(Feedwell, AHandleEndsOnceAtTheSourceThatMadeItEvenAfterTheSourceIsReplaced) {
    const auto first = std::make_shared<RecordingSource>();
    kolm::setQuoteSubscriber(first);
    const int64_t handle = kolm::subsribeTickAndWholeQuote(meta(3000, 0), {}, ignoreQuotes, 2);
    const auto second = std::make_shared<RecordingSource>();
    kolm::setQuoteSubscriber(second);
    // The second source is installed by now, yet the handle must go back to the first. Ending it
    // again, or ending a number never given out, must do nothing.
    kolm::unsubQuote(handle);
    kolm::unsubQuote(handle);
    kolm::unsubQuote(handle + 1000);
    ASSERT_EQ(first->unsubscribed.size(), 1u);
    // The source gets its own sequence 41 and tick kind 5 back, not the handle that the caller
    // held.
    EXPECT_EQ(first->unsubscribed[0], std::make_pair(5, int64_t{41}));
    EXPECT_TRUE(second->unsubscribed.empty());
}

TEST_F(Feedwell, PushesAreRefusedWithoutBackendCallbackOrFlagAndWhenTheBackendRefuses) {
    utils::ScopedLogCapture log;
    kolm::PushQuoteParam param;
    param.m_bSubscribe = true;
    param.m_strMarket = "SH";
    // No backend is installed yet, so this is refused although the parameter and callback are in
    // order.
    EXPECT_EQ(kolm::subscribePushQuoter(param, ignorePushes), -1);
    const auto backend = std::make_shared<RecordingBackend>();
    kolm::installFeedBackend(backend);
    EXPECT_EQ(kolm::subscribePushQuoter(param, nullptr), -1);
    kolm::PushQuoteParam unflagged = param;
    unflagged.m_bSubscribe = false;
    EXPECT_EQ(kolm::subscribePushQuoter(unflagged, ignorePushes), -1);
    // The missing callback and the unset flag are both caught before the backend is asked.
    EXPECT_TRUE(backend->subscribed.empty());
    backend->answer = -1;
    EXPECT_EQ(kolm::subscribePushQuoter(param, ignorePushes), -1);
    // Only the last attempt reached the backend, which recorded it and then answered -1.
    EXPECT_EQ(backend->subscribed.size(), 1u);
    // All four refusals, including the one by the backend, share the same opening words in the
    // log.
    EXPECT_EQ(log.matching("push subscription of the market SH refused").size(), 4u);
}

TEST_F(Feedwell, APushHandleEndsOnceAtItsBackend) {
    const auto backend = std::make_shared<RecordingBackend>();
    kolm::installFeedBackend(backend);
    kolm::PushQuoteParam param;
    param.m_bSubscribe = true;
    param.m_strMarket = "SZ";
    param.m_vecCodes = {"000001", "000002"};
    const int handle = kolm::subscribePushQuoter(param, ignorePushes);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(backend->subscribed.size(), 1u);
    EXPECT_EQ(backend->subscribed[0].m_strMarket, "SZ");
    EXPECT_EQ(backend->subscribed[0].m_vecCodes, param.m_vecCodes);
    // Replacing the backend before the handle is ended shows that the first one still receives the
    // call.
    kolm::installFeedBackend(std::make_shared<RecordingBackend>());
    kolm::unsubPushQuoter(param, handle);
    kolm::unsubPushQuoter(param, handle);
    // A caller may pass on the -1 of a refused subscription; it matches no handle and is ignored.
    kolm::unsubPushQuoter(param, -1);
    // The backend sees its own id 7, and just once despite the repeated call.
    EXPECT_EQ(backend->unsubscribed, std::vector<int64_t>{7});
}

TEST_F(Feedwell, TheLastTradeDateComesFromTheBackendAndIsZeroWithoutOne) {
    EXPECT_EQ(kolm::getMarketLastTradeDate("SH"), 0);
    const auto backend = std::make_shared<RecordingBackend>();
    backend->lastDates["SH"] = 1766073600000;
    kolm::installFeedBackend(backend);
    EXPECT_EQ(kolm::getMarketLastTradeDate("SH"), 1766073600000);
    // A market this backend does not know gives 0, the same answer as having no backend, so
    // callers cannot tell the two apart.
    EXPECT_EQ(kolm::getMarketLastTradeDate("SZ"), 0);
}

TEST_F(Feedwell, PriceTicksAndTradingSessionsComeFromTheBackendAndAreEmptyWithoutOne) {
    std::map<int64_t, int64_t> sessions;
    // Before a backend is installed the price tick is 0.0 and the sessions map stays as it was
    // passed in.
    EXPECT_EQ(kolm::getPriceTick("SH", "600000"), 0.0);
    kolm::getMarketTradeTime("SH", sessions);
    EXPECT_TRUE(sessions.empty());
    kolm::installFeedBackend(std::make_shared<RecordingBackend>());
    EXPECT_EQ(kolm::getPriceTick("SH", "600000"), 0.01);
    EXPECT_EQ(kolm::getPriceTick("SH", "600001"), 0.0);
    kolm::getMarketTradeTime("SH", sessions);
    // The backend lists the later session first, but the map orders by start time, so readers get
    // them in ascending order.
    EXPECT_EQ(sessions, (std::map<int64_t, int64_t>{{34200000, 41400000}, {46800000, 54000000}}));
}

}  // namespace
