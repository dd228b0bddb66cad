/*
 * Builds a volume-by-price distribution of one instrument from its daily bars at the quote source.
 * The result is added to data, so a caller who wants a fresh one passes an empty object, and
 * without a source data stays as it was.
 */
#include "feedwell/ChipDistribution.h"

#include "feedwell/QuoteSource.h"
#include "quoter/KLineData.h"
#include "quoter/TimeSeq.h"

#include <limits>

namespace kolm {
namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int kDailyBarMetaId = 3001;

}  // namespace

void calcChipDistrbute(const std::string& market, const std::string& code, int64_t timeMs,
                       se::ChipDistrbuteData& data) {
    const std::shared_ptr<quoter::IQuoteSub> source = getQuoteSubscriber();
    if (!source) return;
    quoter::TSMetaInfo meta;
    meta.m_strMarket = market;
    meta.m_strCode = code;
    meta.m_nMetaId = kDailyBarMetaId;
    meta.m_nPeriod = kDayMs;
    // Time 0 is 08:00 in UTC+8, so 0 - 28800000 + 86400000 = 57600000, the next midnight there. A
    // time exactly on midnight gets the following one.
    const int64_t dayEnd = timeMs - (timeMs + 8 * 3600000) % kDayMs + kDayMs;  // next midnight, UTC+8
    quoter::TRegionInfo region;
    region.m_start = quoter::TimeSeq::TIME_START2;
    region.m_end = quoter::TimeSeq{dayEnd - 1, 0};
    region.m_nCount = std::numeric_limits<int>::max();
    quoter::QuoterRecords bars;
    source->queryData(meta, region, bars, 0);
    for (const auto& record : bars) {
        const auto bar = std::dynamic_pointer_cast<quoter::KLineData>(record);
        if (!bar || bar->time >= dayEnd || bar->volume <= 0) continue;
        // Bars that closed at the same price add up under one key.
        data.m_chips[bar->close] += bar->volume;
        data.m_nTotalVolume += bar->volume;
    }
}

}  // namespace kolm
