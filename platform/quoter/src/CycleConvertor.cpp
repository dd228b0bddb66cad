#include "quoter/CycleConvertor.h"

#include "quoter/KLineData.h"

#include <algorithm>
#include <utility>

namespace quoter {
namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kLocalOffsetMs = 28800000;  // UTC+8

int64_t localMidnight(int64_t time) {
    const int64_t local = time + kLocalOffsetMs;
    const int64_t day = local >= 0 ? local / kDayMs : (local - kDayMs + 1) / kDayMs;
    return day * kDayMs - kLocalOffsetMs;
}

}  // namespace

void CycleConvertor::initMap() { m_calendars.clear(); }

void CycleConvertor::setQuoteSub(std::shared_ptr<IQuoteSub> quoteSub) {
    m_quoteSub = std::move(quoteSub);
    m_calendars.clear();
}

int64_t CycleConvertor::tradingDayOf(const std::string& market, int64_t time) {
    auto found = m_calendars.find(market);
    if (found == m_calendars.end())
        found = m_calendars.emplace(market, m_quoteSub ? m_quoteSub->getTradingDates(market) : std::vector<int64_t>())
                    .first;
    const std::vector<int64_t>& days = found->second;
    const auto day = std::upper_bound(days.begin(), days.end(), time - kDayMs);
    return day == days.end() ? localMidnight(time) : *day;
}

int CycleConvertor::convert(const QuoterRecords& source, QuoterRecords& out, const std::string& market,
                            const std::string& /*code*/, int64_t fromPeriod, int64_t toPeriod, CycleMark mark,
                            std::shared_ptr<TSMRequest>& request) {
    if (mark != 1 || fromPeriod <= 0 || toPeriod < fromPeriod || toPeriod >= kDayMs || toPeriod % fromPeriod != 0)
        return -1;
    const int64_t perBar = toPeriod / fromPeriod;
    std::shared_ptr<KLineData> bar;
    int64_t barDay = 0;
    int64_t taken = 0;
    for (const auto& record : source) {
        const auto* sourceBar = dynamic_cast<const KLineData*>(record.get());
        if (!sourceBar) continue;
        const int64_t day = tradingDayOf(market, sourceBar->time);
        if (bar && (day != barDay || taken == perBar)) {
            out.push_back(bar);
            bar.reset();
        }
        if (!bar) {
            bar = std::make_shared<KLineData>(sourceBar->time);
            bar->open = sourceBar->open;
            bar->high = sourceBar->high;
            bar->low = sourceBar->low;
            barDay = day;
            taken = 0;
        }
        bar->time = sourceBar->time;
        bar->high = std::max(bar->high, sourceBar->high);
        bar->low = std::min(bar->low, sourceBar->low);
        bar->close = sourceBar->close;
        bar->volume += sourceBar->volume;
        bar->amount += sourceBar->amount;
        bar->settlementPrice = sourceBar->settlementPrice;
        bar->openInterest = sourceBar->openInterest;
        ++taken;
    }
    if (bar) out.push_back(bar);
    if (request) {
        request->m_bConverted = true;
        request->m_nBasePeriod = fromPeriod;
    }
    return 0;
}

}  // namespace quoter
