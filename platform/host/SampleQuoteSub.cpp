#include "SampleQuoteSub.h"

#include "utils/Log.h"
#include "utils/ThreadName.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace host {
namespace {

constexpr int kBackHistory = 0;
constexpr int kBackRealtime = 2;
constexpr int kHistoryArrived = 1;

const log4cxx::LoggerPtr& logger() {
    static const log4cxx::LoggerPtr instance = utils::getLogger("SampleQuoteSub");
    return instance;
}

bool before(const std::shared_ptr<quoter::QuoterBase>& bar, int64_t time) { return bar->time < time; }
bool after(int64_t time, const std::shared_ptr<quoter::QuoterBase>& bar) { return time < bar->time; }

// The bars of [first, last) with a time inside the region's range (bars in ascending time).
quoter::QuoterRecords inRange(quoter::QuoterRecords::const_iterator first, quoter::QuoterRecords::const_iterator last,
                              const quoter::TRegionInfo& region) {
    const auto from = std::lower_bound(first, last, region.m_start.m_nTime, before);
    const auto to = std::upper_bound(from, last, region.m_end.m_nTime, after);
    return quoter::QuoterRecords(from, to);
}

// The latest region.m_nCount of the bars inside the region's range.
quoter::QuoterRecords latestInRegion(quoter::QuoterRecords::const_iterator first,
                                     quoter::QuoterRecords::const_iterator last, const quoter::TRegionInfo& region) {
    quoter::QuoterRecords bars = inRange(first, last, region);
    const size_t keep = static_cast<size_t>(std::max(region.m_nCount, 0));
    if (bars.size() > keep) bars.erase(bars.begin(), bars.end() - static_cast<std::ptrdiff_t>(keep));
    return bars;
}

}  // namespace

// One subscription: what it delivers and the thread that delivers it.
struct SampleQuoteSub::Delivery {
    std::string key;  // the series key, for log lines
    quoter::QuoterRecords history;
    quoter::QuoterRecords realtime;
    DataCallback callback;
    std::chrono::milliseconds interval{0};
    std::mutex lock;  // cancelled
    std::condition_variable wake;
    bool cancelled = false;
    std::thread thread;
};

SampleQuoteSub::SampleQuoteSub(std::map<quoter::TSMetaInfo, SampleSeries> series,
                               std::chrono::milliseconds realtimeInterval)
    : m_series(std::move(series)), m_realtimeInterval(realtimeInterval) {}

SampleQuoteSub::~SampleQuoteSub() {
    std::vector<int64_t> sequences;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& entry : m_deliveries) sequences.push_back(entry.first);
    }
    for (const int64_t sequence : sequences) unsubscribe(0, sequence);
}

int64_t SampleQuoteSub::subscribe(int, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) {
    if (!request || !callback) {
        KD_LOG_ERROR(logger(), "subscribe refused: {}", request ? "no callback" : "no request");
        return -1;
    }
    auto delivery = std::make_shared<Delivery>();
    delivery->key = request->m_meta.getKey();
    delivery->callback = std::move(callback);
    delivery->interval = m_realtimeInterval;
    const auto found = m_series.find(request->m_meta);
    if (found == m_series.end()) {
        KD_LOG_WARN(logger(), "no sample series {}: its history is delivered empty", delivery->key);
    } else {
        const quoter::QuoterRecords& bars = found->second.bars;
        const auto historyEnd = bars.begin() + static_cast<std::ptrdiff_t>(found->second.historyCount);
        delivery->history = latestInRegion(bars.begin(), historyEnd, request->m_region);
        delivery->realtime = inRange(historyEnd, bars.end(), request->m_region);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    const int64_t sequence = m_nextSequence++;
    delivery->thread = std::thread(deliver, delivery);
    m_deliveries.emplace(sequence, delivery);
    return sequence;
}

void SampleQuoteSub::deliver(const std::shared_ptr<Delivery>& delivery) {
    utils::setThreadName("sample_quotes");
    const auto send = [&](int backType, const quoter::QuoterRecords& records) {
        try {
            delivery->callback(kHistoryArrived, backType, records);
        } catch (const std::exception& error) {
            KD_LOG_ERROR(logger(), "the callback of {} failed: {}", delivery->key, error.what());
        } catch (...) {
            KD_LOG_ERROR(logger(), "the callback of {} failed", delivery->key);
        }
    };
    const auto cancelledAfter = [&](std::chrono::milliseconds pause) {
        std::unique_lock<std::mutex> lock(delivery->lock);
        return delivery->wake.wait_for(lock, pause, [&] { return delivery->cancelled; });
    };
    if (cancelledAfter(std::chrono::milliseconds(0))) return;
    send(kBackHistory, delivery->history);
    for (const auto& bar : delivery->realtime) {
        if (cancelledAfter(delivery->interval)) return;
        send(kBackRealtime, {bar});
    }
}

void SampleQuoteSub::unsubscribe(int, int64_t sequence) {
    std::shared_ptr<Delivery> delivery;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto found = m_deliveries.find(sequence);
        if (found == m_deliveries.end()) return;
        delivery = std::move(found->second);
        m_deliveries.erase(found);
    }
    {
        std::lock_guard<std::mutex> lock(delivery->lock);
        delivery->cancelled = true;
    }
    delivery->wake.notify_all();
    if (delivery->thread.get_id() == std::this_thread::get_id())
        delivery->thread.detach();  // a callback cancelling its own subscription: the thread ends after it
    else
        delivery->thread.join();
}

void SampleQuoteSub::queryData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region,
                               quoter::QuoterRecords& out, int) {
    out.clear();
    const auto found = m_series.find(meta);
    if (found != m_series.end()) out = latestInRegion(found->second.bars.begin(), found->second.bars.end(), region);
}

std::string SampleQuoteSub::getMainContract(const std::string&, const std::string& code) { return code; }

int SampleQuoteSub::getCustomPeriodCount(const std::string&) { return 1; }

size_t SampleQuoteSub::subscriptionCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_deliveries.size();
}

}  // namespace host
