// ContextInfo.get_tick_timetag: the time of the latest tick of the strategy's own stock.
#include "enginelog.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "python/pythoncachedata.h"
#include "utils/Log.h"

namespace se {
namespace {

// Finds the time of the newest tick of the context's own stock, asking the quote subscriber first
// and the cached tick records second.
constexpr int kTickKind = 3000;

}  // namespace

int64_t ContextInfo::getTickTimetag() const {
    if (const std::shared_ptr<quoter::IQuoteSub> subscriber = quote_subscriber.get())
        if (const auto tick = subscriber->getLatestQuote(market, stockcode)) return tick->time;
    if (PythonCacheData* cache = PythonCacheData::instance()) {
        quoter::TSMetaInfo meta;
        meta.m_strMarket = market;
        meta.m_strCode = stockcode;
        meta.m_nMetaId = kTickKind;
        meta.m_nPeriod = 0;
        quoter::QuoterRecords records;
        cache->getMetaCacheData(meta, records, calendar::kCachedHistoryStart, calendar::kCachedHistoryEnd);
        // The last record is the newest only while the cache returns records in time order; a null
        // one counts as no tick.
        if (!records.empty() && records.back()) return records.back()->time;
    }
    KD_LOG_WARN(engineLogger(), "[{}] get tick timetag error,{},{}", "se::ContextInfo::getTickTimetag", market,
                stockcode);
    // Reached when neither source has a tick, so callers must test for -1.
    return -1;
}

}  // namespace se
