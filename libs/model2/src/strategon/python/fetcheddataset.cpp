/*
 * Answers one market-data request in stages that share the object's items, groups and regions.
 * parse() turns the texts into a target series, the base series it is built from, and a region for
 * each. fetch() then reads each item's base records and, where the two lengths differ, converts
 * and trims them. For K-lines of a day or shorter, buildTimeline() needs the fetched records to
 * find each group's span, and align() needs the finished axis, so that order is fixed. A converter
 * chosen by record kind finally turns each item's records into its entry in the result dict.
 */
#include "python/fetcheddataset.h"

#include "corerecs/InstrumentDetail.h"
#include "function/pyfunction.h"
#include "motorlib/FormulaEnv.h"
#include "motorlib/FormulaManager.h"
#include "python/contextinfo.h"
#include "python/contextinfo_subscribe.h"
#include "python/markethelpers.h"
#include "python/pythoncachedata.h"
#include "python/pythoncachedata_subscribe.h"
#include "python/quoteconverters.h"
#include "quoter/KLineData.h"
#include "quoter/TSMRequest.h"
#include "utils/DateTime.h"
#include "utils/Encoding.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>

namespace py = pybind11;

namespace se {
namespace {

constexpr int64_t kDayMs = calendar::kDayMs;
constexpr int64_t kWeekMs = 7 * kDayMs;
// Stands for "no count given" in the regions; limitedCount() tests against it.
constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();
// The record kind that run() lays on the common time axis; records of other kinds keep their own
// times.
constexpr int kKLineKind = 3001;
// Bond names in GBK: "债" (0xD5 0xAE); a convertible bond's holds "转债" (0xD7 0xAA 0xD5 0xAE).
const char* const kBondGbk = "\xD5\xAE";
const char* const kConvertibleBondGbk = "\xD7\xAA\xD5\xAE";

// The offset is added before dividing so that days change at local midnight: at UTC+8, 17:00 UTC
// is already 01:00 of the next day number. dayStart() undoes the shift.
int64_t localDayNumber(int64_t t) { return (t + calendar::kLocalOffsetMs) / kDayMs; }
int64_t dayStart(int64_t dayNumber) { return dayNumber * kDayMs - calendar::kLocalOffsetMs; }
// 00:00 of the Monday that starts t's week.
int64_t weekStart(int64_t t) { return dayStart(localDayNumber(t) + 7 - getWeekday(t) - 6); }
// 00:00 of the Sunday that ends t's week.
int64_t weekStamp(int64_t t) { return dayStart(localDayNumber(t) + 7 - getWeekday(t)); }

// Null both for a null record and for a record of another type, so one test covers the two cases.
const quoter::KLineData* asKLine(const std::shared_ptr<quoter::QuoterBase>& record) {
    return dynamic_cast<const quoter::KLineData*>(record.get());
}

// The bar of time t that a series lacks: no trade, prices carried from the last bar before it.
std::shared_ptr<quoter::QuoterBase> filledBar(int64_t t, const std::shared_ptr<quoter::QuoterBase>& carried) {
    auto bar = std::make_shared<quoter::KLineData>(t);
    bar->volume = 0;
    bar->amount = 0;
    // Marks the bar as one without trading, which tells it from a real bar with the same prices.
    bar->suspendFlag = 1;
    // Without a K-line to carry from, the prices stay as the constructor left them.
    if (const quoter::KLineData* last = asKLine(carried)) {
        // All four prices take the last close, not the last bar's own range: after a bar with open
        // 10 and close 10.5 the filled bar is flat at 10.5.
        bar->open = bar->high = bar->low = bar->close = last->close;
        bar->settlementPrice = last->settlementPrice;
        bar->openInterest = last->openInterest;
    }
    return bar;
}

// The first and last record times of a series, skipping null records; false for none.
bool timeSpan(const quoter::QuoterRecords& records, int64_t& first, int64_t& last) {
    // The ends are found by position, not by comparing times, so the records must be in time
    // order. On false, first and last are left untouched.
    const auto firstRecord = std::find_if(records.begin(), records.end(), [](const auto& r) { return r != nullptr; });
    if (firstRecord == records.end()) return false;
    // Cannot fail here, since the forward search has already found a record that is not null.
    const auto lastRecord = std::find_if(records.rbegin(), records.rend(), [](const auto& r) { return r != nullptr; });
    first = (*firstRecord)->time;
    last = (*lastRecord)->time;
    return true;
}

}  // namespace

// Works in one pass with a single open week, so the daily bars must come in time order; null
// records and records that are not K-lines are skipped.
quoter::QuoterRecords weeklyBars(const quoter::QuoterRecords& daily) {
    quoter::QuoterRecords weeks;
    std::shared_ptr<quoter::KLineData> week;
    for (const auto& record : daily) {
        const quoter::KLineData* day = asKLine(record);
        if (!day) continue;
        // week->time is the Sunday stamp: bars of Monday to Saturday lie before it and join the
        // open week, while the next Monday lies after it and starts a new one.
        if (!week || day->time > week->time) {
            if (week) weeks.push_back(week);
            week = std::make_shared<quoter::KLineData>(weekStamp(day->time));
            // Open is set only here, from the week's first bar; high and low start from that bar
            // so that the max and min below compare real prices.
            week->open = day->open;
            week->high = day->high;
            week->low = day->low;
        }
        // Overwritten by each day, so the week ends up with the close of its last daily bar.
        week->close = day->close;
        week->high = std::max(week->high, day->high);
        week->low = std::min(week->low, day->low);
        week->volume += day->volume;
        week->amount += day->amount;
        week->settlementPrice = day->close;
    }
    // The last week has no later bar to push it out, so it is added here, even when its days are
    // not complete yet.
    if (week) weeks.push_back(week);
    return weeks;
}

FetchedDataSet::FetchedDataSet(ContextInfo& context, py::list fields, py::list stockCodes, std::string period,
                               std::string startTime, std::string endTime, int count, std::string dividendType,
                               bool fillData)
    : m_context(context),
      fields(std::move(fields)),
      stockCodes(std::move(stockCodes)),
      startTime(std::move(startTime)),
      endTime(std::move(endTime)),
      count(count),
      period(std::move(period)),
      dividendType(std::move(dividendType)),
      fillData(fillData) {
    // Kind and length start from the context's own series and stay in force when parse() does not
    // recognise the period text.
    targetMeta = {context.market, context.stockcode, context.meta_id, context.period_ms};
    // The context's dividend setting is the fallback; parse() replaces it only when the dividend
    // text can be read.
    dividendCode = context.dividend_code;
    // May be null. The shared pointer keeps the subscriber alive for as long as this object uses
    // it.
    quoteSub = context.quote_subscriber.get();
    convertor.initMap();
    convertor.setQuoteSub(quoteSub);
}

py::object FetchedDataSet::run(bool subscribe) {
    // A default py::object is a null handle, not Python's None, so the caller has to test for it.
    if (!parse()) return py::object();
    if (targetMeta.m_nPeriod < 0) return py::object();
    // Of the lengths above a day only the week has a rule to build it from daily bars.
    if (targetMeta.m_nPeriod > kDayMs && targetMeta.m_nPeriod != baseMeta.m_nPeriod && targetMeta.m_nPeriod != kWeekMs)
        return py::object();
    // Without a quote subscriber there is nothing to subscribe or read: every instrument gets
    // empty columns.
    if (quoteSub) {
        // Subscribing comes before the first read; a stop request during it ends the call without
        // fetching anything.
        if (subscribe && !subscribeSeries()) return py::object();
        fetcher = [subscriber = quoteSub](const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region,
                                          const int& code, quoter::QuoterRecords& out) {
            subscriber->queryData(meta, region, out, code);
        };
        for (FetchedItem& item : items) fetch(item);
    }

    // The kind is final only after parse(); a kind without a converter gives the empty object even
    // though its records were read.
    const QuoteConverter converter = quoteConverterOfKind(targetMeta.m_nMetaId);
    if (!converter) return py::object();
    // Weekly bars and other kinds skip alignment, so fillData has no effect on them and their
    // instruments may differ in length.
    if (targetMeta.m_nMetaId == kKLineKind && targetMeta.m_nPeriod <= kDayMs) {
        buildTimeline();
        for (FetchedItem& item : items) align(item);
    }
    py::dict result;
    // Keyed by the entry's text: an instrument listed twice appears once, with the later item's
    // columns.
    for (const FetchedItem& item : items) result[py::str(item.stockCode)] = converter(item.records, targetMeta.m_nPeriod);
    return std::move(result);
}

bool FetchedDataSet::parse() {
    // An entry that cannot be cast to a string makes pybind11 throw, which ends the whole call.
    for (const py::handle entry : stockCodes) {
        FetchedItem item;
        item.stockCode = entry.cast<std::string>();
        std::string market;
        std::string code;
        // An entry that cannot be split still becomes an item, with empty market and code, so it
        // keeps its key in the result.
        if (splitStockCode(item.stockCode, market, code)) {
            item.market = market;
            item.code = code;
            item.product = quoteSub ? instrumentProduct(*quoteSub, market, code) : std::string();
            // Indexing alone creates the group, so it exists even if none of its instruments turns
            // out to have records.
            groups[{item.market, item.product}];
        }
        items.push_back(std::move(item));
    }

    // Base and target start out equal; they differ only when findDataKind() names a shorter base
    // length or the quote mode changes it.
    baseMeta = targetMeta;
    int64_t periodMs = 0;
    int metaId = 0;
    int64_t basePeriodMs = 0;
    if (findDataKind(period, periodMs, metaId, basePeriodMs)) {
        targetMeta.m_nPeriod = periodMs;
        targetMeta.m_nMetaId = metaId;
        baseMeta.m_nPeriod = basePeriodMs;
        baseMeta.m_nMetaId = metaId;
        // That quote mode keeps minute bars, not five-minute ones.
        if (metaId == kKLineKind && basePeriodMs == 300000 &&
            utils::CSingletonT<FormulaManager>::instance()->isKestroQuoteMode())
            baseMeta.m_nPeriod = 60000;
    }
    // Has to follow the lookup above, which sets the target length.
    const bool week = targetMeta.m_nPeriod == kWeekMs;

    quoter::TimeSeq begin = quoter::TimeSeq::TIME_START2;
    if (!startTime.empty()) {
        int64_t ms = 0;
        if (!timeTextToMilliseconds(startTime, false, ms)) return false;
        // A weekly request starting on a Wednesday is moved back to that week's Monday, so that
        // its first week is built from all its days.
        begin = {week ? weekStart(ms) : ms, 0};
    }
    quoter::TimeSeq end = quoter::TimeSeq::TIME_LASTED;
    if (!endTime.empty()) {
        int64_t ms = 0;
        if (!timeTextToMilliseconds(endTime, true, ms)) return false;
        // A week ends with the week before the end's own.
        end = {week ? weekStart(ms) - 1 : ms, 0};
    }
    // fetchRegion is what is read from the source, targetRegion what the caller asked for; the two
    // part only when bars are converted.
    targetRegion.m_start = fetchRegion.m_start = begin;
    targetRegion.m_end = fetchRegion.m_end = end;
    const bool converted = targetMeta.m_nPeriod != baseMeta.m_nPeriod;
    // The bar before the first one asked for, so that a first built bar is whole.
    if (converted && !startTime.empty()) fetchRegion.m_start.m_nTime -= targetMeta.m_nPeriod;

    // Zero and negative counts both mean no limit.
    if (count <= 0) {
        targetRegion.m_nCount = fetchRegion.m_nCount = kNoLimit;
    } else {
        // For converted bars the fetch count is scaled up: 10 bars of 900000 ms built from 300000
        // ms bars need 900000 * 11 / 300000 = 33 base records. The product is taken in 64 bits, as
        // it can exceed 32.
        targetRegion.m_nCount = fetchRegion.m_nCount = count;
        // The base bars of count + 1 target bars.
        if (converted && baseMeta.m_nPeriod != 0)
            fetchRegion.m_nCount =
                static_cast<int32_t>(targetMeta.m_nPeriod * (static_cast<int64_t>(count) + 1) / baseMeta.m_nPeriod);
    }
    int code = 0;
    if (parseDividendType(dividendType, code)) dividendCode = code;
    return true;
}

// Without an instrument record the product is empty and the bond name test is skipped, but the
// type and code tests still apply.
std::string instrumentProduct(quoter::IQuoteSub& quoteSub, const std::string& market, const std::string& code) {
    const std::shared_ptr<kdservice::CInstrumentDetail> detail = quoteSub.getInstrumentDetail(market, code);
    std::string product = detail ? detail->ProductID : std::string();
    const kdservice::StockTypeCenter& types = *utils::CSingletonT<kdservice::StockTypeCenter>::instance();
    const auto typed = [&](int type) { return types.isTypedStock(type, market, code); };
    bool plainBond = false;
    if (detail && (typed(104) || typed(10007))) {
        std::string name = detail->InstrumentName;
        utils::safeUtf82Gbk(name);  // the names come as UTF-8, the patterns are GBK
        const bool bond = name.find(kBondGbk) != std::string::npos;
        // Spaces are removed so that a name with a gap inside the convertible pattern still
        // matches. Dropping single bytes is sound because a space is never the second byte of a
        // GBK character.
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        plainBond = bond && name.find(kConvertibleBondGbk) == std::string::npos;
    }
    const bool repoLike = typed(100021) || (typed(100039) && !typed(135)) || plainBond ||
                          (typed(100011) && !typed(10019)) ||
                          (market == "SZ" && (code == "399298" || code == "399299" || code == "395034"));
    // On markets other than SH and SZ a repo-like instrument keeps its ProductID.
    if (repoLike) {
        if (market == "SH") return "GC";
        if (market == "SZ") return "R-";
    }
    return product;
}

bool FetchedDataSet::subscribeSeries() {
    PythonCacheData& cache = *PythonCacheData::instance();
    for (const FetchedItem& item : items) {
        // Asked before each instrument, so a stop takes effect between two subscriptions; those
        // already registered stay under the request id.
        if (m_context.stop_requested.get()) return false;
        // Subscribes the base series, since that is the one fetch() reads and converts.
        const quoter::TSMetaInfo meta{item.market, item.code, baseMeta.m_nMetaId, baseMeta.m_nPeriod};
        quoter::TRegionInfo region;
        region.m_start = quoter::TimeSeq::TIME_LASTED;
        // The subscription starts at the last listed trading day; with no dates its start stays at
        // TIME_LASTED.
        const std::vector<int64_t> days = quoteSub->getTradingDates(item.market);
        if (!days.empty()) region.m_start.m_nTime = days.back();
        region.m_end = quoter::TimeSeq::TIME_LASTED;
        region.m_nCount = kNoLimit;
        // A subscription that comes back null is passed over, and the call goes on with the other
        // instruments.
        if (std::shared_ptr<gmd::Subscription> subscription = cache.gmdSubscribe(meta, region))
            cache.addGmdSubscription(m_context.request_id, std::move(subscription));
    }
    return true;
}

void FetchedDataSet::fetch(FetchedItem& item) {
    const quoter::TSMetaInfo meta{item.market, item.code, baseMeta.m_nMetaId, baseMeta.m_nPeriod};
    fetcher(meta, fetchRegion, dividendCode, item.records);

    int64_t first = 0;
    int64_t last = 0;
    quoter::TRegionInfo before;
    before.m_start = quoter::TimeSeq::TIME_START;
    // Ends one millisecond before the first fetched record, so that record itself is left out.
    // When nothing was fetched, the end is left open.
    before.m_end = timeSpan(item.records, first, last) ? quoter::TimeSeq{first - 1, 0} : quoter::TimeSeq::TIME_LASTED;
    before.m_nCount = 1;
    quoter::QuoterRecords previous;
    fetcher(meta, before, dividendCode, previous);
    // align() carries this record's prices into the bars missing before the item's first one.
    if (!previous.empty()) item.previous = previous.back();

    // Records already of the target length were read with the target's own region and need no
    // trimming.
    if (targetMeta.m_nPeriod == baseMeta.m_nPeriod) return;
    if (targetMeta.m_nPeriod > kDayMs) {
        item.records = weeklyBars(item.records);  // run() lets no other length above a day through
    } else {
        // Converted into a separate container, because the base records are still being read as
        // input.
        quoter::QuoterRecords converted;
        auto request = std::make_shared<quoter::TSMRequest>();
        request->m_meta = targetMeta;
        convertor.convert(item.records, converted, item.market, item.code, baseMeta.m_nPeriod, targetMeta.m_nPeriod, 1,
                          request);
        item.records = std::move(converted);
    }
    trimConverted(item);
}

void FetchedDataSet::trimConverted(FetchedItem& item) const {
    quoter::QuoterRecords& records = item.records;
    while (!records.empty() && records.back() && records.back()->time > targetRegion.m_end.m_nTime) records.pop_back();
    // Keeps the newest bars. With 12 records and a count of 10, dropped is 2, records[1] becomes
    // the previous record and records[2] the first kept; previous has to be taken before the
    // erase.
    if (limitedCount() && records.size() > static_cast<size_t>(count)) {
        const size_t dropped = records.size() - static_cast<size_t>(count);
        item.previous = records[dropped - 1];
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
}

// True only for a positive count, which is why callers may cast count to an unsigned size after
// this test.
bool FetchedDataSet::limitedCount() const { return targetRegion.m_nCount < kNoLimit; }

void FetchedDataSet::buildTimeline() {
    for (auto& group : groups) {
        // The range starts inside out, so the first item with records sets both ends through min
        // and max.
        group.second.minTime = quoter::TimeSeq::TIME_LASTED.m_nTime;
        group.second.maxTime = quoter::TimeSeq::TIME_START2.m_nTime;
    }
    for (const FetchedItem& item : items) {
        int64_t first = 0;
        int64_t last = 0;
        if (!timeSpan(item.records, first, last)) continue;
        FetchGroup& group = groups[{item.market, item.product}];
        group.minTime = std::min(group.minTime, first);
        group.maxTime = std::max(group.maxTime, last);
    }
    // Scaled to milliseconds, the unit of the record times.
    const int64_t now = static_cast<int64_t>(utils::getTime() * 1000);
    for (auto& entry : groups) {
        FetchGroup& group = entry.second;
        // A requested start replaces the earliest record time, so bars missing before the first
        // record can be filled as well.
        if (!startTime.empty()) group.minTime = targetRegion.m_start.m_nTime;
        // An end far in the future is cut to one bar length past now, yet never below the last
        // record time. With 60000 ms bars and an end an hour ahead, the axis reaches now + 60000.
        if (!endTime.empty())
            group.maxTime = std::max(group.maxTime, std::min(targetRegion.m_end.m_nTime, now + targetMeta.m_nPeriod));
        else
            group.maxTime = now + targetMeta.m_nPeriod;
    }

    // Groups of one market share its calendar, whatever their product.
    for (auto& entry : groups) {
        const std::string& market = entry.first.first;
        FetchGroup& group = entry.second;
        // Stays an empty list, not a null pointer, when there is no subscriber.
        group.tradingDays = std::make_shared<std::vector<int64_t>>(
            quoteSub ? quoteSub->getTradingDates(market) : std::vector<int64_t>());
        group.sessions = std::make_shared<std::map<int64_t, int64_t>>();
        // The hook may be unset; the sessions map is then left empty.
        if (FormulaEnv::s_fGetOpenCloseList) FormulaEnv::s_fGetOpenCloseList(market, *group.sessions);
    }

    // With filling, the axis comes from the calendars and sessions, so it can hold times at which
    // no instrument has a record.
    if (fillData) {
        std::vector<int64_t> times;
        for (auto& entry : groups) {
            FetchGroup& group = entry.second;
            BarTimeGrid grid;
            grid.sessions = group.sessions;
            grid.period = targetMeta.m_nPeriod;
            grid.market = entry.first.first;
            grid.tradingDays = group.tradingDays;
            const std::vector<int64_t> barTimes = grid.barTimes(group.minTime, group.maxTime);
            group.barTimes.assign(barTimes.begin(), barTimes.end());
            times.insert(times.end(), barTimes.begin(), barTimes.end());
        }
        // Groups with the same sessions yield the same times; align() walks the axis once,
        // forwards, so it must be ascending and hold each time once.
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        timeline.assign(times.begin(), times.end());
        return;
    }
    // Without filling, the axis is the union of the times found in the records, so no record is
    // dropped for being off it.
    std::vector<int64_t> times;
    for (const FetchedItem& item : items)
        for (const auto& record : item.records)
            if (record) times.push_back(record->time);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    timeline.assign(times.begin(), times.end());
}

// Merges two ascending sequences, the item's records and the axis. With axis 1, 2, 3 and records
// at 1 and 3, filling gives 1, a filled 2, and 3; without filling only 1 and 3 remain.
void FetchedDataSet::align(FetchedItem& item) const {
    quoter::QuoterRecords aligned;
    std::shared_ptr<quoter::QuoterBase> carried = fillData ? item.previous : nullptr;
    auto record = item.records.begin();
    auto t = timeline.begin();
    while (t != timeline.end()) {
        // The records have run out: the rest of the axis is filled from the last carried bar, or
        // passed over without filling.
        if (record == item.records.end()) {
            if (fillData) aligned.push_back(filledBar(*t, carried));
            ++t;
        } else if (!*record) {
            // Only the record moves on, so the same axis time is tried against the next one.
            ++record;
        } else if ((*record)->time == *t) {
            aligned.push_back(*record);
            if (fillData) carried = *record;
            ++record;
            ++t;
        } else if ((*record)->time < *t) {
            if (fillData) carried = *record;  // off the axis: dropped, but its prices carry on
            ++record;
        } else {
            if (fillData) aligned.push_back(filledBar(*t, carried));
            ++t;
        }
    }
    // The count is applied again because filling can add bars: 5 aligned bars with a count of 3
    // keep the last 3.
    if (limitedCount() && aligned.size() > static_cast<size_t>(count))
        aligned.erase(aligned.begin(), aligned.end() - count);
    item.records = std::move(aligned);
}

}  // namespace se
