/*
 * Checks how order parameters are turned into the types a broker understands: price types from the
 * operation, price type and market, and entrust types from the account type and operation. The
 * table tests need no setup, as each row is one call with plain numbers cast to the enumerations.
 * The Hong Kong tests and the market-order tests depend on state put in place first, such as
 * instruments, an exchange status or a test clock.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "AccountStatusFixture.h"
#include "CommonTradeFuncTestAccess.h"

#include "HostPrimitive.h"
#include "bson/BSONObjBuilder.h"
#include "utils/Clock.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <optional>
#include <string>

namespace kdservice {
namespace {

// Builds a parameter with a fixed code, since the rows vary only the market, price type, operation
// and futures variant.
boost::shared_ptr<CCodeOrderParam> param(const std::string& market, int priceType, int operation = OPT_BUY,
                                         std::optional<int> futuresVariant = std::nullopt) {
    auto p = boost::make_shared<CCodeOrderParam>();
    p->m_strMarket = market;
    p->m_strCode = "C1";
    p->m_ePriceType = EPriceType(priceType);
    p->m_eOperationType = EOperationType(operation);
    // Without a variant the extra parameters stay as constructed, so the rows can tell a missing
    // field from one that holds a number.
    if (futuresVariant) {
        bson::BSONObjBuilder extras;
        extras.append("67108864", *futuresVariant);
        p->m_extraParams = extras.obj();
    }
    return p;
}

// The row for -1 shows the fallback: an operation without an entry gets 50, the same type as an
// ordinary buy.
TEST(BrokerPriceTypes, OperationTable) {
    const struct {
        int operation;
        int type;
    } cases[] = {
        {1066, 153}, {1092, 159}, {1096, 163}, {1090, 50}, {18, 50},   {51, 58},    {52, 59},
        {1032, 61},  {1036, 65},  {26, 79},    {1112, 81}, {1045, 144}, {1046, 145}, {1051, 150},
        {1065, 152}, {1076, 163}, {1077, 146}, {1089, 164}, {1088, 180}, {1108, 187}, {1131, 191},
        {1183, 216}, {2601, 217}, {2602, 218}, {2603, 50}, {1013, 122}, {1104, 143}, {-1, 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type, CCommonTradeFunc::getBrokerPriceType(EOperationType(c.operation))) << c.operation;
    }
}

// Price types 25 and 5 have no entry here and fall back to 50. Type 25 does have one in the stock
// option table further down, where it gives 138, so the two tables must not be merged.
TEST(BrokerPriceTypes, MarketPriceTypes) {
    const struct {
        int priceType;
        int type;
    } cases[] = {{12, 130}, {18, 131}, {24, 137}, {27, 140}, {29, 142}, {42, 88}, {43, 85},
                 {44, 84},  {45, 86},  {46, 87},  {47, 88},  {48, 89},  {25, 50}, {5, 50}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.type, CCommonTradeFunc::getBrokerMarketPriceType(EPriceType(c.priceType))) << c.priceType;
    }
}

// The market is looked at first. SF with price type 11 and operation 1066 gives 50 while SH gives
// 153, so futures markets do not reach the operation table. Among futures a variant goes before
// the price type's usual result: CZCE with 12 gives 132 for variant 1 and 130 for variant 2. The
// last row shows that a variant changes nothing for SH.
TEST(BrokerPriceTypes, ParameterByMarketPriceTypeAndOperation) {
    const struct {
        const char* market;
        int priceType;
        int operation;
        std::optional<int> variant;
        int type;
    } cases[] = {
        // Futures: limit-like market prices by exchange, the variant of the extra parameter first.
        {"ZF", 20, OPT_BUY, {}, 130},
        {"SF", 20, OPT_BUY, {}, 133},
        {"DF", 18, OPT_BUY, {}, 130},
        {"SF", 18, OPT_BUY, {}, 50},
        {"DCE", 20, OPT_BUY, {}, 133},
        {"INE", 19, OPT_BUY, {}, 132},
        {"CZCE", 12, OPT_BUY, 1, 132},
        {"CZCE", 12, OPT_BUY, 2, 130},
        {"GF", 12, OPT_BUY, 2, 133},
        {"IF", 22, OPT_BUY, {}, 135},
        {"DF", 22, OPT_BUY, {}, 130},
        {"SF", 5, OPT_BUY, 1, 87},
        {"DF", 5, OPT_BUY, 2, 89},
        {"ZF", 48, OPT_BUY, {}, 50},
        {"SF", 11, 1066, {}, 50},
        // Other markets: real market prices where supported, then the price type 26 and the
        // combination operations, then the operation table.
        {"SH", 42, OPT_BUY, {}, 88},
        {"SH", 46, OPT_BUY, {}, 50},
        {"SZ", 46, OPT_BUY, {}, 87},
        {"SH", 26, 1066, {}, 139},
        {"SH", 57, 1090, {}, 172},
        {"SH", 58, 1090, {}, 50},
        {"SH", 50, 1091, {}, 173},
        {"SH", 56, 1091, {}, 50},
        {"SH", 11, 1066, {}, 153},
        {"SH", 11, OPT_BUY, 1, 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type, CCommonTradeFunc::getBrokerPriceType(param(c.market, c.priceType, c.operation, c.variant)))
            << c.market << " " << c.priceType << " " << c.operation;
    }
}

// Both functions have to agree: a price type that is not a stock option type gets the fallback 49.
// That holds also for 12 and 43, which the general market price table maps to 130 and 85.
TEST(BrokerPriceTypes, StockOptionPriceTypes) {
    const struct {
        int priceType;
        int type;
        bool stockOption;
    } cases[] = {{25, 138, true}, {29, 142, true}, {44, 84, true}, {48, 89, true},
                 {43, 49, false}, {12, 49, false}, {30, 49, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.type, CCommonTradeFuncTestAccess::stkOptionPriceType(c.priceType)) << c.priceType;
        EXPECT_EQ(c.stockOption, CCommonTradeFuncTestAccess::isStkOptionPriceType(c.priceType)) << c.priceType;
    }
}

// The same operation can mean different things by account type: 50 gives 59 for account types 1
// and 5 but 48 for type 4. The fallback differs too, as operation 18 gives 57 for account type 3
// and 48 for types 2, 6 and 0.
TEST(EntrustTypes, ByAccountTypeAndOperation) {
    const struct {
        int accountType;
        int operation;
        int type;
    } cases[] = {
        {1, 50, 59},   {1, 1039, 63}, {5, 50, 59},   {5, 1039, 48}, {2, 57, 53},   {2, 1038, 53},
        {2, 1033, 62}, {2, 1032, 48}, {2, 1110, 71}, {2, 1111, 72}, {2, 18, 48},   {3, 61, 53},
        {3, 1178, 53}, {3, 24, 54},   {3, 1024, 54}, {3, 23, 55},   {3, 1010, 55}, {3, 18, 57},
        {3, 57, 57},   {6, 39, 59},   {6, 40, 60},   {6, 41, 61},   {6, 1089, 65}, {6, 1091, 67},
        {6, 18, 48},   {4, 50, 48},   {0, 18, 48},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type, CCommonTradeFunc::getEntrustType(c.accountType, EOperationType(c.operation)))
            << c.accountType << " " << c.operation;
    }
}

// The account fixture's account trading the Hong Kong instrument HK 00700 (board lot 100).
class HongKongPriceTypes : public AccountStatusFixture {
protected:
    void SetUp() override {
        // A fatal failure in the base SetUp would only return from that function. The macro makes
        // this one return as well, so that the instrument is not added to a half-built fixture.
        ASSERT_NO_FATAL_FAILURE(AccountStatusFixture::SetUp());
        auto instrument = std::make_shared<CInstrumentDetail>();
        instrument->VolumeMultiple = 100;
        instruments().put("HK", "00700", instrument);
    }
    boost::shared_ptr<COrderInfo> order(int operation, int volume) {
        auto o = boost::make_shared<COrderInfo>();
        o->m_accountInfo = m_account;
        o->m_strMarket = "HK";
        o->m_strCode = "00700";
        o->m_eOperationType = EOperationType(operation);
        o->m_nVolume = volume;
        return o;
    }
    // The own type is stored whether or not the flag is set, so that a row can hold an own type
    // without the flag and show that it is then ignored.
    static boost::shared_ptr<CCodeOrderParam> hkParam(bool flagged, std::optional<int> ownType) {
        auto p = boost::make_shared<CCodeOrderParam>();
        // A second bit is set beside the flag, so the rows pass only if the flag is tested as a
        // bit and not compared for equality.
        if (flagged) p->m_nExtraParamType = EXTRA_PARAM_HK_BROKER_PRICE_TYPE | EXTRA_PARAM_PRIORITY_OPEN;
        if (ownType) {
            bson::BSONObjBuilder extras;
            extras.append("8388608", *ownType);
            p->m_extraParams = extras.obj();
        }
        return p;
    }
};

// An own type of 92 or 93 counts first, but only with the flag; otherwise the exchange status
// decides, where '2' or no status gives 93 and '0' gives 92. The odd lot comes last and overrides
// both, for sells only: selling 50 with a board lot of 100 gives 94 despite the own type 92, while
// buying 50 stays at 93.
TEST_F(HongKongPriceTypes, OwnTypeThenExchangeStatusThenOddLot) {
    const struct {
        const char* name;
        bool flagged;
        std::optional<int> ownType;
        std::optional<int> status;
        int operation;
        int volume;
        int type;
    } cases[] = {
        {"own 92 beats the status", true, 92, '2', OPT_BUY, 100, 92},
        {"own 93", true, 93, '0', OPT_BUY, 100, 93},
        {"own 94 is ignored", true, 94, '0', OPT_BUY, 100, 92},
        {"unflagged own type is ignored", false, 93, '3', OPT_BUY, 100, 92},
        {"status 2", false, {}, '2', OPT_BUY, 100, 93},
        {"no status", false, {}, {}, OPT_BUY, 100, 93},
        {"odd-lot sell", true, 92, '0', OPT_SELL, 50, 94},
        {"whole-lot sell", false, {}, '0', OPT_SELL, 100, 92},
        {"odd-lot buy", false, {}, {}, OPT_BUY, 50, 93},
    };
    for (const auto& c : cases) {
        // The account's data is dropped and added again for each row, so that a status put by an
        // earlier row cannot reach the rows that have none. m_data has to follow, or it would
        // still point at the removed data.
        DataCenter::instance()->removeAccount(m_account->getHashKey(0));
        m_data = DataCenter::instance()->addAccount(m_account);
        if (c.status) putStatus("HK", "00700", *c.status);
        EXPECT_EQ(c.type, CCommonTradeFuncTestAccess::hkPriceType(order(c.operation, c.volume), hkParam(c.flagged, c.ownType)))
            << c.name;
    }
}

TEST(HongKongPriceTypeByMachTime, SwitchesAtBeijingTime) {
    // 2025-12-19 01:22:00 UTC is 09:22:00 in Beijing.
    const int64_t at092200 = 1766107320;
    utils::ScopedTestClock clock(at092200 * 1000);
    TraderCenter::instance()->setPrimitive(boost::make_shared<host::HostPrimitive>());
    const struct {
        int64_t seconds;
        int type;
    } cases[] = {{0, 92}, {1, 93}, {6 * 3600 + 37 * 60 + 59, 93}, {6 * 3600 + 38 * 60, 92}, {-9 * 3600, 92}};
    for (const auto& c : cases) {
        clock.clock().setNowMs((at092200 + c.seconds) * 1000);
        EXPECT_EQ(c.type, CCommonTradeFuncTestAccess::hkPriceTypeByMachTime()) << c.seconds;
    }
    // The trader centre is one instance shared by the whole process, so the primitive is taken out
    // again for later tests. The checks above do not end the test, so a failing row still gets
    // here.
    TraderCenter::instance()->setPrimitive(nullptr);
}

class MirqOrderMarketPrice : public InstrumentFixture {
protected:
    static boost::shared_ptr<COrderInfo> order(const std::string& market, int brokerType, int operation) {
        auto o = boost::make_shared<COrderInfo>();
        o->m_strMarket = market;
        o->m_strCode = "830799";
        o->m_eBrokerPriceType = EBrokerPriceType(brokerType);
        o->m_eOperationType = EOperationType(operation);
        // This price equals neither stop price of the instrument nor 0, so the result shows
        // whether it was replaced.
        o->m_dPrice = 10.5;
        return o;
    }
};

// A market order on a market without such orders gets the price that is surest to trade: the upper
// stop price 11.55 for a buy and the lower one 9.45 for a sell. Without an instrument the price
// stays at 10.5 and the order carries the error. Fund orders are given type 79 in either case, but
// their price changes only if they came in as type 49.
TEST_F(MirqOrderMarketPrice, PricesMarketOrdersAndTypesFundOrders) {
    auto instrument = std::make_shared<CInstrumentDetail>();
    instrument->m_dUpStopPrice = 11.55;
    instrument->m_dDownStopPrice = 9.45;
    instruments().put("BJ", "830799", instrument);
    const struct {
        const char* market;
        int brokerType;
        int operation;
        double price;
        int resultType;
        const char* error;
    } cases[] = {
        {"SH", 49, OPT_BUY, 0, 49, ""},  // the market takes market orders
        {"BJ", 49, OPT_BUY, 11.55, 49, ""},
        {"BJ", 49, OPT_SELL, 9.45, 49, ""},
        {"NEEQ", 49, OPT_BUY, 10.5, 49, "can not get instrument"},
        {"BJ", 49, OPT_FUND_SUBSCRIBE, 11.55, 79, ""},
        {"BJ", 50, OPT_FUND_REDEMPTION, 10.5, 79, ""},
        {"BJ", 50, OPT_BUY, 10.5, 50, ""},
    };
    for (const auto& c : cases) {
        const auto o = order(c.market, c.brokerType, c.operation);
        // The order is changed in place and the same pointer is handed back, so the checks below
        // can read it through o.
        EXPECT_EQ(o, CCommonTradeFunc::mirqOrderMarketPrice(o));
        EXPECT_DOUBLE_EQ(c.price, o->m_dPrice) << c.market << " " << c.operation;
        EXPECT_EQ(c.resultType, o->m_eBrokerPriceType) << c.market << " " << c.operation;
        EXPECT_EQ(c.error, o->m_strErrorMsg) << c.market << " " << c.operation;
    }
}

TEST(MirqOrderMarketPriceEmpty, LogsAndGivesAnEmptyOrder) {
    utils::ScopedLogCapture log;
    EXPECT_FALSE(CCommonTradeFunc::mirqOrderMarketPrice(nullptr));
    ASSERT_EQ(1u, log.matching(" orderPtr is NULL ").size());
    EXPECT_EQ(utils::LOG_INFO, log.matching(" orderPtr is NULL ")[0].level);
}

}  // namespace
}  // namespace kdservice
