/*
 * Answers queries for market data from two sources: the series cached in memory and the quote
 * subscriber. Range queries go through appendSeries, which merges both, while price queries go
 * through findLatest, which tries the cache first and then the subscriber. The cached series have
 * to be ascending by time and are read under m_cacheLock; the subscriber pointer is swapped and
 * loaded atomically. The cache answers only for unadjusted data (DIVID_NONE).
 */
#include "motorlib/ICacheData.h"

#include "quoter/KLineData.h"
#include "quoter/TRegionInfo.h"

#include <boost/thread/locks.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace se {
namespace {

using CacheLock = boost::unique_lock<boost::recursive_mutex>;

// The field of a K-line; false for another record kind or a field a K-line does not hold.
bool klineField(const quoter::QuoterBase& record, CACHEDATA_DATA_TYPE field, double& value) {
    // The cast tells the record kinds apart at run time. On every false return value keeps what
    // the caller had in it.
    const auto* bar = dynamic_cast<const quoter::KLineData*>(&record);
    if (!bar) return false;
    switch (field) {
        case CACHEDATA_OPEN: value = bar->open; return true;
        case CACHEDATA_HIGH: value = bar->high; return true;
        case CACHEDATA_LOW: value = bar->low; return true;
        case CACHEDATA_CLOSE: value = bar->close; return true;
        case CACHEDATA_VOLUME: value = static_cast<double>(bar->volume); return true;
        case CACHEDATA_AMOUNT: value = bar->amount; return true;
        case CACHEDATA_SETTLE: value = bar->settlementPrice; return true;
        case CACHEDATA_OPEN_INTEREST: value = static_cast<double>(bar->openInterest); return true;
        case CACHEDATA_QUOTER: return false;
    }
    return false;
}

bool isMarketSHorSZ(const std::string& market) { return market == "SH" || market == "SZ"; }

}  // namespace

ICacheData::~ICacheData() = default;

void ICacheData::setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> subscriber) {
    // A query works on the pointer it loaded, so the old subscriber lives on until the queries
    // that use it are done.
    std::atomic_store(&m_pQuoteSubscriber, std::move(subscriber));
}

std::shared_ptr<quoter::IQuoteSub> ICacheData::getQuoteSubscriber() const { return std::atomic_load(&m_pQuoteSubscriber); }

void ICacheData::clearCache() {
    // One lock covers both caches, so no reader that takes it sees one emptied and the other still
    // full.
    CacheLock lock(m_cacheLock);
    m_keyCache.clear();
    m_seriesCache.clear();
}

void ICacheData::resetCache() {
    CacheLock lock(m_cacheLock);
    // Keys here are plain text, so the market is recognised by ".SH." or ".SZ." inside them. A key
    // that merely ends in ".SH" stays. erase returns the next iterator, as the erased one is no
    // longer valid.
    for (auto it = m_keyCache.begin(); it != m_keyCache.end();) {
        const bool shanghaiOrShenzhen =
            it->first.find(".SH.") != std::string::npos || it->first.find(".SZ.") != std::string::npos;
        it = shanghaiOrShenzhen ? m_keyCache.erase(it) : std::next(it);
    }
    for (auto it = m_seriesCache.begin(); it != m_seriesCache.end();)
        it = isMarketSHorSZ(it->first.m_strMarket) ? m_seriesCache.erase(it) : std::next(it);
}

namespace {

// The records of [startTime, endTime] that the quote subscriber stores for the series, ascending.
quoter::QuoterRecords storedRecords(quoter::IQuoteSub& subscriber, const quoter::TSMetaInfo& meta, int64_t startTime,
                                    int64_t endTime, int dividendCode) {
    quoter::QuoterRecords queried;
    subscriber.queryData(meta, quoter::TRegionInfo{{startTime, 0}, {endTime, 0}, std::numeric_limits<int>::max()},
                         queried, dividendCode);
    quoter::QuoterRecords kept;
    // The answer is filtered again, so that null records and those outside the range never reach
    // the merge. The order is kept as the subscriber gave it.
    for (const auto& record : queried)
        if (record && record->time >= startTime && record->time <= endTime) kept.push_back(record);
    return kept;
}

}  // namespace

void ICacheData::getMetaCacheData(const quoter::TSMetaInfo& meta, quoter::QuoterRecords& out, int64_t startTime,
                                  int64_t endTime) const {
    // Takes meta as it stands, without normalizing the code as the other overload does.
    appendSeries(meta, out, startTime, endTime, quoter::DIVID_NONE);
}

