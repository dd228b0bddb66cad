#pragma once
// The host stand-in's own implementations of the services that the host terminal hands to the
// trading libraries through the locator. The stand-in has no instrument database, and holds
// account data only where it is put into the data centre: its services say so instead of
// pretending. Its primitive (HostPrimitive.h) trades at the simulated broker counter.
#include "DataPushes.h"
#include "HostPrimitive.h"
#include "SampleQuoteFeed.h"

#include "tbfunc/TraderCenter.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace host {

// Account data and exchange statuses come from the process-wide data centre
// (kdservice::DataCenter), which the stand-in fills only where a test or a run puts records; the
// market trade status is what setMarketTradeStatus last set for the market; the trading day is
// today's date; task reports go to g_KDStdLogger and to the observer; push subscriptions are
// those of its DataPushes, which the primitive pushes the counter's records to once it is given
// them (HostPrimitive::setPushes). Thread-safe.
class HostDataCenter final : public kdservice::IDataCenter {
public:
    boost::shared_ptr<kdservice::CAccountData> getAccountData(uint64_t accountHashKey) override;
    void getExchangeStatus(const std::string& accountKey, const std::string& market, const std::string& code,
                           boost::shared_ptr<kdservice::CExchangeStatus>& status) override;
    void reportTask(const boost::shared_ptr<kdservice::IData>& taskDetail) override;
    // Called with every task report, on the reporting thread; an empty one ends the calls.
    using TaskReportObserver = std::function<void(const boost::shared_ptr<kdservice::IData>&)>;
    void setTaskReportObserver(TaskReportObserver observer);
    void reserved3() override {}
    // EXCHANGE_STATUS_UNKNOWN (no circuit breaker) for a market never set.
    int getMarketTradeStatus(const std::string& market) override;
    // The market trade status of the market from now on (4 circuit breaker in force, 5 halted by
    // it until the close).
    void setMarketTradeStatus(const std::string& market, int status);
    std::string getTradingDay() override;
    SubscriptionHandle subscribeData(int dataType, const DataCallback& callback) override;
    SubscriptionHandle subscribeAccountData(const std::string& accountKey, int dataType,
                                            const DataCallback& callback) override;
    // The push subscriptions behind subscribeData and subscribeAccountData.
    const std::shared_ptr<DataPushes>& pushes() const { return m_pushes; }

private:
    const std::shared_ptr<DataPushes> m_pushes = std::make_shared<DataPushes>();
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_marketTradeStatus;
    TaskReportObserver m_taskReportObserver;
};

// Knows the instrument of the quote feed it is given, and no other.
class HostInstrumentCenter final : public kdservice::IInstrumentCenter {
public:
    explicit HostInstrumentCenter(std::shared_ptr<SampleQuoteFeed> feed = {}) : m_feed(std::move(feed)) {}
    void reserved0() override {}
    std::shared_ptr<kdservice::CInstrumentDetail> getInstrument(const std::string& market,
                                                                const std::string& code) override;
    bool isInstrumentOfKindA(const std::string& market, const std::string& code) override;
    bool isInstrumentOfKindB(const std::string& market, const std::string& code) override;

private:
    const std::shared_ptr<SampleQuoteFeed> m_feed;
};

// Wires the stand-in's data centre, instrument centre and primitive into the locator. Call at
// start-up, before any library runs (the locator's setters take no lock).
void wireHostServices(kdservice::TraderCenter& locator);

// One line that names each slot of the locator as wired or not wired.
std::string describeWiredServices(const kdservice::TraderCenter& locator);

}  // namespace host
