/*
 * Answers market-data requests from tables held in memory and plays a series out to its
 * subscribers at a set pace. subscribe splits a series at historyCount, makes one send of the
 * history and one of each realtime record, and hands the list to m_deliveries to run. Each send
 * notes its price in the shared DeliveredCloses before the callback; lastPrice looks there first
 * and falls back on the samples. The queries are lookups in maps filled at construction or by the
 * setters. Those maps have no lock, so the setters must be done before other threads use the
 * object.
 */
#include "SampleQuoteSub.h"

#include "corerecs/InstrumentDetail.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "utils/Log.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace host {
namespace {

constexpr int kBackHistory = 0;
constexpr int kBackRealtime = 2;
constexpr int kHistoryArrived = 1;
// The kinds of series in a TSMetaInfo key. Ticks are looked up with period 0, daily bars with
// kDailyPeriod, one day in milliseconds (24 * 3600 * 1000).
constexpr int kTickMetaId = 3000;
constexpr int kKLineMetaId = 3001;
constexpr int64_t kDailyPeriod = 86400000;

const log4cxx::LoggerPtr& logger() {
    static const log4cxx::LoggerPtr instance = utils::getLogger("SampleQuoteSub");
    return instance;
}

// A bar's close or a tick's last price; 0 for a record of another kind.
double closeOf(const quoter::QuoterBase& record) {
    if (const auto* bar = dynamic_cast<const quoter::KLineData*>(&record)) return bar->close;
    if (const auto* tick = dynamic_cast<const quoter::QuoterAllData*>(&record)) return tick->lastPrice;
    return 0;
}

// lower_bound passes the element first and the value second, upper_bound the other way round,
// hence the two argument orders.
bool before(const std::shared_ptr<quoter::QuoterBase>& bar, int64_t time) { return bar->time < time; }
bool after(int64_t time, const std::shared_ptr<quoter::QuoterBase>& bar) { return time < bar->time; }

// The bars of [first, last) with a time inside the region's range (bars in ascending time).
quoter::QuoterRecords inRange(quoter::QuoterRecords::const_iterator first, quoter::QuoterRecords::const_iterator last,
                              const quoter::TRegionInfo& region) {
    // Both ends are included: with times 10, 20, 20, 30 and a region from 20 to 30, from is the
    // first 20 and to is past the 30. The second search starts at from, so a region whose end lies
    // before its start gives an empty result and not an inverted range.
    const auto from = std::lower_bound(first, last, region.m_start.m_nTime, before);
    const auto to = std::upper_bound(from, last, region.m_end.m_nTime, after);
    return quoter::QuoterRecords(from, to);
}

// The latest region.m_nCount of the bars inside the region's range; all of them for a count of 0
// or less (no limit).
quoter::QuoterRecords latestInRegion(quoter::QuoterRecords::const_iterator first,
                                     quoter::QuoterRecords::const_iterator last, const quoter::TRegionInfo& region) {
    quoter::QuoterRecords bars = inRange(first, last, region);
    if (region.m_nCount <= 0) return bars;
    const auto keep = static_cast<size_t>(region.m_nCount);
    // Drops from the front, since the bars ascend: with 5 bars and a count of 3 the first 2 go.
    // The size check keeps a count above the size from reaching back before the first bar.
    if (bars.size() > keep) bars.erase(bars.begin(), bars.end() - static_cast<std::ptrdiff_t>(keep));
    return bars;
}

}  // namespace

// Dividends, index weights and rates are not arguments: they start empty, and their queries answer
// empty or 0.0 until the setters are called.
SampleQuoteSub::SampleQuoteSub(std::map<quoter::TSMetaInfo, SampleSeries> series,
                               std::chrono::milliseconds realtimeInterval,
                               std::map<std::string, std::vector<int64_t>> tradingDays,
                               std::map<std::string, std::map<std::string, SampleInstrument>> instruments,
                               SampleFinancials financials,
                               std::map<std::string, std::vector<std::string>> industries,
                               std::map<std::string, std::map<int64_t, int64_t>> sessions,
                               std::map<std::string, std::vector<std::string>> sectors)
    : m_series(std::move(series)), m_tradingDays(std::move(tradingDays)), m_instruments(std::move(instruments)),
      m_financials(std::move(financials)), m_industries(std::move(industries)), m_sessions(std::move(sessions)),
      m_sectors(std::move(sectors)), m_realtimeInterval(realtimeInterval),
      m_deliveries("SampleQuoteSub") {}

