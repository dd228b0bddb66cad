/*
 * Checks how an algorithmic order is cut into slices: the volume of the next slice, its price
 * adjustment, and the parameter built for re-sending what an order left unfilled. The calls go
 * through CCommonTradeFuncTestAccess, and the first three tests run tables of cases whose last
 * column is the expected result. The fixture supplies the order parameter, the instrument and the
 * account, while small helpers here add the volume rule, the first operation entry and the order
 * book. Slice volumes follow from a base volume times a rate, then rounding to units and several
 * bounds, so most rows are built to make one of these steps decide the result.
 */
#include "OrderFunctionFixture.h"

#include "CommonTradeFuncTestAccess.h"

#include "utils/DateTime.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

namespace kdservice {
namespace {

using Access = CCommonTradeFuncTestAccess;

constexpr int BUY = 18;
constexpr int SELL = 19;

// What one slice is formed from.
struct SliceCase {
    const char* name;
    const char* market;
    const char* code;
    int operation;
    // Picks the base volume: with 10 it is the parameter's own volume, with 11 the remaining
    // volume. An unknown type such as 14 falls back to one unit.
    int volumeType;
    int64_t paramVolume;
    // DBL_MAX means no rate is set, so the base volume is used unscaled: 3449 gives 3400, not an
    // overflow.
    double rate;
    int64_t remaining;
    int64_t firstOperation;  // the volume of the first operation entry
    int64_t slice;
};

class SliceVolume : public OrderFunctionFixture {
protected:
    void SetUp() override {
        // A fatal assertion returns just from the function it stands in, so the wrapper is needed
        // to stop here when the base set-up fails.
        ASSERT_NO_FATAL_FAILURE(OrderFunctionFixture::SetUp());
        // The Beijing share's unit: 100, its instrument setting no minimum of its own.
        putInstrument("BJ", "830799", 0, 0);
    }
    boost::shared_ptr<CCodeOrderParam> sliced(const SliceCase& c) {
        auto p = param(c.market, c.code, c.operation, c.paramVolume);
        p->m_eVolumeType = c.volumeType;
        p->m_dVolumeRate = c.rate;
        return p;
    }
    // One-entry list whose direction matches the operation, 49 for a sell and 48 for a buy. The
    // tests expect the slice to report this same direction.
    static std::vector<SOperation> firstOperation(int operation, int64_t volume) {
        return {SOperation{operation == SELL ? 49 : 48, OFFSET_FLAG_INVALID, volume}};
    }
    // The volumes are counted in lots, best level first: 35 on the ask side stands for 3500
    // shares. Empty sides are enough for volume types that don't read the book.
    static boost::shared_ptr<CPriceData> bookQuote(std::vector<int> asks, std::vector<int> bids) {
        auto quote = boost::make_shared<CPriceData>();
        quote->m_strMarket = "SH";
        quote->m_strCode = "600000";
        quote->m_nAskVolume = std::move(asks);
        quote->m_nBidVolume = std::move(bids);
        return quote;
    }
};

// Rounding goes to the nearest unit with halves up, so 3449 becomes 3400 and 3450 becomes 3500,
// but never below one unit. Caps cut downwards instead: a first operation of 2550 leaves 2500. A
// sell keeps its odd volume when it empties the position, as 250 of 250 does, while 250 of 300 is
// cut to 200.
TEST_F(SliceVolume, RateRoundingOddLotsAndTheFirstOperation) {
    const SliceCase cases[] = {
        {"rate of the whole volume", "SH", "600000", BUY, 10, 10000, 0.3, 10000, 5000, 3000},
        {"rounded down", "SH", "600000", BUY, 10, 3449, DBL_MAX, 10000, 100000, 3400},
        {"rounded up", "SH", "600000", BUY, 10, 3450, DBL_MAX, 10000, 100000, 3500},
        {"at least one unit", "SH", "600000", BUY, 10, 40, DBL_MAX, 10000, 100000, 100},
        {"capped by the first operation, whole units", "SH", "600000", BUY, 10, 3000, DBL_MAX, 10000, 2550, 2500},
        {"odd lots: a buy takes a unit and the tail", "BJ", "830799", BUY, 10, 30, DBL_MAX, 150, 100000, 150},
        {"odd lots: a sell takes what is left", "BJ", "830799", SELL, 10, 30, DBL_MAX, 80, 100000, 80},
        {"a sell of the last part keeps its odd volume", "SH", "600000", SELL, 10, 250, DBL_MAX, 250, 250, 250},
        {"a sell before the last part is cut to units", "SH", "600000", SELL, 10, 250, DBL_MAX, 300, 250, 200},
        // A rate that would overflow 32 bits is held to the remaining volume.
        {"huge rate", "SH", "600000", BUY, 10, 1000000000000, 1e9, 5000, 100000, 5000},
        {"negative rate", "SH", "600000", BUY, 10, 5000, -2.0, 5000, 100000, 100},
        // An order's volume is 32-bit: whole units below its largest value.
        {"beyond an order's volume", "SH", "600000", BUY, 11, 0, DBL_MAX, 3000000000, 3000000000, 2147483600},
        {"an unknown volume type", "SH", "600000", BUY, 14, 5000, DBL_MAX, 5000, 100000, 100},
    };
    const auto quote = bookQuote({}, {});
    for (const auto& c : cases) {
        // Built anew for every case, because orderNum takes the list by reference and can fill it.
        auto operations = firstOperation(c.operation, c.firstOperation);
        const auto slice = Access::orderNum(sliced(c), quote, c.remaining, operations);
        // An empty text means the slice was accepted; a refusal carries its reason there.
        EXPECT_EQ("", slice.text) << c.name;
        EXPECT_EQ(c.slice, slice.volume) << c.name;
        EXPECT_EQ(c.operation == SELL ? 49 : 48, slice.direction) << c.name;
    }
}

TEST_F(SliceVolume, BaseVolumesOfTheBookAndTheOrders) {
    const auto ask35 = bookQuote({35, 1, 1, 1, 1}, {2, 2, 2, 2, 2});
    const auto noAsk = bookQuote({INT_MAX, 1, 1, 1, 1}, {});
    OrderMap three;
    OrderMap twelve;
    for (uint64_t key = 1; key <= 12; ++key) {
        (key <= 3 ? three : twelve)[key] = boost::make_shared<COrderInfo>();
        // Both maps share the first three orders, so one holds keys 1 to 3 and the other 1 to 12.
        if (key <= 3) twelve[key] = three[key];
    }
    const struct {
        const char* name;
        int volumeType;
        boost::shared_ptr<CPriceData> quote;
        // Null stands for no earlier orders and is turned into an empty map at the call.
        const OrderMap* orders;
        int64_t slice;
    } cases[] = {
        {"best ask of a share", 4, ask35, nullptr, 3500},
        {"whole ask side", 0, ask35, nullptr, 3900},
        {"two bid levels", 6, ask35, nullptr, 400},
        {"a missing ask becomes one unit", 4, noAsk, nullptr, 100},
        {"no quote, one unit", 0, nullptr, nullptr, 100},
        {"no quote, even for the parameter's volume", 10, nullptr, nullptr, 100},
        {"shrinking cap after 3 orders", 16, ask35, &three, 700},
        {"shrinking cap spent after 12 orders", 16, ask35, &twelve, 100},
    };
    for (const auto& c : cases) {
        auto p = param("SH", "600000", BUY, 5000);
        p->m_eVolumeType = c.volumeType;
        // With type 16 the cap falls by the step for each earlier order: 1000 - 3 * 100 = 700.
        // After 12 orders it would be -200, and the slice is held at one unit.
        p->m_nSingleNumMax = 1000;
        p->m_nSingleNumStep = 100;
        // INT_MAX switches the cap off; at 1000 it would cut the 3500 expected from the best ask.
        if (c.volumeType != 16) p->m_nSingleNumMax = INT_MAX;
        auto operations = firstOperation(BUY, 100000);
        const auto slice = Access::orderNum(p, c.quote, 100000, operations, c.orders ? *c.orders : OrderMap());
        EXPECT_EQ(c.slice, slice.volume) << c.name;
    }
}

// The base is 1200 * 0.7 = 840, rounded to 800. A rest below the minimum is taken along, giving
// 1200, and the single maximum is applied after that, giving 1000. A single minimum of 900 lifts
// 800 to 900. INT_MAX leaves a bound unset: as a real minimum rest it would have pulled in the
// whole 1200.
TEST_F(SliceVolume, TailRuleAndBoundsOfTheRemainingVolume) {
    const struct {
        int minRemain;
        int singleMax;
        int singleMin;
        int64_t slice;
    } cases[] = {
        {500, INT_MAX, INT_MAX, 1200},  // 840 -> 800, whose rest of 400 is below 500
        {300, INT_MAX, INT_MAX, 800},
        {500, 1000, INT_MAX, 1000},
        {INT_MAX, INT_MAX, 900, 900},
    };
    for (const auto& c : cases) {
        auto p = param("SH", "600000", BUY, 5000);
        p->m_eVolumeType = 11;
        p->m_dVolumeRate = 0.7;
        p->m_nMinRemainVolume = c.minRemain;
        p->m_nSingleNumMax = c.singleMax;
        p->m_nSingleNumMin = c.singleMin;
        auto operations = firstOperation(BUY, 100000);
        EXPECT_EQ(c.slice, Access::orderNum(p, bookQuote({}, {}), 1200, operations).volume)
            << c.minRemain << " " << c.singleMax << " " << c.singleMin;
    }
}

TEST_F(SliceVolume, NoSliceWithoutVolumeOrOperation) {
    auto operations = firstOperation(BUY, 100000);
    // INT_MAX marks a volume that was never set, which is refused rather than used as a size.
    auto p = param("SH", "600000", BUY, INT_MAX);
    p->m_eVolumeType = 10;
    EXPECT_EQ(paramLogTag(p) + " 单笔委托数量非法!", Access::orderNum(p, bookQuote({}, {}), 5000, operations).text);
    // The parameter's volume is still unset here, so this text also shows that the remaining
    // volume is checked first.
    EXPECT_EQ(paramLogTag(p) + " 剩余委托量为0!", Access::orderNum(p, bookQuote({}, {}), 0, operations).text);
    // A rate that is not a number is refused as an invalid volume, not cast into one.
    p->m_nVolume = 5000;
    p->m_dVolumeRate = std::nan("");
    const auto notANumber = Access::orderNum(p, bookQuote({}, {}), 5000, operations);
    EXPECT_EQ(paramLogTag(p) + " 单笔委托数量非法!", notANumber.text);
    EXPECT_EQ(0, notANumber.volume);
    // Clears the rate again, otherwise the calls below would be refused for the same reason.
    p->m_dVolumeRate = DBL_MAX;

    // An empty list is filled from the parameter; a parameter without candidates leaves it empty.
    std::vector<SOperation> none;
    p->m_nVolume = 300;
    const auto filled = Access::orderNum(p, bookQuote({}, {}), 300, none);
    EXPECT_EQ("", filled.text);
    ASSERT_EQ(1u, none.size());
    EXPECT_EQ(300, filled.volume);
    std::vector<SOperation> empty;
    p->m_nExtraParamType = 4096;
    const auto nothing = Access::orderNum(p, bookQuote({}, {}), 300, empty);
    EXPECT_EQ(0, nothing.volume);
    EXPECT_TRUE(empty.empty());
}

// With a start of 3, the offset of 0.02 applies once two orders exist: a buy at 10.00 moves up to
// 10.02, a sell down to 9.98. The day's limits are applied after the offset, so 10.02 becomes
// 10.01. They also hold without an offset, as 9.80 raised to 9.90 shows.
TEST_F(SliceVolume, SuperPriceFromItsStartAndTheDaysLimits) {
    putInstrument("SH", "600000", 0, 0, 0, 0.01);
    auto limits = boost::make_shared<CPriceData>();
    limits->m_dUpStopPrice = 10.01;
    limits->m_dDownStopPrice = 9.90;
    auto noLimits = boost::make_shared<CPriceData>();
    // A zero upper limit means the quote has no limits, so it must not pull prices down to 0.
    noLimits->m_dUpStopPrice = 0;
    OrderMap one{{1, boost::make_shared<COrderInfo>()}};
    OrderMap two = one;
    two[2] = boost::make_shared<COrderInfo>();
    const struct {
        const char* name;
        int operation;
        int priceType;
        double price;
        boost::shared_ptr<CPriceData> quote;
        const OrderMap* orders;
        double adjusted;
    } cases[] = {
        {"third slice of a buy", BUY, 5, 10.00, noLimits, &two, 10.02},
        {"second slice: not yet", BUY, 5, 10.00, noLimits, &one, 10.00},
        {"third slice of a sell", SELL, 5, 10.00, noLimits, &two, 9.98},
        {"a fixed price never", BUY, 11, 10.00, noLimits, &two, 10.00},
        {"above the upper limit", BUY, 5, 10.00, limits, &two, 10.01},
        {"below the lower limit", SELL, 5, 9.80, limits, &one, 9.90},
        {"rounded to the tick", BUY, 5, 10.004, noLimits, &one, 10.00},
        {"a direct repayment stays as given", 25, 5, 10.123456, limits, &two, 10.123456},
    };
    for (const auto& c : cases) {
        auto p = param("SH", "600000", c.operation, 1000, c.priceType);
        p->m_nSuperPriceStart = 3;
        p->m_dSuperPriceValue = 0.02;
        // The map is dereferenced unchecked, so every row needs one. The tolerance absorbs
        // floating-point error from adding the offset.
        EXPECT_NEAR(c.adjusted, Access::adjustAlgorithmPrice(c.price, c.quote, p, *c.orders), 1e-9) << c.name;
    }
}

// A set bound shows its time of day without the date.
TEST(ValidTimeText, AnUnsetBoundShowsAsDashes) {
    EXPECT_EQ("--", validTimeText(INT_MAX));
    EXPECT_EQ("09:30:00", validTimeText(static_cast<int>(utils::d8_datetimeToSecond(20260302, 93000))));
}

// The rest is 1000 - 900 = 100 and goes out whole: volume type 10 with rate 1.0 replaces the
// source's type 4 and 0.3, which would slice it again. The price type comes from the unfilled
// rule, 13 instead of 5.
TEST_F(SliceVolume, RedispatchParametersOfAnUnfilledRest) {
    auto source = param("SH", "600000", BUY, 5000, 5);
    source->m_eOrderType = EOrderType(1);
    source->m_eUndealtEntrustRule = EPriceType(13);
    source->m_dPriceRangeMin = 10.0;
    source->m_dPriceRangeMax = 10.5;
    source->m_dSuperPriceValue = 0.05;
    source->m_dUndealtSuperPriceValue = 0.02;
    source->m_eVolumeType = 4;
    source->m_dVolumeRate = 0.3;
    source->m_nMaxOrderCount = 9;
    source->m_dCancelDelay = 3.5;
    auto order = boost::make_shared<COrderInfo>();
    order->m_nVolume = 1000;
    order->m_nDealtVolume = 900;

    // The flag decides the pricing: false keeps the source's price range and drops the super
    // price, true opens the range to 0 up to 9999999 and takes the separate unfilled super price,
    // 0.02 instead of 0.05.
    const auto undeal = Access::undealParam(source, order, false);
    const auto undealt = Access::undealParam(source, order, true);
    for (const auto& rest : {undeal, undealt}) {
        EXPECT_EQ(13, rest->m_ePriceType);
        EXPECT_EQ(100, rest->m_nVolume);
        EXPECT_EQ(10, rest->m_eVolumeType);
        EXPECT_EQ(1.0, rest->m_dVolumeRate);
        EXPECT_EQ(9, rest->m_nMaxOrderCount);
        EXPECT_EQ(3.5, rest->m_dCancelDelay);
        EXPECT_EQ(source->m_accountInfo, rest->m_accountInfo);
    }
    EXPECT_EQ(10.0, undeal->m_dPriceRangeMin);
    EXPECT_EQ(10.5, undeal->m_dPriceRangeMax);
    EXPECT_EQ(0.0, undeal->m_dSuperPriceValue);
    EXPECT_EQ(0.0, undealt->m_dPriceRangeMin);
    EXPECT_EQ(9999999.0, undealt->m_dPriceRangeMax);
    EXPECT_EQ(0.02, undealt->m_dSuperPriceValue);
    // Without an order there is no rest, so the volume is 0 and the call still returns a
    // parameter.
    EXPECT_EQ(0, Access::undealParam(source, nullptr, false)->m_nVolume);
    EXPECT_EQ(5, source->m_ePriceType) << "the task's parameter is left as it was";
}

}  // namespace
}  // namespace kdservice
