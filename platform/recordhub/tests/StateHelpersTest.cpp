/*
 * Checks how orders and tasks are judged finished and how they are named in log lines. A pushed
 * order is final by its status, a task's order by its complete time, and the count of running
 * orders is the number of a task's orders that are not final. The helpers must also take null
 * pointers, which give false, 0 or an empty text.
 */
#include "recordhub/OrderDetailHelper.h"
#include "recordhub/TaskHelper.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace kdservice {
namespace {

TEST(StateHelpers, PushedOrderStatesThatAreFinal) {
    auto order = boost::make_shared<COrderDetailV2>();
    for (int status : {0, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 86, 255}) {
        order->m_eOrderStatus = static_cast<EEntrustStatus>(status);
        const bool final = status == 53 || status == 54 || status == 56 || status == 57;
        EXPECT_EQ(final, COrderDetailHelper::completed(order)) << status;
    }
    // The null pointer is typed because completed is called for two record types; a bare nullptr
    // would not say which one is meant.
    EXPECT_FALSE(COrderDetailHelper::completed(boost::shared_ptr<COrderDetailV2>()));
}

TEST(StateHelpers, ATaskOrderIsFinalOnceItHasACompleteTime) {
    auto order = boost::make_shared<COrderInfo>();
    EXPECT_FALSE(COrderDetailHelper::completed(order));
    order->m_dCompleteTime = 1700000000;
    EXPECT_TRUE(COrderDetailHelper::completed(order));
    EXPECT_FALSE(COrderDetailHelper::completed(boost::shared_ptr<COrderInfo>()));
}

TEST(StateHelpers, RunningOrdersAreTheOnesNotFinal) {
    auto detail = boost::make_shared<CTaskDetail>();
    EXPECT_EQ(0, CTaskHelper::runningOrder(detail));
    // Two of the three orders have no complete time, so 2 are running; the null entry added
    // afterwards must be skipped, not counted.
    for (double completeTime : {0.0, 1700000000.0, 0.0}) {
        auto order = boost::make_shared<COrderInfo>();
        order->m_dCompleteTime = completeTime;
        detail->m_vOrders.push_back(order);
    }
    detail->m_vOrders.push_back(nullptr);
    EXPECT_EQ(2, CTaskHelper::runningOrder(detail));
    EXPECT_EQ(0, CTaskHelper::runningOrder(nullptr));
}

TEST(StateHelpers, FinishedTaskStatusesAndTheLogTag) {
    // Finished statuses start at 7. The values 5 and 6 are not in the list, so the exact boundary
    // above 4 is not pinned down here.
    for (int status : {0, 1, 3, 4, 7, 8, 10, 11})
        EXPECT_EQ(status >= 7, CTaskHelper::isTaskCompleted(static_cast<ETaskStatus>(status))) << status;
    auto detail = boost::make_shared<CTaskDetail>();
    detail->m_nGroupId = 3;
    detail->m_nTaskId = 12;
    EXPECT_EQ("[task|" + detail->getKey() + "]", CTaskHelper::logTag(detail));
    EXPECT_EQ("", CTaskHelper::logTag(nullptr));
}

TEST(StateHelpers, OrderLogLineNamesAccountInstrumentAndState) {
    auto order = boost::make_shared<COrderInfo>();
    order->m_accountInfo = boost::make_shared<CAccountInfo>();
    order->m_accountInfo->m_nBrokerType = 2;
    order->m_accountInfo->m_nPlatformID = 1;
    order->m_accountInfo->m_strBrokerID = "B";
    order->m_accountInfo->m_strAccountId = "A1";
    order->m_strMarket = "SH";
    order->m_strCode = "600000";
    order->m_eOperationType = OPT_BUY;
    order->m_dPrice = 10.5;
    order->m_nVolume = 300;
    order->m_zuTag = boost::make_shared<CZuOrderTag>();
    order->m_zuTag->m_strOrderNumber = "42";
    // The account prefix joins broker type, platform, broker and account id. Dealt,
    // brokerPriceType 50 and error are not set above, so they show the record's defaults; the
    // trailing space belongs to the text.
    EXPECT_EQ("[2_1_B_A1] [SH600000] op = 18, price = 10.5, volume = 300, dealt = 0, brokerPriceType = 50, "
              "orderNumber = 42, error = 0 ",
              COrderDetailHelper::getLogString(order));
    EXPECT_EQ("", COrderDetailHelper::getLogString(nullptr));
}

}  // namespace
}  // namespace kdservice