int64_t SampleQuoteSub::subscribe(int, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) {
    if (!request || !callback) {
        KD_LOG_ERROR(logger(), "subscribe refused: {}", request ? "no callback" : "no request");
        return -1;
    }
    const std::string key = request->m_meta.getKey();
    quoter::QuoterRecords history;
    quoter::QuoterRecords realtime;
    const auto found = m_series.find(request->m_meta);
    if (found == m_series.end()) {
        KD_LOG_WARN(logger(), "no sample series {}: its history is delivered empty", key);
    } else {
        const quoter::QuoterRecords& bars = found->second.bars;
        const auto historyEnd = bars.begin() + static_cast<std::ptrdiff_t>(found->second.historyCount);
        // The count limits the history alone, the time range both parts. With 103 bars, a
        // historyCount of 100 and a count of 10, up to 10 bars come in the first batch and up to 3
        // follow one at a time.
        history = latestInRegion(bars.begin(), historyEnd, request->m_region);
        realtime = inRange(historyEnd, bars.end(), request->m_region);
    }
    std::vector<PacedDeliveries::Send> sends;
    const quoter::TSMetaInfo meta = request->m_meta;
    // Captures copies and the shared closes, not this or the request, so a send does not depend on
    // the request staying alive or unchanged. It is queued even when history is empty, so an
    // unknown series still produces a first batch.
    sends.push_back([callback, history, meta, closes = m_closes] {
        // Before the callback, so that a callback asking lastPrice finds the price it is being
        // handed.
        closes->note(meta, history);
        callback(kHistoryArrived, kBackHistory, history);
    });
    for (const auto& record : realtime)
        sends.push_back([callback, record, meta, closes = m_closes] {
            closes->note(meta, {record});
            callback(kHistoryArrived, kBackRealtime, {record});
        });
    // No wait before the history, then the interval before each realtime record. The result is the
    // sequence that unsubscribe takes.
    return m_deliveries.start(key, std::move(sends), std::chrono::milliseconds(0), m_realtimeInterval);
}

// Tick and K-line series share one path: the request's m_meta alone picks the series.
int64_t SampleQuoteSub::subscribeTick(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) {
    return subscribe(kind, std::move(request), std::move(callback));
}

void SampleQuoteSub::unsubscribe(int, int64_t sequence) { m_deliveries.cancel(sequence); }

// Searches the whole series, so bars that a subscription has yet to deliver are included. The
// dividend code is ignored and prices come as the samples hold them. The records in out are shared
// with the samples by pointer, so a caller must not alter them.
void SampleQuoteSub::queryData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region,
                               quoter::QuoterRecords& out, int) {
    out.clear();
    const auto found = m_series.find(meta);
    if (found != m_series.end()) out = latestInRegion(found->second.bars.begin(), found->second.bars.end(), region);
}

std::string SampleQuoteSub::getMainContract(const std::string&, const std::string& code) { return code; }

int SampleQuoteSub::getCustomPeriodCount(const std::string&) { return 1; }

std::vector<int64_t> SampleQuoteSub::getTradingDates(const std::string& market) {
    const auto found = m_tradingDays.find(market);
    return found == m_tradingDays.end() ? std::vector<int64_t>() : found->second;
}

int64_t SampleQuoteSub::getCurrentTradingDay(const std::string& market) {
    const auto found = m_tradingDays.find(market);
    // The emptiness test comes before back(), which is undefined on an empty vector.
    return found == m_tradingDays.end() || found->second.empty() ? 0 : found->second.back();
}

// The offsets are bar ends, in the unit of the session times. A session from 0 to 100 with a
// period of 30 gives 30, 60, 90 and then 100 for the short last bar; one from 0 to 90 stops at 90
// with no extra entry. Counting starts anew in each session, so no bar spans a break.
std::vector<int64_t> SampleQuoteSub::getBarOffsets(const std::string& market, int64_t periodMs) {
    std::vector<int64_t> offsets;
    const auto found = m_sessions.find(market);
    // A period of zero or less would keep the inner loop below from ever reaching the session's
    // end.
    if (found == m_sessions.end() || periodMs <= 0) return offsets;
    for (const auto& session : found->second) {
        int64_t end = session.first;
        for (; end + periodMs <= session.second; end += periodMs) offsets.push_back(end + periodMs);
        if (end < session.second) offsets.push_back(session.second);
    }
    return offsets;
}

