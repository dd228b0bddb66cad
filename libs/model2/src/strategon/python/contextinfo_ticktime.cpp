// ContextInfo.get_tick_timetag: the time of the latest tick of the strategy's own stock.
#include "enginelog.h"
#include "python/contextinfo.h"
#include "python/pythoncachedata.h"
#include "utils/Log.h"

namespace se {
namespace {

constexpr int kTickKind = 3000;
// The whole history the cache may hold: 1990-01-01 to 2038-01-19.
constexpr int64_t kHistoryStart = 631123200000;
constexpr int64_t kHistoryEnd = 2147483632000;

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
        cache->getMetaCacheData(meta, records, kHistoryStart, kHistoryEnd);
        if (!records.empty() && records.back()) return records.back()->time;
    }
    KD_LOG_WARN(engineLogger(), "[{}] get tick timetag error,{},{}", "se::ContextInfo::getTickTimetag", market,
                stockcode);
    return -1;
}

}  // namespace se
