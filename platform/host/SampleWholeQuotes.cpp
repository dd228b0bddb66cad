/*
 * Regroups tick series, which are kept per instrument, into batches per market and time, and plays
 * them to subscribers. The constructor builds all the batches once; a subscription then turns its
 * market's batches into a list of sends and hands them to the paced deliveries, which also do the
 * cancelling, counting and waiting. The static hooks connect one shared feed to the engine.
 */
#include "SampleWholeQuotes.h"

#include <utility>

namespace host {
namespace {

constexpr int kTickMetaId = 3000;

}  // namespace

SampleWholeQuotes::SampleWholeQuotes(const std::map<quoter::TSMetaInfo, SampleSeries>& series,
                                     std::chrono::milliseconds interval)
    : m_interval(interval), m_deliveries("SampleWholeQuotes") {
    // Per market, the realtime ticks by time; the series come in code order, and so do the codes.
    std::map<std::string, std::map<int64_t, Batch>> byTime;
    for (const auto& entry : series) {
        if (entry.first.m_nMetaId != kTickMetaId) continue;
        const SampleSeries& ticks = entry.second;
        // Starts behind the history: with 3 history bars out of 5, only indices 3 and 4 are used.
        for (size_t i = ticks.historyCount; i < ticks.bars.size(); ++i) {
            auto tick = std::dynamic_pointer_cast<quoter::QuoterAllData>(ticks.bars[i]);
            if (!tick) continue;
            // Looked up only once a tick is at hand, so neither an empty batch nor a market
            // without ticks comes into being; serves() relies on that. Code and record are added
            // together to keep their indices equal.
            Batch& batch = byTime[entry.first.m_strMarket][tick->time];
            batch.codes.push_back(entry.first.m_strCode);
            batch.records.push_back(std::move(tick));
        }
    }
    // The inner map is ordered by time, so appending in its order leaves each market's batches
    // ascending.
    for (auto& market : byTime)
        for (auto& batch : market.second) m_batches[market.first].push_back(std::move(batch.second));
}

bool SampleWholeQuotes::serves(const std::string& market) const { return m_batches.count(market) != 0; }

int64_t SampleWholeQuotes::subscribe(const std::string& market, const se::FormulaEnv::WholeQuoteCallback& callback) {
    std::vector<PacedDeliveries::Send> sends;
    const auto found = m_batches.find(market);
    // An unknown market or an empty callback leaves the list empty, but the subscription is still
    // started and its id returned.
    if (found != m_batches.end() && callback)
        for (const Batch& batch : found->second)
            sends.push_back([callback, batch] { callback({}, batch.codes, batch.records); });
    return m_deliveries.start("the whole market " + market, std::move(sends), m_interval, m_interval);
}

bool SampleWholeQuotes::unsubscribe(int64_t id) { return m_deliveries.cancel(id); }

size_t SampleWholeQuotes::subscriptionCount() const { return m_deliveries.count(); }

bool SampleWholeQuotes::waitUntilDelivered(std::chrono::milliseconds limit) const {
    return m_deliveries.waitUntilSent(limit);
}

void SampleWholeQuotes::install(const std::shared_ptr<SampleWholeQuotes>& feed) {
    se::FormulaEnv::s_subscribeWholeQuote = [feed](const std::string& market,
                                                   const se::FormulaEnv::WholeQuoteCallback& callback) {
        return feed->subscribe(market, callback);
    };
    se::FormulaEnv::s_unsubscribeWholeQuote = [feed](int64_t id) { return feed->unsubscribe(id); };
}

void SampleWholeQuotes::uninstall() {
    se::FormulaEnv::s_subscribeWholeQuote.clear();
    se::FormulaEnv::s_unsubscribeWholeQuote.clear();
}

}  // namespace host
