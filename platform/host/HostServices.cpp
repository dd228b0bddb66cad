/*
 * Serves as the host's side of the service locator. Requests for account data and exchange
 * statuses pass straight through to the process-wide data centre, while market trade statuses and
 * the task observer live in HostDataCenter itself, under one mutex. wireHostServices builds the
 * services and joins them: the primitive and the data centre share one DataPushes object, so what
 * the primitive pushes reaches the subscriptions made through the data centre.
 */
#include "HostServices.h"

#include "corerecs/TradeCodes.h"
#include "recordhub/DataCenter.h"

#include "utils/DateTime.h"
#include "utils/Log.h"

#include <boost/make_shared.hpp>

namespace host {

boost::shared_ptr<kdservice::CAccountData> HostDataCenter::getAccountData(uint64_t accountHashKey) {
    return kdservice::DataCenter::instance()->checkAccount(accountHashKey);
}

void HostDataCenter::getExchangeStatus(const std::string& accountKey, const std::string& market,
                                       const std::string& code, boost::shared_ptr<kdservice::CExchangeStatus>& status) {
    kdservice::DataCenter::instance()->getExchangeStatus(accountKey, market, code, status);
}

void HostDataCenter::reportTask(const boost::shared_ptr<kdservice::IData>& taskDetail) {
    // An empty report is left out of the log, because toLog needs an object, but it still goes to
    // the observer, which must be ready for a null pointer.
    if (taskDetail) KD_LOG_INFO(g_KDStdLogger, "task report: {0}", taskDetail->toLog());
    TaskReportObserver observer;
    {
        // The observer is copied under the lock and called after its release. m_mutex is not
        // recursive, so an observer that sets a market status or replaces itself would otherwise
        // deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        observer = m_taskReportObserver;
    }
    if (observer) observer(taskDetail);
}

// A report that copied the old observer before this call may still run it after the call has
// returned.
void HostDataCenter::setTaskReportObserver(TaskReportObserver observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_taskReportObserver = std::move(observer);
}

int HostDataCenter::getMarketTradeStatus(const std::string& market) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Uses find rather than the index operator, so that asking about an unknown market adds no
    // entry to the map.
    const auto found = m_marketTradeStatus.find(market);
    return found == m_marketTradeStatus.end() ? kdservice::EXCHANGE_STATUS_UNKNOWN : found->second;
}

void HostDataCenter::setMarketTradeStatus(const std::string& market, int status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_marketTradeStatus[market] = status;
}

std::string HostDataCenter::getTradingDay() { return utils::getFormatedCurrentDate(); }

kdservice::IDataCenter::SubscriptionHandle HostDataCenter::subscribeData(int dataType, const DataCallback& callback) {
    return m_pushes->subscribe(dataType, callback);
}

kdservice::IDataCenter::SubscriptionHandle HostDataCenter::subscribeAccountData(const std::string& accountKey,
                                                                                int dataType,
                                                                                const DataCallback& callback) {
    return m_pushes->subscribeAccount(accountKey, dataType, callback);
}

std::shared_ptr<kdservice::CInstrumentDetail> HostInstrumentCenter::getInstrument(const std::string& market,
                                                                                  const std::string& code) {
    // A missing feed and an instrument that the feed does not serve give the same answer, a null
    // pointer.
    return m_feed && m_feed->serves(market, code) ? m_feed->instrument() : nullptr;
}

bool HostInstrumentCenter::isInstrumentOfKindA(const std::string&, const std::string&) { return false; }

bool HostInstrumentCenter::isInstrumentOfKindB(const std::string&, const std::string&) { return false; }

void wireHostServices(kdservice::TraderCenter& locator) {
    const auto dataCenter = boost::make_shared<HostDataCenter>();
    const auto primitive = boost::make_shared<HostPrimitive>();
    // The pushes are handed over before the primitive enters the locator, so whoever fetches it
    // there finds it already connected.
    primitive->setPushes(dataCenter->pushes());
    locator.setDataCenter(dataCenter);
    // Built without a feed, so getInstrument of this instrument centre returns null for every
    // code.
    locator.setInstCenter(boost::make_shared<HostInstrumentCenter>());
    locator.setPrimitive(primitive);
}

// After wireHostServices on an empty locator the line reads "data centre wired, instrument centre
// wired, primitive wired, task centre not wired, calculator manager not wired".
std::string describeWiredServices(const kdservice::TraderCenter& locator) {
    const auto state = [](bool wired) { return wired ? "wired" : "not wired"; };
    return std::string("data centre ") + state(bool(locator.getDataCenter())) + ", instrument centre " +
           state(bool(locator.getInstCenter())) + ", primitive " + state(bool(locator.getPrimitive())) +
           ", task centre " + state(bool(locator.getTaskCenter())) + ", calculator manager " +
           state(locator.getCalculatorMgr() != nullptr);
}

}  // namespace host
