#pragma once
// The data-source library's process-wide quote source and its series deliveries. The host sets the
// source; the deliveries go to whichever source was set when they started. Every function may be
// called from any thread at once.
#include "quoter/DataDemand.h"
#include "quoter/IQuoteSub.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kolm {

// (historyArrived, dataBackType, records), as quoter::IQuoteSub::DataCallback.
using QuoteCallback = std::function<void(int, int, const quoter::QuoterRecords&)>;

// Replaces the quote source (empty: none); deliveries already started stay with their source.
void setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> source);
// The quote source, empty while the host has set none.
std::shared_ptr<quoter::IQuoteSub> getQuoteSubscriber();
// The quote source's latest tick of the instrument; empty without a source or a tick.
std::shared_ptr<quoter::QuoterAllData> getQuoter(const std::string& market, const std::string& code);
// The latest time (epoch ms) of the market's quotes at the quote source; 0 without one.
int64_t getLastMarketTime(const std::string& market);

// Starts the deliveries of one series at the quote source (tick series, metaId 3000, through its
// subscribeTick), which calls the callback on its own threads. A handle of 1 or more, or -1 with a
// warning logged when there is no source, no callback, or the source refuses the series.
int64_t subsribeTickAndWholeQuote(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region,
                                  QuoteCallback callback, quoter::DataDemand demand);
// Ends the deliveries of the handle: no callback of it runs after the call returns, so the caller
// must not hold a lock the callback takes. An unknown or ended handle is ignored.
void unsubQuote(int64_t handle);

}  // namespace kolm
