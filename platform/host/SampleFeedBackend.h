#pragma once
// The host stand-in's data backend (feedwell/FeedBackend.h), from the sample files (SampleSeries.h):
// the market pushes are the whole-market pushes of the sample ticks (SampleWholeQuotes.h), the
// calendars those of the samples' trading days. Every market is served whole: the subscriber picks
// the codes it wants out of each batch.
#include "SampleSeries.h"
#include "SampleWholeQuotes.h"

#include "feedwell/FeedBackend.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host {

class SampleFeedBackend final : public kolm::FeedBackend {
public:
    // interval: the pause before each batch of a push subscription; tradingDays: the calendars by
    // market, as readSampleFolder reads them.
    // instruments and sessions: the instrument lists and the trading sessions by market.
    SampleFeedBackend(const std::map<quoter::TSMetaInfo, SampleSeries>& series,
                      std::map<std::string, std::vector<int64_t>> tradingDays, std::chrono::milliseconds interval,
                      std::map<std::string, std::map<std::string, SampleInstrument>> instruments = {},
                      std::map<std::string, std::map<int64_t, int64_t>> sessions = {});

    // -1 for a market without realtime sample ticks.
    int64_t subscribePushQuoter(const kolm::PushQuoteParam& param, const kolm::PushQuoteCallback& callback) override;
    void unsubPushQuoter(int64_t id) override;
    // The last day of the market's sample calendar; 0 for a market without one.
    int64_t getMarketLastTradeDate(const std::string& market) override;
    // The price tick of the instrument list; 0 for an instrument the samples do not list.
    double getPriceTick(const std::string& market, const std::string& code) override;
    // The market's sample sessions; nothing for a market without any.
    void getMarketTradeTime(const std::string& market, std::map<int64_t, int64_t>& sessions) override;

private:
    SampleWholeQuotes m_pushes;
    // Never changed after construction.
    const std::map<std::string, std::vector<int64_t>> m_tradingDays;
    const std::map<std::string, std::map<std::string, SampleInstrument>> m_instruments;
    const std::map<std::string, std::map<int64_t, int64_t>> m_sessions;
};

}  // namespace host
