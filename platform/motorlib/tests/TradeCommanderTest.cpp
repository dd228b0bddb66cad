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

}  // namespace
