/*
 * Checks what CTrade does without a running strategy: the keys and tags it builds from an order or
 * a parameter, the answers of the base class, its link to a task, and the volume bookkeeping of
 * recalculateOperation. Most calls go through PlainTrade, a subclass that adds only an empty init,
 * and the orders come from sampleBuy, directly or through orderOn. The log tag test alone uses the
 * task fixture, because it needs a task whose lifetime it controls.
 */
#include "TaskFixture.h"

#include "calgorithmtrade/CAlgorithmTrade.h"

#include "recordhub/OrderDetailHelper.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace kdservice {
namespace {

class PlainTrade : public CTrade {
public:
    // The 7 is what the test of the base's kind expects back from getDataType, so the two change
    // together.
    PlainTrade() : CTrade(7, TRADE_TYPE_ALGORITHM) {}
    void init(const boost::shared_ptr<CCodeOrderParamList>&) override {}
};

// Volume 100 and price 10.35 are fillers: the tests using this helper compare only account,
// market, code and operation.
boost::shared_ptr<COrderInfo> orderOn(const std::string& market, const std::string& code, int operation,
                                      const std::string& account) {
    auto order = sampleBuy(100, 10.35, operation, account);
    order->m_strMarket = market;
    order->m_strCode = code;
    return order;
}

// Hong Kong connect markets of an order count as "HK"; a parameter keeps its market.
TEST(TradeBase, KeysJoinAccountMarketCodeAndOperation) {
    struct Case {
        const char* market;
        const char* orderKey;
        const char* paramKey;
    };
    // The parts are joined without a separator: A, HK, 00001 and 2 give AHK000012. The lower-case
    // sgt row pins that the mapping to HK is case-sensitive.
    const Case cases[] = {
        {"SGT", "AHK000012", "ASGT000012"},         {"HGT", "AHK000012", "AHGT000012"},
        {"SSEHKEX", "AHK000012", "ASSEHKEX000012"}, {"SZSEHKEX", "AHK000012", "ASZSEHKEX000012"},
        {"sgt", "Asgt000012", "Asgt000012"},        {"SH", "ASH000012", "ASH000012"},
    };
    PlainTrade trade;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.market);
        const auto order = orderOn(c.market, "00001", 2, "A");
        EXPECT_EQ(c.orderKey, trade.genKey(order));
        CCodeOrderParam param;
        param.m_accountInfo = sampleAccount("A");
        param.m_strMarket = c.market;
        param.m_strCode = "00001";
        param.m_eOperationType = EOperationType(2);
        EXPECT_EQ(c.paramKey, trade.genKey(param));
    }
}

TEST(TradeBase, CodeTagsLeaveMissingPartsEmpty) {
    PlainTrade trade;
    // A null order is valid input and still yields both pairs of brackets.
    EXPECT_EQ("[] []", trade.codeTag(boost::shared_ptr<COrderInfo>()));
    auto order = orderOn("SH", "600000", OPT_BUY, "A");
    EXPECT_EQ("[A] [SH600000]", trade.codeTag(order));
    order->m_accountInfo.reset();
    EXPECT_EQ("[] [SH600000]", trade.codeTag(order));
    CCodeOrderParam param;
    param.m_strMarket = "SZ";
    param.m_strCode = "000001";
    EXPECT_EQ("[] [SZ000001]", trade.codeTag(param));
    param.m_accountInfo = sampleAccount("B");
    EXPECT_EQ("[B] [SZ000001]", trade.codeTag(param));
}

TEST(TradeBase, TheBaseKeepsNoOrderStatusAndTellsItsKind) {
    PlainTrade trade;
    // The base accepts the call but stores nothing, so the lookup still answers -1, the value for
    // an unknown key.
    trade.setOrderStatus("key", 5);
    EXPECT_EQ(-1, trade.getOrderStatus("key"));
    EXPECT_EQ(7, trade.getDataType());
    CAlgorithmTrade algorithm;
    EXPECT_EQ(532, algorithm.getDataType());
    EXPECT_EQ(TRADE_TYPE_ALGORITHM, algorithm.getTradeType());
    EXPECT_EQ(-1, algorithm.getOrderStatus("key"));
}

