#include "recordingquotesub.h"

#include "corerecs/InstrumentDetail.h"

#include <chrono>
#include <utility>

namespace {

constexpr auto kEventWait = std::chrono::seconds(10);  // generous: only a failing test waits this long

}  // namespace

int64_t RecordingQuoteSub::subscribe(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) {
    return record(kind, false, std::move(request), std::move(callback));
}

int64_t RecordingQuoteSub::subscribeTick(int kind, std::shared_ptr<quoter::TSMRequest> request, DataCallback callback) {
    return record(kind, true, std::move(request), std::move(callback));
}

int64_t RecordingQuoteSub::record(int kind, bool tick, std::shared_ptr<quoter::TSMRequest> request,
                                  DataCallback callback) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_holding; });
    if (m_refusal) return *m_refusal;
    const int64_t seq = 7000 + static_cast<int64_t>(m_subscriptions.size());
    m_subscriptions.push_back({request, callback, seq, kind, tick});
    m_changed.notify_all();
    const auto answer = m_answer;
    const quoter::QuoterRecords stored = m_answerStored ? m_stored[request->m_meta] : quoter::QuoterRecords();
    lock.unlock();
    if (m_answerStored) {
        for (const auto& update : stored) callback(0, 1, {update});
        callback(1, 0, stored);
    }
    if (answer) answer(callback);
    return seq;
}

void RecordingQuoteSub::unsubscribe(int, int64_t seq) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unsubscribed.push_back(seq);
    m_changed.notify_all();
}

void RecordingQuoteSub::queryData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region,
                                  quoter::QuoterRecords& out, int dividendCode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queriedDividendCodes.push_back(dividendCode);
    for (const auto& record : m_stored[meta])
        if (record->time >= region.m_start.m_nTime && record->time <= region.m_end.m_nTime) out.push_back(record);
}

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
    const auto found = m_instruments.find({market, code});
    if (found == m_instruments.end()) return {};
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
    const auto found = m_latestQuotes.find({market, code});
    return found == m_latestQuotes.end() ? nullptr : found->second;
}

void RecordingQuoteSub::queryFinancialSeries(const std::string& table, const std::string& column, int,
                                             const std::string& market, const std::string& code,
                                             std::vector<std::pair<int64_t, double>>& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_financialQueries;
    const auto found = m_financial.find({table, column, market, code});
    if (found != m_financial.end()) out = found->second;
}

void RecordingQuoteSub::queryFinancialRecords(const std::string& table, const std::string& column, int flag,
                                              const std::string& market, const std::string& code,
                                              std::map<int64_t, std::pair<int64_t, double>>& out) {
    std::vector<std::pair<int64_t, double>> pairs;
    queryFinancialSeries(table, column, flag, market, code, pairs);
    for (const auto& pair : pairs) out[pair.first] = {pair.first, pair.second};
}

void RecordingQuoteSub::hold() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holding = true;
}

void RecordingQuoteSub::answerWith(std::function<void(const DataCallback&)> answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = std::move(answer);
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
    const auto found = m_dividends.find({meta.m_strMarket, meta.m_strCode});
    return found == m_dividends.end() ? std::vector<std::shared_ptr<quoter::DividendRecord>>() : found->second;
}

void RecordingQuoteSub::refuseWith(int64_t seq) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusal = seq;
}

void RecordingQuoteSub::store(const quoter::TSMetaInfo& meta, quoter::QuoterRecords records) {
    std::lock_guard<std::mutex> lock(m_mutex);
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
    kdservice::CInstrumentDetail record;
    record.ExchangeID = market;
    record.InstrumentID = code;
    knowInstrument(record);
}

void RecordingQuoteSub::knowInstrument(const kdservice::CInstrumentDetail& record) {
    std::lock_guard<std::mutex> lock(m_mutex);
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
    return m_financialQueries;
}

void RecordingQuoteSub::release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holding = false;
    m_changed.notify_all();
}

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
