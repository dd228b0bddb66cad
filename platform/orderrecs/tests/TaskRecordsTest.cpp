/*
 * Checks the task and order records as a store uses them: defaults, the round trip through BSON,
 * copying, keys and registration. The fixture registers the types before each test and builds the
 * sample data in layers: account() goes into order() and into the parameters, and detail() gathers
 * both into one full task. Each call returns new objects, so a test may change its sample without
 * touching another's. Key tests compare against values computed from the same helpers, not against
 * a written-out account key.
 */
#include "orderrecs/CodeOrderParam.h"
#include "orderrecs/OrderInfo.h"
#include "orderrecs/Registration.h"
#include "orderrecs/TaskDetail.h"

#include "recbag/RecordKey.h"
#include "recbag/TypeManager.h"

#include "bson/bson.hpp"

#include "utils/Hash.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cfloat>
#include <climits>

namespace kdservice {
namespace {

class TaskRecords : public ::testing::Test {
protected:
    // Runs before every test, so registration is repeated within one process and has to tolerate
    // that.
    void SetUp() override { regist_StructsStkInfo(); }

    static boost::shared_ptr<CAccountInfo> account() {
        auto record = boost::make_shared<CAccountInfo>();
        record->m_nBrokerType = 3;
        record->m_nPlatformID = 11;
        record->m_strBrokerID = "B1";
        record->m_strAccountId = "A1";
        return record;
    }

    // Orders from the same session differ only in the request id, which is enough to give them
    // different keys.
    static boost::shared_ptr<COrderInfo> order(const std::string& session, int requestId) {
        auto record = boost::make_shared<COrderInfo>();
        record->m_accountInfo = account();
        record->m_strMarket = "SH";
        record->m_strCode = "600000";
        record->m_eOperationType = OPT_FIN_BUY;
        record->m_dPrice = 10.5;
        record->m_nVolume = 300;
        record->m_orderTag = boost::make_shared<COrderTag>();
        record->m_zuTag = boost::make_shared<CZuOrderTag>();
        record->m_zuTag->m_strSessionTag = session;
        record->m_zuTag->m_nRequestId = requestId;
        record->m_zuTag->m_strOrderNumber = "9001";
        record->m_repurchaseAgreementParam = boost::make_shared<CRepurchaseAgreementParam>();
        // 1.5 is exact in binary, so the round-trip test can compare it with EXPECT_EQ rather than
        // a tolerance.
        record->m_repurchaseAgreementParam->m_dAgreementPrice = 1.5;
        return record;
    }