using TradeBaseWithTask = TaskFixture;

TEST_F(TradeBaseWithTask, TheLogTagIsTheLiveTasksOnly) {
    PlainTrade trade;
    EXPECT_EQ("", trade.logTag());
    auto task = makeTask(TASK_STATUS_RUNNING);
    trade.setTaskImp(task);
    EXPECT_EQ(task->logTag(), trade.logTag());
    EXPECT_FALSE(trade.logTag().empty());
    // Copied while the task is alive, so the empty tag below shows that a copy does not own the
    // task either.
    const PlainTrade copy = trade;
    task.reset();
    EXPECT_EQ("", trade.logTag()) << "the trade does not keep its task alive";
    EXPECT_EQ("", copy.logTag());
}

// An order takes the change of what it counts off the first operation of its direction and offset
// flag: its dealt volume once complete (its whole volume when it ended with 200003), else its
// whole volume.
TEST(TradeBase, AnOrderTakesTheChangeOfItsCountedVolumeOffItsOperation) {
    struct Step {
        int dealt;
        bool complete;
        int errorId;
        int64_t left;  // on the buy operation of offset flag 48 after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the last case the working order takes its whole 500 off at once, and the dealt 100
    // changes nothing. On completion the counted volume falls from 500 to 300, so 200 goes back:
    // 500 + 200 = 700.
    const Case cases[] = {
        {"complete 300 of 500, twice", {{300, true, 0, 700}, {300, true, 0, 700}}},
        {"complete with 200003", {{300, true, 200003, 500}}},
        {"working, then complete", {{0, false, 0, 500}, {100, false, 0, 500}, {300, true, 0, 700}}},
    };
    PlainTrade trade;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SOperation> operations(3);
        // Same flag and volume as the match but the other direction, so matching by flag alone
        // would hit this entry first.
        operations[0].m_eEntrustBS = ENTRUST_SELL;
        operations[0].m_nOffsetFlag = OFFSET_FLAG_48;
        operations[0].m_nVolume = 1000;
        operations[1].m_eEntrustBS = ENTRUST_BUY;
        operations[1].m_nOffsetFlag = OFFSET_FLAG_48;
        operations[1].m_nVolume = 1000;
        operations[2] = operations[1];  // only the first match counts
        // Carried through the steps of one case and fresh for the next. Without it the repeated
        // completion would take off another 300 and leave 400.
        utils::TStringMapSum<int> counted;
        auto order = sampleBuy(500);
        order->m_nOffsetFlag = OFFSET_FLAG_48;
        for (const auto& step : c.steps) {
            order->m_nDealtVolume = step.dealt;
            order->m_dCompleteTime = step.complete ? 1.0 : 0.0;
            order->m_nErrorId = step.errorId;
            trade.recalculateOperation(order, operations, counted);
            EXPECT_EQ(step.left, operations[1].m_nVolume);
        }
        EXPECT_EQ(1000, operations[0].m_nVolume);
        EXPECT_EQ(1000, operations[2].m_nVolume);
    }
}

TEST(TradeBase, AnOrderWithoutItsOperationChangesNothing) {
    PlainTrade trade;
    std::vector<SOperation> operations(1);
    operations[0].m_nOffsetFlag = OFFSET_FLAG_48;
    operations[0].m_nVolume = 1000;
    utils::TStringMapSum<int> counted;
    auto order = sampleBuy(500);
    order->m_nOffsetFlag = OFFSET_FLAG_49;
    trade.recalculateOperation(order, operations, counted);
    EXPECT_EQ(1000, operations[0].m_nVolume);
    // The counter stays at zero too: volume that found no operation is not booked as counted.
    EXPECT_EQ(0, counted.sum());
    std::vector<SOperation> none;
    trade.recalculateOperation(order, none, counted);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace kdservice
