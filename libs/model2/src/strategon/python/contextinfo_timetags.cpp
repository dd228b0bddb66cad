// The context's bar time lists: per stock and period, per market and period, and unions of several
// stocks, and the preparation of the stocks a data function reads.
#include "enginelog.h"
#include "function/pyfunction.h"
#include "motorlib/DebugDataList.h"
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "python/metaidbyname.h"
#include "python/pythoncachedata.h"
#include "quoter/CycleConvertor.h"
#include "quoter/KLineData.h"
#include "quoter/TimeSeq.h"
#include "utils/DateTime.h"
#include "utils/Log.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace se {

// Builds the key under which a bar time list is stored in market_timetags. Period "1d" with code
// "600000" and market "SH" gives "1d_600000.SH", and so does "1d" with "600000.SH" and an empty
// third part. Code that holds the joined stock text and code that holds its two halves therefore
// reach the same list; a market's own list is "1d_SH".
std::string makeTimeTagKey(const std::string& first, const std::string& second, const std::string& third) {
    std::string key = first + "_" + second;
    if (!third.empty()) key += "." + third;
    return key;
}

// Replaces out with the text of a bar time. Periods of a day or longer give the date alone, since
// their time of day carries no information.
void barTimeText(std::string& out, int64_t time, int64_t periodMs) {
    if (periodMs >= calendar::kDayMs) {
        out = std::to_string(utils::millisecondsToDate(time));
        return;
    }
    const std::string digits = std::to_string(utils::millisecondsToTime(time));
    // The first eight digits are the date and the rest the time of day. stoi drops leading zeros,
    // so "093000" reaches getStrTimeByTime as 93000.
    out = digits.substr(0, 8) + " " + utils::getStrTimeByTime(std::stoi(digits.substr(8)));
    if (time % 1000 != 0) out += "." + std::to_string(time % 1000);
}

namespace {

// The midnight-based day of time with the trading day's phase: the day start that the market's
// trading day shares its time of day with.
int64_t phasedDay(int64_t time, int64_t phase) { return phase + ((time - phase) / calendar::kDayMs) * calendar::kDayMs; }

// end moved later by span; the open end of a range (the largest time) stays where it is.
int64_t widened(int64_t end, int64_t span) {
    // The comparison subtracts span from the largest value instead of adding it to end, because
    // end + span could overflow when end is already near that limit.
    return end > std::numeric_limits<int64_t>::max() - span ? std::numeric_limits<int64_t>::max() : end + span;
}

// Tells whether current_bar may index bar_timetags. The bar is tested for being negative before
// the cast, as a negative int would turn into a huge size_t.
bool insideBars(const ContextInfo& context) {
    const int bar = context.current_bar.get();
    return bar >= 0 && static_cast<size_t>(bar) < context.bar_timetags.size();
}

}  // namespace

// The time up to which data counts as known for a list of the given period: the current bar's
// stamp, or request_end while no bar is current. A tick list (period 0) under a strategy of daily
// or longer bars gets the last millisecond of the day added, since the bar's stamp alone would cut
// off that day's ticks.
int64_t ContextInfo::currentBarEnd(int64_t periodMs) const {
    const int64_t end = insideBars(*this) ? bar_timetags[static_cast<size_t>(current_bar.get())] : request_end;
    return periodMs == 0 && period_ms >= calendar::kDayMs ? widened(end, calendar::kLastMsOfDay) : end;
}