std::vector<std::shared_ptr<quoter::DividendRecord>> SampleQuoteSub::getDividendRecords(const quoter::TSMetaInfo& meta) {
    std::vector<std::shared_ptr<quoter::DividendRecord>> records;
    // This key puts the code first, unlike those of the index weights, which put the market first.
    const auto found = m_dividends.find(meta.m_strCode + "." + meta.m_strMarket);
    if (found == m_dividends.end()) return records;
    // A new object for each record, so a caller's changes do not reach the stored table.
    for (const auto& record : found->second) records.push_back(std::make_shared<quoter::DividendRecord>(record));
    return records;
}

// Replaces the whole table: an instrument missing from the new map has no records afterwards.
void SampleQuoteSub::setDividends(std::map<std::string, std::vector<quoter::DividendRecord>> dividends) {
    m_dividends = std::move(dividends);
}

void SampleQuoteSub::setIndexWeights(std::map<std::string, std::map<std::string, double>> weights) {
    m_indexWeights = std::move(weights);
}

void SampleQuoteSub::setRates(std::map<std::string, std::map<int64_t, double>> rates) { m_rates = std::move(rates); }

// An unknown index, an unknown stock and a stored weight of zero all give 0.0, so the result does
// not tell them apart.
double SampleQuoteSub::getIndexWeight(const std::string& index, const std::string& stock, int /*flag*/) {
    const auto members = m_indexWeights.find(index);
    if (members == m_indexWeights.end()) return 0.0;
    const auto found = members->second.find(stock);
    return found == members->second.end() ? 0.0 : found->second;
}

double SampleQuoteSub::getRateAt(const std::string& series, int64_t time) {
    const auto values = m_rates.find(series);
    if (values == m_rates.end()) return 0.0;
    // Finds the first day after time, so the entry before it is the one in force. With values from
    // day 10 and day 20, a time of 15 gives the first and a time of 20 the second; a time of 5
    // finds begin() and gives 0.0, as does an empty series.
    const auto after = values->second.upper_bound(time);
    return after == values->second.begin() ? 0.0 : std::prev(after)->second;
}

std::shared_ptr<kdservice::CInstrumentDetail> SampleQuoteSub::getInstrumentDetail(const std::string& market,
                                                                                  const std::string& code) {
    const auto listed = m_instruments.find(market);
    if (listed == m_instruments.end()) return {};
    const auto found = listed->second.find(code);
    if (found == listed->second.end()) return {};
    return instrumentDetailOf(market, found->second);
}

std::vector<std::string> SampleQuoteSub::getInstrumentCodes(const std::string& market) {
    std::vector<std::string> codes;
    const auto listed = m_instruments.find(market);
    if (listed != m_instruments.end())
        for (const auto& instrument : listed->second) codes.push_back(instrument.first);
    return codes;
}

std::string SampleQuoteSub::findMarketOfCode(const std::string& code) {
    // The map is ordered by market, so a code listed in two markets gives the one whose name sorts
    // first.
    for (const auto& listed : m_instruments)
        if (listed.second.count(code)) return listed.first;
    return {};
}

void SampleQuoteSub::getSectorStocks(const std::string& sector, std::vector<std::string>& out, int) {
    const auto found = m_sectors.find(sector);
    // Adds to out without clearing it, unlike queryData: codes the caller already holds stay, and
    // duplicates are kept. The set form below merges them.
    if (found != m_sectors.end()) out.insert(out.end(), found->second.begin(), found->second.end());
}

void SampleQuoteSub::getSectorStocksAt(const std::string& sector, std::set<std::string>& out, int64_t) {
    const auto found = m_sectors.find(sector);
    if (found != m_sectors.end()) out.insert(found->second.begin(), found->second.end());
}

std::shared_ptr<quoter::QuoterAllData> SampleQuoteSub::getLatestQuote(const std::string& market,
                                                                      const std::string& code) {
    // back() is the last tick of the whole series, whether or not a subscription has delivered it
    // yet.
    const auto found = m_series.find(quoter::TSMetaInfo{market, code, kTickMetaId, 0});
    if (found == m_series.end() || found->second.bars.empty()) return {};
    const auto tick = std::dynamic_pointer_cast<quoter::QuoterAllData>(found->second.bars.back());
    return tick ? std::make_shared<quoter::QuoterAllData>(*tick) : nullptr;  // a copy: the samples stay as read
}