void ICacheData::getMetaCacheData(quoter::QuoterRecords& out, const std::string& market, const std::string& code,
                                  int64_t period, int dividendCode, int metaId, int64_t startTime,
                                  int64_t endTime) const {
    const auto subscriber = getQuoteSubscriber();
    // The series is looked up under the subscriber's spelling of the code; without a subscriber
    // the code is used as given.
    const std::string seriesCode = subscriber ? subscriber->normalizeCode(market, code) : code;
    appendSeries(quoter::TSMetaInfo{market, seriesCode, metaId, period}, out, startTime, endTime, dividendCode);
}

// Appends to out the records of [startTime, endTime], both ends included. Bars (period not 0) are
// merged from store and cache; other records come from one source alone, the cache if it knows the
// series, else the subscriber.
void ICacheData::appendSeries(const quoter::TSMetaInfo& meta, quoter::QuoterRecords& out, int64_t startTime,
                              int64_t endTime, int dividendCode) const {
    const auto subscriber = getQuoteSubscriber();
    const bool bars = meta.m_nPeriod != 0;
    // The derived cache keeps only what arrived after the history (history batches are not
    // stored): the quote source's own store answers for the history of bars.
    const quoter::QuoterRecords stored =
        bars && subscriber ? storedRecords(*subscriber, meta, startTime, endTime, dividendCode) : quoter::QuoterRecords();
    quoter::QuoterRecords arrived;
    bool cached = false;
    // The cache key holds no dividend code, so for adjusted data arrived stays empty and the
    // subscriber alone answers.
    if (dividendCode == quoter::DIVID_NONE) {
        // Matching pointers are copied under the lock, and the merge then runs without it. The
        // store was queried before, so a slow query does not hold up other users of the cache.
        CacheLock lock(m_cacheLock);
        const auto found = m_seriesCache.find(meta);
        // True also for a series with no record in the range; a query for non-bars then appends
        // nothing and does not ask the subscriber.
        cached = found != m_seriesCache.end();
        if (cached)
            for (const auto& record : found->second)
                if (record->time >= startTime && record->time <= endTime) arrived.push_back(record);
    }
    if (!bars) {
        if (cached) {
            out.insert(out.end(), arrived.begin(), arrived.end());
        } else if (subscriber) {
            const quoter::QuoterRecords records = storedRecords(*subscriber, meta, startTime, endTime, dividendCode);
            out.insert(out.end(), records.begin(), records.end());
        }
        return;
    }
    // Both ascending: merged by time, an arrived bar replacing the stored one of its time.
    auto next = arrived.begin();
    // Stored bars at 1, 2, 4 and arrived ones at 2, 3, 5 give 1, 2, 3, 4, 5, with 2 taken from the
    // arrived. On equal times the stored bar is skipped without moving next, so the arrived one
    // goes out before a later stored bar or with the rest at the end.
    for (const auto& record : stored) {
        for (; next != arrived.end() && (*next)->time < record->time; ++next) out.push_back(*next);
        if (next != arrived.end() && (*next)->time == record->time) continue;
        out.push_back(record);
    }
    out.insert(out.end(), next, arrived.end());
}

void ICacheData::convertTSMRequestPtr(std::shared_ptr<quoter::TSMRequest>) {}

void ICacheData::recalcCycleConversionArgu(quoter::TSMRequest&) const {}

quoter::CycleMark ICacheData::getCycleMark(int64_t) const { return 1; }

// Offers records to accept from the newest back and stops at the first one it takes. If the cache
// yields none, the subscriber is asked for the same range. accept runs under m_cacheLock while
// cached records are tried, so it should be short; the mutex is recursive, so it may enter the
// cache again on the same thread.
bool ICacheData::findLatest(const quoter::TSMetaInfo& meta, int64_t fromTime, int64_t toTime, int dividendCode,
                            int queryCount, const std::function<bool(const quoter::QuoterBase&)>& accept) const {
    if (dividendCode == quoter::DIVID_NONE) {
        CacheLock lock(m_cacheLock);
        const auto found = m_seriesCache.find(meta);
        if (found != m_seriesCache.end()) {
            const quoter::QuoterRecords& series = found->second;
            // Points just past the last record not later than toTime; the loop below steps back
            // from there until a record lies before fromTime.
            auto it = std::upper_bound(series.begin(), series.end(), toTime,
                                       [](int64_t time, const auto& record) { return time < record->time; });
            while (it != series.begin() && (*std::prev(it))->time >= fromTime)
                if (accept(**--it)) return true;
        }
    }
    const auto subscriber = getQuoteSubscriber();
    if (!subscriber) return false;
    quoter::QuoterRecords queried;
    subscriber->queryData(meta, quoter::TRegionInfo{{fromTime, 0}, {toTime, 0}, queryCount}, queried, dividendCode);
    // Read from the back, as the last record of the answer counts as the newest. Null records and
    // those outside the range are passed over, since queryCount limits only the number asked for.
    for (auto it = queried.rbegin(); it != queried.rend(); ++it)
        if (*it && (*it)->time >= fromTime && (*it)->time <= toTime && accept(**it)) return true;
    return false;
}

