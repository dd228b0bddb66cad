#include "OrderFunctionFixture.h"

#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

namespace kdservice {
namespace {

using WholeOrderEntries = OrderFunctionFixture;

// A close of today's cu2603 long position of 100 comes in two entries of the single-order cap of 60:
// two orders at one price. The task (never run) refuses both before tagging them.
TEST_F(WholeOrderEntries, EveryEntryIsOrderedAtOnePriceAndUntaggedRefusalsStayOutOfTheMap) {
    putInstrument("SF", "cu2603", 0, 60);
    auto p = param("SF", "cu2603", 6, 100);
    p->m_dPrice = 70120.0;
    OrderMap orders;
    int outcome = -1;
    utils::ScopedLogCapture log(g_KDStdLogger);
    const std::string text = CCommonTradeFunc::ordinaryTrade(p, nullptr, task(), {}, orders, outcome);
    const auto tries = log.matching("try order, ");
    ASSERT_EQ(2u, tries.size());
    EXPECT_NE(std::string::npos, tries[0].text.find("price = 70120, volume = 60")) << tries[0].text;
    EXPECT_NE(std::string::npos, tries[1].text.find("price = 70120, volume = 40")) << tries[1].text;
    EXPECT_EQ(2u, log.matching("order fail, ").size());
    EXPECT_EQ(2, outcome) << "every order refused";
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(orders.empty());
}

}  // namespace
}  // namespace kdservice
