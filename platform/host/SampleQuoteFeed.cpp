/*
 * Turns a run of K-line bars into ready-made price snapshots and plays them out one by one on a
 * worker thread. The constructor builds every snapshot up front, with load supplying its input
 * from two sample files; after that the snapshots and their times are only read, so they need no
 * lock. publishNext claims the next index under the mutex and posts a job; that job, publish,
 * makes the snapshot the latest, moves the clock and calls the subscribers. resumeAfter moves the
 * same index forward without a job or a callback.
 */
#include "SampleQuoteFeed.h"

#include "SampleSeries.h"

#include "quoter/KLineData.h"
#include "utils/Clock.h"
#include "utils/DateTime.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace host {
namespace {

constexpr int LEVELS = 5;

// Rounds to the nearest multiple of the tick: a previous close of 10.03 gives 11.033 and 9.027 for
// the limits, which become 11.03 and 9.03.
double onTick(double price) {
    return std::round(price / SampleQuoteFeed::PRICE_TICK) * SampleQuoteFeed::PRICE_TICK;
}

// Lots are summed in 64 bits but stored as int, so a larger total stays at INT_MAX instead of
// wrapping.
int clampToInt(int64_t value) { return int(std::min<int64_t>(value, INT_MAX)); }

// The name of a sample file of the instrument: "600000.SH_3001_60000.csv".
std::string sampleFile(const std::string& folder, const std::string& market, const std::string& code,
                       const char* period) {
    return folder + "/" + code + "." + market + "_3001_" + period + ".csv";
}

}  // namespace

SampleQuoteFeed::SampleQuoteFeed(std::string market, std::string code, const quoter::QuoterRecords& bars,
                                 double previousClose)
    : m_strMarket(std::move(market)),
      m_strCode(std::move(code)),
      m_dUpStopPrice(onTick(previousClose * 1.1)),
      m_dDownStopPrice(onTick(previousClose * 0.9)),
      m_thread("quote_feed") {
    // Neither this total nor dayOpen is reset in the loop, so all the bars count as one trading
    // day.
    int64_t cumulativeLots = 0;
    double dayOpen = 0;  // 0 until the day's first trade
    for (const auto& record : bars) {
        const auto bar = std::dynamic_pointer_cast<quoter::KLineData>(record);
        if (!bar) continue;
        const int64_t lots = bar->volume / LOT;
        cumulativeLots += lots;
        if (dayOpen == 0 && lots > 0) dayOpen = bar->open;
        auto quote = boost::make_shared<kdservice::CPriceData>();
        quote->m_strMarket = m_strMarket;
        quote->m_strCode = m_strCode;
        quote->m_dLastPrice = bar->close;
        quote->m_nVolume = clampToInt(cumulativeLots);
        quote->m_dPreClosePrice = previousClose;
        quote->m_dUpStopPrice = m_dUpStopPrice;
        quote->m_dDownStopPrice = m_dDownStopPrice;
        quote->m_nTime = utils::d8_secondToTime(bar->time / 1000);
        quote->m_dOpenPrice = dayOpen;
        // Taken before the push_back below, so the snapshot at index 0 gets 1; skipped records use
        // up no number.
        quote->m_nTickSeq = int(m_snapshots.size()) + 1;
        for (int level = 0; level < LEVELS; ++level) {
            // With 100 lots the five levels get 33, 26, 20, 13 and 6. The division rounds down, so
            // a bar of 2 lots would give 0 at every level without the floor of 1.
            const int volume = clampToInt(std::max<int64_t>(1, lots * (LEVELS - level) / 15));
            quote->m_dBidPrice[level] = onTick(bar->close - level * PRICE_TICK);
            quote->m_dAskPrice[level] = onTick(bar->close + (level + 1) * PRICE_TICK);
            quote->m_nBidVolume[level] = volume;
            quote->m_nAskVolume[level] = volume;
        }
        m_snapshots.push_back(quote);
        // Pushed together with the snapshot so that both vectors share one index, which publish
        // and resumeAfter rely on.
        m_times.push_back(bar->time);
    }
}

SampleQuoteFeed::~SampleQuoteFeed() = default;

