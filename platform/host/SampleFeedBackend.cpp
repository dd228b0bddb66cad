#include "SampleFeedBackend.h"

#include <utility>

namespace host {

SampleFeedBackend::SampleFeedBackend(const std::map<quoter::TSMetaInfo, SampleSeries>& series,
                                     std::map<std::string, std::vector<int64_t>> tradingDays,
                                     std::chrono::milliseconds interval)
    : m_pushes(series, interval), m_tradingDays(std::move(tradingDays)) {}

int64_t SampleFeedBackend::subscribePushQuoter(const kolm::PushQuoteParam& param,
                                               const kolm::PushQuoteCallback& callback) {
    if (!m_pushes.serves(param.m_strMarket)) return -1;
    return m_pushes.subscribe(param.m_strMarket, callback);
}

void SampleFeedBackend::unsubPushQuoter(int64_t id) { m_pushes.unsubscribe(id); }

int64_t SampleFeedBackend::getMarketLastTradeDate(const std::string& market) {
    const auto found = m_tradingDays.find(market);
    return found == m_tradingDays.end() || found->second.empty() ? 0 : found->second.back();
}

}  // namespace host