void SampleQuoteSub::queryFinancialSeries(const std::string& table, const std::string& column, int,
                                          const std::string& market, const std::string& code,
                                          std::vector<std::pair<int64_t, double>>& out) {
    const auto found = m_financials.find({market, code, table, column});
    if (found == m_financials.end()) return;
    // Adds to what out already holds, and the sort below then covers those entries too. Being
    // stable, it leaves values with the same announcement time in the order they were added.
    for (const auto& value : found->second) out.emplace_back(value.announceTime, value.value);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void SampleQuoteSub::queryFinancialRecords(const std::string& table, const std::string& column, int,
                                           const std::string& market, const std::string& code,
                                           std::map<int64_t, std::pair<int64_t, double>>& out) {
    financialRecordsOf(m_financials, table, column, market, code, out);
}

void SampleQuoteSub::getFullTickData(const std::map<std::string, std::set<std::string>>& markets,
                                     std::vector<std::pair<std::string, std::shared_ptr<quoter::QuoterAllData>>>& ticks) {
    for (const auto& [meta, series] : m_series) {
        if (meta.m_nMetaId != kTickMetaId || series.bars.empty()) continue;
        const auto asked = markets.find(meta.m_strMarket);
        // An empty set of codes asks for the whole market: SH with no codes and SZ with 000001
        // passes every tick series of SH, but of SZ only that code's.
        if (asked == markets.end() || (!asked->second.empty() && !asked->second.count(meta.m_strCode))) continue;
        if (auto tick = std::dynamic_pointer_cast<quoter::QuoterAllData>(series.bars.back()))
            ticks.emplace_back(meta.m_strCode + "." + meta.m_strMarket, std::move(tick));
    }
}

std::vector<std::pair<int64_t, int64_t>> SampleQuoteSub::getOpenCloseTimes(const std::string& market,
                                                                           const std::string&) {
    const auto found = m_sessions.find(market);
    if (found == m_sessions.end()) return {};
    // The map is keyed by session start, so the sessions come out in ascending order.
    return std::vector<std::pair<int64_t, int64_t>>(found->second.begin(), found->second.end());
}

void SampleQuoteSub::DeliveredCloses::note(const quoter::TSMetaInfo& meta, const quoter::QuoterRecords& records) {
    if (records.empty()) return;
    const double close = closeOf(*records.back());
    // Written as a negation so that NaN is dropped along with zero and negative prices. A record
    // that is neither bar nor tick counts as 0 and is dropped too; the close noted before then
    // stays.
    if (!(close > 0)) return;
    std::lock_guard<std::mutex> guard(lock);
    // The key leaves out the series' kind and period, so minute, daily and tick deliveries of one
    // instrument overwrite one another and the latest delivery wins.
    closes[{meta.m_strMarket, meta.m_strCode}] = close;
}

double SampleQuoteSub::lastPrice(const std::string& market, const std::string& code) const {
    {
        // Held for this lookup alone, since deliveries write the map from their own threads; the
        // series searched below are const and need no lock.
        std::lock_guard<std::mutex> guard(m_closes->lock);
        const auto found = m_closes->closes.find({market, code});
        if (found != m_closes->closes.end()) return found->second;
    }
    // Tried in this order, so a daily close is preferred to a tick; a price that is not above 0
    // moves the search on to the next series.
    for (const quoter::TSMetaInfo& meta : {quoter::TSMetaInfo{market, code, kKLineMetaId, kDailyPeriod},
                                           quoter::TSMetaInfo{market, code, kTickMetaId, 0}}) {
        const auto found = m_series.find(meta);
        // With no history the index historyCount - 1 below would fall before the first bar.
        // Realtime records are left out on purpose: they count only once delivered.
        if (found == m_series.end() || found->second.historyCount == 0) continue;
        const double price = closeOf(*found->second.bars[found->second.historyCount - 1]);
        if (price > 0) return price;
    }
    return 0;
}

size_t SampleQuoteSub::subscriptionCount() const { return m_deliveries.count(); }

bool SampleQuoteSub::waitUntilDelivered(std::chrono::milliseconds limit) const {
    return m_deliveries.waitUntilSent(limit);
}

}  // namespace host
