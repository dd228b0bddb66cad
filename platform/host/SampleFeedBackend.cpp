/*
 * Answers the data-source library's requests from sample data handed over at construction. Push
 * subscriptions are passed on to the whole-market pusher, which issues the ids that unsubscribing
 * takes back. Calendar, price tick and session requests are plain lookups by market in constant
 * maps, and an unknown market yields 0 or adds nothing.
 */
#include "SampleFeedBackend.h"

#include <utility>

namespace host {

SampleFeedBackend::SampleFeedBackend(const std::map<quoter::TSMetaInfo, SampleSeries>& series,
                                     std::map<std::string, std::vector<int64_t>> tradingDays,
                                     std::chrono::milliseconds interval,
                                     std::map<std::string, std::map<std::string, SampleInstrument>> instruments,
                                     std::map<std::string, std::map<int64_t, int64_t>> sessions)
    : m_pushes(series, interval), m_tradingDays(std::move(tradingDays)), m_instruments(std::move(instruments)),
      m_sessions(std::move(sessions)) {}

int64_t SampleFeedBackend::subscribePushQuoter(const kolm::PushQuoteParam& param,
                                               const kolm::PushQuoteCallback& callback) {
    if (!m_pushes.serves(param.m_strMarket)) return -1;
    return m_pushes.subscribe(param.m_strMarket, callback);
}

void SampleFeedBackend::unsubPushQuoter(int64_t id) { m_pushes.unsubscribe(id); }

int64_t SampleFeedBackend::getMarketLastTradeDate(const std::string& market) {
    const auto found = m_tradingDays.find(market);
    // Takes the last element without searching for the highest, so each calendar must be in
    // ascending order. The empty check comes first because back() needs an element.
    return found == m_tradingDays.end() || found->second.empty() ? 0 : found->second.back();
}

double SampleFeedBackend::getPriceTick(const std::string& market, const std::string& code) {
    const auto listed = m_instruments.find(market);
    if (listed == m_instruments.end()) return 0.0;
    const auto found = listed->second.find(code);
    return found == listed->second.end() ? 0.0 : found->second.priceTick;
}

void SampleFeedBackend::getMarketTradeTime(const std::string& market, std::map<int64_t, int64_t>& sessions) {
    const auto found = m_sessions.find(market);
    // insert adds to what the caller's map already holds and keeps the existing entry where a key
    // is present.
    if (found != m_sessions.end()) sessions.insert(found->second.begin(), found->second.end());
}

}  // namespace host
