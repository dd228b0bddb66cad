// The relay's market-status ticks: once a second, the script's answer becomes the status list, and
// the documents that changed go to every loaded module.
#include "COrderRelay.h"

#include "RelayLog.h"
#include "utils/DateTime.h"

#include <boost/thread/locks.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <exception>

namespace broker {

void COrderRelay::onNtpTimer(const boost::system::error_code& error) {
    if (error) return;
    tick();
    m_statusTimer->expires_from_now(boost::posix_time::seconds(1));
    // Weakly held: a wait left on the stopped engine's loop must not keep the relay alive.
    const boost::weak_ptr<COrderRelay> self = shared_from_this();
    m_statusTimer->async_wait([self](const boost::system::error_code& failed) {
        if (const boost::shared_ptr<COrderRelay> alive = self.lock()) alive->onNtpTimer(failed);
    });
}

void COrderRelay::tick() {
    int date = 0;
    int timeOfDay = 0;
    utils::d8_secondToDateTime(static_cast<int64_t>(static_cast<int32_t>(utils::getTime())), date, timeOfDay);
    const std::string answer = m_marketTime.getConfig("getStatus", std::to_string(timeOfDay));
    MarketStatusBoard::Tick next;
    try {
        // Only the ticks write the list, so this one reads it without the lock.
        next = m_board.update(answer, timeOfDay, m_statusList);
    } catch (const std::exception& e) {
        // The old list stays; the next tick asks again.
        RELAY_LOG_ERROR("market status answer is not a JSON object: %1%", e.what());
        return;
    }
    {
        boost::unique_lock<boost::shared_mutex> lock(m_statusLock);
        m_statusList.swap(next.list);
    }
    if (next.changed.empty()) return;
    for (const auto& entry : m_loader->loadedModules()) {
        const boost::weak_ptr<IBrokerModule> module = entry.second->module;  // see onError
        for (const bson::BSONObj& document : next.changed)
            entry.second->loop->post([module, document]() {
                if (const boost::shared_ptr<IBrokerModule> alive = module.lock()) alive->pushData(document);
            });
    }
}

}  // namespace broker
