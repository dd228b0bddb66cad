#pragma once
// For tests: a quote source and a data backend for the data-source library that record what the
// quote server asks of them and deliver what the test says, on the calling thread (standing for
// the data source's own threads). A delivery holds the delivery lock, which ending a subscription
// takes too, so no callback runs after its subscription has ended, as the data source promises.
#include "feedwell/FeedBackend.h"
#include "quoter/IQuoteSub.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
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

    std::mutex m_lock;  // m_series, m_callbacks
    std::condition_variable m_changed;
    std::vector<Series> m_series;
    std::vector<DataCallback> m_callbacks;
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