// Fills or extends the time list of one stock from cached records. An empty list is filled over a
// wide range and the call ends there; a list with entries only gains times after its last one. If
// the cache yields nothing the entry stays empty, so the next call tries the full fill again.
void ContextInfo::getTimeTagList(const std::string& market, const std::string& code,
                                 const std::pair<int64_t, std::string>& period) {
    const int metaId = getMetaIdByName(period.second);
    const bool wholeDays = isStockMarket(market) && period.second != "realtime" && period.second != "tick";
    std::vector<int64_t>& list = market_timetags[makeTimeTagKey(period.second, code, market)];
    const quoter::TSMetaInfo meta{market, code, metaId, period.first};
    const auto subscriber = quote_subscriber.get();
    quoter::QuoterRecords records;

    if (list.empty()) {
        // Only the strategy's own period is bounded by the request. Other periods take the whole
        // range the cache has, so their lists can reach outside the requested bars.
        const bool mainPeriod = period.first == period_ms;
        const int64_t start = mainPeriod ? request_start : quoter::TimeSeq::TIME_START2.m_nTime;
        const int64_t end = mainPeriod ? request_end : quoter::TimeSeq::TIME_LASTED.m_nTime;
        PythonCacheData::instance()->getMetaCacheData(meta, records, start, end);
        // Offsets are fetched only for intraday bars of stock markets. In the other cases, or
        // without a subscriber, the vector stays empty and the record times themselves become the
        // list.
        const std::vector<int64_t> offsets = wholeDays && period.first < calendar::kDayMs && subscriber
                                                 ? subscriber->getBarOffsets(market, period.first)
                                                 : std::vector<int64_t>();
        if (offsets.empty()) {
            for (const auto& record : records) list.push_back(record->time);
        } else {
            // Every day that holds a record contributes the market's full set of bar times.
            const int64_t phase = subscriber->getCurrentTradingDay(market) % calendar::kDayMs;
            // The first instant not yet covered by an expanded day. It starts at the smallest
            // value so that the first record is accepted.
            int64_t next = std::numeric_limits<int64_t>::min();
            for (const auto& record : records) {
                // A later record of a day already expanded adds nothing. With a phase of 57600000,
                // a record at 180000000 belongs to the day starting at 144000000, and records
                // before 230400000 are skipped; without this the day's bar times would be repeated
                // for each record.
                if (record->time < next) continue;
                const int64_t day = phasedDay(record->time, phase);
                for (const int64_t offset : offsets) list.push_back(day + offset);
                next = day + calendar::kDayMs;
            }
        }
        KD_LOG_INFO(engineLogger(),
                    "ContextInfo::getTimeTagList first init, meta:{}, region:[{}, {}], data:([{}], {}), "
                    "timeList:([{}], {})",
                    meta.getKey(), utils::millisecondsToTime(request_start), utils::millisecondsToTime(request_end),
                    debugDataList(records), records.size(), debugTimeList(list), list.size());
        return;
    }

    int64_t end = currentBarEnd(period.first);
    // A bar of this period may be stamped later than the strategy's current bar yet contain it.
    // For five-minute bars under a one-minute strategy at 10:01:00 the end becomes 10:05:59.999,
    // which takes in the 10:05 bar. At 10:00:00 it is 10:04:59.999, so the 10:05 bar stays out;
    // that is what the subtracted millisecond is for. A tick strategy gets the full period.
    if (period.first > 0) end = widened(end, period_ms != 0 ? period.first - 1 : period.first);
    const int64_t last = list.back();
    // The range starts at the last known time, so that record can come back; the strict comparison
    // below keeps it from being added twice.
    PythonCacheData::instance()->getMetaCacheData(meta, records, last, end);
    for (const auto& record : records)
        if (record->time > list.back()) list.push_back(record->time);
    KD_LOG_INFO(engineLogger(),
                "ContextInfo::getTimeTagList append, meta:{}, region:[{}, {}], data:([{}], {}), timeList:([{}], {})",
                meta.getKey(), utils::millisecondsToTime(last), utils::millisecondsToTime(end), debugDataList(records),
                records.size(), debugTimeList(list), list.size());
}

// Keeps the time list of a whole market, which is derived from the trading calendar and not from
// records. The list is rebuilt as a whole once it has fallen behind. Markets outside the three
// kinds tested below, and period 0, keep whatever list they have, at first an empty one.
void ContextInfo::buildMarketTimetags(const std::string& market, const std::pair<int64_t, std::string>& period) {
    std::vector<int64_t>& list = market_timetags[makeTimeTagKey(period.second, market, "")];
    const auto subscriber = quote_subscriber.get();
    if (!list.empty()) {
        // Without a subscriber an existing list is kept, since a rebuild would have no calendar
        // and would clear it.
        if (!subscriber || list.back() >= subscriber->getCurrentTradingDay(market)) return;
        const std::vector<int64_t> days = subscriber->getTradingDates(market);
        // The current trading day can lie beyond the calendar's last date. A list that already
        // reaches that date cannot grow, so rebuilding it on each call would be wasted work.
        if (days.empty() || list.back() >= days.back()) return;
    }
    if ((isStockMarket(market) || isCffexMarket(market) || isStockOptionMarket(market)) && period.first > 0)
        buildMarketBarTimes(market, list, period.first);
    KD_LOG_DEBUG(engineLogger(), "ContextInfo::buildMarketTimetags rebuild, market:{}, period: {}, timeList:([{}], {})",
                 market, period.first, debugTimeList(list), list.size());
}

