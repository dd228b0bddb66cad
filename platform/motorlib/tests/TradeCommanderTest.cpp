#include "motorlib/TradeCommander.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace {

using Holder = se::TradeCommander::PushDataHolder;

TEST(PushDataHolder, EndsOnceWhenTheLastOwnerLetsGo) {
    int ends = 0;
    auto holder = boost::make_shared<Holder>([&ends] { ++ends; });
    auto second = holder;
    holder.reset();
    EXPECT_EQ(0, ends);
    second.reset();
    EXPECT_EQ(1, ends);
}

// A commander that implements only the order channel, as the back test does.
class OrdersOnly : public se::TradeCommander {
public:
    int placeOrder(int, int, const std::string&, const std::string&, const std::string&, const std::string&) override {
        return 0;
    }
    int passOrder(int, int, const std::string&, const std::string&, int, double, double, const std::string&,
                  const std::string&, const std::string&, int64_t, const bson::BSONObj&) override {
        return 0;
    }
    int smartAlgoPassOrder(int, int, const std::string&, const std::string&, int, double, double, const std::string&,
                           const std::string&, boost::shared_ptr<se::CSmartAlgoParam>, const bson::BSONObj&) override {
        return 0;
    }
};

// The engine stores every holder it gets and asks without checking the commander's kind: the
// defaults give real holders and never call the push or reply functions.
TEST(TradeCommander, DefaultsSubscribeAndAnswerNothing) {
    OrdersOnly commander;
    int calls = 0;
    const auto count = [&calls](auto&&...) { ++calls; };
    const std::vector<boost::shared_ptr<Holder>> holders = {
        commander.subscribeLoginStatus("A1", "", count),
        commander.subscribeAccount("A1", "", count),
        commander.subscribeTask("A1", "", count),
        commander.subscribeOrder("A1", "", count),
        commander.subscribeDeal("A1", "", count),
        commander.subscribePosition("A1", "", count),
        commander.subscribeOrderError("req_1", "A1", "", count),
    };
    for (const auto& holder : holders) EXPECT_TRUE(holder);
    commander.unSubscribeOrderError("req_1");
    commander.queryCreditAccount("A1", 1, count);
    commander.queryCreditOpVolume("A1", {"600000.SH"}, 0, 0, {10.0}, 2, count);
    EXPECT_EQ(0, calls);
}

// Without an account book a commander knows no account, so a valuation fails instead of seeing an
// empty account; the ticket step is 1.
TEST(TradeCommander, DefaultsKnowNoAccount) {
    OrdersOnly commander;
    std::string key = "untouched";
    se::TradeCommander::AccountDetails accounts;
    se::TradeCommander::PositionDetails positions;
    EXPECT_FALSE(commander.getAccountKey("A1", "stock", key));
    EXPECT_FALSE(commander.getAccountDetail("A1", "stock", accounts));
    EXPECT_FALSE(commander.getPositionDetail("A1", "stock", positions));
    EXPECT_EQ(key, "untouched");
    EXPECT_TRUE(accounts.empty() && positions.empty());
    EXPECT_EQ(commander.getUiMinUnit("SH", "600000", true), 1);
}

// A host without baskets, rates or swap strategies refuses to store and has nothing to read back.
TEST(TradeCommander, DefaultsKeepNoBasketsRatesSwapStrategiesOrWhitelists) {
    OrdersOnly commander;
    se::CBasketSetting basket;
    basket.m_strName = "b1";
    EXPECT_FALSE(commander.setBasket(basket));
    se::CBasketSetting read;
    EXPECT_FALSE(commander.getBasket("b1", read));
    EXPECT_TRUE(read.m_strName.empty() && read.m_vecStocks.empty());
    std::map<std::string, double> rates;
    commander.getHKDCNYRate("A1", "STOCK", rates);
    EXPECT_TRUE(rates.empty());
    std::vector<boost::shared_ptr<se::SwapQueryStrategyResp>> strategies;
    EXPECT_FALSE(commander.querySwapStrategy("A1", strategies));
    EXPECT_TRUE(strategies.empty());
    std::map<std::string, boost::shared_ptr<se::DMAWhitelistInfo>> whitelist;
    EXPECT_FALSE(commander.getDMAWhitelistInfo("A1", "STOCK", whitelist));
    EXPECT_TRUE(whitelist.empty());
}

}  // namespace

// A commander without broker services (the back test among them) answers every service call
// once, inside the call, with the refusal and no records or result.
TEST(TradeCommander, DefaultServicesAnswerNotSupportedOnce) {
    OrdersOnly commander;
    std::vector<std::string> answers;
    const auto answer = [&answers](bool ok, const std::string& error, const auto&... rest) {
        std::string line = (ok ? "true " : "false ") + error;
        ((line += " " + std::to_string(rest.size())), ...);
        answers.push_back(line);
    };
    const std::vector<boost::shared_ptr<se::SmtAppointmentReq>> batch = {boost::make_shared<se::SmtAppointmentReq>()};
    commander.smtQueryQuoter("A", "CREDIT", answer);
    commander.smtNegotiateOrder("A", "CREDIT", "g", "600000", 7, 100, 0.05, 0, 0, answer);
    commander.smtBidOrder("A", "CREDIT", "g", "600000", 7, 100, 0.05, answer);
    commander.smtAppointmentOrder("A", "CREDIT", "600000", 7, 100, 0.05, answer);
    commander.smtBatchAppointmentOrder("A", "CREDIT", batch, answer);
    commander.smtAppointmentCancel("A", "CREDIT", "1", answer);
    commander.smtBatchAppointmentCancel("A", "CREDIT", "1", answer);
    commander.smtQueryApply("A", "CREDIT", answer);
    commander.smtQueryCashCompact("A", "CREDIT", answer);
    commander.smtCompactRenewalApply("A", "CREDIT", "c", "g", 7, 100, 0.05, answer);
    commander.smtReturnApply("A", "CREDIT", "c", "g", "600000", 100, answer);
    commander.queryBankInfo("A", "CNY", answer);
    commander.queryBankAmount("A", "b", "ba", "p", "CNY", answer);
    commander.queryBankTransferStream("A", "", "", "", "", "", answer);
    commander.bankTransfer("A", "b", 501, "ba", "p", 1.0, "fp", "CNY", answer);
    commander.ctpInternalTransfer("O", "F", 515, 1.0, answer);
    ASSERT_EQ(answers.size(), 16u);
    for (size_t i = 0; i < answers.size(); ++i)  // the two transfers answer without records or result
        EXPECT_EQ(answers[i], i < 14 ? "false not supported 0" : "false not supported") << i;
    // An empty answer function is not called.
    commander.bankTransfer("A", "b", 501, "ba", "p", 1.0, "fp", "CNY", {});
}
