#pragma once
// The host stand-in's whole-market quote pushes, made from the realtime ticks of the sample tick
// series (SampleSeries.h): a subscription of a market delivers, on a thread of its own, one batch
// per time of the market's realtime ticks (codes ascending, the code of record i at index i), the
// first after one interval and each next one an interval later. A market without ticks gets no
// batch.
#include "PacedDeliveries.h"
#include "SampleSeries.h"

#include "motorlib/FormulaEnv.h"
#include "quoter/QuoterAllData.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

class SampleWholeQuotes {
public:
    SampleWholeQuotes(const std::map<quoter::TSMetaInfo, SampleSeries>& series, std::chrono::milliseconds interval);

    // Whether the market has realtime ticks, so that its subscriptions get batches.
    bool serves(const std::string& market) const;
    // Sequences count from 1. A callback that throws is logged; its subscription goes on.
    int64_t subscribe(const std::string& market, const se::FormulaEnv::WholeQuoteCallback& callback);
    // No batch of the subscription arrives after the call returns (see PacedDeliveries::cancel);
    // false for an unknown id.
    bool unsubscribe(int64_t id);
    // The subscriptions made and not yet cancelled.
    size_t subscriptionCount() const;
    // The subscriptions made so far, cancelled or not.
    int64_t subscriptionsMade() const { return m_deliveries.startedCount(); }
    // Waits until every subscription has delivered all its batches; false when the limit passes first.
    bool waitUntilDelivered(std::chrono::milliseconds limit) const;

    // Makes the feed the engine's whole-market hooks (se::FormulaEnv), which keep it alive until
    // uninstall.
    static void install(const std::shared_ptr<SampleWholeQuotes>& feed);
    static void uninstall();

private:
    struct Batch {
        std::vector<std::string> codes;
        std::vector<std::shared_ptr<quoter::QuoterAllData>> records;
    };

    std::map<std::string, std::vector<Batch>> m_batches;  // by market, in time order; never changed
    const std::chrono::milliseconds m_interval;
    PacedDeliveries m_deliveries;
};

}  // namespace host
