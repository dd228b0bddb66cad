/*
 * Checks the rules that DataHelper and the free functions beside it apply to operations, price
 * types, markets, bonds, options and extra parameters, and the summing of deals into an order.
 * Most rule tests walk a local table or a range of raw integers cast to the enum. The fixture
 * tests work on shared state, the process-wide DataCenter or the fixture's instruments and
 * classifier table, so what one test adds must be gone before the next one runs.
 */
#include "recordhub/DataCenter.h"
#include "recordhub/DataHelper.h"
#include "recordhub/PriceTypes.h"
#include "recordhub/TradeRules.h"

#include "InstrumentFixture.h"

#include "corerecs/TradePushes.h"
#include "orderrecs/ExtraParams.h"

#include "bson/bson.hpp"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <set>

namespace kdservice {
namespace {

TEST(DataHelper, OperationGroups) {
    const struct {
        bool (*test)(EOperationType);
        std::set<int> members;
    } cases[] = {
        {DataHelper::isDirectRepay, {25, 1024}},
        {DataHelper::isQuotationRepurchase, {1032, 1033, 1034, 1035, 1036}},
        {DataHelper::isAgreementRepurchase, {1045, 1046, 1047, 1048, 1049, 1050, 1051, 1063, 1064, 1065, 1066, 1067,
                                             1068, 1069, 1070, 1071, 1072, 1073, 1075, 1076, 1077, 1092, 1093}},
    };
    // Every value from -1 to 1200 is asked, so a group that takes in too much fails as well: 1052
    // to 1062 lie between two runs of agreement repurchases and must be refused.
    for (const auto& c : cases)
        for (int op = -1; op <= 1200; ++op)
            EXPECT_EQ(c.members.count(op) > 0, c.test(static_cast<EOperationType>(op))) << op;
    EXPECT_TRUE(DataHelper::isBuy(OPT_BUY));
    EXPECT_FALSE(DataHelper::isBuy(OPT_SELL));
}

TEST(DataHelper, OffsetFlagOfEachOperation) {
    const struct {
        EOperationType operation;
        // -1 is the answer for an operation without a flag of its own, here OPT_BUY and the
        // combined open and close. OPT_CLOSE_SHORT_TODAY_FIRST gets 49 like OPT_CLOSE_LONG, not
        // the 51 of OPT_CLOSE_SHORT_TODAY.
        int flag;
    } cases[] = {
        {OPT_OPEN_LONG, 48},           {OPT_OPEN_SHORT, 48},       {OPT_OPTION_BUY_OPEN, 48},
        {OPT_CLOSE_LONG, 49},          {OPT_OPTION_BUY_CLOSE, 49}, {OPT_CLOSE_SHORT_TODAY_FIRST, 49},
        {OPT_CLOSE_LONG_TODAY, 51},    {OPT_CLOSE_SHORT_TODAY, 51}, {OPT_CLOSE_LONG_HISTORY, 52},
        {OPT_CLOSE_SHORT_HISTORY, 52}, {OPT_BUY, -1},              {OPT_OPEN_SHORT_CLOSE_LONG_TODAY_FIRST, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.flag, DataHelper::getOffsetFlagByOperation(c.operation)) << c.operation;
}

TEST(DataHelper, PriceTypeKinds) {
    for (int type = -1; type <= 60; ++type) {
        const auto t = static_cast<EPriceType>(type);
        // Market kinds are 12, 18 to 24, 27 to 29 and 42 to 48. Only the last two runs are also
        // real market prices, so the two predicates are not interchangeable.
        const bool market = type == 12 || (type >= 18 && type <= 24) || (type >= 27 && type <= 29) ||
                            (type >= 42 && type <= 48);
        EXPECT_EQ(market, isMarketPrice(t)) << type;
        EXPECT_EQ(type == 11 || type == 26 || type == 49, isFixPriceType(t)) << type;
        EXPECT_EQ((type >= 27 && type <= 29) || (type >= 42 && type <= 48), isRealMarketPrice(t)) << type;
        EXPECT_FALSE(isFixPriceType(t) && isMarketPrice(t)) << type;
    }
}

// Being a market price is not enough: SH takes 42 but not 46, and SZ takes 44 but not 42. Market
// names are case-sensitive, so "sh" is refused where "SH" is accepted.
TEST(DataHelper, MarketOrdersBySupportingMarket) {
    const struct {
        const char* market;
        int type;
        bool supported;
    } cases[] = {
        {"SH", 12, true},   {"SH", 42, true},  {"SH", 46, false}, {"SZ", 44, true},  {"SZ", 48, true},
        {"SZ", 42, false},  {"SHO", 27, true}, {"SZO", 42, false}, {"CFFEX", 19, true}, {"ZF", 24, true},
        {"ZF", 42, false},  {"BJ", 12, false}, {"HK", 12, false}, {"sh", 12, false}, {"SH", 11, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.supported, isSupportMarketPrice(c.market, "600000", static_cast<EPriceType>(c.type)))
            << c.market << " " << c.type;
}

TEST(DataHelper, MarketAndAccountRules) {
    EXPECT_TRUE(isDistinguishDay("SHFE"));
    EXPECT_TRUE(isDistinguishDay("INE"));
    EXPECT_FALSE(isDistinguishDay("DCE"));
    EXPECT_TRUE(isChinaFutureRefBrokerType(1));
    EXPECT_FALSE(isChinaFutureRefBrokerType(2));
    EXPECT_EQ("连续交易", exchangeStatusToString('2'));
    EXPECT_EQ("未知", exchangeStatusToString('?'));
    EXPECT_EQ("未知", exchangeStatusToString(0));
    EXPECT_EQ("已成", DataHelper::getOrderStatusString(56));
    EXPECT_EQ("废单", DataHelper::getOrderStatusString(57));
    EXPECT_EQ("未知", DataHelper::getOrderStatusString(255));
    EXPECT_TRUE(DataHelper::isAlgoTradePlatform(1));
    EXPECT_FALSE(DataHelper::isAlgoTradePlatform(0));
}

TEST(DataHelper, TypedExtraParameterIsDecodedOnlyWhenItIsADocument) {
    const auto repurchase = boost::make_shared<CRepurchaseAgreementParam>();
    repurchase->m_dAgreementPrice = 1.5;
    bson::BSONObjBuilder builder;
    // The key is the decimal text of the parameter type, here 65536 for
    // EXTRA_PARAM_TRANSACTION_IN_CASH, and the value is the record as a nested document.
    builder.append("65536", repurchase->toBson());
    // A plain number under a key counts as present for isExitsExtraType but cannot be decoded, so
    // presence alone does not promise a record.
    builder.append("64", 7);
    const bson::BSONObj document = builder.obj();
    EXPECT_TRUE(DataHelper::isExitsExtraType(document, EXTRA_PARAM_TRANSACTION_IN_CASH));
    EXPECT_TRUE(DataHelper::isExitsExtraType(document, EXTRA_PARAM_OPTION_COMB_STRATEGY));
    EXPECT_FALSE(DataHelper::isExitsExtraType(document, EXTRA_PARAM_OPTION_COMB_EXERCISE));

    boost::shared_ptr<CRepurchaseAgreementParam> decoded;
    ASSERT_TRUE(DataHelper::parserExtraParam(document, EXTRA_PARAM_TRANSACTION_IN_CASH, decoded));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(1.5, decoded->m_dAgreementPrice);

    const auto untouched = boost::make_shared<COptionCombStrategyParam>();
    // Both pointers share one record, so the last check compares addresses: a failed decode must
    // neither replace nor clear the caller's pointer.
    auto target = untouched;
    EXPECT_FALSE(DataHelper::parserExtraParam(document, EXTRA_PARAM_OPTION_COMB_STRATEGY, target));  // not a document
    EXPECT_FALSE(DataHelper::parserExtraParam(document, EXTRA_PARAM_OPTION_COMB_EXERCISE, target));  // absent
    EXPECT_EQ(untouched, target);
}

class DealsOfAnOrder : public InstrumentFixture {
protected:
    void TearDown() override {
        // The DataCenter outlives the test, so the account is taken out here. The key is computed
        // now, not at addAccount, so fields that enter it must keep their values in between.
        DataCenter::instance()->removeAccount(m_account->getHashKey(0));
        InstrumentFixture::TearDown();
    }
    static boost::shared_ptr<CDealDetailV2> deal(const std::string& id, int64_t orderNumber, int volume, double amount) {
        auto record = boost::make_shared<CDealDetailV2>();
        record->m_strTradeID = id;
        record->m_nVolume = volume;
        record->m_dAmount = amount;
        record->m_taskTag = boost::make_shared<CTaskTag>();
        record->m_taskTag->m_nOrderNumber = orderNumber;
        return record;
    }
    boost::shared_ptr<CAccountInfo> m_account = boost::make_shared<CAccountInfo>();
};

TEST_F(DealsOfAnOrder, SumUpIntoTheOrder) {
    m_account->m_strAccountId = "D1";
    const auto data = DataCenter::instance()->addAccount(m_account);
    auto order = boost::make_shared<COrderInfo>();
    order->m_nVolume = 500;
    // 7 is a marker that no sum of these deals gives: it must survive while there is no deal, and
    // later be replaced by 300 rather than grow to 307.
    order->m_nDealtVolume = 7;
    order->m_zuTag = boost::make_shared<CZuOrderTag>();
    // The number is too large for 32 bits, so the text has to be read as a 64-bit value to match
    // the int64_t in the deals' task tags.
    order->m_zuTag->m_strOrderNumber = "9000000001";

    DataHelper::updateOrderByDeal(data, order);  // no deal yet: unchanged
    EXPECT_EQ(7, order->m_nDealtVolume);

    // T1 and T2 give a volume of 100 + 200 = 300 and an amount of 1000 + 2010 = 3010; counting T3
    // as well would give 600.
    data->putData(deal("T1", 9000000001, 100, 1000.0));
    data->putData(deal("T2", 9000000001, 200, 2010.0));
    data->putData(deal("T3", 9000000002, 300, 3000.0));  // another order
    DataHelper::updateOrderByDeal(data, order);
    EXPECT_EQ(300, order->m_nDealtVolume);
    EXPECT_EQ(300, order->m_nBusinessVolume);
    EXPECT_DOUBLE_EQ(3010.0, order->m_dDealtAmount);

    order->m_zuTag->m_strOrderNumber = "12x";  // not a number: left alone
    order->m_nDealtVolume = 1;
    DataHelper::updateOrderByDeal(data, order);
    EXPECT_EQ(1, order->m_nDealtVolume);
    DataHelper::updateOrderByDeal(nullptr, order);
    DataHelper::updateOrderByDeal(data, nullptr);
}

TEST_F(DealsOfAnOrder, CallOrPutByCategoryLetter) {
    auto option = std::make_shared<CInstrumentDetail>();
    option->CategoryLetter = "C";
    EXPECT_EQ(OPT_OPTION_CALL_EXERCISE, DataHelper::isCallOrPut(option));
    option->CategoryLetter = "P";
    EXPECT_EQ(OPT_OPTION_PUT_EXERCISE, DataHelper::isCallOrPut(option));
    option->CategoryLetter = "";
    EXPECT_EQ(OPT_INVALID, DataHelper::isCallOrPut(option));
    EXPECT_EQ(OPT_INVALID, DataHelper::isCallOrPut(nullptr));
}

TEST_F(DealsOfAnOrder, NewRulesBondsAreBondCategoriesOfExchangeBonds) {
    // Codes are classed by pattern: 019547 fits 01#### on SH, while 600000 fits no line and so is
    // no bond.
    setClassifierTable("market SH 0\nmarket SZ 1\nstock 100016 SH 01####\nstock 100016 SZ 10####\n");
    EXPECT_TRUE(DataHelper::isNewRulesBond("SH", "019547", OPT_BUY, BOND_TRADE_ORDINARY));
    EXPECT_FALSE(DataHelper::isNewRulesBond("SH", "019547", OPT_BUY, BOND_TRADE_NONE));
    EXPECT_FALSE(DataHelper::isNewRulesBond("SH", "600000", OPT_BUY, BOND_TRADE_ORDINARY));
    auto excluded = std::make_shared<CInstrumentDetail>();
    excluded->ExchangeID = "SZ";
    excluded->secuCategory = 12 << 12;  // sub-category 12: left out on SZ
    // 100001 and 100002 both fit 10####; only the first gets a record here, and its sub-category
    // turns the answer to false.
    instruments().put("SZ", "100001", excluded);
    EXPECT_FALSE(DataHelper::isNewRulesBond("SZ", "100001", OPT_BUY, BOND_TRADE_ORDINARY));
    EXPECT_TRUE(DataHelper::isNewRulesBond("SZ", "100002", OPT_BUY, BOND_TRADE_ORDINARY));
}

}  // namespace
}  // namespace kdservice
