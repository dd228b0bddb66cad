/*
 * Records what the server asks and answers with values the test has set. Each subscription takes
 * the next slot of a list and its callback the same slot of a parallel list; its number is the
 * slot index plus one, or -1 when refused. A delivery looks the callback up by index and calls it
 * until the subscription has been ended. One lock guards the lists and another is held across a
 * delivery; where both are needed, the delivery lock is taken first.
 */
#include "FakeDataSource.h"

#include "ApiServerFixture.h"
#include "utils/ThreadName.h"

#include <stdexcept>
#include <utility>

namespace tickhub_test {

int64_t FakeQuoteSource::subscribe(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) {
    return record(kind, request, std::move(callback));
}

int64_t FakeQuoteSource::subscribeTick(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) {
    return record(kind, request, std::move(callback));
}

// Both subscribe forms end here. A refused request takes a slot too, so after one refusal the next
// accepted subscription gets number 2 at index 1.
int64_t FakeQuoteSource::record(int kind, const std::shared_ptr<quoter::TSMRequest>& request, DataCallback callback) {
    Series made;
    made.kind = kind;
    // Copies the request, so later changes to the caller's object do not alter the record.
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
    // Done after m_lock is released, because deliver takes it again. The callback thus runs before
    // the caller has received its subscription number.
    if (made.sequence > 0 && m_bHistoryOnSubscribe) deliver(index, 1, 0, {});
    return made.sequence;
}

void FakeQuoteSource::unsubscribe(int, int64_t sequence) {
    // Waits for a delivery in progress. A callback must therefore not unsubscribe on its own
    // thread, which already holds this lock.
    std::lock_guard<std::mutex> delivering(m_deliveryLock);
    std::lock_guard<std::mutex> lock(m_lock);
    // Testing for at least 1 first keeps a refused -1 from turning into a huge unsigned index.
    // Unknown numbers are ignored, and counting shows a test when one subscription is ended twice.
    if (sequence >= 1 && static_cast<size_t>(sequence) <= m_series.size()) ++m_series[sequence - 1].ended;
}

bool FakeQuoteSource::deliver(size_t index, int historyArrived, int dataBackType, const quoter::QuoterRecords& records) {
    std::lock_guard<std::mutex> delivering(m_deliveryLock);
    DataCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (index >= m_series.size() || m_series[index].sequence < 0 || m_series[index].ended) return false;
        // Copied so that it runs without m_lock: a callback may then read series(), and waiting
        // tests are not held up.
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

void FakeQuoteSource::queryData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region,
                                quoter::QuoterRecords& out, int dividendCode) {
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Recorded before the gate, so waitForCachedReads also sees a read that is still being
        // held.
        m_cachedReads.push_back({meta, region, dividendCode, utils::getThreadName()});
        m_changed.notify_all();
        // Has no time limit: a test that calls closeReads must call openReads, or the reading
        // thread stays here.
        m_changed.wait(lock, [&] { return m_bReadsOpen; });
    }
    if (!m_strReadFailure.empty()) throw std::runtime_error(m_strReadFailure);
    // Looked up by code alone, without the market. An unknown code leaves out as it was.
    const auto found = m_cached.find(meta.m_strCode);
    if (found != m_cached.end()) out = found->second;
}

void FakeQuoteSource::getFullTickData(const std::map<std::string, std::set<std::string>>& markets,
                                      std::vector<std::pair<std::string, std::shared_ptr<quoter::QuoterAllData>>>& ticks) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_fullTickRequests.push_back(markets);
    }
    // Appends all prepared ticks whatever markets were asked for; the request itself can be
    // checked through fullTickRequests.
    ticks.insert(ticks.end(), m_fullTicks.begin(), m_fullTicks.end());
}

std::vector<int64_t> FakeQuoteSource::getTradingDates(const std::string& market) {
    const auto found = m_tradingDates.find(market);
    return found == m_tradingDates.end() ? std::vector<int64_t>() : found->second;
}

std::vector<std::pair<int64_t, int64_t>> FakeQuoteSource::getOpenCloseTimes(const std::string&, const std::string&) {
    return m_openClose;
}

void FakeQuoteSource::closeReads() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bReadsOpen = false;
}

void FakeQuoteSource::openReads() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bReadsOpen = true;
    m_changed.notify_all();
}

std::vector<FakeQuoteSource::CachedRead> FakeQuoteSource::cachedReads() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_cachedReads;
}

bool FakeQuoteSource::waitForCachedReads(size_t count) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kCallMs), [&] { return m_cachedReads.size() >= count; });
}

std::vector<std::map<std::string, std::set<std::string>>> FakeQuoteSource::fullTickRequests() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_fullTickRequests;
}

double FakeFeedBackend::getPriceTick(const std::string& market, const std::string& code) {
    const auto found = m_priceTicks.find(code + "." + market);
    return found == m_priceTicks.end() ? 0.0 : found->second;
}

void FakeFeedBackend::getMarketTradeTime(const std::string& market, std::map<int64_t, int64_t>& sessions) {
    const auto found = m_sessions.find(market);
    if (found == m_sessions.end()) return;
    // insert keeps the first of two sessions with the same start, and the map orders them by start
    // time.
    for (const auto& session : found->second) sessions.insert(session);
}

// Numbers work as for the quote source, but refusal depends on the market and nothing is delivered
// from within the call.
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
    // Held until the callback returns, so unsubPushQuoter cannot return while a delivery is still
    // running.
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
