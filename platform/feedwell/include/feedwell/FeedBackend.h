#pragma once
// What stands behind the data-source library's market pushes and calendars: one process-wide
// backend, installed by the host (a test installs its own). Without one, pushes are refused and
// markets have no trading days.
#include "feedwell/PushQuoteParam.h"
#include "quoter/QuoterAllData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kolm {

// (backend's own list, codes, records): one delivery of a market's latest ticks, the bare code of
// records[i] at codes[i], codes ascending.
using PushQuoteCallback =
    std::function<void(const std::vector<std::string>&, const std::vector<std::string>&,
                       const std::vector<std::shared_ptr<quoter::QuoterAllData>>&)>;

class FeedBackend {
public:
    virtual ~FeedBackend() = default;

    // Starts the pushes of the parameter's market, delivered to the callback on the backend's own
    // threads. The backend's id of the subscription (1 or more), or a negative value when refused.
    virtual int64_t subscribePushQuoter(const PushQuoteParam& param, const PushQuoteCallback& callback) = 0;
    // Ends a subscription: no callback of it runs after the call returns.
    virtual void unsubPushQuoter(int64_t id) = 0;
    // The market's last trading date as its local midnight (epoch ms); 0 when the backend has no
    // calendar of the market.
    virtual int64_t getMarketLastTradeDate(const std::string& market) = 0;
    // The instrument's price tick; 0 when the backend does not know the instrument.
    virtual double getPriceTick(const std::string& /*market*/, const std::string& /*code*/) { return 0.0; }
    // Fills sessions (start -> end, milliseconds from the local midnight that starts the trading
    // day) with the market's trading sessions; leaves it as it is for a market without any.
    virtual void getMarketTradeTime(const std::string& /*market*/, std::map<int64_t, int64_t>& /*sessions*/) {}
};

// Replaces the backend (empty: none); push subscriptions already made stay with theirs.
void installFeedBackend(std::shared_ptr<FeedBackend> backend);
// The backend, empty while none is installed.
std::shared_ptr<FeedBackend> feedBackend();

}  // namespace kolm
