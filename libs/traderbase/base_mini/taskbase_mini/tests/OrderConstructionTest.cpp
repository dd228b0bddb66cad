/*
 * Checks how an order is built from an order parameter, and the BSON helpers used around it.
 * genOrderInfo fills an order that the caller passes in: it copies the common fields, then chooses
 * entrust type, price type, covered flag, contract and extra parameters by operation, account type
 * and market. Volume, price and direction stay as the caller set them. The fixture class supplies
 * a parameter builder and a build helper, so each test states just the fields its rule depends on.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "AccountStatusFixture.h"

#include "bson/BSONObjBuilder.h"
#include "bson/BSONObjIterator.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <utility>
#include <vector>

namespace kdservice {
namespace {

// The names and text values of a document's elements, in their order.
std::vector<std::pair<std::string, std::string>> elements(const bson::BSONObj& document) {
    // A vector of pairs rather than a map, because the tests below also check where a key stands
    // in the document.
    std::vector<std::pair<std::string, std::string>> out;
    for (bson::BSONObjIterator it(document); it.more();) {
        const bson::BSONElement element = it.next();
        out.emplace_back(element.fieldName(), element.str());
    }
    return out;
}

bson::BSONObj textDocument(const std::vector<std::pair<std::string, std::string>>& values) {
    bson::BSONObjBuilder builder;
    for (const auto& value : values) builder.append(value.first, value.second);
    return builder.obj();
}

// A failed read returns false and leaves the target untouched, so a caller can put a default there
// first.
TEST(BsonParams, ReadsPresentValuesAndLeavesTheValueOtherwise) {
    bson::BSONObjBuilder builder;
    builder.append("67108864", 2);
    builder.append("text", "abc");
    builder.append("number", 12);
    const bson::BSONObj document = builder.obj();

    int number = -1;
    EXPECT_TRUE(parserBsonParam(document, "67108864", number));
    EXPECT_EQ(2, number);
    std::string text = "old";
    // A number can be read into a string: 12 arrives as "12".
    EXPECT_TRUE(parserBsonParam(document, "number", text));
    EXPECT_EQ("12", text);
    EXPECT_FALSE(parserBsonParam(document, "absent", text));
    EXPECT_EQ("12", text);
    EXPECT_FALSE(parserBsonParam(bson::BSONObj(), "text", text));

    // Capture starts after the failed read of "text" from the empty document, so the single line
    // counted below belongs to the failed conversion.
    utils::ScopedLogCapture log;
    number = 7;
    EXPECT_FALSE(parserBsonParam(document, "text", number));  // a text is no number
    EXPECT_EQ(7, number);
    const auto lines = log.matching("parserBsonParam key text failure.");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(utils::LOG_DEBUG, lines[0].level);
}

// The old element is dropped and the new one appended, so a, k, b becomes a, b, k. An empty value
// is stored like any other, but an empty or null key is refused and the document stays as it was.
TEST(BsonParams, FillReplacesTheKeyAndPutsItLast) {
    bson::BSONObj document = textDocument({{"a", "1"}, {"k", "old"}, {"b", "2"}});
    EXPECT_TRUE(fillOtherParam(document, "k", "new"));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}, {"k", "new"}}),
              elements(document));
    EXPECT_TRUE(fillOtherParam(document, "c", ""));
    EXPECT_EQ("c", elements(document).back().first);

    const bson::BSONObj before = document;
    EXPECT_FALSE(fillOtherParam(document, "", "x"));
    EXPECT_FALSE(fillOtherParam(document, nullptr, "x"));
    EXPECT_EQ(elements(before), elements(document));
}

TEST(ParamLogTag, NamesAccountInstrumentAndPriceType) {
    auto param = boost::make_shared<CCodeOrderParam>();
    param->m_accountInfo = boost::make_shared<CAccountInfo>();
    param->m_accountInfo->m_strAccountId = "A1";
    param->m_strMarket = "SH";
    param->m_strCode = "600000";
    param->m_ePriceType = EPriceType(5);
    param->m_eOperationType = OPT_BUY;
    EXPECT_EQ("[A1] [SH600000] [5]", paramLogTag(param));
    // With the same fields, a direct cash repayment is tagged by the account alone, without
    // brackets, instrument or price type.
    param->m_eOperationType = OPT_DIRECT_CASH_REPAY;
    EXPECT_EQ("A1", paramLogTag(param));
}

// Orders built for the account fixture's account.
class GenOrderInfo : public AccountStatusFixture {
protected:
    boost::shared_ptr<CCodeOrderParam> param(int accountType, int operation, const std::string& market = "SH",
                                             int priceType = 11) {
        // Works on a copy, so the account type of one case does not leak into the fixture's shared
        // account.
        auto account = boost::make_shared<CAccountInfo>(*m_account);
        account->m_nBrokerType = accountType;
        auto p = boost::make_shared<CCodeOrderParam>();
        p->m_accountInfo = account;
        p->m_strMarket = market;
        p->m_strCode = "600000";
        p->m_eOperationType = EOperationType(operation);
        p->m_ePriceType = EPriceType(priceType);
        return p;
    }
    static boost::shared_ptr<COrderInfo> build(const boost::shared_ptr<CCodeOrderParam>& p,
                                               boost::shared_ptr<COrderInfo> order = boost::make_shared<COrderInfo>()) {
        CCommonTradeFunc::genOrderInfo(order, p);
        return order;
    }
};

// The parameter's price of 9.99 must not replace the order's 10.35, and the direction stays a sell
// although the operation is a buy.
TEST_F(GenOrderInfo, CopiesTheFieldsAndLeavesWhatTheCallerSets) {
    auto p = param(2, OPT_BUY);
    p->m_strAuxName = "name";
    p->m_strAuxCode = "aux";
    p->m_nAuxFlag = 3;
    p->m_strRemark = "remark";
    p->m_strDeclareText2 = "declare";
    p->m_nAuxValue5 = 5;
    p->m_nAuxValue7 = int64_t(1) << 40;
    p->m_dPrice = 9.99;
    p->m_strContractId = "contract";
    auto order = boost::make_shared<COrderInfo>();
    order->m_nVolume = 300;
    order->m_dPrice = 10.35;
    order->m_eEntrustBS = ENTRUST_SELL;
    build(p, order);
    // Compares pointers: the order shares the parameter's account object rather than holding a
    // copy.
    EXPECT_EQ(p->m_accountInfo, order->m_accountInfo);
    EXPECT_EQ("SH", order->m_strMarket);
    EXPECT_EQ("600000", order->m_strCode);
    EXPECT_EQ("name", order->m_strAuxName);
    EXPECT_EQ("aux", order->m_strAuxCode);
    EXPECT_EQ(3, order->m_nAuxFlag);
    EXPECT_EQ("remark", order->m_strRemark);
    EXPECT_EQ("declare", order->m_strDeclareText2);
    EXPECT_EQ(5, order->m_nAuxValue5);
    EXPECT_EQ(int64_t(1) << 40, order->m_nAuxValue7);
    EXPECT_EQ(OPT_BUY, order->m_eOperationType);
    EXPECT_EQ(300, order->m_nVolume);
    EXPECT_DOUBLE_EQ(10.35, order->m_dPrice);
    EXPECT_EQ(ENTRUST_SELL, order->m_eEntrustBS);
    EXPECT_EQ("", order->m_strContractId) << "an ordinary buy names no contract";
    EXPECT_EQ(ENTRUST_TYPE_48, order->m_eEntrustType);
    EXPECT_EQ(BROKER_PRICE_TYPE_50, order->m_eBrokerPriceType);
}

// Each of the two calls logs one line and returns without touching anything, so the order keeps
// its empty market.
TEST_F(GenOrderInfo, AnEmptyOrderOrParameterIsRefusedWithALogLine) {
    utils::ScopedLogCapture log;
    CCommonTradeFunc::genOrderInfo(nullptr, param(2, OPT_BUY));
    const auto order = boost::make_shared<COrderInfo>();
    CCommonTradeFunc::genOrderInfo(order, nullptr);
    EXPECT_EQ("", order->m_strMarket);
    EXPECT_EQ(2u, log.matching("empty order or parameter").size());
}

// For operation 57 the price type decides the flag: 5 gives no, 11 gives yes. Operation 37 is
// covered even with price type 5. The contract follows the operation alone: 57 and 1178 carry it,
// 36, 37 and a buy do not.
TEST_F(GenOrderInfo, CoveredFlagAndContractOfDeclarations) {
    const struct {
        int operation;
        int priceType;
        int flag;
        bool contract;
    } cases[] = {
        {57, 5, COVERED_FLAG_NO, true}, {57, 11, COVERED_FLAG_YES, true}, {1178, 11, COVERED_FLAG_YES, true},
        {36, 11, COVERED_FLAG_YES, false}, {37, 5, COVERED_FLAG_YES, false}, {OPT_BUY, 5, COVERED_FLAG_NO, false},
    };
    for (const auto& c : cases) {
        auto p = param(1, c.operation, "SH", c.priceType);
        // Id and key are set in every case, so an empty field in the order means that the rule
        // left it out.
        p->m_strContractId = "id";
        p->m_strContractKey = "key";
        const auto order = build(p);
        EXPECT_EQ(c.flag, order->m_eCoveredFlag) << c.operation << " " << c.priceType;
        EXPECT_EQ(c.contract ? "id" : "", order->m_strContractId) << c.operation;
        EXPECT_EQ(c.contract ? "key" : "", order->m_strContractKey) << c.operation;
    }
}

// The two repayments read different fields. The cash one takes the entrust type, amount, repay
// type and repay contract, and ignores the return contract. The securities one takes the return
// contract and sets its own entrust type, 55, over the parameter's 56.
TEST_F(GenOrderInfo, DirectRepaymentTakesTheParametersEntrustTypeAndAmount) {
    auto p = param(3, OPT_DIRECT_CASH_REPAY);
    p->m_eEntrustType = ENTRUST_TYPE_56;
    p->m_dRepayAmount = 1234.5;
    p->m_nRepayType = 2;
    p->m_strRepayContract = "repay";
    p->m_strReturnContract = "return";
    const auto order = build(p);
    EXPECT_EQ(ENTRUST_TYPE_56, order->m_eEntrustType);
    EXPECT_DOUBLE_EQ(1234.5, order->m_dRepayAmount);
    EXPECT_EQ(2, order->m_nRepayType);
    EXPECT_EQ("repay", order->m_strRepayContract);
    EXPECT_EQ("", order->m_strReturnContract);

    auto secu = param(3, OPT_DIRECT_SECU_REPAY);
    secu->m_eEntrustType = ENTRUST_TYPE_56;
    secu->m_strReturnContract = "return";
    const auto secuOrder = build(secu);
    EXPECT_EQ(ENTRUST_TYPE_55, secuOrder->m_eEntrustType) << "a return of securities is no cash repayment";
    EXPECT_EQ("return", secuOrder->m_strReturnContract);
}

// Account types 7 and 11 get the special price type on SH. Type 12 gets it on HK but falls back to
// 50 on SH, and type 2 gets 50 even on HK.
TEST_F(GenOrderInfo, HongKongPriceTypeByAccountTypeAndMarket) {
    // Status '0' of the account's instrument gives 92; without a status it is 93.
    const struct {
        int accountType;
        const char* market;
        int type;
    } cases[] = {{11, "SH", 92}, {7, "SH", 92}, {12, "HK", 92}, {12, "SH", 50}, {2, "HK", 50}};
    for (const auto& c : cases) {
        const auto p = param(c.accountType, OPT_BUY, c.market);
        // param() made a new account with this case's type, so its data has to be registered
        // before a status can be put for it.
        m_data = DataCenter::instance()->addAccount(p->m_accountInfo);
        putStatus(c.market, "600000", '0');
        EXPECT_EQ(c.type, build(p)->m_eBrokerPriceType) << c.accountType << " " << c.market;
        // Removed by its own key, so the next case and the check after the loop do not find this
        // account's data.
        DataCenter::instance()->removeAccount(p->m_accountInfo->getHashKey(0));
    }
    // No status is put for this account, which gives 93; SGT follows the same rule as HK for type
    // 12.
    EXPECT_EQ(93, build(param(12, OPT_BUY, "SGT"))->m_eBrokerPriceType);
}

// For types 2 and 3 the parameter's value under 268435456 replaces the order's older one and moves
// to the end. Without that key in the parameter, or for type 6, the order's document keeps its
// values and order.
TEST_F(GenOrderInfo, CarriesTheTextExtraParameterForAccountTypesTwoAndThree) {
    // The extra key x shows that the parameter's document is not merged as a whole: it never
    // reaches the order.
    const auto paramExtras = textDocument({{"x", "1"}, {"268435456", "carried"}});
    const auto orderExtras = textDocument({{"a", "1"}, {"268435456", "older"}, {"b", "2"}});
    using Elements = std::vector<std::pair<std::string, std::string>>;
    const struct {
        int accountType;
        bool withText;
        Elements expected;
    } cases[] = {
        {2, true, {{"a", "1"}, {"b", "2"}, {"268435456", "carried"}}},
        {3, true, {{"a", "1"}, {"b", "2"}, {"268435456", "carried"}}},
        {2, false, {{"a", "1"}, {"268435456", "older"}, {"b", "2"}}},
        {6, true, {{"a", "1"}, {"268435456", "older"}, {"b", "2"}}},
    };
    for (const auto& c : cases) {
        auto p = param(c.accountType, OPT_BUY);
        p->m_extraParams = c.withText ? paramExtras : textDocument({{"x", "1"}});
        auto order = boost::make_shared<COrderInfo>();
        order->m_extraParams = orderExtras;
        build(p, order);
        EXPECT_EQ(c.expected, elements(order->m_extraParams)) << c.accountType << " " << c.withText;
    }
    // What counts is that the key is present, not that its text has content.
    auto p = param(2, OPT_BUY);
    p->m_extraParams = textDocument({{"268435456", ""}});
    EXPECT_EQ((Elements{{"268435456", ""}}), elements(build(p)->m_extraParams)) << "an empty text is carried too";
}

TEST_F(GenOrderInfo, TypedExtraParametersOfTheOperation) {
    // Puts an empty record under the key. That is enough to decode, so these cases test which key
    // belongs to which operation: 32 for 1089, 64 for 1091 and 65536 for 1052.
    const auto embedded = [](const char* key) {
        bson::BSONObjBuilder builder;
        builder.append(key, bson::BSONObj());
        return builder.obj();
    };
    auto exercise = param(6, 1089);
    EXPECT_FALSE(build(exercise)->m_optionCombExerciseParam) << "no type 32";
    exercise->m_extraParams = embedded("32");
    EXPECT_TRUE(build(exercise)->m_optionCombExerciseParam);

    auto strategy = param(6, 1091);
    strategy->m_extraParams = embedded("64");
    EXPECT_TRUE(build(strategy)->m_optionCombStrategyParam);

    auto cashBond = param(2, 1052);
    cashBond->m_extraParams = embedded("65536");
    EXPECT_TRUE(build(cashBond)->m_transactionInCashParam);

    // The cash-transaction rule goes before the quote repurchase's contract fields.
    auto quoteRepo = param(2, 1032);
    quoteRepo->m_strContractId = "id";
    quoteRepo->m_extraParams = embedded("65536");
    // This flag turns the repurchase into a cash transaction. The contract id is then left out
    // although it is set; with the flag at 0 the same parameter passes it on.
    quoteRepo->m_nExtraParamType = EXTRA_PARAM_TRANSACTION_IN_CASH;
    const auto cashOrder = build(quoteRepo);
    EXPECT_TRUE(cashOrder->m_transactionInCashParam);
    EXPECT_EQ("", cashOrder->m_strContractId);
    quoteRepo->m_nExtraParamType = 0;
    EXPECT_EQ("id", build(quoteRepo)->m_strContractId);

    // The agreement is read from the document itself, not from a record under a numbered key as in
    // the cases above.
    CRepurchaseAgreementParam agreement;
    agreement.m_dAgreementPrice = 3.25;
    auto agreementParam = param(2, 1045);
    agreementParam->m_extraParams = agreement.toBson();
    const auto agreementOrder = build(agreementParam);
    ASSERT_TRUE(agreementOrder->m_repurchaseAgreementParam);
    EXPECT_DOUBLE_EQ(3.25, agreementOrder->m_repurchaseAgreementParam->m_dAgreementPrice);
}

// A record that cannot be decoded must not stop the build: its pointer stays empty and the rest of
// the order is still filled in.
TEST_F(GenOrderInfo, UndecodableExtraParametersAreLoggedAndLeftOut) {
    utils::ScopedLogCapture log;
    // A record of another type under the exercise key, and a document of another record type as
    // the agreement.
    bson::BSONObjBuilder exerciseBuilder;
    exerciseBuilder.append("32", CPriceData().toBson());
    auto exercise = param(6, 1089);
    exercise->m_extraParams = exerciseBuilder.obj();
    const auto exerciseOrder = build(exercise);
    EXPECT_FALSE(exerciseOrder->m_optionCombExerciseParam);
    // The logged type is the key the record was stored under, and the failure is logged once.
    EXPECT_EQ(1u, log.matching("parserExtraParam type 32 failure.").size());
    EXPECT_EQ("SH", exerciseOrder->m_strMarket);

    auto agreement = param(2, 1045);
    agreement->m_extraParams = CPriceData().toBson();
    const auto agreementOrder = build(agreement);
    EXPECT_FALSE(agreementOrder->m_repurchaseAgreementParam);
    // The entrust type is still chosen, which shows that the build went on after the failed
    // agreement.
    EXPECT_EQ(ENTRUST_TYPE_48, agreementOrder->m_eEntrustType);
}

}  // namespace
}  // namespace kdservice
