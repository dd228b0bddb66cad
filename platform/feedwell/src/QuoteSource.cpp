/*
 * Opens and closes quote subscriptions at the process's installed quote source and answers the
 * latest quote and market time from it. A subscription becomes a request object, goes to one of
 * two entry points of the source depending on its meta id, and comes back as a local handle. The
 * handle remembers the source, kind and sequence, so closing it needs nothing else from the
 * caller. Without a source, the queries answer null or 0.
 */
#include "feedwell/QuoteSource.h"

#include "FeedLog.h"
#include "Handles.h"
#include "utils/Log.h"

#include <utility>

namespace kolm {
namespace {

// The subscription kinds the quote source is asked with: series and tick series.
constexpr int kSeriesKind = 0;
constexpr int kTickKind = 5;
constexpr int kTickMetaId = 3000;

std::shared_ptr<quoter::IQuoteSub>& source() {
    static std::shared_ptr<quoter::IQuoteSub> current;  // read and written with the atomic functions
    return current;
}

Handles& quoteHandles() {
    static Handles handles;
    return handles;
}

}  // namespace

void setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> subscriber) {
    std::atomic_store(&source(), std::move(subscriber));
}

std::shared_ptr<quoter::IQuoteSub> getQuoteSubscriber() { return std::atomic_load(&source()); }

std::shared_ptr<quoter::QuoterAllData> getQuoter(const std::string& market, const std::string& code) {
    const std::shared_ptr<quoter::IQuoteSub> subscriber = getQuoteSubscriber();
    return subscriber ? subscriber->getLatestQuote(market, code) : nullptr;
}

int64_t getLastMarketTime(const std::string& market) {
    const std::shared_ptr<quoter::IQuoteSub> subscriber = getQuoteSubscriber();
    return subscriber ? subscriber->getLastMarketTime(market) : 0;
}

int64_t subsribeTickAndWholeQuote(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region,
                                  QuoteCallback callback, quoter::DataDemand demand) {
    const std::shared_ptr<quoter::IQuoteSub> subscriber = getQuoteSubscriber();
    if (!subscriber || !callback) {
        // When both the source and the callback are missing, the log names the source.
        KD_LOG_WARN(feedLogger(), "subscribe {} refused: {}", meta.getKey(), subscriber ? "no callback" : "no quote source");
        return -1;
    }
    auto request = std::make_shared<quoter::TSMRequest>();
    request->m_strRequestId = meta.getKey();
    request->m_meta = meta;
    request->m_region = region;
    request->m_nDataDemand = demand;
    // Meta id 3000 gives kind 5 and goes to subscribeTick; another id, such as 3001, gives kind 0
    // and goes to subscribe.
    const int kind = meta.m_nMetaId == kTickMetaId ? kTickKind : kSeriesKind;
    const int64_t sequence = kind == kTickKind ? subscriber->subscribeTick(kind, request, std::move(callback))
                                               : subscriber->subscribe(kind, request, std::move(callback));
    if (sequence < 0) {
        KD_LOG_WARN(feedLogger(), "subscribe {} refused by the quote source", meta.getKey());
        return -1;
    }
    // The same kind must be given back with the sequence on unsubscribe. Capturing the subscriber
    // sends that call to the source that issued the sequence, even after setQuoteSubscriber has
    // installed another.
    return quoteHandles().add([subscriber, kind, sequence] { subscriber->unsubscribe(kind, sequence); });
}

void unsubQuote(int64_t handle) { quoteHandles().end(handle); }

}  // namespace kolm
