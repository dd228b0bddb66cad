/*
 * Plays the quote feed from tables that the test fills, and logs subscriptions and many of the
 * queries for the test to read back. One mutex guards all of this state, so tests and engine
 * threads may call at the same time; data callbacks run after it is let go. A condition variable
 * on that mutex serves two ends: it holds subscribers back between hold and release, and it wakes
 * a test that waits for a number of subscriptions or unsubscriptions. Lookups of something not
 * stored give an empty, null or zero answer, or leave the output as it was. The store and set
 * methods replace an earlier entry with the same key.
 */
#include "recordingquotesub.h"

#include "corerecs/InstrumentDetail.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>

namespace {

constexpr auto kEventWait = std::chrono::seconds(10);  // generous: only a failing test waits this long

}  // namespace

// Goes the same way as subscribeTick; the flag kept in the record is the one difference, so a test
// can tell which entry point was used.
int64_t RecordingQuoteSub::subscribe(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) {
    return record(kind, false, std::move(request), std::move(callback));
}

int64_t RecordingQuoteSub::subscribeTick(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) {
    return record(kind, true, std::move(request), std::move(callback));
}

// Shared path of both subscribe calls: wait while held, refuse or enter the subscription, then
// answer with the lock released.
int64_t RecordingQuoteSub::record(int kind, bool tick, std::shared_ptr<quoter::TSMRequest> request,
                                  DataCallback callback) {
    // A unique_lock, because the wait has to give the mutex up and the code below unlocks it
    // early.
    std::unique_lock<std::mutex> lock(m_mutex);
    // This wait has no time limit, so each hold needs a release or the subscribing thread stays
    // here. The mutex is free meanwhile, which lets other calls through.
    m_changed.wait(lock, [this] { return !m_holding; });
    // Tested after the wait, so a refusal set during a hold also meets the waiting callers. A
    // refused request is not listed, takes no number and gets no callback.
    if (m_refusal) return *m_refusal;
    // Entries are not removed on unsubscribing, so the size keeps growing and each number is new:
    // 7000, 7001, 7002 and so on.
    const int64_t seq = 7000 + static_cast<int64_t>(m_subscriptions.size());
    // Request and callback are copied, not moved, because both are used again below.
    m_subscriptions.push_back({request, callback, seq, kind, tick});
    m_changed.notify_all();
    // Copied under the lock, so a test that sets another answer meanwhile does not disturb the
    // call below.
    const auto answer = m_answer;
    const quoter::QuoterRecords stored = m_answerStored ? m_stored[request->m_meta] : quoter::QuoterRecords();
    // A callback may call back into this object, for instance to subscribe or query. The mutex is
    // not recursive, so holding it here would block that thread for good.
    lock.unlock();
    // Comes before the custom answer. With nothing stored for the request the callback still runs,
    // with an empty list.
    if (m_answerStored) callback(1, 0, stored);
    if (answer) answer(callback);
    // The callbacks above have finished by now, so a subscriber gets its first data before it
    // knows its number.
    return seq;
}

// Just logs the number, without checking that it was given out. The subscription stays in the
// list, so deliverRealtime goes on reaching its callback.
void RecordingQuoteSub::unsubscribe(int, int64_t seq) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unsubscribed.push_back(seq);
    m_changed.notify_all();
}

// Keeps the stored records whose time lies in the region, both ends included, then the last
// m_nCount of those. With times 10, 20, 30, 40, a region of 20 to 40 and a count of 2, the caller
// gets 30 and 40.
void RecordingQuoteSub::queryData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region,
                                  quoter::QuoterRecords& out, int dividendCode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The dividend code is noted but changes nothing: the records come back as they were stored.
    m_queriedDividendCodes.push_back(dividendCode);
    m_queries.push_back({meta, region});
    quoter::QuoterRecords inRange;
    for (const auto& record : m_stored[meta])
        if (record->time >= region.m_start.m_nTime && record->time <= region.m_end.m_nTime) inRange.push_back(record);
    // A count of zero or below means no limit. The minimum keeps the step back from the end within
    // the list when fewer records match than were asked for.
    const size_t kept = region.m_nCount > 0 ? std::min(inRange.size(), static_cast<size_t>(region.m_nCount)) : inRange.size();
    // Appends, so records already in out stay in front. The last ones are last in stored order, as
    // nothing sorts them.
    out.insert(out.end(), inRange.end() - static_cast<std::ptrdiff_t>(kept), inRange.end());
}

