#include "FakeDataSource.h"

#include "ApiServerFixture.h"

#include <utility>

namespace tickhub_test {

int64_t FakeQuoteSource::subscribe(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) {
    return record(kind, request, std::move(callback));
}

int64_t FakeQuoteSource::subscribeTick(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) {
    return record(kind, request, std::move(callback));
}

int64_t FakeQuoteSource::record(int kind, const std::shared_ptr<quoter::TSMRequest>& request, DataCallback callback) {
    Series made;
    made.kind = kind;
    made.request = *request;
    size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        made.sequence = m_bRefuse ? -1 : static_cast<int64_t>(m_series.size()) + 1;
        index = m_series.size();
        m_series.push_back(made);
        m_callbacks.push_back(std::move(callback));
        m_changed.notify_all();
    }
    if (made.sequence > 0 && m_bHistoryOnSubscribe) deliver(index, 1, 0, {});
    return made.sequence;
}

void FakeQuoteSource::unsubscribe(int, int64_t sequence) {
    std::lock_guard<std::mutex> delivering(m_deliveryLock);
    std::lock_guard<std::mutex> lock(m_lock);
    if (sequence >= 1 && static_cast<size_t>(sequence) <= m_series.size()) ++m_series[sequence - 1].ended;
}

bool FakeQuoteSource::deliver(size_t index, int historyArrived, int dataBackType, const quoter::QuoterRecords& records) {
    std::lock_guard<std::mutex> delivering(m_deliveryLock);
    DataCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (index >= m_series.size() || m_series[index].sequence < 0 || m_series[index].ended) return false;
        callback = m_callbacks[index];
    }
    callback(historyArrived, dataBackType, records);
    return true;
}

std::vector<FakeQuoteSource::Series> FakeQuoteSource::series() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_series;
}

bool FakeQuoteSource::waitForSeries(size_t count) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kCallMs), [&] { return m_series.size() >= count; });
}

int64_t FakeFeedBackend::subscribePushQuoter(const kolm::PushQuoteParam& param,
                                             const kolm::PushQuoteCallback& callback) {
    std::lock_guard<std::mutex> lock(m_lock);
    Push made;
    made.param = param;
    made.id = m_refusedMarkets.count(param.m_strMarket) ? -1 : static_cast<int64_t>(m_pushes.size()) + 1;
    m_pushes.push_back(made);
    m_callbacks.push_back(callback);
    return made.id;
}

void FakeFeedBackend::unsubPushQuoter(int64_t id) {
    std::lock_guard<std::mutex> delivering(m_deliveryLock);
    std::lock_guard<std::mutex> lock(m_lock);
    if (id >= 1 && static_cast<size_t>(id) <= m_pushes.size()) ++m_pushes[id - 1].ended;
}

int64_t FakeFeedBackend::getMarketLastTradeDate(const std::string& market) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_lastTradeDates.find(market);
    return found == m_lastTradeDates.end() ? 0 : found->second;
}

bool FakeFeedBackend::deliver(size_t index, const std::vector<std::string>& codes,
                              const std::vector<std::shared_ptr<quoter::QuoterAllData>>& records) {
    std::lock_guard<std::mutex> delivering(m_deliveryLock);
    kolm::PushQuoteCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (index >= m_pushes.size() || m_pushes[index].id < 0 || m_pushes[index].ended) return false;
        callback = m_callbacks[index];
    }
    callback({}, codes, records);
    return true;
}

std::vector<FakeFeedBackend::Push> FakeFeedBackend::pushes() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pushes;
}

}  // namespace tickhub_test
