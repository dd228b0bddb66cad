/*
 * Builds longer K-line bars from shorter ones. convert checks the two periods and picks a
 * grouping: day bars are grouped by the period end that periodEnd gives, intraday bars by trading
 * day and a fixed count. mergeBars then folds each run of one group in a single pass, so the
 * source has to be in time order. The trading dates are kept per market in m_calendars until
 * initMap or setQuoteSub clears them.
 */
#include "quoter/CycleConvertor.h"

#include "quoter/KLineData.h"

#include "utils/DateTime.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quoter {
namespace {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kLocalOffsetMs = 28800000;     // UTC+8
constexpr int64_t kFridayCloseUtcMs = 28800000;  // 16:00 local is 08:00 UTC

// Rounds down for a positive b, where plain division rounds toward zero: -1 over 86400000 gives
// -1, so times before 1970 fall into the right day.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : (a - b + 1) / b; }
int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// Time 0 is 08:00 local and gives -28800000, the UTC stamp of that day's local midnight.
int64_t localMidnight(int64_t time) { return floorDiv(time + kLocalOffsetMs, kDayMs) * kDayMs - kLocalOffsetMs; }

// Folds the K-lines of source, in their order, into bars appended to out. Consecutive bars of one
// group (groupOf) make one bar, of at most perBar source bars; stampOf(group, last source bar)
// gives its time. Records of another kind and null ones are skipped.
template <class GroupOf, class StampOf>
void mergeBars(const QuoterRecords& source, QuoterRecords& out, int64_t perBar, GroupOf groupOf, StampOf stampOf) {
    std::shared_ptr<KLineData> bar;
    int64_t barGroup = 0;
    int64_t taken = 0;
    for (const auto& record : source) {
        // The cast of a null pointer gives null, so one test skips both null records and other
        // kinds.
        const auto* sourceBar = dynamic_cast<const KLineData*>(record.get());
        if (!sourceBar) continue;
        const int64_t group = groupOf(*sourceBar);
        // A full bar is closed only when the next source bar arrives. With perBar 5, seven bars of
        // one day give a bar of five and a bar of two.
        if (bar && (group != barGroup || taken == perBar)) {
            out.push_back(bar);
            bar.reset();
        }
        if (!bar) {
            bar = std::make_shared<KLineData>(sourceBar->time);
            bar->open = sourceBar->open;
            bar->high = sourceBar->high;
            bar->low = sourceBar->low;
            barGroup = group;
            taken = 0;
        }
        bar->time = stampOf(group, *sourceBar);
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
}

}  // namespace

void CycleConvertor::initMap() { m_calendars.clear(); }

void CycleConvertor::setQuoteSub(std::shared_ptr<IQuoteSub> quoteSub) {
    m_quoteSub = std::move(quoteSub);
    // Dates cached from the former source must not outlive it.
    m_calendars.clear();
}

int64_t CycleConvertor::tradingDayOf(const std::string& market, int64_t time) {
    auto found = m_calendars.find(market);
    if (found == m_calendars.end())
        found = m_calendars.emplace(market, m_quoteSub ? m_quoteSub->getTradingDates(market) : std::vector<int64_t>())
                    .first;
    const std::vector<int64_t>& days = found->second;
    // Takes the first date later than time minus one day, so the dates must be ascending: with
    // dates 0 and 259200000, time 90000000 gives 259200000. Past the last date, or with no dates,
    // local midnight stands in.
    const auto day = std::upper_bound(days.begin(), days.end(), time - kDayMs);
    return day == days.end() ? localMidnight(time) : *day;
}

int64_t CycleConvertor::periodEnd(int64_t time, int64_t periodMs) {
    if (periodMs == kWeekMs) {
        const int64_t day = floorDiv(time + kLocalOffsetMs, kDayMs);  // local day number
        const int64_t weekday = floorMod(day + 3, 7) + 1;  // 1 Monday ... 7 Sunday (day 0 was a Thursday)
        // Time 0 has day 0 and weekday 4, which gives 86400000 + 28800000 = 115200000, the Friday
        // at 16:00 local. A Saturday or Sunday gets the Friday before it.
        return (day + 5 - weekday) * kDayMs + kFridayCloseUtcMs;
    }
    const int date = utils::millisecondsToDate(time);
    const int month = date / 100 % 100;
    int lastMonth = 0;
    switch (periodMs) {
        case kMonthMs: lastMonth = month; break;
        // May gives (5 + 2) / 3 * 3 = 6.
        case kQuarterMs: lastMonth = (month + 2) / 3 * 3; break;
        case kHalfYearMs: lastMonth = month <= 6 ? 6 : 12; break;
        // December passes month 13 below, so timeToMilliseconds has to carry it into the next
        // year.
        case kYearMs: lastMonth = 12; break;
        default: return -1;
    }
    // Day 0 of the month after the period is its last day.
    return utils::timeToMilliseconds(date / 10000, lastMonth + 1, 0, 0, 0, 0);
}

int CycleConvertor::convert(const QuoterRecords& source, QuoterRecords& out, const std::string& market,
                            const std::string& /*code*/, int64_t fromPeriod, int64_t toPeriod, CycleMark mark,
                            std::shared_ptr<TSMRequest>& request) {
    if (mark != 1 || fromPeriod <= 0 || toPeriod < fromPeriod) return -1;
    if (fromPeriod == kDayMs && toPeriod > kDayMs) {
        // Tests toPeriod before a bar is made, so an unsupported length returns -1 with out
        // untouched.
        if (periodEnd(0, toPeriod) < 0) return -1;
        mergeBars(source, out, std::numeric_limits<int64_t>::max(),
                  [toPeriod](const KLineData& day) { return periodEnd(day.time, toPeriod); },
                  [](int64_t periodStamp, const KLineData&) { return periodStamp; });
    } else {
        if (toPeriod >= kDayMs || toPeriod % fromPeriod != 0) return -1;
        mergeBars(source, out, toPeriod / fromPeriod,
                  [this, &market](const KLineData& bar) { return tradingDayOf(market, bar.time); },
                  [](int64_t, const KLineData& last) { return last.time; });
    }
    if (request) {
        request->m_bConverted = true;
        request->m_nBasePeriod = fromPeriod;
    }
    return 0;
}

}  // namespace quoter