// A code without a mapping comes back unchanged. The market is ignored, so one mapping serves all
// markets.
std::string RecordingQuoteSub::normalizeCode(const std::string&, const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_codes.find(code);
    return found == m_codes.end() ? code : found->second;
}

std::vector<int64_t> RecordingQuoteSub::getTradingDates(const std::string& market) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_tradingDates.find(market);
    return found == m_tradingDates.end() ? std::vector<int64_t>() : found->second;
}

std::shared_ptr<kdservice::CInstrumentDetail> RecordingQuoteSub::getInstrumentDetail(const std::string& market,
                                                                                     const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Logged before the lookup, so a test also sees questions about unknown instruments.
    m_instrumentQueries.emplace_back(market, code);
    const auto found = m_instruments.find({market, code});
    if (found == m_instruments.end()) return {};
    // A fresh copy for each call: what a caller changes in it does not reach the stored record.
    return std::make_shared<kdservice::CInstrumentDetail>(found->second);
}

std::vector<std::string> RecordingQuoteSub::getInstrumentCodes(const std::string& market) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> codes;
    for (const auto& instrument : m_instruments)
        if (instrument.first.first == market) codes.push_back(instrument.first.second);
    return codes;
}

std::shared_ptr<quoter::QuoterAllData> RecordingQuoteSub::getLatestQuote(const std::string& market,
                                                                         const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Goes into the same log as getInstrumentDetail, so a test that counts entries has to reckon
    // with both calls.
    m_instrumentQueries.emplace_back(market, code);
    const auto found = m_latestQuotes.find({market, code});
    // Hands out the stored tick itself, not a copy, so a later change to it is seen by every
    // holder.
    return found == m_latestQuotes.end() ? nullptr : found->second;
}

void RecordingQuoteSub::queryFinancialSeries(const std::string& table, const std::string& column, int,
                                             const std::string& market, const std::string& code,
                                             std::vector<std::pair<int64_t, double>>& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_financialQueries;
    const auto found = m_financial.find({table, column, market, code});
    // A known series replaces what out held; for an unknown one out is left untouched. The query
    // is counted in both cases.
    if (found != m_financial.end()) out = found->second;
}

void RecordingQuoteSub::queryFinancialRecords(const std::string& table, const std::string& column, int flag,
                                              const std::string& market, const std::string& code,
                                              std::map<int64_t, std::pair<int64_t, double>>& out) {
    std::vector<std::pair<int64_t, double>> pairs;
    // Takes the lock and counts the query itself. Locking here as well would deadlock on the same
    // mutex.
    queryFinancialSeries(table, column, flag, market, code, pairs);
    // Keyed by the first number of the pair, which is repeated inside the value. Of two pairs with
    // the same key the later one wins.
    for (const auto& pair : pairs) out[pair.first] = {pair.first, pair.second};
}

// Holds back subscribing alone; queries and unsubscriptions go on as usual.
void RecordingQuoteSub::hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holding = true;
}

void RecordingQuoteSub::answerWith(std::function<void(const DataCallback&)> answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty function switches the custom answer off again, because record tests it before
    // calling.
    m_answer = std::move(answer);
}

// Reaches each subscription whose request has an equal meta, in the order they were made, whatever
// their kind or tick flag.
void RecordingQuoteSub::deliverRealtime(const quoter::TSMetaInfo& meta, const quoter::QuoterRecords& records) {
    std::vector<DataCallback> callbacks;
    {
        // Callbacks are gathered under the lock and called after this block, so they may use this
        // object without deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Subscription& made : m_subscriptions)
            if (made.request->m_meta == meta) callbacks.push_back(made.callback);
    }
    for (const DataCallback& callback : callbacks) callback(1, 2, records);
}

void RecordingQuoteSub::answerWithStored() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerStored = true;
}

void RecordingQuoteSub::setBarOffsets(const std::string& market, int64_t periodMs, std::vector<int64_t> offsets) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_barOffsets[{market, periodMs}] = std::move(offsets);
}

