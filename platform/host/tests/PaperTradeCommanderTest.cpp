#include "PaperTradeCommander.h"

#include "bson/BSONObjBuilder.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"
#include "utils/ThreadName.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace host {
namespace {

using se::PaperTradeCommander;

// What the push functions and replies saw, in arrival order; each line names the thread it came on.
class Seen {
public:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.push_back(line + " @" + utils::getThreadName());
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

se::COrderDetail order(const std::string& sysID) {
    se::COrderDetail o;
    o.m_strAccountID = "A1";
    o.m_strOrderSysID = sysID;
    return o;
}

TEST(PaperTradeCommander, PushesReachTheLiveSubscriptionsOfTheirAccountAndTypeOnTheCommandersThread) {
    PaperTradeCommander commander;
    Seen seen;
    std::vector<boost::shared_ptr<se::COrderDetail>> received;  // written on the commander's thread only
    const auto subscribe = [&](const std::string& name, const std::string& accountID, const std::string& type) {
        return commander.subscribeOrder(accountID, type, [&, name](boost::shared_ptr<se::COrderDetail> o) {
            seen.add(name + " " + o->m_strOrderSysID);
            received.push_back(o);
        });
    };
    const auto first = subscribe("first", "A1", "");
    const auto second = subscribe("second", "A1", "");
    const auto credit = subscribe("credit", "A1", "CREDIT");
    const auto other = subscribe("other", "A2", "");
    const auto deals = commander.subscribeDeal("A1", "", [&](boost::shared_ptr<se::CDealDetail>) { seen.add("deal"); });
    EXPECT_EQ(5u, commander.liveSubscriptionCount());

    commander.pushOrder("A1", "", order("1"));
    commander.pushOrder("A1", "CREDIT", order("2"));
    commander.waitUntilDelivered();
    EXPECT_EQ(seen.lines(), (std::vector<std::string>{"first 1 @host_trade", "second 1 @host_trade",
                                                      "credit 2 @host_trade"}));
    // One object per push, shared by its subscribers.
    ASSERT_EQ(3u, received.size());
    EXPECT_EQ(received[0], received[1]);
}

// Each kind reaches its own subscription with its own value types, in the order pushed.
TEST(PaperTradeCommander, EveryKindReachesItsOwnSubscription) {
    PaperTradeCommander commander;
    Seen seen;
    const std::string a = "A1", t = "STOCK";
    auto failed = std::make_shared<se::PassorderArguments>();
    failed->orderCode = "600000.SH";
    const std::vector<boost::shared_ptr<se::TradeCommander::PushDataHolder>> holders = {
        commander.subscribeLoginStatus(a, t, [&](const int& status) { seen.add("login " + std::to_string(status)); }),
        commander.subscribeAccount(a, t,
                                   [&](boost::shared_ptr<se::CAccountDetail> account) {
                                       const auto credit =
                                           boost::dynamic_pointer_cast<se::CCreditAccountDetail>(account);
                                       seen.add("account " + account->m_strAccountKey +
                                                (credit ? " debt " + std::to_string(int(credit->m_dFinDebt)) : ""));
                                   }),
        commander.subscribeTask(a, t,
                                [&](boost::shared_ptr<se::CTaskDetail> x) { seen.add("task " + x->m_strRemark); }),
        commander.subscribeOrder(
            a, t, [&](boost::shared_ptr<se::COrderDetail> x) { seen.add("order " + x->m_strOrderSysID); }),
        commander.subscribeDeal(a, t,
                                [&](boost::shared_ptr<se::CDealDetail> x) { seen.add("deal " + x->m_strTradeID); }),
        commander.subscribePosition(
            a, t,
            [&](boost::shared_ptr<se::CPositionDetail> p) { seen.add("position " + std::to_string(p->m_nVolume)); }),
        commander.subscribeOrderError(
            "req_1", a, t,
            [&](std::shared_ptr<se::PassorderArguments> args, const int& code, const std::string& message) {
                seen.add("orderError " + (args ? args->orderCode : std::string("none")) + " " +
                         std::to_string(code) + " " + message);
            }),
    };
    EXPECT_EQ(7u, commander.liveSubscriptionCount());

    se::CAccountDetail plain;
    plain.m_strAccountKey = "key_plain";
    se::CCreditAccountDetail credit;
    credit.m_strAccountKey = "key_credit";
    credit.m_dFinDebt = 250;
    se::CTaskDetail task;
    task.m_strRemark = "basket";
    se::CDealDetail deal;
    deal.m_strTradeID = "T9";
    se::CPositionDetail position;
    position.m_nVolume = int64_t(5) << 32;

    commander.pushOrderError("req_1", a, t, failed, -7, "no money");
    commander.pushLoginStatus(a, t, 2);
    commander.pushAccount(a, t, plain);
    commander.pushAccount(a, t, credit);
    commander.pushTask(a, t, task);
    commander.pushOrder(a, t, order("S1"));
    commander.pushDeal(a, t, deal);
    commander.pushPosition(a, t, position);
    commander.pushOrderError("req_1", a, t, nullptr, 3, "");
    commander.waitUntilDelivered();
    EXPECT_EQ(seen.lines(), (std::vector<std::string>{
                                "orderError 600000.SH -7 no money @host_trade",
                                "login 2 @host_trade",
                                "account key_plain @host_trade",
                                "account key_credit debt 250 @host_trade",
                                "task basket @host_trade",
                                "order S1 @host_trade",
                                "deal T9 @host_trade",
                                "position 21474836480 @host_trade",
                                "orderError none 3  @host_trade",
                            }));
}

TEST(PaperTradeCommander, ReleasingTheHolderEndsTheSubscription) {
    Seen seen;
    boost::shared_ptr<se::TradeCommander::PushDataHolder> outliving;
    {
        PaperTradeCommander commander;
        const auto note = [&seen](const std::string& name) {
            return [&seen, name](boost::shared_ptr<se::COrderDetail>) { seen.add(name); };
        };
        auto first = commander.subscribeOrder("A1", "", note("first"));
        outliving = commander.subscribeOrder("A1", "", note("second"));
        EXPECT_EQ(2u, commander.liveSubscriptionCount());
        first.reset();
        EXPECT_EQ(1u, commander.liveSubscriptionCount());
        commander.pushOrder("A1", "", order("1"));
        commander.waitUntilDelivered();
        EXPECT_EQ(seen.lines(), (std::vector<std::string>{"second @host_trade"}));
    }
    outliving.reset();  // after the commander: ends nothing, touches nothing freed
}

TEST(PaperTradeCommander, OrderErrorsReachTheirRequestAndItsUnsubscriptionEndsThem) {
    PaperTradeCommander commander;
    Seen seen;
    const auto subscribe = [&](const std::string& requestID) {
        return commander.subscribeOrderError(
            requestID, "A1", "",
            [&, requestID](std::shared_ptr<se::PassorderArguments>, const int&, const std::string& message) {
                seen.add(requestID + " " + message);
            });
    };
    auto first = subscribe("req_1");
    const auto second = subscribe("req_2");
    commander.pushOrderError("req_1", "A1", "", nullptr, -1, "before");
    commander.waitUntilDelivered();
    commander.unSubscribeOrderError("req_1");
    commander.unSubscribeOrderError("req_unknown");
    EXPECT_EQ(commander.orderErrorUnsubscriptions(), (std::vector<std::string>{"req_1", "req_unknown"}));
    EXPECT_EQ(1u, commander.liveSubscriptionCount());
    commander.pushOrderError("req_1", "A1", "", nullptr, -1, "after");
    commander.pushOrderError("req_2", "A1", "", nullptr, -1, "other");
    commander.waitUntilDelivered();
    EXPECT_EQ(seen.lines(), (std::vector<std::string>{"req_1 before @host_trade", "req_2 other @host_trade"}));
    first.reset();  // its subscription has ended already
    EXPECT_EQ(1u, commander.liveSubscriptionCount());
}

// The queries return at once; the replies come on the commander's thread, behind the pushes
// queued before them, with the figures as they were at the call and the query's seq.
TEST(PaperTradeCommander, CreditQueriesAreAnsweredLaterWithTheirSeq) {
    PaperTradeCommander commander;
    Seen seen;
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    const auto blocker = commander.subscribeLoginStatus("A1", "", [&](const int&) {
        released.wait();
        seen.add("push");
    });
    se::CCreditDetail detail;
    detail.m_strAccountID = "replaced by the account asked for";
    detail.m_dFinEnableQuota = 50000;
    commander.setCreditDetail(detail);
    commander.setCreditOpVolumes({{"600000.SH", 1200}});

    commander.pushLoginStatus("A1", "", 1);  // keeps the commander's thread busy until released
    commander.queryCreditAccount("C1", -1, [&](boost::shared_ptr<se::CCreditDetail> d, int64_t seq,
                                               const std::string& text) {
        seen.add("account " + d->m_strAccountID + " " + std::to_string(int(d->m_dFinEnableQuota)) + " seq " +
                 std::to_string(seq) + " text '" + text + "'");
    });
    commander.queryCreditOpVolume(
        "C1", {"600000.SH", "000001.SZ"}, 27, 11, {10.5, 9.8}, 7,
        [&](const std::map<std::string, int64_t>& volumes, int64_t seq, const std::string& text, int value) {
            std::string line = "volumes";
            for (const auto& v : volumes) line += " " + v.first + "=" + std::to_string(v.second);
            seen.add(line + " seq " + std::to_string(seq) + " text '" + text + "' value " + std::to_string(value));
        });
    commander.setCreditDetail(se::CCreditDetail());  // too late for the queries above
    commander.setCreditOpVolumes({});
    EXPECT_TRUE(seen.lines().empty());
    go.set_value();
    commander.waitUntilDelivered();
    EXPECT_EQ(seen.lines(), (std::vector<std::string>{
                                "push @host_trade",
                                "account C1 50000 seq -1 text '' @host_trade",
                                "volumes 000001.SZ=0 600000.SH=1200 seq 7 text '' value 0 @host_trade",
                            }));
}

TEST(PaperTradeCommander, RecordsEveryOrderCallWithItsThreadAndAcceptsIt) {
    PaperTradeCommander commander;
    std::vector<std::string> heard;
    commander.setOrderCallListener([&heard](const se::PaperOrderCall& call) { heard.push_back(call.operation); });
    EXPECT_EQ(0, commander.placeOrder(23, 1101, "600000.SH", "p", "k1", "placeorder"));
    bson::BSONObjBuilder fields;
    fields.append("m_reqId", "r1");
    const bson::BSONObj extra = fields.obj();
    std::thread([&] {
        utils::setThreadName("order_sender");
        EXPECT_EQ(0, commander.passOrder(23, 1101, "A1", "SH600000", 11, 10.5, 100, "passorder", "s", "x", 7, extra));
    }).join();
    auto smart = boost::make_shared<se::CSmartAlgoParam>();
    smart->m_strAlgoName = "VWAP";
    EXPECT_EQ(0, commander.smartAlgoPassOrder(24, 1101, "A1", "600000.SH", 11, 10.5, 100, "SMARTALGOPYPASSORDER", "s",
                                              smart, bson::BSONObj()));

    const std::vector<se::PaperOrderCall> calls = commander.orderCalls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ((std::vector<std::string>{"placeOrder", "passOrder", "smartAlgoPassOrder"}), heard);
    EXPECT_EQ("k1", calls[0].orderKey);
    EXPECT_EQ("p", calls[0].extraText);
    const se::PaperOrderCall& pass = calls[1];
    EXPECT_EQ("A1", pass.accountID);
    EXPECT_EQ("SH600000", pass.orderCode);
    EXPECT_EQ("passorder", pass.kind);
    EXPECT_EQ(7, pass.extraId);
    EXPECT_EQ("x", pass.extraText);
    EXPECT_EQ("order_sender", pass.thread);
    EXPECT_NE(std::string::npos, pass.extraParam.find("r1")) << pass.extraParam;
    EXPECT_EQ("VWAP", calls[2].algoName);
    EXPECT_EQ(utils::getThreadName(), calls[2].thread);
    // Without a counter nothing is placed.
    for (const auto& call : calls) EXPECT_EQ("", call.counterAnswer) << call.operation;
    EXPECT_NE(std::string::npos, se::describeOrderCall(pass).find("code SH600000")) << se::describeOrderCall(pass);
}

TEST(PaperTradeCommander, PlacesBuysAndSellsAtItsCounter) {
    auto counter = std::make_shared<BrokerCounter>();
    CounterAccount account;
    account.id = "A1";
    account.funds = 10000;
    counter->addAccount(account);
    PaperTradeCommander commander(counter);
    struct Case {
        int opType;
        std::string account;
        std::string code;
        double price;
        std::string answerStart;
        const char* why;
    };
    const std::vector<Case> cases = {
        {23, "A1", "SH600000", 10.5, "accepted as ", "a converted stock code: the market's capitals first"},
        {23, "A1", "600000.SH", 10.5, "accepted as ", "code.market as the script wrote it"},
        {23, "A1", "600000.SH", 1000, "refused: ", "beyond the funds: the counter's own check"},
        {23, "B9", "600000.SH", 10.5, "refused: ", "an account the counter does not know"},
        {23, "A1", "600000", 10.5, "not placed: no market in the code 600000", "a code without a market"},
        {31, "A1", "600000.SH", 10.5, "", "neither a buy nor a sell: recorded only"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(0, commander.passOrder(c.opType, 1101, c.account, c.code, 11, c.price, 100, "passorder", "s", "", 0,
                                         bson::BSONObj()))
            << c.why;
        const std::string answer = commander.orderCalls().back().counterAnswer;
        EXPECT_EQ(0u, answer.rfind(c.answerStart, 0)) << c.why << ": " << answer;
        if (c.answerStart.empty()) {
            EXPECT_EQ("", answer) << c.why;
        }
    }
    EXPECT_EQ(2u, counter->orders("A1").size());
}

TEST(PaperTradeCommander, RefusesEmptyFunctionsAndMislabelledAccounts) {
    PaperTradeCommander commander;
    EXPECT_THROW(commander.subscribeOrder("A1", "", se::TradeCommander::OrderPush()), std::invalid_argument);
    EXPECT_THROW(commander.subscribeOrderError("req_1", "A1", "", se::TradeCommander::OrderErrorPush()),
                 std::invalid_argument);
    EXPECT_THROW(commander.queryCreditAccount("A1", 1, se::TradeCommander::CreditAccountReply()),
                 std::invalid_argument);
    EXPECT_THROW(commander.queryCreditOpVolume("A1", {}, 0, 0, {}, 1, se::TradeCommander::CreditOpVolumeReply()),
                 std::invalid_argument);
    EXPECT_EQ(0u, commander.liveSubscriptionCount());

    // A subscriber copies a credit account by its broker type: the record must be what it says.
    se::CAccountDetail plainOfTypeCredit;
    plainOfTypeCredit.m_nBrokerType = se::BROKER_TYPE_CREDIT;
    EXPECT_THROW(commander.pushAccount("A1", "", plainOfTypeCredit), std::invalid_argument);
    se::CCreditAccountDetail creditOfOtherType;
    creditOfOtherType.m_nBrokerType = 1;
    EXPECT_THROW(commander.pushAccount("A1", "", creditOfOtherType), std::invalid_argument);
}

TEST(PaperTradeCommander, APushFunctionThatThrowsIsLoggedAndTheOthersStillGetThePush) {
    PaperTradeCommander commander;
    utils::ScopedLogCapture capture(g_KDStdLogger);
    Seen seen;
    const auto throwing = commander.subscribeDeal("A1", "", [](boost::shared_ptr<se::CDealDetail>) {
        throw std::runtime_error("script gone");
    });
    const auto next = commander.subscribeDeal("A1", "", [&](boost::shared_ptr<se::CDealDetail>) { seen.add("next"); });
    commander.pushDeal("A1", "", se::CDealDetail());
    commander.pushDeal("A1", "", se::CDealDetail());
    commander.waitUntilDelivered();
    EXPECT_EQ(seen.lines(), (std::vector<std::string>{"next @host_trade", "next @host_trade"}));
    const auto errors = capture.matching("PaperTradeCommander: a deal push function threw: script gone");
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ(utils::LOG_ERROR, errors[0].level);
}

// The account book answers from the counter: a record per account type, positions valued at the
// price source's prices, none of it for an account or a type the book does not know.
TEST(PaperTradeCommander, AnswersItsAccountBookFromTheCounter) {
    auto counter = std::make_shared<BrokerCounter>();
    counter->addInstrument({"SH", "600000"});
    counter->addAccount({"A", "pw", 500, {{"600000", 300}, {"999999", 7}}});
    PaperTradeCommander commander(counter);
    commander.setPriceSource([](const std::string& exchange, const std::string& instrument) {
        return exchange == "SH" && instrument == "600000" ? 10.5 : 0.0;
    });
    for (const char* type : {"stock", "CREDIT"}) {
        std::string key;
        ASSERT_TRUE(commander.getAccountKey("A", type, key)) << type;
        se::TradeCommander::AccountDetails accounts;
        ASSERT_TRUE(commander.getAccountDetail("A", type, accounts)) << type;
        ASSERT_EQ(accounts.count(key), 1u) << type << " " << key;
        const auto& record = accounts.at(key);
        EXPECT_EQ(record->m_dAvailable, 500) << type;
        EXPECT_EQ(record->m_strAccountID, "A");
        const bool credit = std::string(type) == "CREDIT";
        EXPECT_EQ(record->m_nBrokerType, credit ? se::BROKER_TYPE_CREDIT : 2) << type;
        EXPECT_EQ(boost::dynamic_pointer_cast<se::CCreditAccountDetail>(record) != nullptr, credit) << type;
    }
    // A working sell holds back part of the position.
    std::string sysId, error;
    ASSERT_TRUE(counter->placeOrder({"A", "SH", "600000", "r", OrderSide::Sell, 10.5, 100}, sysId, error)) << error;
    se::TradeCommander::PositionDetails positions;
    ASSERT_TRUE(commander.getPositionDetail("A", "stock", positions));
    ASSERT_EQ(positions.size(), 2u);
    const auto& held = *positions.at("600000.SH");
    EXPECT_EQ(held.m_strExchangeID, "SH");
    EXPECT_EQ(held.m_nVolume, 300);
    EXPECT_EQ(held.m_nCanUseVolume, 200);
    EXPECT_EQ(held.m_dLastPrice, 10.5);
    EXPECT_EQ(held.m_dMarketValue, 3150);
    EXPECT_EQ(positions.at("999999.")->m_dMarketValue, 0) << "an instrument the counter does not trade has no price";

    std::string key;
    se::TradeCommander::AccountDetails accounts;
    EXPECT_FALSE(commander.getAccountKey("B", "stock", key));
    EXPECT_FALSE(commander.getAccountDetail("A", "future", accounts));
    EXPECT_FALSE(commander.getPositionDetail("B", "stock", positions));
    EXPECT_FALSE(PaperTradeCommander().getAccountDetail("A", "stock", accounts)) << "no counter, no accounts";
    EXPECT_TRUE(accounts.empty());
    EXPECT_EQ(commander.getUiMinUnit("SH", "600000", true), 100);
}

}  // namespace
}  // namespace host
