/*
 * Tests how the host's services are wired into a TraderCenter and how they answer when no broker
 * counter is attached. HostDataCenter keeps market statuses itself but looks accounts up in the
 * process-wide DataCenter, so a test that adds an account there must remove it again. Time and log
 * output are replaced by scoped helpers that have to be in place before the call they observe.
 */
#include "HostServices.h"

#include "orderrecs/TaskDetail.h"
#include "recordhub/DataCenter.h"

#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace host {
namespace {

TEST(HostServices, WiringFillsTheHostSlotsAndLeavesTheSystemOnes) {
    auto locator = *kdservice::TraderCenter::instance();  // a copy: the process-wide one stays empty
    EXPECT_EQ("data centre not wired, instrument centre not wired, primitive not wired, task centre not wired, "
              "calculator manager not wired",
              describeWiredServices(locator));
    wireHostServices(locator);
    EXPECT_EQ("data centre wired, instrument centre wired, primitive wired, task centre not wired, "
              "calculator manager not wired",
              describeWiredServices(locator));
    // Wiring the copy must not reach the shared instance, which other tests in this process may
    // use.
    EXPECT_FALSE(kdservice::TraderCenter::instance()->getPrimitive());
}

TEST(HostServices, OrdersAndCancelsWithoutACounterAreRefused) {
    // Built without a feed or a counter, so each request has to be answered by the primitive
    // itself.
    HostPrimitive primitive;
    std::vector<utils::KDError> errors;
    const auto callback = [&](utils::KDError error, boost::shared_ptr<kdservice::IData> reply) {
        EXPECT_FALSE(reply);
        errors.push_back(error);
    };
    const auto account = boost::make_shared<kdservice::CAccountInfo>();
    primitive.order(account, boost::make_shared<kdservice::COrderInfo>(), callback, false, false);
    primitive.cancel(account, boost::make_shared<kdservice::COrderInfo>(), callback, false, false);
    // The callback writes to a local vector, so both replies must be in before it is read.
    primitive.waitUntilReplied();
    ASSERT_EQ(2u, errors.size());
    for (const auto& error : errors) {
        EXPECT_EQ(HOST_NO_BROKER_ERROR, error.errorID());
        EXPECT_EQ("the host stand-in has no broker connection", error.errorMsg());
    }
    EXPECT_FALSE(primitive.isConnected());
}

TEST(HostServices, DataCentreServesTheAccountsOfTheDataCentreAndTheMarketStatusesSet) {
    HostDataCenter dataCenter;
    EXPECT_EQ(kdservice::EXCHANGE_STATUS_UNKNOWN, dataCenter.getMarketTradeStatus("SZ"));
    dataCenter.setMarketTradeStatus("SH", 5);
    EXPECT_EQ(5, dataCenter.getMarketTradeStatus("SH"));
    // Setting SH leaves SZ unknown: statuses are kept per market.
    EXPECT_EQ(kdservice::EXCHANGE_STATUS_UNKNOWN, dataCenter.getMarketTradeStatus("SZ"));

    auto account = boost::make_shared<kdservice::CAccountInfo>();
    account->m_strAccountId = "host_services";
    // The lookup gives null until the account is added to the shared centre, and does not create
    // it.
    EXPECT_FALSE(dataCenter.getAccountData(account->getHashKey(0)));
    const auto data = kdservice::DataCenter::instance()->addAccount(account);
    EXPECT_EQ(data, dataCenter.getAccountData(account->getHashKey(0)));
    auto status = boost::make_shared<kdservice::CExchangeStatus>();
    status->m_strExchangeId = "SH";
    status->m_nInstrumentStatus = kdservice::EXCHANGE_STATUS_4;
    data->putData(status);
    boost::shared_ptr<kdservice::CExchangeStatus> found;
    dataCenter.getExchangeStatus(account->getKey(), "SH", "600000", found);
    // The very object that was stored comes back, not a copy, although the query also names an
    // instrument.
    EXPECT_EQ(status, found);
    // The shared centre outlives the test, so the account would otherwise stay visible to later
    // ones.
    kdservice::DataCenter::instance()->removeAccount(account->getHashKey(0));
}

TEST(HostServices, DataCentreGivesTodayAndLogsTaskReports) {
    // Fixes the time, so that the trading day does not depend on when the test runs.
    utils::ScopedTestClock clock(1702598400000);  // 2023-12-15 08:00 in UTC+8
    HostDataCenter dataCenter;
    EXPECT_EQ("20231215", dataCenter.getTradingDay());
    EXPECT_EQ(kdservice::EXCHANGE_STATUS_UNKNOWN, dataCenter.getMarketTradeStatus("SH"));
    EXPECT_FALSE(dataCenter.getAccountData(1));

    // Must be in place before reportTask(), since it collects what is logged during its lifetime.
    utils::ScopedLogCapture capture(g_KDStdLogger);
    dataCenter.reportTask(boost::make_shared<kdservice::CTaskDetail>());
    const auto reports = capture.matching("task report: CTaskDetail");
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(utils::LOG_INFO, reports[0].level);
}

}  // namespace
}  // namespace host