std::shared_ptr<SampleQuoteFeed> SampleQuoteFeed::load(const std::string& folder, const std::string& market,
                                                       const std::string& code, std::string& error) {
    SampleSeries minutes;
    SampleSeries days;
    if (!readSampleSeries(sampleFile(folder, market, code, "60000"), minutes, error)) return {};
    if (!readSampleSeries(sampleFile(folder, market, code, "86400000"), days, error)) return {};
    if (minutes.bars.empty()) {
        error = "no one-minute sample bars of " + code + "." + market;
        return {};
    }
    // Daily bars are tagged with their local midnight; the minute bars' day starts at the one
    // before the first minute bar's end.
    const int64_t firstMinute = minutes.bars.front()->time - 1;
    // The millisecond taken off above puts a bar that ends exactly at midnight into the day it
    // closes, not the next one.
    const int64_t dayStart = utils::timeToMilliseconds(utils::millisecondsToDate(firstMinute), 0);
    const quoter::KLineData* previous = nullptr;
    for (const auto& record : days.bars) {
        const auto* bar = dynamic_cast<const quoter::KLineData*>(record.get());
        // Later matches overwrite earlier ones, so with days in ascending time the last bar before
        // dayStart remains.
        if (bar && bar->time < dayStart) previous = bar;
    }
    if (!previous) {
        error = "no daily sample bar of " + code + "." + market + " before the one-minute bars";
        return {};
    }
    return std::make_shared<SampleQuoteFeed>(market, code, minutes.bars, previous->close);
}

bool SampleQuoteFeed::serves(const std::string& market, const std::string& code) const {
    return market == m_strMarket && code == m_strCode;
}

std::shared_ptr<kdservice::CInstrumentDetail> SampleQuoteFeed::instrument() const {
    auto detail = std::make_shared<kdservice::CInstrumentDetail>();
    detail->ExchangeID = m_strMarket;
    detail->InstrumentID = m_strCode;
    detail->VolumeMultiple = LOT;
    detail->m_dPriceTick = PRICE_TICK;
    detail->m_dUpStopPrice = m_dUpStopPrice;
    detail->m_dDownStopPrice = m_dDownStopPrice;
    return detail;
}

// Locked because publish replaces the pointer on the feed's thread; the caller gets the shared
// snapshot, not a copy.
boost::shared_ptr<kdservice::CPriceData> SampleQuoteFeed::latest() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_latest;
}

int64_t SampleQuoteFeed::subscribe(const QuoteCallback& callback) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Ids only grow and the map is ordered by id, so publish calls the subscribers in the order
    // they subscribed.
    const int64_t id = m_nextId++;
    if (callback) m_subscribers.emplace(id, callback);
    return id;
}

void SampleQuoteFeed::unsubscribe(int64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subscribers.erase(id);
}

void SampleQuoteFeed::moveClock(std::shared_ptr<utils::TestClock> clock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

bool SampleQuoteFeed::publishNext() {
    size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_nextToQueue >= m_snapshots.size()) return false;
        // Claimed under the lock, so two callers cannot queue the same snapshot.
        index = m_nextToQueue++;
    }
    m_thread.post([this, index] { publish(index); });
    return true;
}

bool SampleQuoteFeed::resumeAfter(int tickSeq) {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t index = 0;
    while (index < m_snapshots.size() && m_snapshots[index]->m_nTickSeq != tickSeq) ++index;
    // An index below m_nextToQueue is already queued. With three snapshots queued, sequence 3 is
    // index 2 and refused, while sequence 4 is index 3 and accepted.
    if (index >= m_snapshots.size() || index < m_nextToQueue) return false;
    m_latest = m_snapshots[index];
    if (m_clock) m_clock->setNowMs(m_times[index]);
    m_nextToQueue = index + 1;
    return true;
}

void SampleQuoteFeed::waitUntilIdle() { m_thread.waitUntilIdle(); }

void SampleQuoteFeed::publish(size_t index) {
    // Copied in the same locked step that sets m_latest and the clock, so a subscriber that asks
    // for latest or the time finds this snapshot in place.
    std::vector<QuoteCallback> subscribers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_latest = m_snapshots[index];
        if (m_clock) m_clock->setNowMs(m_times[index]);
        for (const auto& entry : m_subscribers) subscribers.push_back(entry.second);
    }
    // Outside the lock: a subscriber may subscribe, query or unsubscribe.
    for (const auto& callback : subscribers) callback(m_snapshots[index]);
}

}  // namespace host
