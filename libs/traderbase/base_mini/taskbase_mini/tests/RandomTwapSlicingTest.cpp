/*
 * Checks the arithmetic that turns the rest of a parent order and a given random number into the
 * volume of the next slice. Table rows set bounds, or a plan and a rate, on a parameter and
 * compare the text and volume that come back; the random number is passed in, so each result is
 * exact. Share 600000 shows rounding to units of 100, share 830799 shows odd lots, which stay
 * unrounded. The last test covers the count of slices already sent.
 */
#include "OrderFunctionFixture.h"

#include "CommonTradeFuncTestAccess.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <vector>

namespace kdservice {
namespace {

using Access = CCommonTradeFuncTestAccess;

constexpr int BUY = 18;

class RandomTwapVolume : public OrderFunctionFixture {
protected:
    void SetUp() override {
        // A fatal failure in the base set-up only returns from that function; the macro also
        // leaves this one, so no instrument is put into a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(OrderFunctionFixture::SetUp());
        // The Beijing share's unit: 100, its instrument setting no minimum of its own.
        putInstrument("BJ", "830799", 0, 0);
    }
    // The entry's volume is a further cap on a random slice. The table below uses 100000, more
    // than any of its targets, so the entry decides nothing there.
    static std::vector<SOperation> firstOperation(int64_t volume) {
        return {SOperation{48, OFFSET_FLAG_INVALID, volume}};
    }
};

// The target is the minimum plus the remainder of the random number by the width of the bounds,
// rounded to the nearest unit with halves up: 100 + 250 % 400 = 350 gives 400, and 100 + 1234 %
// 400 = 134 gives 100.
TEST_F(RandomTwapVolume, TheRandomTargetLiesBetweenTheBoundsAndIsCutToTheRest) {
    const struct {
        const char* name;
        const char* market;
        const char* code;
        // INT_MAX in either bound means that it is not set; a missing minimum then counts as 0.
        int minimum;
        int maximum;
        // The remainder must not be negative, though % keeps the sign in C++: -250 by 400 counts
        // as 150, so the target is 250 and the slice 300.
        int random;
        int64_t remaining;
        // With odd lots a tail too small for an order of its own joins the slice: 180 of 250 would
        // leave 70, so all 250 go, while 120 leaves 130 and stays 120.
        int64_t slice;
    } cases[] = {
        {"350 rounds up", "SH", "600000", 100, 500, 250, 1000, 400},
        {"134 rounds down", "SH", "600000", 100, 500, 1234, 1000, 100},
        {"a negative number counts by its remainder: 250", "SH", "600000", 100, 500, -250, 1000, 300},
        {"the smallest negative number: 452", "SH", "600000", 100, 500, INT_MIN, 1000, 500},
        {"equal bounds give the minimum", "SH", "600000", 300, 300, 77, 1000, 300},
        {"equal bounds of 0 give one unit", "SH", "600000", 0, 0, 77, 1000, 100},
        {"no bounds give one unit", "SH", "600000", INT_MAX, INT_MAX, 77, 1000, 100},
        {"minimum 0 without maximum gives one unit", "SH", "600000", 0, INT_MAX, 77, 1000, 100},
        {"a minimum alone draws above it", "SH", "600000", 200, INT_MAX, 1234, 100000, 1400},
        {"a maximum alone draws from 0", "SH", "600000", INT_MAX, 500, 250, 1000, 300},
        {"a draw of 0 is still one unit", "SH", "600000", INT_MAX, 500, 1000, 1000, 100},
        {"a minimum above the maximum gives the minimum", "SH", "600000", 400, 200, 77, 1000, 400},
        {"odd lots: a tail below one unit joins", "BJ", "830799", 180, 180, 0, 250, 250},
        {"odd lots: a tail of a unit stays", "BJ", "830799", 120, 120, 0, 250, 120},
        {"odd lots: a draw of 0 is no slice", "BJ", "830799", INT_MAX, 500, 1000, 250, 0},
        {"odd lots: a negative number is no slice below 0", "BJ", "830799", INT_MAX, 500, -1, 1000, 499},
        {"whole units below the rest", "SH", "600000", 300, 300, 0, 250, 200},
    };
    for (const auto& c : cases) {
        auto p = param(c.market, c.code, BUY, 100000);
        p->m_nSingleNumMin = c.minimum;
        p->m_nSingleNumMax = c.maximum;
        auto operations = firstOperation(100000);
        const auto slice = Access::randOrderNum(p, c.remaining, c.random, operations);
        EXPECT_EQ("", slice.text) << c.name;
        EXPECT_EQ(c.slice, slice.volume) << c.name;
    }
}

// A kept entry of 250 cuts the target of 350, and whole units make that 200; with an empty list
// the same draw gives 400 and fills the list. With nothing left the call answers with a text
// before it looks for operations.
TEST_F(RandomTwapVolume, TheRandomSliceTakesTheFirstOperationAndFindsOperationsOnlyWhenNoneAreKept) {
    auto p = param("SH", "600000", BUY, 1000);
    p->m_nSingleNumMin = 100;
    p->m_nSingleNumMax = 500;
    auto kept = firstOperation(250);
    EXPECT_EQ(200, Access::randOrderNum(p, 1000, 250, kept).volume) << "cut to the entry, whole units";
    EXPECT_EQ(1u, kept.size());
    std::vector<SOperation> found;
    EXPECT_EQ(400, Access::randOrderNum(p, 1000, 250, found).volume);
    EXPECT_FALSE(found.empty()) << "the list is kept for the next call";
    std::vector<SOperation> none;
    EXPECT_EQ(paramLogTag(p) + " 剩余委托量为0!", Access::randOrderNum(p, 0, 250, none).text);
    EXPECT_TRUE(none.empty());
}

// The share is the rest divided by the planned slices not yet sent. The random number's remainder
// by share times rate is subtracted when the number is odd and added when even: 10000 / 10 = 1000,
// 777 % 200 = 177, so 823 becomes 800.
TEST_F(RandomTwapVolume, TheTimeWeightedShareAndItsDeviation) {
    OrderMap fourSent;
    OrderMap tenSent;
    for (uint64_t key = 1; key <= 10; ++key) {
        tenSent[key] = boost::make_shared<COrderInfo>();
        if (key <= 4) fourSent[key] = tenSent[key];
    }
    const struct {
        const char* name;
        int planned;
        // Zero, negative and DBL_MAX rates switch the deviation off; a huge one is limited by the
        // share, so the slice cannot turn negative.
        double rate;
        int random;
        const OrderMap* orders;
        int64_t remaining;
        int64_t slice;
    } cases[] = {
        {"an odd number moves down: 823", 10, 0.2, 777, nullptr, 10000, 800},
        {"an even number moves up: 1178", 10, 0.2, 778, nullptr, 10000, 1200},
        {"a negative odd number moves up: 1177", 10, 0.2, -777, nullptr, 10000, 1200},
        {"no rate, the even share", 10, 0.0, 777, nullptr, 10000, 1000},
        {"an unset rate, the even share", 10, DBL_MAX, 777, nullptr, 10000, 1000},
        {"a negative rate, the even share", 10, -0.5, 777, nullptr, 10000, 1000},
        {"a huge rate stays below the share: 1000 - 777", 10, 1e300, 777, nullptr, 10000, 200},
        {"four of ten sent", 10, 0.0, 777, &fourSent, 6000, 1000},
        {"all sent: the whole rest, unmoved", 10, 0.2, 777, &tenSent, 6000, 6000},
        {"more sent than planned", 4, 0.2, 777, &tenSent, 6000, 6000},
        {"no plan: a share of 0 is one unit", INT_MAX, 0.2, 777, nullptr, 10000, 100},
    };
    for (const auto& c : cases) {
        auto p = param("SH", "600000", BUY, 10000);
        p->m_nMaxOrderCount = c.planned;
        p->m_dVolumeRate = c.rate;
        const auto slice = Access::twapOrderNum(p, c.remaining, c.random, c.orders ? *c.orders : OrderMap());
        EXPECT_EQ("", slice.text) << c.name;
        EXPECT_EQ(c.slice, slice.volume) << c.name;
        EXPECT_EQ(48, slice.direction) << c.name;
    }
    auto beijing = param("BJ", "830799", BUY, 10000);
    beijing->m_nMaxOrderCount = INT_MAX;
    EXPECT_EQ(0, Access::twapOrderNum(beijing, 10000, 777).volume) << "odd lots keep a share of 0";
    beijing->m_nMaxOrderCount = 1;
    EXPECT_EQ(1150, Access::twapOrderNum(beijing, 1150, 777).volume);
}

TEST_F(RandomTwapVolume, SlicesSentAreThoseNeitherRefusedBeforeSendingNorHandedOn) {
    OrderMap orders;
    uint64_t key = 0;
    const auto add = [&](int errorId, bool handedOn) {
        auto order = boost::make_shared<COrderInfo>();
        order->m_nErrorId = errorId;
        order->m_bUndealtDispatched = handedOn;
        orders[++key] = order;
    };
    // These error ids mark orders that never went out, so they use up no planned slice; 100004
    // below does, because that order was sent first.
    for (const int notSent : {100000, 100001, 100002, 100009, 100011}) add(notSent, false);
    add(0, true);
    EXPECT_EQ(0, CCommonTradeFunc::getTWapOrderCount(orders));
    add(0, false);
    add(100004, false);  // refused by the broker after sending
    EXPECT_EQ(2, CCommonTradeFunc::getTWapOrderCount(orders));
    EXPECT_EQ(0, CCommonTradeFunc::getTWapOrderCount({}));
}

}  // namespace
}  // namespace kdservice
