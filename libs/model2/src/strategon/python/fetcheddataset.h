#pragma once
// The working object of one ContextInfo.get_market_data2 call: reads the records of one data kind
// and bar length for a list of instruments straight from the context's quote subscriber, builds
// longer bars from their base bars, lays K-lines of a day or shorter on one time axis built from
// the markets' calendars and sessions (filling the bars a series lacks) and converts each
// instrument's records into the Python columns of its kind. Lives for one call, on
// "python_work_thread", with the interpreter lock held.
#include "quoter/CycleConvertor.h"
#include "quoter/IQuoteSub.h"
#include "quoter/QuoterBase.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace se {

class ContextInfo;

// One entry of the instrument list.
struct FetchedItem {
    std::string stockCode;  // the entry as given; also its key in the result
    std::string market;
    std::string code;
    std::string product;  // the product whose calendar group it joins
    quoter::QuoterRecords records;
    std::shared_ptr<quoter::QuoterBase> previous;  // the record just before the fetched ones
};

// The instruments of one (market, product): their calendar and the range their bars span.
struct FetchGroup {
    std::shared_ptr<std::vector<int64_t>> tradingDays;
    std::shared_ptr<std::map<int64_t, int64_t>> sessions;  // open offset -> close offset
    std::deque<int64_t> barTimes;
    int64_t minTime = 0;
    int64_t maxTime = 0;
};

// Weekly bars of daily K-lines in time order: each stamped 00:00 (UTC+8) of the Sunday that ends
// its week, with the week's first open, highest high, lowest low, last close (also its settlement
// price) and summed volume and amount. None for no daily bar.
quoter::QuoterRecords weeklyBars(const quoter::QuoterRecords& daily);

// The product of an instrument for its calendar group, from the quote source's record: its
// ProductID, except that repo-like instruments (plain bonds among them, told by their name) share
// "GC" on SH and "R-" on SZ.
std::string instrumentProduct(quoter::IQuoteSub& quoteSub, const std::string& market, const std::string& code);

class FetchedDataSet {
public:
    using Fetcher = std::function<void(const quoter::TSMetaInfo&, const quoter::TRegionInfo&, const int& dividendCode,
                                       quoter::QuoterRecords& out)>;

    FetchedDataSet(ContextInfo& context, pybind11::list fields, pybind11::list stockCodes, std::string period,
                   std::string startTime, std::string endTime, int count, std::string dividendType, bool fillData);

    // The dict from each instrument text to its columns; an empty object when a time text is not a
    // date, the bar length is negative or longer than a day without a rule to build it (only the
    // week has one), the strategy stops while the series are subscribed, or the kind has no
    // converter. With subscribe, each series is first subscribed through the cache's shared
    // get_market_data subscriptions and registered under the strategy's request id.
    pybind11::object run(bool subscribe);

private:
    bool parse();
    bool subscribeSeries();
    void fetch(FetchedItem& item);
    // Cuts converted bars to the requested range and count.
    void trimConverted(FetchedItem& item) const;
    void buildTimeline();
    void align(FetchedItem& item) const;
    bool limitedCount() const;

    ContextInfo& m_context;
    pybind11::list fields;
    pybind11::list stockCodes;
    std::string startTime;
    std::string endTime;
    int32_t count;
    std::string period;
    std::string dividendType;
    bool fillData;
    Fetcher fetcher;
    quoter::CycleConvertor convertor;
    quoter::TSMetaInfo targetMeta;
    quoter::TRegionInfo targetRegion;
    int32_t dividendCode = 0;
    quoter::TSMetaInfo baseMeta;
    quoter::TRegionInfo fetchRegion;
    std::map<std::pair<std::string, std::string>, FetchGroup> groups;
    std::deque<FetchedItem> items;
    std::deque<int64_t> timeline;
    std::shared_ptr<quoter::IQuoteSub> quoteSub;
};

}  // namespace se
