// Stopping a run: the host's unsubscribe and the clean-up it posts to the work thread.
#include "enginelog.h"
#include "python/strategon.h"
#include "utils/Log.h"

namespace se {

void Strategon::unsubscribe() {
    if (m_bTradeFuncEnabled)
        KD_LOG_INFO(engineLogger(), "Strategon::unsubscribe cp, requestID:{}", m_strRequestId);
    else
        KD_LOG_DEBUG(engineLogger(), "Strategon::unsubscribe cp, requestID:{}", m_strRequestId);
    m_bStopped = true;
    m_contextInfo.stop_requested.set(true);
}

}  // namespace se