// Computes the list anew from the market's trading dates and replaces the old content. Times are
// collected in a local vector and moved into list at the end.
void ContextInfo::buildMarketBarTimes(const std::string& market, std::vector<int64_t>& list, int64_t periodMs) {
    const auto subscriber = quote_subscriber.get();
    std::vector<int64_t> times;
    if (!subscriber) {
        list.clear();  // no calendar
        return;
    }
    const std::vector<int64_t> days = subscriber->getTradingDates(market);
    if (periodMs == calendar::kDayMs) {
        times = days;
    } else if (periodMs < calendar::kDayMs) {
        const std::vector<int64_t> offsets = subscriber->getBarOffsets(market, periodMs);
        // One time per day and offset: 250 days with 240 offsets make 60000 entries.
        times.reserve(days.size() * offsets.size());
        for (const int64_t day : days)
            for (const int64_t offset : offsets) times.push_back(day + offset);
    } else {
        // Longer bars are the calendar's days converted by the quote library, stamped as
        // alignToPeriodBar stamps them.
        quoter::QuoterRecords dailyBars;
        dailyBars.reserve(days.size());
        // The converter works on bars, so each trading date becomes a daily bar built from its
        // time alone; only the times of the converted bars are used afterwards.
        for (const int64_t day : days) dailyBars.push_back(std::make_shared<quoter::KLineData>(day));
        quoter::CycleConvertor convertor;
        convertor.initMap();
        convertor.setQuoteSub(subscriber);
        quoter::QuoterRecords converted;
        auto request = std::make_shared<quoter::TSMRequest>();
        convertor.convert(dailyBars, converted, market, "", calendar::kDayMs, periodMs,
                          PythonCacheData::instance()->getCycleMark(periodMs), request);
        times.reserve(converted.size());
        for (const auto& bar : converted) times.push_back(bar->time);
    }
    list = std::move(times);
}

// Merges the lists of several stocks into one ascending list without repeats and stores it under
// key, replacing an earlier one. It only reads lists already in market_timetags, so prepareStocks
// or its equivalent has to run first; a stock with no list is skipped.
void ContextInfo::buildUnionTimeTags(const std::string& key, const std::set<std::string>& stocks,
                                     const std::string& periodName) {
    std::set<std::string> marketsAdded;
    std::vector<int64_t> merged;
    for (const std::string& stock : stocks) {
        std::string market;
        std::string code;
        splitStockCode(stock, market, code);
        std::string listKey;
        if (isStockMarket(market)) {
            // Stocks of one stock market share that market's list, so it is merged once however
            // many of them are in the set. Other markets contribute a list per stock.
            if (!marketsAdded.insert(market).second) continue;
            listKey = makeTimeTagKey(periodName, market, "");
        } else {
            listKey = makeTimeTagKey(periodName, stock, "");
        }
        const auto found = market_timetags.find(listKey);
        if (found == market_timetags.end()) continue;
        std::vector<int64_t> joined;
        joined.reserve(merged.size() + found->second.size());
        // set_union needs both inputs in ascending order and keeps the result so: {1, 3} and {2,
        // 3} give {1, 2, 3}.
        std::set_union(merged.begin(), merged.end(), found->second.begin(), found->second.end(),
                       std::back_inserter(joined));
        merged.swap(joined);
    }
    // set_union drops values common to both inputs but keeps repeats inside a single one, which
    // are removed here.
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    market_timetags.erase(key);
    market_timetags[key] = std::move(merged);
}

// Requests data for each stock and brings the market and stock time lists up to the current bar.
// Stocks whose request succeeded are added to stocks, which is not cleared first. An empty codes
// means the context's own stock.
void ContextInfo::prepareStocks(const std::vector<std::string>& codes, std::set<std::string>& stocks,
                                const std::pair<int64_t, std::string>& period) {
    // The set removes repeated texts, so no text is requested twice.
    std::set<std::string> texts(codes.begin(), codes.end());
    if (texts.empty()) texts.insert(stockcode + "." + market);
    const int64_t barEnd = currentBarEnd(period.first);
    const auto subscriber = quote_subscriber.get();
    std::set<std::string> marketsBuilt;
    for (const std::string& text : texts) {
        if (stop_requested.get()) break;
        const size_t dot = text.find('.');
        // A text without a dot serves as both market and code.
        const std::string stockMarket = dot == std::string::npos ? text : text.substr(dot + 1);
        std::string code = dot == std::string::npos ? text : text.substr(0, dot);
        if (subscriber) code = subscriber->normalizeCode(stockMarket, code);
        if (stockMarket.empty() || code.empty()) continue;
        if (marketsBuilt.insert(stockMarket).second) buildMarketTimetags(stockMarket, period);
        // Rebuilt from the normalized code, which may differ from the text passed in, so that the
        // result and the list key use one spelling.
        const std::string stock = code + "." + stockMarket;
        // requestData returns zero on success. A failed request only keeps the stock out of the
        // result; its time list is still refreshed below from what the cache holds.
        if (!requestData(stockMarket, code, period)) stocks.insert(stock);
        const auto found = market_timetags.find(makeTimeTagKey(period.second, stock, ""));
        // A list that already reaches the current bar is left alone, which spares a cache read on
        // repeated calls for the same bar.
        if (found == market_timetags.end() || found->second.empty() || found->second.back() < barEnd)
            getTimeTagList(stockMarket, code, period);
    }
}

}  // namespace se
