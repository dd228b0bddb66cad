#pragma once
// The quote library's bar-length converter: builds bars of a longer length from K-lines of a
// shorter one. The bars of one trading day are taken in groups of (target / source) in time order:
// a converted bar has the first open, the highest high, the lowest low, the last close, the summed
// volume and amount and the time of the group's last bar; the last group of a day may be short.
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
    // Forgets the trading calendars read so far; call before a run of conversions.
    void initMap();
    // The quote subscriber whose trading calendars tell the trading day of a bar. Without one, or
    // for a market it has no calendar of, a bar's trading day is its local date (UTC+8).
    void setQuoteSub(std::shared_ptr<IQuoteSub> quoteSub);

    // Appends to out the bars of toPeriod made of the K-lines in source (ascending time; records of
    // another kind and null ones are skipped) and marks the request as built from fromPeriod bars
    // (m_bConverted, m_nBasePeriod). 0 on success; -1, nothing appended, when toPeriod is not a
    // whole multiple of fromPeriod below a day, or for a mark other than 1.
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