void RecordingQuoteSub::storeDividends(const std::string& market, const std::string& code,
                                       std::vector<std::shared_ptr<quoter::DividendRecord>> records) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dividends[{market, code}] = std::move(records);
}

int64_t RecordingQuoteSub::getCurrentTradingDay(const std::string& market) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto set = m_currentTradingDays.find(market);
    // A day set by the test wins, even if it is 0. Without one the last listed trading date
    // counts, so the dates should be given in ascending order; with no dates the answer is 0.
    if (set != m_currentTradingDays.end()) return set->second;
    const auto found = m_tradingDates.find(market);
    return found == m_tradingDates.end() || found->second.empty() ? 0 : found->second.back();
}

std::vector<int64_t> RecordingQuoteSub::getBarOffsets(const std::string& market, int64_t periodMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_barOffsets.find({market, periodMs});
    return found == m_barOffsets.end() ? std::vector<int64_t>() : found->second;
}

std::vector<std::shared_ptr<quoter::DividendRecord>> RecordingQuoteSub::getDividendRecords(const quoter::TSMetaInfo& meta) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Looks at market and code alone, so every period of an instrument sees the same dividends.
    const auto found = m_dividends.find({meta.m_strMarket, meta.m_strCode});
    return found == m_dividends.end() ? std::vector<std::shared_ptr<quoter::DividendRecord>>() : found->second;
}

void RecordingQuoteSub::refuseWith(int64_t seq) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Holds for all later subscriptions until stopRefusing; the number given is what they return.
    m_refusal = seq;
}

void RecordingQuoteSub::stopRefusing() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusal.reset();
}

void RecordingQuoteSub::store(const quoter::TSMetaInfo& meta, quoter::QuoterRecords records) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces the whole list for this meta and keeps the order given, on which the count limit in
    // queryData depends.
    m_stored[meta] = std::move(records);
}

void RecordingQuoteSub::mapCode(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_codes[from] = to;
}

void RecordingQuoteSub::setTradingDates(const std::string& market, std::vector<int64_t> days) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tradingDates[market] = std::move(days);
}

void RecordingQuoteSub::knowInstrument(const std::string& market, const std::string& code) {
    // Takes no lock itself; the other overload does. The instrument gets an empty name.
    knowInstrument(instrumentDetail(market, code, ""));
}

void RecordingQuoteSub::knowInstrument(const kdservice::CInstrumentDetail& record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The key comes from the record's own fields, so a second record for the same market and code
    // takes the place of the first.
    m_instruments.insert_or_assign({record.ExchangeID, record.InstrumentID}, record);
}

void RecordingQuoteSub::storeLatestQuote(const std::string& market, const std::string& code,
                                         std::shared_ptr<quoter::QuoterAllData> tick) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latestQuotes[{market, code}] = std::move(tick);
}

void RecordingQuoteSub::storeFinancial(const std::string& table, const std::string& column, const std::string& market,
                                       const std::string& code, std::vector<std::pair<int64_t, double>> pairs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_financial[{table, column, market, code}] = std::move(pairs);
}

size_t RecordingQuoteSub::financialQueryCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts both kinds of financial query, since the records query runs through the series one.
    return m_financialQueries;
}

void RecordingQuoteSub::release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holding = false;
    // All waiters must wake: several subscribers may be held, and tests waiting for counts share
    // the same variable. Each tests its own condition again.
    m_changed.notify_all();
}

// Counts everything since the object was made, not since this call, and returns at once if the
// number is already reached. False means the time ran out. Refused requests do not count.
bool RecordingQuoteSub::awaitSubscriptions(size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kEventWait, [&] { return m_subscriptions.size() >= count; });
}

bool RecordingQuoteSub::awaitUnsubscriptions(size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kEventWait, [&] { return m_unsubscribed.size() >= count; });
}

RecordingQuoteSub::Subscription RecordingQuoteSub::subscription(size_t index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Throws std::out_of_range for an index not reached yet, so await the subscription first. The
    // result is a copy, usable after the lock is gone.
    return m_subscriptions.at(index);
}

size_t RecordingQuoteSub::subscriptionCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_subscriptions.size();
}

std::vector<int64_t> RecordingQuoteSub::unsubscribed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unsubscribed;
}

std::vector<int> RecordingQuoteSub::queriedDividendCodes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queriedDividendCodes;
}

