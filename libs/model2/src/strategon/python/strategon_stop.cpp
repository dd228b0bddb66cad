// Stopping a run: the host's unsubscribe and the clean-up it posts to the work thread.
#include "enginelog.h"
#include "engineloops.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <boost/asio/post.hpp>

namespace se {

void Strategon::unsubscribe() {
    if (m_bTradeFuncEnabled)
        KD_LOG_INFO(engineLogger(), "Strategon::unsubscribe cp, requestID:{}", m_strRequestId);
    else
        KD_LOG_DEBUG(engineLogger(), "Strategon::unsubscribe cp, requestID:{}", m_strRequestId);
    m_bStopped = true;
    m_contextInfo.stop_requested.set(true);
    std::shared_ptr<Strategon> self = shared_from_this();  // std::bad_weak_ptr for an unowned strategy
    boost::asio::post(g_workLoop, [self] { self->runStopCleanup(); });
}

void Strategon::runStopCleanup() {
    stop();
    // The timer is touched on the work thread only; a tick already queued sees the stop and ends.
    boost::system::error_code error;
    m_pRefreshTimer->cancel(error);

    m_pCacheData->removeFormula(m_strRequestId);
    m_pCacheData->removeRequests(m_strRequestId);
    // The cache lets go of the callbacks, and with them of its references to this strategy.
    for (const auto& subscription : m_mapDataSubscriptions) {
        if (subscription.second == PythonCacheData::kSyncSequence)
            m_pCacheData->removeSyncCallback(subscription.first);
        else
            m_pCacheData->unsubscribeData(subscription.first, subscription.second);
    }
    for (const auto& subscription : m_contextInfo.data_requests)
        m_pCacheData->unsubscribeData(subscription.first, subscription.second);
    m_pStdIoRedirect->tryFlush();
}

}  // namespace se
