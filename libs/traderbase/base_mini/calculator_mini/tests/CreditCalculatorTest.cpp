/*
 * Tests the volumes a credit account can order: financing buys, short sells, collateral buys and
 * repayments. Each test builds an account of type 3 in the data centre, gives it funds, positions
 * or lendable entries through the fixture, and asks the calculator directly, without the manager.
 * The answer is checked together with the message, because a volume of 0 can have several causes.
 * Accounts have different ids, so the records of one case do not reach the next.
 */
#include "CalcFixture.h"

#include "caccountcalculatormgr/CreditAccountCalculator.h"

#include <gtest/gtest.h>

#include <optional>

namespace kdservice {
namespace {

class CreditCalculator : public CalcFixture {
protected:
    // Null for funds means that the account's record is used, and null for deduct that nothing is
    // taken off; a pointer to 0 is a given figure.
    int64_t ask(const CalcParameter& param, std::string& msg, double* funds = nullptr, double* deduct = nullptr) {
        return m_calculator.getCanOrderVolume(param, msg, funds, deduct);
    }
    CCreditAccountCalculator m_calculator{nullptr, nullptr, 1, false};
};

// Funds of a credit record, or a stock record (not credit), or none.
struct CreditFunds {
    // The amounts default to DBL_MAX, the mark for unset, so a row that names only its first
    // figures leaves the others unset.
    enum Kind { Credit, Stock, None } kind = Credit;
    double available = DBL_MAX, margin = DBL_MAX, financingQuota = DBL_MAX, shortQuota = DBL_MAX;
};

// Volume is the smaller of margin and quota, less the deduction, over the price: min(50000, 30000)
// - 5000 = 25000, over 10 gives 2500. Financing uses the financing quota and short selling the
// short quota. Each missing amount has its own message, and a deduction above the funds is
// reported as missing margin.
TEST_F(CreditCalculator, FinancingBuysAndShortSellsReckonWithMarginAndQuota) {
    const struct {
        const char* name;
        int operation;
        CreditFunds funds;
        std::optional<double> deduct;
        int64_t expected;
        const char* message;
    } cases[] = {
        {"financing: the smaller of margin and quota, less the deduction", 20, {CreditFunds::Credit, 0, 50000, 30000, 0},
         5000, 2500, kUntouched},
        {"financing: a deduction beyond the funds", 20, {CreditFunds::Credit, 0, 50000, 30000, 0}, 40000, 0,
         "可用保证金为0!"},
        {"financing 1022: no deduction", 1022, {CreditFunds::Credit, 0, 50000, 30000, 0}, {}, 3000, kUntouched},
        {"financing: no margin", 20, {CreditFunds::Credit, 0, 0, 30000, 0}, {}, 0, "可用保证金为0!"},
        {"financing: unset margin", 20, {CreditFunds::Credit, 0, DBL_MAX, 30000, 0}, {}, 0, "可用保证金为0!"},
        {"financing: negative margin", 20, {CreditFunds::Credit, 0, -10, 30000, 0}, {}, 0, "可用保证金为0!"},
        {"financing: no quota", 20, {CreditFunds::Credit, 0, 50000, 0, 0}, {}, 0, "融资可用额度为0!"},
        {"financing: a stock funds record", 20, {CreditFunds::Stock}, {}, 0, "获取资金数据失败!"},
        {"financing: no funds record", 20, {CreditFunds::None}, {}, 0, "获取资金数据失败!"},
        {"short sell: no lendable entry", 21, {CreditFunds::Credit, 0, 12000, 0, 12000}, {}, 1200, kUntouched},
        {"short sell: no quota", 21, {CreditFunds::Credit, 0, 12000, 12000, 0}, {}, 0, "融券可用额度为0!"},
        {"short sell: a deduction beyond the funds", 21, {CreditFunds::Credit, 0, 12000, 0, 12000}, 12001, 0,
         "可用保证金为0!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto credit = account(3, c.name);
        // The kind None falls through both branches, so the account is known to the data centre
        // but has no funds record.
        if (c.funds.kind == CreditFunds::Credit)
            setCreditFunds(credit, c.funds.available, c.funds.margin, c.funds.financingQuota, c.funds.shortQuota);
        else if (c.funds.kind == CreditFunds::Stock)
            setFunds(credit, 100000);
        double deduct = c.deduct.value_or(0);
        std::string msg = kUntouched;
        EXPECT_EQ(c.expected, ask(request(credit, c.operation, 10), msg, nullptr, c.deduct ? &deduct : nullptr));
        EXPECT_EQ(c.message, msg);
    }
}

// The account gets no funds record at all, so the result can only come from the caller's figures:
// 20000 - 5000 = 15000, over 10 gives 1500.
TEST_F(CreditCalculator, GivenFundsReplaceTheRecordAndTakeTheDeduction) {
    const auto credit = account(3, "given funds");
    double funds = 20000, deduct = 5000;
    std::string msg = kUntouched;
    EXPECT_EQ(1500, ask(request(credit, 20, 10), msg, &funds, &deduct));
    EXPECT_EQ(kUntouched, msg);
    funds = -1;
    EXPECT_EQ(0, ask(request(credit, 21, 10), msg, &funds));
    EXPECT_EQ("可用保证金为0!", msg);
}

// Lendable entries are kept apart by query mode: operation 21 reads mode 48, the character '0',
// and 1010 reads 49, the character '1'. Funds allow 12000 over 10, which is 1200, and the entry of
// 800 cuts that down.
TEST_F(CreditCalculator, AShortSellIsCappedByTheLendableEntryOfItsQueryMode) {
    const auto credit = account(3, "lendable");
    setCreditFunds(credit, 0, 12000, 0, 12000);
    std::string msg = kUntouched;
    putLendable(credit, "600000", 48, 800);
    EXPECT_EQ(800, ask(request(credit, 21, 10), msg));
    EXPECT_EQ(kUntouched, msg);
    EXPECT_EQ(1200, ask(request(credit, 1010, 10), msg)) << "1010 asks the entry of mode '1'";

    // An entry of 0 blocks the short sell with a message, whereas a missing entry left the 1200
    // uncapped just before.
    putLendable(credit, "600000", 49, 0);
    EXPECT_EQ(0, ask(request(credit, 1010, 10), msg));
    EXPECT_EQ("融券可融数量为0!", msg);
}

TEST_F(CreditCalculator, CollateralBuysAddTheFinancingVolumeWhenAsked) {
    const auto credit = account(3, "collateral");
    setCreditFunds(credit, 100000, 50000, 30000, 0);
    std::string msg = kUntouched;
    EXPECT_EQ(9500, ask(request(credit, 18, 10.5), msg));
    EXPECT_EQ(kUntouched, msg);

    auto financed = request(credit, 18, 10.5);
    financed.m_bAddFinancingVolume = true;
    EXPECT_EQ(9500 + 2800, ask(financed, msg));
    EXPECT_EQ(kUntouched, msg);

    // Without margin the financing part adds nothing, but its message still comes back beside the
    // valid 9500. A message therefore does not mean that the volume is 0.
    setCreditFunds(credit, 100000, 0, 30000, 0);
    EXPECT_EQ(9500, ask(financed, msg));
    EXPECT_EQ("可用保证金为0!", msg);
}

// A missing or non-credit record echoes the requested volume, as nothing can be reckoned, while a
// record without usable funds answers 0 even though 400 was asked. Zero funds do write a message
// here, unlike in a stock buy.
TEST_F(CreditCalculator, ACollateralBuyWithoutFundsAnswersWhy) {
    const struct {
        const char* name;
        CreditFunds funds;
        int64_t volume;
        int64_t expected;
        const char* message;
    } cases[] = {
        {"no funds record, volume asked", {CreditFunds::None}, 400, 400, "获取资金数据失败!"},
        {"no funds record, no volume asked", {CreditFunds::None}, kUnsetVolume, 0, "获取资金数据失败!"},
        {"a stock funds record", {CreditFunds::Stock}, 400, 400, "获取资金数据失败!"},
        {"funds zero", {CreditFunds::Credit, 0}, 400, 0, "可买担保品资金为0!"},
        {"funds unset", {CreditFunds::Credit, DBL_MAX}, 400, 0, "可买担保品资金为0!"},
        {"funds below zero", {CreditFunds::Credit, -500}, 400, 0, "可买担保品资金为0!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto credit = account(3, std::string("collateral ") + c.name);
        if (c.funds.kind == CreditFunds::Credit)
            setCreditFunds(credit, c.funds.available, 50000, 30000, 0);
        else if (c.funds.kind == CreditFunds::Stock)
            setFunds(credit, 100000);
        std::string msg = kUntouched;
        EXPECT_EQ(c.expected, ask(request(credit, 61, 10, c.volume), msg));
        EXPECT_EQ(c.message, msg);
    }
}

// Two sorts of repayment: 24 and 1023 are limited by the sellable position, 22 and 1011 by what
// the funds can buy.
TEST_F(CreditCalculator, RepaymentsAreCappedByWhatTheAccountHasAndAsks) {
    const auto credit = account(3, "repay");
    setCreditFunds(credit, 100000, 0, 0, 0);
    std::string msg = kUntouched;
    EXPECT_EQ(0, ask(request(credit, 24, 10, 300), msg));
    EXPECT_EQ("未找到对应持仓!", msg);

    msg = kUntouched;
    // With 200 sellable, a request for 300 is cut to 200. A request for 150 stays 150, so
    // returning held securities does not round to the lot of 100.
    putPosition(credit, "600000", 200);
    EXPECT_EQ(200, ask(request(credit, 24, 10, 300), msg));
    EXPECT_EQ(150, ask(request(credit, 1023, 10, 150), msg));
    EXPECT_EQ(kUntouched, msg);

    // Buying securities to return: the requested volume in lots, within what the funds buy.
    EXPECT_EQ(300, ask(request(credit, 22, 10, 350), msg));
    // 100000 over 10 buys 10000, which is less than the 20000 asked; in the call before, 350 was
    // the smaller figure and was cut to 300.
    EXPECT_EQ(10000, ask(request(credit, 1011, 10, 20000), msg));
    EXPECT_EQ(kUntouched, msg);
    setCreditFunds(credit, 0, 0, 0, 0);
    EXPECT_EQ(0, ask(request(credit, 22, 10, 350), msg));
    EXPECT_EQ("可买担保品资金为0!", msg);
}

// The code 600001 is not registered by the fixture, so an instrument check would change the answer
// or the message. The funds and quotas are ample, which shows that they are not used either.
TEST_F(CreditCalculator, OperationsWithoutCalculationAnswerTheRequestedVolume) {
    const auto credit = account(3, "requested");
    setCreditFunds(credit, 100000, 50000, 30000, 30000);
    for (int operation : {1052, 1129, 1026, 1053, 1126, 1127}) {
        SCOPED_TRACE(operation);
        std::string msg = kUntouched;
        EXPECT_EQ(700, ask(request(credit, operation, 10, 700, "600001"), msg));
        EXPECT_EQ(kUntouched, msg) << "the credit calculator does not test the instrument";
    }
}

}  // namespace
}  // namespace kdservice