std::vector<RecordingQuoteSub::Query> RecordingQuoteSub::queries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queries;
}

std::string RecordingQuoteSub::findMarketOfCode(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_marketsOfCodes.find(code);
    // An unknown code gives empty text, unlike normalizeCode, which returns the code it was asked
    // about.
    return found == m_marketsOfCodes.end() ? std::string() : found->second;
}

double RecordingQuoteSub::getRateAt(const std::string& series, int64_t time) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The time is logged but does not affect the answer: a series has one rate for all times, and
    // 0.0 if none was stored.
    m_rateQueries.emplace_back(series, time);
    const auto found = m_rates.find(series);
    return found == m_rates.end() ? 0.0 : found->second;
}

void RecordingQuoteSub::getSectorStocks(const std::string& sector, std::vector<std::string>& out, int) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_sectors.find(sector);
    // Appends the members in stored order, repeats included. This form leaves no entry in the
    // sector log.
    if (found != m_sectors.end()) out.insert(out.end(), found->second.begin(), found->second.end());
}

void RecordingQuoteSub::getSectorStocksAt(const std::string& sector, std::set<std::string>& out, int64_t time) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sectorQueries.emplace_back(sector, time);
    const auto found = m_sectors.find(sector);
    // Same members whatever the time asked for. As out is a set, repeats vanish and the stored
    // order is lost.
    if (found != m_sectors.end()) out.insert(found->second.begin(), found->second.end());
}

double RecordingQuoteSub::getIndexWeight(const std::string& index, const std::string& stock, int) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Logged before the lookup, so a test can see a question whose answer was the default 0.0.
    m_indexWeightQueries.emplace_back(index, stock);
    const auto found = m_indexWeights.find({index, stock});
    return found == m_indexWeights.end() ? 0.0 : found->second;
}

std::map<std::string, std::vector<std::string>> RecordingQuoteSub::getIndustryStocks() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copies the whole table, so later storeIndustry calls do not change what the caller holds.
    return m_industries;
}

void RecordingQuoteSub::placeCode(const std::string& code, const std::string& market) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_marketsOfCodes[code] = market;
}

void RecordingQuoteSub::storeRate(const std::string& series, double rate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rates[series] = rate;
}

void RecordingQuoteSub::storeSector(const std::string& sector, std::vector<std::string> members) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sectors[sector] = std::move(members);
}

void RecordingQuoteSub::storeIndexWeight(const std::string& index, const std::string& stock, double weight) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_indexWeights[{index, stock}] = weight;
}

void RecordingQuoteSub::setCurrentTradingDay(const std::string& market, int64_t day) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_currentTradingDays[market] = day;
}

void RecordingQuoteSub::storeIndustry(const std::string& industry, std::vector<std::string> members) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_industries[industry] = std::move(members);
}

std::vector<std::pair<std::string, std::string>> RecordingQuoteSub::instrumentQueries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_instrumentQueries;
}

std::vector<std::pair<std::string, int64_t>> RecordingQuoteSub::rateQueries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rateQueries;
}

std::vector<std::pair<std::string, std::string>> RecordingQuoteSub::indexWeightQueries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_indexWeightQueries;
}

std::vector<std::pair<std::string, int64_t>> RecordingQuoteSub::sectorQueries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sectorQueries;
}

void RecordingQuoteSub::getTopListRecords(const std::string& market, const std::string& code,
                                          std::map<int64_t, std::vector<std::string>>& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_topLists.find({market, code});
    // Replaces what out held when a list is known, and leaves it alone otherwise.
    if (found != m_topLists.end()) out = found->second;
}

void RecordingQuoteSub::storeTopList(const std::string& market, const std::string& code,
                                     std::map<int64_t, std::vector<std::string>> records) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_topLists[{market, code}] = std::move(records);
}

// Fills market, code and name and leaves the other fields as the record's constructor sets them. A
// test that needs more can change the result and pass it to knowInstrument.
kdservice::CInstrumentDetail instrumentDetail(const std::string& market, const std::string& code,
                                              const std::string& name) {
    kdservice::CInstrumentDetail record;
    record.ExchangeID = market;
    record.InstrumentID = code;
    record.InstrumentName = name;
    return record;
}
