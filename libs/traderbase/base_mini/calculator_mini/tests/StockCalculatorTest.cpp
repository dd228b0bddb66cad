/*
 * Tests the volumes a stock account can order: buys reckoned from funds and price, sells from the
 * sellable position, and the plain echo of the requested volume for other operations. The fixture
 * supplies the account, its records and the quote, and the calculator is asked directly, without a
 * manager. Most checks pair the volume with the message, since a 0 may be a valid result or a
 * failure.
 */
#include "CalcFixture.h"

#include "caccountcalculatormgr/StockAccountCalculator.h"

#include "utils/LogCapture.h"
#include "utils/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace kdservice {
namespace {

class StockCalculator : public CalcFixture {
protected:
    // Leaves out the deduction that the interface accepts; null funds make the calculator read the
    // account's record.
    int64_t ask(const CalcParameter& param, std::string& msg, double* funds = nullptr) {
        return m_calculator.getCanOrderVolume(param, msg, funds, nullptr);
    }
    CStockAccountCalculator m_calculator{nullptr, nullptr, 1, false};
};

// DBL_MAX has two meanings: in the record it marks funds as unset and gives 0, as a given figure
// it is a huge amount and stops at the int64 limit, cut to the lot. Funds of exactly 0 are a valid
// amount, so they give 0 without a message. An unset fixed price also gives 0 silently, while 0 or
// a negative price is reported.
TEST_F(StockCalculator, BuysWholeLotsOfTheFundsOrAnswersWhyNot) {
    const struct {
        const char* name;
        std::optional<double> recordFunds;  // none: no funds record
        std::optional<double> givenFunds;
        double price;
        int64_t volume;
        int64_t expected;
        const char* message;
    } cases[] = {
        {"funds over price, rounded to the lot", 100000, {}, 10.5, kUnsetVolume, 9500, kUntouched},
        {"funds exactly 0", 0, {}, 10.5, kUnsetVolume, 0, kUntouched},
        {"funds below zero", -1, {}, 10.5, kUnsetVolume, 0, "可用资金为0!"},
        {"funds unset", DBL_MAX, {}, 10.5, kUnsetVolume, 0, "可用资金为0!"},
        {"no funds record, volume asked", {}, {}, 10.5, 300, 300, "获取资金数据失败!"},
        {"no funds record, no volume asked", {}, {}, 10.5, kUnsetVolume, 0, "获取资金数据失败!"},
        {"given funds replace the record", 100000, 50000, 10, kUnsetVolume, 5000, kUntouched},
        {"given funds below zero", 100000, -5, 10, kUnsetVolume, 0, "可用资金为0!"},
        {"given funds DBL_MAX saturate", {}, DBL_MAX, 10, kUnsetVolume, 9223372036854775800, kUntouched},
        {"given funds infinite saturate", {}, INFINITY, 0.01, kUnsetVolume, 9223372036854775800, kUntouched},
        {"given funds not a number", {}, NAN, 10, kUnsetVolume, 0, kUntouched},
        {"a price below zero", 100000, {}, -3, kUnsetVolume, 0, "下单价格错误!"},
        {"a price of 0", 100000, {}, 0, kUnsetVolume, 0, "下单价格错误!"},
        {"an unset fixed price", 100000, {}, DBL_MAX, kUnsetVolume, 0, kUntouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stock = account(2, std::string("buy ") + c.name);
        if (c.recordFunds) setFunds(stock, *c.recordFunds);
        double given = c.givenFunds.value_or(0);
        std::string msg = kUntouched;
        // The pointer is passed only when the row gives funds; otherwise the 0 in the local
        // variable would replace the record.
        EXPECT_EQ(c.expected, ask(request(stock, 18, c.price, c.volume), msg, c.givenFunds ? &given : nullptr));
        EXPECT_EQ(c.message, msg);
    }
}

// A price of 0 is an error with the fixed price type, but with type 5 the quote fills it in:
// 100000 over 12.5 gives 8000. The platform asked for must be the account's own, 7 in the fixture.
TEST_F(StockCalculator, AnUnpricedBuyTakesThePriceOfTheQuote) {
    const auto stock = account(2, "quote");
    setFunds(stock, 100000);
    auto param = request(stock, 18, 0);
    param.m_ePriceType = EPriceType(5);  // the last price
    std::string msg = kUntouched;

    setQuoteLastPrice(12.5);
    EXPECT_EQ(8000, ask(param, msg));
    EXPECT_EQ(kUntouched, msg);
    EXPECT_EQ(7, m_primitive->m_nPlatformAsked);

    // Funds given by the caller do not spare the price check: a quote with a last price of 0 is
    // still an error.
    double funds = 50000;
    setQuoteLastPrice(0);
    EXPECT_EQ(0, ask(param, msg, &funds));
    EXPECT_EQ("下单价格错误!", msg);

    msg = kUntouched;
    // No quote at all ends the same way as a quote without a price.
    m_primitive->m_quote.reset();
    EXPECT_EQ(0, ask(param, msg));
    EXPECT_EQ("下单价格错误!", msg);
}

// Several of these codes are reckoned by the credit calculator, but for a stock account they only
// echo the 700. Code 1052 is the reverse: here it is a buy, so 100000 over 10 gives 10000 whatever
// was requested.
TEST_F(StockCalculator, OperationsWithoutCalculationAnswerTheRequestedVolume) {
    const auto stock = account(2, "requested");
    setFunds(stock, 100000);
    for (int operation : {20, 21, 22, 24, 1129, 1010}) {
        SCOPED_TRACE(operation);
        std::string msg = kUntouched;
        EXPECT_EQ(700, ask(request(stock, operation, 10, 700), msg));
        EXPECT_EQ(kUntouched, msg);
    }
    std::string msg = kUntouched;
    EXPECT_EQ(10000, ask(request(stock, 1052, 10, 700), msg)) << "a cash-bond buy is a buy";
}

// Buy, sell and an operation without calculation behave alike, so the instrument is checked before
// the operation is. The 300 is echoed although the funds would buy 10000.
TEST_F(StockCalculator, AnUnknownInstrumentAnswersTheRequestedVolumeWhateverTheOperation) {
    const auto stock = account(2, "unknown instrument");
    setFunds(stock, 100000);
    for (int operation : {18, 19, 20}) {
        std::string msg = kUntouched;
        EXPECT_EQ(300, ask(request(stock, operation, 10, 300, "600001"), msg));
        EXPECT_EQ("合约不存在", msg);
        msg = kUntouched;
        EXPECT_EQ(0, ask(request(stock, operation, 10, kUnsetVolume, "600001"), msg));
        EXPECT_EQ("合约不存在", msg);
    }
}

// The answer is the sellable volume itself: 250 is neither cut to the requested 100 nor rounded
// down to the lot of 100.
TEST_F(StockCalculator, SellsTheSellableVolumeUnrounded) {
    const auto stock = account(2, "sell");
    putPosition(stock, "600000", 250);
    std::string msg = kUntouched;
    EXPECT_EQ(250, ask(request(stock, 19, 10, 100), msg));
    EXPECT_EQ(kUntouched, msg);

    // Stored under the same key, this position takes the place of the 250. A position with nothing
    // to sell has a different message from a missing position.
    putPosition(stock, "600000", 0);
    EXPECT_EQ(0, ask(request(stock, 19), msg));
    EXPECT_EQ("可卖数量为0!", msg);

    // The position of another key qualifier is another position.
    putPosition(stock, "600000", 400, 9);
    // The request names the qualifier through m_nReserved3; with 9 it finds the 400 and not the
    // empty position with qualifier 0. Operation 1053 is a sell here.
    auto qualified = request(stock, 1053);
    qualified.m_nReserved3 = 9;
    EXPECT_EQ(400, ask(qualified, msg));
}

TEST_F(StockCalculator, ASellWithoutPositionAnswersZero) {
    const auto stock = account(2, "no position");
    std::string msg = kUntouched;
    EXPECT_EQ(0, ask(request(stock, 19), msg));
    EXPECT_EQ("未找到对应持仓!", msg);
}

// The caller gets the same 0 and message as for a missing position, so only the warning in the log
// tells the two cases apart.
TEST_F(StockCalculator, AnAccountTheDataCentreLacksLogsAWarning) {
    // The last argument keeps the account out of the data centre, and out of the list that the
    // fixture removes afterwards.
    const auto stranger = account(2, "stranger", false);
    utils::ScopedLogCapture capture;
    std::string msg = kUntouched;
    EXPECT_EQ(0, ask(request(stranger, 19), msg));
    EXPECT_EQ("未找到对应持仓!", msg);
    const auto lines =
        capture.matching("[datacenter] get data failed, [" + stranger->getKey() + "] not in datacenter");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(utils::LOG_WARN, lines[0].level);
}

}  // namespace
}  // namespace kdservice