bool ICacheData::getLastPrice(const std::string& market, const std::string& code, double& value, int64_t time,
                              int64_t period, int dividendCode, CACHEDATA_DATA_TYPE field, int metaId) const {
    // The bar that holds time began at most one period before it.
    const int64_t fromTime = period > 0 ? time - period + 1 : time;
    bool found = false;
    findLatest(quoter::TSMetaInfo{market, code, metaId, period}, fromTime, time, dividendCode, 1,
               [&](const quoter::QuoterBase& record) {
                   double read = 0.0;
                   found = klineField(record, field, read);
                   // value is written only on success, so the caller's number survives a record
                   // that is no K-line.
                   if (found) value = read;
                   return true;  // only the latest bar can hold time
               });
    return found;
}

// Goes back from time to the newest bar whose field is finite and not zero. 0.0 therefore means
// that no such bar was found. Negative values are accepted.
double ICacheData::getValidPrice(const std::string& market, const std::string& code, int64_t time, int64_t period,
                                 int dividendCode, CACHEDATA_DATA_TYPE field, int metaId) const {
    double value = 0.0;
    // The count is unlimited because any number of the newest bars may be turned down before one
    // fits.
    findLatest(quoter::TSMetaInfo{market, code, metaId, period}, quoter::TimeSeq::TIME_START.m_nTime, time,
               dividendCode, std::numeric_limits<int>::max(), [&](const quoter::QuoterBase& record) {
                   double read = 0.0;
                   if (!klineField(record, field, read) || !std::isfinite(read) || read == 0.0) return false;
                   value = read;
                   return true;
               });
    return value;
}

namespace {
// The m_nMetaId that, with period 0, picks the series getWholeQuoter reads from the cache.
constexpr int kTickKind = 3000;
}  // namespace

// Appends the latest quote of each requested code. An empty set of codes stands for the whole
// market: the codes the subscriber lists together with those found in the cache, where the set
// removes duplicates.
void ICacheData::getWholeQuoter(const std::map<std::string, std::set<std::string>>& markets,
                                std::vector<std::pair<std::string, std::shared_ptr<quoter::QuoterAllData>>>& out) const {
    const auto subscriber = getQuoteSubscriber();
    for (const auto& market : markets) {
        std::set<std::string> codes = market.second;
        if (codes.empty()) {
            if (subscriber)
                for (std::string& code : subscriber->getInstrumentCodes(market.first)) codes.insert(std::move(code));
            CacheLock lock(m_cacheLock);
            for (const auto& series : m_seriesCache)
                if (series.first.m_strMarket == market.first && series.first.m_nMetaId == kTickKind &&
                    series.first.m_nPeriod == 0)
                    codes.insert(series.first.m_strCode);
        }
        for (const std::string& code : codes) {
            // The subscriber's quote comes first; the cache is used only if it has none. The lock
            // is not held during this call.
            std::shared_ptr<quoter::QuoterAllData> tick = subscriber ? subscriber->getLatestQuote(market.first, code) : nullptr;
            if (!tick) {
                CacheLock lock(m_cacheLock);
                const auto found = m_seriesCache.find(quoter::TSMetaInfo{market.first, code, kTickKind, 0});
                if (found != m_seriesCache.end() && !found->second.empty())
                    tick = std::dynamic_pointer_cast<quoter::QuoterAllData>(found->second.back());
            }
            // The name puts the code before the market, so code 600000 of market SH becomes
            // "600000.SH".
            if (tick) out.emplace_back(code + "." + market.first, std::move(tick));
        }
    }
}

}  // namespace se
