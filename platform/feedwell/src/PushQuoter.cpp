/*
 * Hands push subscriptions and market calendar questions to the one backend installed for the
 * process. A subscription is checked, passed to the backend, and the id it returns is wrapped in a
 * handle from a table that lives as long as the process. Ending that handle runs a stored action,
 * so it needs neither the original parameter nor the backend installed at that moment. The
 * calendar and price questions fall back to zero, or leave the output alone, when no backend is
 * installed.
 */
#include "feedwell/PushQuoter.h"

#include "FeedLog.h"
#include "Handles.h"
#include "utils/Log.h"

#include <utility>

namespace kolm {
namespace {

std::shared_ptr<FeedBackend>& backend() {
    static std::shared_ptr<FeedBackend> current;  // read and written with the atomic functions
    return current;
}

Handles& pushHandles() {
    static Handles handles;
    return handles;
}

// The reason a push subscription is refused before the backend is asked; empty when it is not.
const char* refusal(const std::shared_ptr<FeedBackend>& installed, const PushQuoteParam& param,
                    const PushQuoteCallback& callback) {
    // The first failed check gives the reason, so a call lacking both backend and callback reports
    // "no data backend".
    if (!installed) return "no data backend";
    if (!callback) return "no callback";
    if (!param.m_bSubscribe) return "the parameter asks for no pushes";
    return "";
}

}  // namespace

void installFeedBackend(std::shared_ptr<FeedBackend> installed) { std::atomic_store(&backend(), std::move(installed)); }

std::shared_ptr<FeedBackend> feedBackend() { return std::atomic_load(&backend()); }

int subscribePushQuoter(const PushQuoteParam& param, PushQuoteCallback callback) {
    const std::shared_ptr<FeedBackend> installed = feedBackend();
    const std::string reason = refusal(installed, param, callback);
    if (!reason.empty()) {
        KD_LOG_WARN(feedLogger(), "push subscription of the market {} refused: {}", param.m_strMarket, reason);
        return -1;
    }
    const int64_t id = installed->subscribePushQuoter(param, callback);
    // Only negative ids count as a refusal; an id of 0 is accepted and gets a handle.
    if (id < 0) {
        KD_LOG_WARN(feedLogger(), "push subscription of the market {} refused: the backend does not serve it",
                    param.m_strMarket);
        return -1;
    }
    // The action captures the backend pointer together with its id, because an id means something
    // only to the backend that issued it. The captured pointer also keeps a replaced backend alive
    // while the action exists.
    const int64_t handle = pushHandles().add([installed, id] { installed->unsubPushQuoter(id); });
    // Handles are given out as int: counting from 1, that leaves room for two billion subscriptions.
    return static_cast<int>(handle);
}

void unsubPushQuoter(PushQuoteParam&, int64_t handle) { pushHandles().end(handle); }

int64_t getMarketLastTradeDate(const std::string& market) {
    const std::shared_ptr<FeedBackend> installed = feedBackend();
    return installed ? installed->getMarketLastTradeDate(market) : 0;
}

double getPriceTick(const std::string& market, const std::string& code) {
    const std::shared_ptr<FeedBackend> installed = feedBackend();
    return installed ? installed->getPriceTick(market, code) : 0.0;
}

void getMarketTradeTime(const std::string& market, std::map<int64_t, int64_t>& sessions) {
    if (const std::shared_ptr<FeedBackend> installed = feedBackend()) installed->getMarketTradeTime(market, sessions);
}

}  // namespace kolm
