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
    SampleFeedBackend(const std::map<quoter::TSMetaInfo, SampleSeries>& series,
                      std::map<std::string, std::vector<int64_t>> tradingDays, std::chrono::milliseconds interval);

    // -1 for a market without realtime sample ticks.
    int64_t subscribePushQuoter(const kolm::PushQuoteParam& param, const kolm::PushQuoteCallback& callback) override;
    void unsubPushQuoter(int64_t id) override;
    // The last day of the market's sample calendar; 0 for a market without one.
    int64_t getMarketLastTradeDate(const std::string& market) override;

private:
    SampleWholeQuotes m_pushes;
    const std::map<std::string, std::vector<int64_t>> m_tradingDays;  // never changed after construction
};

}  // namespace host
