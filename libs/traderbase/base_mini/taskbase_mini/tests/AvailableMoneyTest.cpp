/*
 * Tests how the order functions read an account's money: which operations are answered from the
 * available funds and which from the margin, what comes back when nothing can be read, and how the
 * slicer turns an amount into a count. A test gives the fixture's account a detail through
 * putFunds, then asks the public getMoneyOrPosition or a private member reached through the Access
 * alias. The last test also checks the log line that each read leaves, with and without a task.
 */
#include "OrderFunctionFixture.h"

#include "CommonTradeFuncTestAccess.h"

#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace kdservice {
namespace {

using Access = CCommonTradeFuncTestAccess;

class AvailableMoney : public OrderFunctionFixture {
protected:
    // Puts a fresh detail in place of the account's current one, so a second call in the same test
    // changes what later reads return.
    void putFunds(double funds, double margin) {
        auto detail = boost::make_shared<CAccountDetailV2>();
        detail->m_dAvailable = funds;
        detail->m_dEnableMargin = margin;
        m_data->setAccountDetail(detail);
    }
};

TEST_F(AvailableMoney, TheOperationChoosesFundsOrMargin) {
    // The two amounts differ so that the money returned tells which of the two fields was read.
    putFunds(12345.67, 500.5);
    const struct {
        int operation;
        const char* code;
        bool answered;
        double money;
    } cases[] = {
        {18, "600000", true, 12345.67}, {0, "600000", true, 12345.67},   {11, "600000", true, 12345.67},
        {1024, "600000", true, 12345.67}, {1006, "600000", true, 12345.67},
        {20, "600000", true, 500.5},    {1022, "600000", true, 500.5},
        // A sell orders with money only where it lends money (repurchases).
        {19, "204001", true, 12345.67}, {19, "600000", false, 0},        {1, "600000", false, 0},
    };
    for (const auto& c : cases) {
        // Starting at -1 makes the 0 of an unanswered case prove that the call wrote the result
        // and did not just leave it alone.
        double money = -1;
        EXPECT_EQ(c.answered, CCommonTradeFunc::getMoneyOrPosition(m_account, "SH", c.code, EOperationType(c.operation),
                                                                   0, money, nullptr))
            << c.operation << " " << c.code;
        EXPECT_DOUBLE_EQ(c.money, money) << c.operation << " " << c.code;
    }
}

TEST_F(AvailableMoney, NoAnswerWithoutAccountDataOrFunds) {
    double money = -1;
    EXPECT_FALSE(CCommonTradeFunc::getMoneyOrPosition(m_account, "SH", "600000", OPT_BUY, 0, money, nullptr));
    EXPECT_EQ(0, money);
    auto stranger = boost::make_shared<CAccountInfo>();
    stranger->m_strAccountId = "X9";
    // The funds go to the fixture's account only, so the second account gets no answer although
    // money is present by now.
    putFunds(100, 100);
    money = -1;
    EXPECT_FALSE(CCommonTradeFunc::getMoneyOrPosition(stranger, "SH", "600000", OPT_BUY, 0, money, nullptr));
    EXPECT_EQ(0, money);
}

TEST_F(AvailableMoney, PositionCountOfTheAlgorithmicSlicer) {
    putFunds(12345.67, 500.5);
    const struct {
        int operation;
        // The count is the amount cut down to a whole number: funds of 12345.67 give 12345 and a
        // margin of 500.5 gives 500. Operations that use neither amount give 0.
        int64_t count;
    } cases[] = {{18, 12345}, {20, 500}, {12, 0}, {10, 0}, {19, 0}, {1, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.count, Access::positionNum(param("SH", "600000", c.operation))) << c.operation;
}

// Funds that are not a number give the slicer no count: the slice is refused as of an invalid volume.
TEST_F(AvailableMoney, FundsThatAreNotANumberAreRefusedAsAnInvalidVolume) {
    putFunds(std::nan(""), 500.5);
    auto p = param("SH", "600000", 18, 5000);
    p->m_eVolumeType = 12;
    std::vector<SOperation> operations = {SOperation{48, OFFSET_FLAG_INVALID, 100000}};
    const auto slice = Access::orderNum(p, boost::make_shared<CPriceData>(), 5000, operations);
    EXPECT_EQ(paramLogTag(p) + " 单笔委托数量非法!", slice.text);
    EXPECT_EQ(0, slice.volume);
}

TEST_F(AvailableMoney, UnsetFundsReadAsNothingAndEveryReadIsLoggedUnderTheTasksTag) {
    const auto running = task();
    const std::string key = m_account->getKey();
    // Capturing starts after the task is made, so that lines written while making it cannot add to
    // the four counted below.
    utils::ScopedLogCapture log(g_KDStdLogger);
    EXPECT_EQ(0, Access::money(nullptr, key, 1621406, running));
    // This read must come before putFunds: the account has no detail yet, and that is the reason
    // its log line gives.
    EXPECT_EQ(0, Access::money(m_data, key, 1621406, nullptr));
    // DBL_MAX marks an amount that was not set. It must read as 0 and not as huge funds, while the
    // margin of the same detail stays readable.
    putFunds(DBL_MAX, 75.25);
    EXPECT_EQ(0, Access::money(m_data, key, 1621406, running));
    EXPECT_EQ(75.25, Access::money(m_data, key, 1390302, running));
    const auto lines = log.lines();
    ASSERT_EQ(4u, lines.size());
    const std::string prefix = "[" + running->logTag() + "] kdservice::CCommonTradeFunc::getMoney [getMoney] account = " + key;
    EXPECT_EQ(prefix + ", tag = 1621406, money = 0, NULL accountData", lines[0].text);
    // The brackets are empty because the second read was given no task to take a tag from.
    EXPECT_EQ("[] kdservice::CCommonTradeFunc::getMoney [getMoney] account = " + key +
                  ", tag = 1621406, money = 0, NULL accountDetail",
              lines[1].text);
    EXPECT_EQ(prefix + ", tag = 1390302, money = 75.25", lines[3].text);
    for (const auto& line : lines) EXPECT_EQ(utils::LOG_INFO, line.level);
}

}  // namespace
}  // namespace kdservice
