/*
 * Checks how an order gets its price, from the decimal places of a tick up to an order accepted by
 * the counter. A raw price is chosen by operation, price type and quote in getOrderPrice, then
 * adjustOrdinaryPrice moves it by the offset, holds it within the day's limits and rounds it.
 * PricePrecision supplies instruments and a classifier for the fallback ticks, and OrderPrice adds
 * a tick of 0.01 for 600000. DBL_MAX stands throughout for a value that is not given. The last
 * test runs the steps in their real order through a task.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "CommonTradeFuncTestAccess.h"
#include "InstrumentFixture.h"
#include "TaskFixture.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cfloat>
#include <cmath>
#include <string>

namespace kdservice {
namespace {

TEST(PriceTickDigits, DecimalPlacesOfTheTick) {
    // A missing tick, DBL_MAX, falls back to 2 digits. One third has no last decimal, so the
    // search stops at 11. A tick above 1 still shows its fraction: 2.5 gives 1.
    const struct {
        double tick;
        int digits;
    } cases[] = {
        {0.01, 2}, {0.005, 3}, {0.2, 1}, {1, 0}, {DBL_MAX, 2}, {1.0 / 3, 11}, {0.0001, 4}, {2.5, 1},
        // Scaled far beyond the range of an int: the fraction is still found.
        {3e9 + 0.5, 1}, {0.00005, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(c.digits, getPriceTickDigits(c.tick)) << c.tick;
}

TEST(PriceRegion, OpenEndsAndTolerance) {
    // DBL_MAX on either side leaves that side open. A closed bound forgives 0.000005 but not
    // 0.0001, so noise from rounding passes while a real step outside does not.
    EXPECT_TRUE(CCommonTradeFuncTestAccess::isInRegion(5, DBL_MAX, DBL_MAX));
    EXPECT_TRUE(CCommonTradeFuncTestAccess::isInRegion(5.000005, 4, 5));
    EXPECT_FALSE(CCommonTradeFuncTestAccess::isInRegion(5.0001, 4, 5));
    EXPECT_FALSE(CCommonTradeFuncTestAccess::isInRegion(3.9999, 4, DBL_MAX));
    EXPECT_TRUE(CCommonTradeFuncTestAccess::isInRegion(-100, DBL_MAX, 5));
}

TEST(PriceAdjustment, OperationsWhosePriceStaysAsGiven) {
    for (const int operation : {25, 26, 27, 40, 41, 51, 52, 55, 56, 1004, 1005, 1021, 1024, 1090, 1091, 1109, 1112}) {
        EXPECT_FALSE(CCommonTradeFuncTestAccess::needAdjustPrice(operation)) << operation;
    }
    // 1022 and 1089 sit right beside the unadjusted 1021 and 1090, so the exceptions must not be
    // widened into ranges.
    for (const int operation : {18, 19, 1022, 1089, 57}) EXPECT_TRUE(CCommonTradeFuncTestAccess::needAdjustPrice(operation));
}

// There is no pattern for 600000 or 000001 here, so those codes show what a market gives to an
// unclassified instrument. IF and CFFEX share one market number and must therefore round alike.
const char* const kClassifier =
    "market SH 0\nmarket SZ 1\nmarket IF 2\nmarket CFFEX 2\nmarket SF 3\nmarket DF 4\nmarket SHO 7\n"
    "market HGT 8\nmarket IFO 19\nmarket SZO 67\nmarket BJ 70\n"
    "stock 100004 SH 51####\nstock 126 SH 204###\n"
    "option 100053 IFO IO*\n";

// Instruments of the test's instrument centre, the classifier above for those without.
class PricePrecision : public InstrumentFixture {
protected:
    // A failure in the base set-up ends this one too, before the classifier is touched.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstrumentFixture::SetUp());
        setClassifierTable(kClassifier);
    }
    void TearDown() override {
        // The classifier is one object for the whole process, so the regular table is loaded again
        // before the base is torn down. The path is relative and depends on the working directory
        // of the test run.
        utils::CSingletonT<StockTypeCenter>::instance()->load("../config/stocktypes.txt");
        InstrumentFixture::TearDown();
    }
    // Sets nothing but the tick; the other fields of the instrument keep their defaults.
    void putTick(const std::string& market, const std::string& code, double tick) {
        auto instrument = std::make_shared<CInstrumentDetail>();
        instrument->m_dPriceTick = tick;
        instruments().put(market, code, instrument);
    }
};

TEST_F(PricePrecision, RoundsHalfUpToTheInstrumentsTick) {
    putTick("SH", "600000", 0.01);
    putTick("SH", "600001", 0);
    putTick("HGT", "00700", 0.01);
    // At a tick of 0.01, 10.004 goes down to 10.00 and 10.005 up to 10.01. A tick of 0 means no
    // rounding, not a fallback. HGT has a tick filed and is still left alone, so the market
    // decides before the tick does. DBL_MAX passes through as no price.
    const struct {
        const char* market;
        const char* code;
        double price;
        double rounded;
    } cases[] = {
        {"SH", "600000", 10.004, 10.00}, {"SH", "600000", 10.005, 10.01}, {"SH", "600000", DBL_MAX, DBL_MAX},
        {"SH", "600001", 10.004, 10.004},  // tick 0
        {"HGT", "00700", 10.004, 10.004}, {"SSEHKEX", "00700", 1.23456, 1.23456}, {"HK", "00700", 1.23456, 1.23456},
        {"SGT", "00700", 1.23456, 1.23456},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.rounded, CCommonTradeFunc::getPriceByPrecision(c.market, c.code, c.price))
            << c.market << c.code << " " << c.price;
    }
}

TEST_F(PricePrecision, FallbackTicksWithoutInstrumentDetail) {
    // The product letters are matched by case: cu rounds 12345 to 12350 in tens, but CU keeps
    // 12344. IF2603 has a tick of 0.2, so 3500.33 is 17501.65 ticks and becomes 17502, or 3500.4.
    // For SZO the leading digits count: 90 and 91 keep four decimals, while 92 and the too short
    // "9" keep three. The repurchase 204001 moves in 0.005: 1.6036 is 320.72 ticks and becomes
    // 321, or 1.605. An unknown market rounds to 0.01.
    const struct {
        const char* market;
        const char* code;
        double price;
        double rounded;
    } cases[] = {
        {"SF", "cu2603", 12344.0, 12340.0},  {"SF", "cu2603", 12345.0, 12350.0}, {"SF", "au2606", 500.03, 500.05},
        {"SF", "zn2603", 20002.4, 20000.0},  {"SF", "ag2606", 5000.4, 5000.0},   {"SF", "CU2603", 12344.4, 12344.0},
        {"IF", "TF2603", 100.003, 100.004},  {"IF", "IF2603", 3500.33, 3500.4},   {"CFFEX", "IF2603", 3500.33, 3500.4},
        {"IF", "IO2603-C-4000", 12.343, 12.34},  // an option: the ticks of "IFO"
        {"DF", "m2605", 3000.4, 3000.0},     {"SHO", "10009001", 0.12344, 0.1234},
        {"SZO", "90000001", 0.12344, 0.1234}, {"SZO", "91000001", 0.12344, 0.1234}, {"SZO", "92000001", 0.12344, 0.123},
        {"SZO", "9", 0.12344, 0.123},        {"SH", "510050", 2.5004, 2.500},      {"SH", "204001", 1.6036, 1.605},
        {"SH", "600000", 10.004, 10.00},     {"SZ", "000001", 10.004, 10.00},      {"BJ", "830799", 10.004, 10.00},
        {"XX", "1", 10.004, 10.00},
    };
    for (const auto& c : cases) {
        // A tolerance is used because a whole number of ticks times a decimal tick may differ from
        // the literal in its last bits.
        EXPECT_NEAR(c.rounded, CCommonTradeFunc::getPriceByPrecision(c.market, c.code, c.price), 1e-9)
            << c.market << " " << c.code << " " << c.price;
    }
}

// The account id and the instrument end up in the error texts, so the tag expected in the tests
// below depends on these values.
boost::shared_ptr<CCodeOrderParam> pricedParam(int operation, int priceType, double price = DBL_MAX) {
    auto param = boost::make_shared<CCodeOrderParam>();
    param->m_accountInfo = boost::make_shared<CAccountInfo>();
    param->m_accountInfo->m_strAccountId = "A1";
    param->m_strMarket = "SH";
    param->m_strCode = "600000";
    param->m_eOperationType = EOperationType(operation);
    param->m_ePriceType = EPriceType(priceType);
    param->m_dPrice = price;
    return param;
}

boost::shared_ptr<CPriceData> quoteAt(double last, double upStop = DBL_MAX, double downStop = DBL_MAX,
                                      const std::string& market = "SH") {
    auto quote = boost::make_shared<CPriceData>();
    quote->m_strMarket = market;
    quote->m_strCode = "600000";
    quote->m_dLastPrice = last;
    quote->m_dUpStopPrice = upStop;
    quote->m_dDownStopPrice = downStop;
    // The distance of 0.013 puts the three prices on different ticks: with a last price of 10.111
    // the ask is 10.124 and rounds to 10.12, the bid is 10.098 and rounds to 10.10, and the last
    // price rounds to 10.11. The result thus shows which one was used.
    quote->m_dAskPrice[0] = last + 0.013;
    quote->m_dBidPrice[0] = last - 0.013;
    return quote;
}

class OrderPrice : public PricePrecision {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PricePrecision::SetUp());
        // Filed for SH only; the same code on another market still takes its fallback tick.
        putTick("SH", "600000", 0.01);
    }
};

TEST_F(OrderPrice, ByOperationPriceTypeAndQuote) {
    const std::string tag = "[A1] [SH600000] ";
    // A price of -1 means that the output was left untouched. Price type 42 demands a price in the
    // parameter but then takes the ask: 12.0 is given and 10.12 comes out. Type 49 uses the given
    // price itself, 10.016 rounded to 10.02. Type 11 without a price fails only after DBL_MAX has
    // been written to the output, unlike 42 and 49. The agreement repurchase is multiplied by 100,
    // 1.5 to 150, except when the price is missing.
    const struct {
        const char* name;
        int operation;
        int priceType;
        double paramPrice;
        bool withQuote;
        bool ok;
        double price;
        std::string error;
    } cases[] = {
        {"combination orders leave the prices", 1090, 5, 1.0, false, true, -1, ""},
        {"transfers leave the prices", 51, 11, 1.0, true, true, -1, ""},
        {"quote repurchase, unrounded", 1032, 5, 1.2345, false, true, 1.2345, ""},
        {"cash bond, unrounded", 1053, 5, 99.1234, false, true, 99.1234, ""},
        {"agreement repurchase per hundred", 1045, 5, 1.5, false, true, 150, ""},
        {"agreement repurchase without price", 1045, 5, DBL_MAX, false, true, DBL_MAX, ""},
        {"last price needs a quote", OPT_BUY, 5, 10.0, false, false, -1, tag + "[5] 当前价格无效!"},
        {"fixed price without quote", OPT_BUY, 11, 10.004, false, true, 10.00, ""},
        {"fixed price needs a price", OPT_BUY, 11, DBL_MAX, false, false, DBL_MAX, tag + "[11] 当前委托价格无效!"},
        {"a transfer needs none", 1004, 11, DBL_MAX, false, true, DBL_MAX, ""},
        {"market price needs the param's price", OPT_BUY, 42, DBL_MAX, true, false, -1, tag + "[42] 当前价格无效"},
        {"price type 49 too", OPT_BUY, 49, DBL_MAX, true, false, -1, tag + "[49] 当前价格无效"},
        {"price type 49 with a price", OPT_BUY, 49, 10.016, true, true, 10.02, ""},
        {"market price from the quote", OPT_BUY, 42, 12.0, true, true, 10.12, ""},
        {"last price from the quote", OPT_BUY, 5, 12.0, true, true, 10.11, ""},
        {"bid price for a sell", OPT_SELL, 13, DBL_MAX, true, true, 10.10, ""},
    };
    for (const auto& c : cases) {
        const auto param = pricedParam(c.operation, c.priceType, c.paramPrice);
        const auto quote = c.withQuote ? quoteAt(10.111) : nullptr;
        // Both outputs start at a value that no row produces, to tell an untouched price from a
        // written one.
        double price = -1;
        double rawPrice = -1;
        std::string error = "before";
        EXPECT_EQ(c.ok, CCommonTradeFunc::getOrderPrice(param, quote, price, rawPrice, error, nullptr)) << c.name;
        EXPECT_NEAR(c.price, price, 1e-9) << c.name;
        // Compared exactly, since both outputs must hold the same value even where the price was
        // rounded.
        EXPECT_EQ(price, rawPrice) << c.name;
        // On success the error text must not be touched, so a caller has to go by the return value
        // and not by an empty text.
        EXPECT_EQ(c.ok ? "before" : c.error, error) << c.name;
    }
}

TEST_F(OrderPrice, OwnPriceAtMarketOnBeijing) {
    // On BJ, type 42 takes the parameter's own 10.004, rounded to 10.00, and not the quote's ask
    // of 10.513. The parameter's market decides this, as the quote still says SH.
    auto param = pricedParam(OPT_BUY, 42, 10.004);
    param->m_strMarket = "BJ";
    double price = 0;
    double rawPrice = 0;
    std::string error;
    ASSERT_TRUE(CCommonTradeFunc::getOrderPrice(param, quoteAt(10.5), price, rawPrice, error, nullptr)) << error;
    EXPECT_NEAR(10.00, price, 1e-9);
}

TEST_F(OrderPrice, OrdinaryPriceMovesByTheOffsetWithinTheLimits) {
    // A buy adds the offset and a sell subtracts it: 10.00 + 0.05 is cut to the upper limit 10.02,
    // and 10.00 - 0.05 is raised to the lower limit 9.98. Limits of 0 count as missing, like
    // DBL_MAX. Fixed and market prices skip the limits as well as the offset: 10.304 becomes 10.30
    // although the upper limit is 10.02. The fund subscription is not even rounded.
    const struct {
        const char* name;
        int operation;
        int priceType;
        double offset;
        double upStop;
        double downStop;
        double price;
        double adjusted;
    } cases[] = {
        {"buy capped at limit-up", OPT_BUY, 5, 0.05, 10.02, 9.0, 10.00, 10.02},
        {"sell floored at limit-down", OPT_SELL, 5, 0.05, 11.0, 9.98, 10.00, 9.98},
        {"limits of 0 are ignored", OPT_BUY, 5, 0.05, 0, 0, 10.00, 10.05},
        {"sell moves down", OPT_SELL, 5, 0.05, DBL_MAX, DBL_MAX, 10.00, 9.95},
        {"no offset, rounded", OPT_BUY, 5, DBL_MAX, DBL_MAX, DBL_MAX, 10.004, 10.00},
        {"fund subscription unchanged", 26, 5, 0.05, 10.02, 9.0, 10.003, 10.003},
        {"fixed price only rounded", OPT_BUY, 11, 0.05, 10.02, 9.0, 10.304, 10.30},
        {"market price only rounded", OPT_BUY, 42, 0.05, 10.02, 9.0, 10.304, 10.30},
    };
    for (const auto& c : cases) {
        auto param = pricedParam(c.operation, c.priceType);
        param->m_dSuperPriceValue = c.offset;
        EXPECT_NEAR(c.adjusted, CCommonTradeFunc::adjustOrdinaryPrice(c.price, quoteAt(10, c.upStop, c.downStop), param),
                    1e-9)
            << c.name;
    }
    // Without a quote the offset still applies and the sum is rounded: 10.004 + 0.05 = 10.054
    // becomes 10.05.
    auto param = pricedParam(OPT_BUY, 5);
    param->m_dSuperPriceValue = 0.05;
    EXPECT_NEAR(10.05, CCommonTradeFunc::adjustOrdinaryPrice(10.004, nullptr, param), 1e-9) << "no quote, no limits";
}

TEST_F(OrderPrice, CurrentPriceOfAPriceTypeMovedByTheOffset) {
    // The base is the price before the offset. For a buy at the last price the base is 10.11 and
    // the price 10.16; a sell goes down to 10.06. Type 11 returns the third argument, 10.003,
    // without rounding it. HGT keeps both values unrounded.
    const struct {
        const char* name;
        int priceType;
        const char* market;
        bool isBuy;
        double offset;
        double price;
        double base;
    } cases[] = {
        {"specified price as given", 11, "SH", true, 0.05, 10.003, 10.003},
        {"last price plus offset", 5, "SH", true, 0.05, 10.16, 10.11},
        {"last price minus offset for a sell", 5, "SH", false, 0.05, 10.06, 10.11},
        {"no offset", 5, "SH", true, DBL_MAX, 10.11, 10.11},
        {"market price keeps no offset", 42, "SH", true, 0.05, 10.12, 10.12},
        {"HGT unrounded", 5, "HGT", true, 0.05, 10.161, 10.111},
    };
    for (const auto& c : cases) {
        double price = 0;
        double base = 0;
        CCommonTradeFunc::getCurrentPrice(EPriceType(c.priceType), quoteAt(10.111, DBL_MAX, DBL_MAX, c.market), 10.003,
                                          c.isBuy, c.offset, price, base);
        EXPECT_NEAR(c.price, price, 1e-9) << c.name;
        EXPECT_NEAR(c.base, base, 1e-9) << c.name;
    }
    // Only the base is checked here: DBL_MAX tells the caller that there was nothing to price
    // from.
    double price = 0;
    double base = 0;
    CCommonTradeFunc::getCurrentPrice(EPriceType(5), nullptr, 10.0, true, 0.05, price, base);
    EXPECT_EQ(DBL_MAX, base) << "no quote, no price";
}

// An order built from a 600000.SH parameter and priced on the host feed's snapshot reaches the
// counter through the task.
using OrderFunctionsEndToEnd = TaskFixture;

TEST_F(OrderFunctionsEndToEnd, BuiltAndPricedOrderIsAcceptedByTheCounter) {
    const auto quote = m_feed->snapshot(m_feed->size() - 1);
    ASSERT_TRUE(quote);
    const auto instrument = m_feed->instrument();

    auto param = orderParam("SH", "600000", 200);
    param->m_accountInfo = sampleAccount();
    param->m_eOperationType = OPT_BUY;
    param->m_ePriceType = EPriceType(0);  // the fifth ask
    // Not a multiple of 0.01, so the price lands on such a tick only if it is rounded after the
    // offset is added.
    param->m_dSuperPriceValue = 0.013;
    double price = 0;
    double rawPrice = 0;
    std::string error;
    ASSERT_TRUE(CCommonTradeFunc::getOrderPrice(param, quote, price, rawPrice, error, nullptr)) << error;
    // Has to follow getOrderPrice, whose result does not include the offset yet.
    price = CCommonTradeFunc::adjustOrdinaryPrice(price, quote, param);

    auto order = boost::make_shared<COrderInfo>();
    order->m_eEntrustBS = ENTRUST_BUY;
    order->m_nVolume = 200;
    order->m_dPrice = price;
    // Called after the price is set; the checks below read the price back from the order and so
    // also cover what this call does to it.
    CCommonTradeFunc::genOrderInfo(order, param);
    // A valid price is a whole number of ticks, so the quotient must lie next to its nearest
    // integer.
    const double ticks = order->m_dPrice / instrument->m_dPriceTick;
    EXPECT_NEAR(std::round(ticks), ticks, 1e-6) << order->m_dPrice;
    EXPECT_GE(order->m_dPrice, instrument->m_dDownStopPrice - 1e-9);
    EXPECT_LE(order->m_dPrice, instrument->m_dUpStopPrice + 1e-9);

    const auto task = makeTask(TASK_STATUS_RUNNING, 0, 0, {param});
    attachLogic(task);
    std::vector<utils::KDError> outcomes;
    // The outcomes are captured by reference and read right after this block, so the test counts
    // on the callback having run by the time onStrand returns.
    onStrand([&] {
        task->order_async(order, [&](boost::shared_ptr<IData>, const utils::KDError& e) { outcomes.push_back(e); });
    });
    // Exactly one outcome is expected; a second call of the callback would fail here as well.
    ASSERT_EQ(1u, outcomes.size());
    EXPECT_TRUE(outcomes[0].isSuccess()) << outcomes[0].errorMsg();
    // Looks at the counter itself, since a successful callback alone would not show that the order
    // arrived, and arrived once.
    ASSERT_EQ(1u, m_counter->orders("sample_account").size());
}

}  // namespace
}  // namespace kdservice
