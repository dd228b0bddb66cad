#pragma once
// For tests: a quote source and a data backend for the data-source library that record what the
// quote server asks of them and deliver what the test says, on the calling thread (standing for
// the data source's own threads). A delivery holds the delivery lock, which ending a subscription
// takes too, so no callback runs after its subscription has ended, as the data source promises.
#include "feedwell/FeedBackend.h"
#include "quoter/IQuoteSub.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tickhub_test {

class FakeQuoteSource : public quoter::IQuoteSub {
public:
    struct Series {
        int kind = 0;
        quoter::TSMRequest request;
        int64_t sequence = 0;  // negative when refused
        int ended = 0;         // unsubscribe calls
    };

    // Set before the subscriptions: refuse them, or deliver an empty history (historyArrived 1,
    // back type 0) from within the subscribe call.
    bool m_bRefuse = false;
    bool m_bHistoryOnSubscribe = true;

    // One cached read (queryData, the read behind getCacheData): what it was asked and the name of
    // the thread it ran on.
    struct CachedRead {
        quoter::TSMetaInfo meta;
        quoter::TRegionInfo region;
        int drType = 0;
        std::string thread;
    };

    // Set before the reads and snapshots: the records a cached read answers by code (it throws
    // m_strReadFailure when that is not empty), the full ticks, the trading dates by market and the
    // sessions of every instrument.
    std::map<std::string, quoter::QuoterRecords> m_cached;
    std::string m_strReadFailure;
    std::vector<std::pair<std::string, std::shared_ptr<quoter::QuoterAllData>>> m_fullTicks;
    std::map<std::string, std::vector<int64_t>> m_tradingDates;
    std::vector<std::pair<int64_t, int64_t>> m_openClose;

    void queryData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region, quoter::QuoterRecords& out,
                   int dividendCode) override;
    void getFullTickData(const std::map<std::string, std::set<std::string>>& markets,
                         std::vector<std::pair<std::string, std::shared_ptr<quoter::QuoterAllData>>>& ticks) override;
    std::vector<int64_t> getTradingDates(const std::string& market) override;
    std::vector<std::pair<int64_t, int64_t>> getOpenCloseTimes(const std::string& market,
                                                               const std::string& code) override;

    // Cached reads wait while the gate is closed (it starts open).
    void closeReads();
    void openReads();
    // The cached reads begun so far, in order; the wait is for at least count of them.
    std::vector<CachedRead> cachedReads();
    bool waitForCachedReads(size_t count);
    // The market maps of the full tick requests, in order.
    std::vector<std::map<std::string, std::set<std::string>>> fullTickRequests();

    int64_t subscribe(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) override;
    int64_t subscribeTick(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) override;
    void unsubscribe(int kind, int64_t sequence) override;
    std::string getMainContract(const std::string&, const std::string& code) override { return code; }
    int getCustomPeriodCount(const std::string&) override { return 1; }

    // Calls the callback of the index-th subscription; false once it has ended (or was refused).
    bool deliver(size_t index, int historyArrived, int dataBackType, const quoter::QuoterRecords& records);
    // Every subscription made so far, in order, refused ones too.
    std::vector<Series> series();
    bool waitForSeries(size_t count);

private:
    int64_t record(int kind, const std::shared_ptr<quoter::TSMRequest>& request, DataCallback callback);

    std::mutex m_lock;  // m_series, m_callbacks, m_cachedReads, m_bReadsOpen, m_fullTickRequests
    std::condition_variable m_changed;
    std::vector<Series> m_series;
    std::vector<DataCallback> m_callbacks;
    std::vector<CachedRead> m_cachedReads;
    bool m_bReadsOpen = true;
    std::vector<std::map<std::string, std::set<std::string>>> m_fullTickRequests;
    std::mutex m_deliveryLock;
};

class FakeFeedBackend : public kolm::FeedBackend {
public:
    struct Push {
        kolm::PushQuoteParam param;
        int64_t id = 0;  // negative when refused
        int ended = 0;   // unsubPushQuoter calls
    };

    // Set before the subscriptions.
    std::set<std::string> m_refusedMarkets;
    std::map<std::string, int64_t> m_lastTradeDates;
    std::map<std::string, double> m_priceTicks;  // by "code.market"
    std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> m_sessions;  // inserted in this order

    double getPriceTick(const std::string& market, const std::string& code) override;
    void getMarketTradeTime(const std::string& market, std::map<int64_t, int64_t>& sessions) override;

    int64_t subscribePushQuoter(const kolm::PushQuoteParam& param, const kolm::PushQuoteCallback& callback) override;
    void unsubPushQuoter(int64_t id) override;
    int64_t getMarketLastTradeDate(const std::string& market) override;

    // Calls the callback of the index-th subscription; false once it has ended (or was refused).
    bool deliver(size_t index, const std::vector<std::string>& codes,
                 const std::vector<std::shared_ptr<quoter::QuoterAllData>>& records);
    std::vector<Push> pushes();

private:
    std::mutex m_lock;  // m_pushes, m_callbacks
    std::vector<Push> m_pushes;
    std::vector<kolm::PushQuoteCallback> m_callbacks;
    std::mutex m_deliveryLock;
};

}  // namespace tickhub_test