    // A running task with two parameters, two orders and two operation records.
    static boost::shared_ptr<CTaskDetail> detail() {
        auto task = boost::make_shared<CTaskDetail>();
        task->m_nTaskId = 12;
        task->m_nGroupId = 2;
        task->m_eStatus = TASK_STATUS_RUNNING;
        task->m_strMsg = "用户A运行任务";
        task->m_bTaskIdFromTag = true;
        task->m_pOrderTag = boost::make_shared<CZuOrderTag>();
        task->m_pOrderTag->m_nOrderType = ORDER_TYPE_ALGORITHM;
        task->m_pOrderTag->m_strTradingDay = "20240102";
        for (const char* code : {"600000", "600001"}) {
            auto param = boost::make_shared<CCodeOrderParam>();
            param->m_accountInfo = account();
            param->m_strMarket = "SH";
            param->m_strCode = code;
            // 8589934592 does not fit in 32 bits, so a volume cut to int on the way through BSON
            // would show. The int64_t operand matters: shifting a 32-bit 1 by 33 is undefined.
            param->m_nVolume = int64_t{1} << 33;
            bson::BSONObjBuilder extra;
            extra.append("268435456", "carried");
            param->m_extraParams = extra.obj();
            task->m_params.push_back(param);
        }
        task->m_vOrders = {order("S", 305), order("S", 306)};
        for (ETaskOperator op : {TASK_OP_RUN, TASK_OP_PAUSE}) {
            auto record = boost::make_shared<CTaskOpRecord>();
            record->m_eOperator = op;
            record->m_strUser = SYSTEM_USER;
            task->m_vOpRecords.push_back(record);
        }
        // The status text is filed under the parameter's own key, so this has to follow the loop
        // that fills m_params.
        task->m_mapParamInfo[task->m_params[0]->getKey()] = "已完成";
        return task;
    }
};

// Pins what a record holds before anyone fills it. Unset prices, ids and limits are DBL_MAX or
// INT_MAX, while m_dCompleteTime starts at 0.
TEST_F(TaskRecords, NewRecordsCarryTheUnsetMarkers) {
    CCodeOrderParam param;
    EXPECT_EQ(param.m_dPrice, DBL_MAX);
    EXPECT_EQ(param.m_dSuperPriceValue, DBL_MAX);
    EXPECT_EQ(param.m_dPriceRangeMin, DBL_MAX);
    EXPECT_EQ(param.m_nValidTimeStart, INT_MAX);
    EXPECT_EQ(param.m_ePriceType, -1);
    EXPECT_EQ(param.m_eOperationType, OPT_INVALID);
    EXPECT_EQ(param.m_eOrderType, 0);
    // The slicing bounds: 0 would clamp every slice to nothing.
    EXPECT_EQ(param.m_nSingleNumMin, 2147483647);
    EXPECT_EQ(param.m_nSingleNumMax, 2147483647);
    EXPECT_EQ(param.m_nMinRemainVolume, 2147483647);
    EXPECT_EQ(param.m_nSuperPriceStart, 2147483647);
    EXPECT_EQ(param.m_dVolumeRate, DBL_MAX);
    COrderInfo order;
    EXPECT_EQ(order.m_dPrice, DBL_MAX);
    EXPECT_EQ(order.m_dRepayAmount, DBL_MAX);
    EXPECT_EQ(order.m_dCompleteTime, 0.0);
    EXPECT_EQ(order.m_nOrderID, INT_MAX);
    // COVERED_FLAG_NO is 48, so a zeroed field would not mean the same as the default.
    EXPECT_EQ(order.m_eCoveredFlag, 48);
    EXPECT_FALSE(order.m_orderTag);
    CTaskDetail task;
    EXPECT_EQ(task.m_nTaskId, INT_MAX);
    EXPECT_EQ(task.m_eStatus, 0);
    EXPECT_EQ(task.m_cancelTime, 2147483647);
    EXPECT_EQ(CRepurchaseAgreementParam().m_dAgreementPrice, DBL_MAX);
}

TEST_F(TaskRecords, TaskDetailSurvivesTheStoreAndTheRestore) {
    const boost::shared_ptr<CTaskDetail> original = detail();
    // The store keeps documents; the restore reads each into a new record of the same class.
    const bson::BSONObj stored = original->toBson();
    auto restored = boost::make_shared<CTaskDetail>();
    restored->bsonValueFromObj(stored);
    // Comparing the texts covers whatever toString() prints; the checks below then look at nested
    // values one by one.
    EXPECT_EQ(restored->toString(), original->toString());
    // ASSERT ends the test on a wrong count, because indexing [1] below would otherwise run past
    // the vector.
    ASSERT_EQ(restored->m_vOrders.size(), 2u);
    EXPECT_EQ(restored->m_vOrders[1]->m_zuTag->m_nRequestId, 306);
    EXPECT_EQ(restored->m_vOrders[0]->m_repurchaseAgreementParam->m_dAgreementPrice, 1.5);
    EXPECT_EQ(restored->m_params[1]->m_extraParams["268435456"].String(), "carried");
    EXPECT_EQ(restored->m_params[0]->m_nVolume, int64_t{1} << 33);
    EXPECT_EQ(restored->getKey(), original->getKey());
    EXPECT_EQ(restored->getHashKey(0), original->getHashKey(0));
}

// The copy has to be deep. Clearing its containers would leave the original intact even if the
// elements were shared; the edits made through m_params[0] and m_pOrderTag are what reveal a
// shared object.
TEST_F(TaskRecords, ACopyOfATaskDetailIsIndependentOfTheOriginal) {
    const boost::shared_ptr<CTaskDetail> original = detail();
    auto copy = boost::dynamic_pointer_cast<CTaskDetail>(original->copy());
    ASSERT_TRUE(copy);
    copy->m_vOrders.clear();
    copy->m_mapParamInfo.clear();
    copy->m_params[0]->m_strCode = "000001";
    copy->m_pOrderTag->m_nTaskId = 99;
    EXPECT_EQ(original->m_vOrders.size(), 2u);
    EXPECT_EQ(original->m_mapParamInfo.size(), 1u);
    EXPECT_EQ(original->m_params[0]->m_strCode, "600000");
    // detail() sets no task id on the tag, so the original must still show the default and not 99.
    EXPECT_EQ(original->m_pOrderTag->m_nTaskId, INT_MAX);
}

TEST_F(TaskRecords, ATaskDetailTakesAParameterListAsItsOwnPart) {
    CCodeOrderParamList list;
    list.m_params.push_back(boost::make_shared<CCodeOrderParam>());
    list.m_nGroupId = 4;
    list.m_bTaskIdFromTag = true;
    CTaskDetail task;
    task.m_nTaskId = 5;
    // Assigning through the base reference replaces only the parameter list part, which includes
    // the group id. The task id belongs to CTaskDetail and stays 5, so the key combines the new 4
    // with the old 5.
    static_cast<CCodeOrderParamList&>(task) = list;
    EXPECT_EQ(task.m_params.size(), 1u);
    EXPECT_EQ(task.m_nGroupId, 4);
    EXPECT_TRUE(task.m_bTaskIdFromTag);
    EXPECT_EQ(task.m_nTaskId, 5);
    EXPECT_EQ(task.getKey(), "4" + KEY_SPLITTER + "5");
    // Its descriptor lists the parameter list's fields first.
    EXPECT_EQ(task.getStructDes().m_fields.front().m_strName, "m_params");
}

TEST_F(TaskRecords, OrderKeyIsStableOnceTheOrderIsStampedAndItsHashIsTheHashOfTheKey) {
    auto sent = order("S", 305);
    // The session tag follows the account key with no splitter between them; KEY_SPLITTER stands
    // only before the request id.
    EXPECT_EQ(sent->getKey(), sent->m_accountInfo->getKey() + "S" + KEY_SPLITTER + "305");
    EXPECT_EQ(sent->getHashKey(0), utils::hash(sent->getKey()));
    EXPECT_NE(sent->getKey(), order("S", 306)->getKey());
    sent->m_nDealtVolume = 100;  // later state does not move the order to another key
    // The second order has its own account and tag objects, so equal keys show that values count
    // and not pointers.
    EXPECT_EQ(sent->getKey(), order("S", 305)->getKey());
    EXPECT_EQ(sent->getBaseId(), 539);
    EXPECT_EQ(COrderInfo().getKey(), "");
}

TEST_F(TaskRecords, RegistrationMakesTheTaskRecordsAndNamesFindable) {
    // 539 is written out, so changing the type id of COrderInfo fails here. CZuOrderTag comes from
    // corerecs and checks that registration brings in those records too.
    for (int typeId : {539, CTaskDetail::TYPE_ID, CCodeOrderParam::TYPE_ID, CCodeOrderParamList::TYPE_ID,
                       CTaskOpRecord::TYPE_ID, CAutoPriceParam::TYPE_ID, CRepurchaseAgreementParam::TYPE_ID,
                       CZuOrderTag::TYPE_ID}) {
        EXPECT_TRUE(TypeManager::instance()->createData(typeId)) << typeId;
    }
    // Enumerations are looked up by their namespace-qualified name.
    EXPECT_EQ(TypeManager::instance()->getEnumItemName("kdservice::ETaskStatus", 10), "TASK_STATUS_EXCEPTION_STOPPED");
    EXPECT_EQ(TypeManager::instance()->getEnumItemName("kdservice::ETaskOperator", 9), "TASK_OP_COMPLETE");
}

}  // namespace
}  // namespace kdservice
