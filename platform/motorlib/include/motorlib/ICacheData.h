#pragma once
// The base of the strategy engine's market-data cache, as the host reaches it. This layer keeps
// the records of each quote series in a series cache (filled by the derived cache), answers price
// look-ups from it, and asks the quote subscriber for what the cache does not hold. It converts no
// periods: every series is kept and asked for in the period requested. Every operation may be
// called on any thread.
#include "motorlib/CacheDataType.h"
#include "quoter/CycleConvertor.h"
#include "quoter/IQuoteSub.h"
#include "quoter/QuoterAllData.h"
#include "quoter/QuoterBase.h"
#include "quoter/TSMRequest.h"
#include "quoter/TSMetaInfo.h"

#include <boost/thread/recursive_mutex.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace se {

class ICacheData {
public:
    virtual ~ICacheData();

    // The quote subscriber through which the cache reads and subscribes quote series; each
    // strategy hands over the one it receives.
    void setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> subscriber);
    std::shared_ptr<quoter::IQuoteSub> getQuoteSubscriber() const;

    // Drops every cached series and every keyed record. Under the cache lock.
    virtual void clearCache();
    // Drops the cached data of the Shanghai and Shenzhen markets, keeping all others: keyed records
    // whose key holds ".SH." or ".SZ.", and the series whose market is exactly "SH" or "SZ". Under
    // the cache lock.
    virtual void resetCache();

    // Appends the records of the series whose time lies in [startTime, endTime], in time order, as
    // a host's cache holds them. A series of bars (period other than 0): the bars the quote
    // subscriber stores (the history), with the bars that arrived since laid over them, so a bar
    // held by both is given once, as it arrived last. A series of period 0 (ticks, level-2 kinds):
    // the cached records, or the quote subscriber's when the cache holds nothing of the series.
    // The cached records are read under the cache lock, the subscriber is asked without it.
    void getMetaCacheData(const quoter::TSMetaInfo& meta, quoter::QuoterRecords& out, int64_t startTime,
                          int64_t endTime) const;
    // The same for the series (market, code, metaId, period) under the code the quote subscriber
    // keeps it (its normalizeCode), read with dividendCode: the arrived bars, unadjusted, are laid
    // over only for dividend code 0.
    void getMetaCacheData(quoter::QuoterRecords& out, const std::string& market, const std::string& code,
                          int64_t period, int dividendCode, int metaId, int64_t startTime, int64_t endTime) const;

    // Prepares a request before it is subscribed or read. Every period is asked for as it is, so
    // the request stays as it is.
    void convertTSMRequestPtr(std::shared_ptr<quoter::TSMRequest> request);
    // Works out whether the request's series is built from bars of another period (m_bConverted,
    // m_nBasePeriod). No period is built here, so the request stays unconverted.
    void recalcCycleConversionArgu(quoter::TSMRequest& request) const;
    // How bars of periodMs built by the quote library's convertor are stamped: always 1, the one
    // mark it serves.
    quoter::CycleMark getCycleMark(int64_t periodMs) const;

    // The field of the K-line (market, code, metaId, period) that holds time: the latest bar at or
    // before time and less than one period before it (a period of 0 or less takes only a bar at
    // exactly time). The series cache answers for dividend code 0, since it holds the series as
    // subscribed, unadjusted; otherwise, or when it has no such bar, the quote subscriber's
    // queryData. False, and value untouched, when no bar holds time or the field is not a K-line
    // field (CACHEDATA_QUOTER).
    bool getLastPrice(const std::string& market, const std::string& code, double& value, int64_t time, int64_t period,
                      int dividendCode, CACHEDATA_DATA_TYPE field, int metaId) const;
    // The field of the latest K-line at or before time whose value is valid: finite and not 0 (a
    // bar without trades carries 0). Read as getLastPrice reads; 0.0 when there is none.
    double getValidPrice(const std::string& market, const std::string& code, int64_t time, int64_t period,
                         int dividendCode, CACHEDATA_DATA_TYPE field, int metaId) const;

    // The latest tick of each code of each market (market -> codes), keyed "code.market": the quote
    // subscriber's latest quote, else the last record of the cached tick series (market, code,
    // 3000, 0); a code with neither is left out. An empty code set asks for every instrument of
    // the market that the subscriber lists or the cache holds ticks of. Appended to out in market
    // and code order. The subscriber is asked without the cache lock held.
    void getWholeQuoter(const std::map<std::string, std::set<std::string>>& markets,
                        std::vector<std::pair<std::string, std::shared_ptr<quoter::QuoterAllData>>>& out) const;

protected:
    // The cache lock: guards the tables below and those of the derived cache. Recursive, so code
    // that holds it may call back into the cache on the same thread.
    mutable boost::recursive_mutex m_cacheLock;
    // The records of each series, in time order; never an empty pointer.
    std::map<quoter::TSMetaInfo, quoter::QuoterRecords> m_seriesCache;
    // Records kept under a text key that holds the market as ".SH." or ".SZ."; cleared and reset
    // with the series cache. Nothing in this layer fills it yet.
    std::map<std::string, std::shared_ptr<quoter::QuoterBase>> m_keyCache;

private:
    // getMetaCacheData for the series as the cache keys it.
    void appendSeries(const quoter::TSMetaInfo& meta, quoter::QuoterRecords& out, int64_t startTime, int64_t endTime,
                      int dividendCode) const;
    // Calls accept on the records of the series whose time lies in [fromTime, toTime], latest
    // first, until it returns true: the cached ones for dividend code 0, then, when none was
    // accepted, at most queryCount of the latest that the quote subscriber gives. True when one
    // was accepted. The quote subscriber is asked without the cache lock held.
    bool findLatest(const quoter::TSMetaInfo& meta, int64_t fromTime, int64_t toTime, int dividendCode, int queryCount,
                    const std::function<bool(const quoter::QuoterBase&)>& accept) const;

    std::shared_ptr<quoter::IQuoteSub> m_pQuoteSubscriber;  // std::atomic_load / atomic_store only
};

}  // namespace se
