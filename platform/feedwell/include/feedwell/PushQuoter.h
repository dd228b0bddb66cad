#pragma once
// The data-source library's market pushes and calendar, served by the installed backend
// (FeedBackend.h). Every function may be called from any thread at once.
#include "feedwell/FeedBackend.h"
#include "feedwell/PushQuoteParam.h"

#include <cstdint>
#include <map>
#include <string>

namespace kolm {

// Starts the tick pushes of the parameter's market: a handle of 1 or more, or -1 with a warning
// logged when there is no backend, no callback, the parameter does not ask for pushes, or the
// backend refuses the market.
int subscribePushQuoter(const PushQuoteParam& param, PushQuoteCallback callback);
// Ends the pushes of the handle: no callback of it runs after the call returns, so the caller must
// not hold a lock the callback takes. An unknown or ended handle is ignored.
void unsubPushQuoter(PushQuoteParam& param, int64_t handle);

// The market's last trading date as its local midnight (epoch ms), from the backend's calendar;
// 0 when there is no backend or it has no calendar of the market.
int64_t getMarketLastTradeDate(const std::string& market);

// The instrument's price tick from the backend; 0 when there is no backend or it does not know the
// instrument.
double getPriceTick(const std::string& market, const std::string& code);

// The market's trading sessions from the backend into sessions (start -> end, milliseconds from
// the local midnight that starts the trading day); nothing when there is no backend or it has no
// sessions of the market.
void getMarketTradeTime(const std::string& market, std::map<int64_t, int64_t>& sessions);

}  // namespace kolm
