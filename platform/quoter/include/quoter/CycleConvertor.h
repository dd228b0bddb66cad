#pragma once
// The quote library's bar-length converter: builds bars of a longer length from K-lines of a
// shorter one. A converted bar has the first open, the highest high, the lowest low, the last
// close, the summed volume and amount of the source bars it groups.
// - Within a day: the bars of one trading day are taken in groups of (target / source) in time
//   order, each stamped with the time of its last bar; the last group of a day may be short.
// - From daily bars: the days of one calendar period (UTC+8) make one bar, stamped with the
//   period's end as the engine aligns bar times to it: a week (Monday to Sunday) with its Friday
//   16:00, a month, quarter, half-year or year with its last calendar day at 00:00. A period
//   without a source bar gives no bar.
// One convertor serves one thread at a time.
#include "quoter/IQuoteSub.h"
#include "quoter/QuoterBase.h"
#include "quoter/TSMRequest.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quoter {

// How a converted bar is stamped; 1: with the time of its last source bar, the only mark served.
using CycleMark = int;

class CycleConvertor {
public:
    // The calendar period lengths built from daily bars.
    static constexpr int64_t kWeekMs = 604800000;
    static constexpr int64_t kMonthMs = 2592000000;
    static constexpr int64_t kQuarterMs = 7776000000;
    static constexpr int64_t kHalfYearMs = 15552000000;
    static constexpr int64_t kYearMs = 31536000000;

    // The time stamp of the bar of periodMs (one of the calendar periods) that holds time; -1 for
    // another length.
    static int64_t periodEnd(int64_t time, int64_t periodMs);

    // Forgets the trading calendars read so far; call before a run of conversions.
    void initMap();
    // The quote subscriber whose trading calendars tell the trading day of a bar. Without one, or
    // for a market it has no calendar of, a bar's trading day is its local date (UTC+8).
    void setQuoteSub(std::shared_ptr<IQuoteSub> quoteSub);

    // Appends to out the bars of toPeriod made of the K-lines in source (ascending time; records of
    // another kind and null ones are skipped) and marks the request as built from fromPeriod bars
    // (m_bConverted, m_nBasePeriod). 0 on success; -1, nothing appended, for a mark other than 1
    // and for lengths it cannot build: below a day toPeriod must be a whole multiple of fromPeriod;
    // from a day (86400000) toPeriod must be one of the calendar periods kWeekMs to kYearMs.
    // Bars are grouped in the order they come: source must be ascending.
    int convert(const QuoterRecords& source, QuoterRecords& out, const std::string& market, const std::string& code,
                int64_t fromPeriod, int64_t toPeriod, CycleMark mark, std::shared_ptr<TSMRequest>& request);

private:
    // The trading day (its local midnight) of a bar: the first trading day of the market whose
    // local day ends after the bar's time, so a record stamped on a day without trading joins the
    // next trading day.
    int64_t tradingDayOf(const std::string& market, int64_t time);

    std::shared_ptr<IQuoteSub> m_quoteSub;
    std::map<std::string, std::vector<int64_t>> m_calendars;  // by market, read on first use
};

}  // namespace quoter
