/*
 * Exercises the paper commander from outside: subscriptions and pushes, queries, order calls, and
 * trading against a broker counter with the account book that results. Pushes and credit replies
 * are queued and run on the commander's own thread, named host_trade, so a test acts, calls
 * waitUntilDelivered, and then reads what its callbacks noted. Seen gathers those notes with their
 * thread names, and PaperBroker bundles a counter, a commander and a set of subscriptions for the
 * trading tests. A subscription ends when the holder returned for it is released, which is why the
 * tests keep holders they otherwise leave alone.
 */
#include "PaperTradeCommander.h"

#include "bson/BSONObjBuilder.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"
#include "utils/ThreadName.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <map>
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
    // Runs inside the callback, so the thread name added is that of the thread delivering the
    // push. The lock is needed because the test thread may read the lines while deliveries are
    // still going on.
    void add(const std::string& line) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.push_back(line + " @" + utils::getThreadName());
    }
    // Returns a copy made under the lock, so the caller can compare it even while more lines
    // arrive.
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// An order with just the fields the push tests need; the rest keeps its defaults.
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
    // The name is captured by value because the callback runs after this helper has returned; the
    // test's own locals can be captured by reference.
    const auto subscribe = [&](const std::string& name, const std::string& accountID, const std::string& type) {
        return commander.subscribeOrder(accountID, type, [&, name](boost::shared_ptr<se::COrderDetail> o) {
            seen.add(name + " " + o->m_strOrderSysID);
            received.push_back(o);
        });
    };
    // Each subscription differs from the first in at most one respect: second is the same again,
    // credit differs in type, other in account and deals in kind. A push that strays would show up
    // as an extra line.
    const auto first = subscribe("first", "A1", "");
    const auto second = subscribe("second", "A1", "");
    const auto credit = subscribe("credit", "A1", "CREDIT");
    const auto other = subscribe("other", "A2", "");
    const auto deals = commander.subscribeDeal("A1", "", [&](boost::shared_ptr<se::CDealDetail>) { seen.add("deal"); });
    EXPECT_EQ(5u, commander.liveSubscriptionCount());

    // An empty type has to match too and is no wildcard: the first push reaches first and second
    // but not credit, and the CREDIT push reaches credit alone. That makes three lines for two
    // pushes.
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
    // Holding the results keeps the seven subscriptions alive until the test ends; dropping one
    // would end its subscription, and its line would be missing.
    const std::vector<boost::shared_ptr<se::TradeCommander::PushDataHolder>> holders = {
        commander.subscribeLoginStatus(a, t, [&](const int& status) { seen.add("login " + std::to_string(status)); }),
        commander.subscribeAccount(a, t,
                                   [&](boost::shared_ptr<se::CAccountDetail> account) {
                                       // The push function takes a plain account pointer. The cast
                                       // succeeds for a credit record because the push keeps the
                                       // derived type, so the debt of 250 is not cut off on the
                                       // way.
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
                // The arguments may be null, as in the last push below, so they are checked before
                // use.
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
    // 5 x 2^32 = 21474836480 does not fit in 32 bits, so a volume narrowed on its way would show
    // another number.
    position.m_nVolume = int64_t(5) << 32;

    // The kind subscribed last is pushed first, so the expected lines match only if delivery
    // follows the order of the pushes and not that of the subscriptions.
    commander.pushOrderError("req_1", a, t, failed, -7, "no money");
    commander.pushLoginStatus(a, t, 2);
    commander.pushAccount(a, t, plain);
    commander.pushAccount(a, t, credit);
    commander.pushTask(a, t, task);
    commander.pushOrder(a, t, order("S1"));
    commander.pushDeal(a, t, deal);
    commander.pushPosition(a, t, position);
    // Null arguments and an empty message are delivered too; the two spaces in the expected line
    // surround the empty message.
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

// Resetting a holder lowers the live count at once, with no wait for the commander's thread, and a
// push made after it no longer reaches that function.
TEST(PaperTradeCommander, ReleasingTheHolderEndsTheSubscription) {
    Seen seen;
    // Declared outside the block so that it is still held when the commander is destroyed.
    boost::shared_ptr<se::TradeCommander::PushDataHolder> outliving;
    {
        PaperTradeCommander commander;
        const auto note = [&seen](const std::string& name) {
            // The inner function owns its copy of the name, since it is called after note has
            // returned.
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

// Order errors are matched by request: both subscriptions share A1 and the empty type, yet each
// hears its own request alone. Unsubscribing by request ends a subscription even while its holder
// is kept.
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
    // Delivery is awaited before unsubscribing, so that the first message is certain to have
    // arrived while the subscription was live.
    commander.waitUntilDelivered();
    commander.unSubscribeOrderError("req_1");
    // An unknown request ends no subscription but is still noted in the list of unsubscriptions.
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
    // Holds the commander's thread inside a push until go is set. That keeps both queries queued
    // while the tables are changed, and makes the order of the three lines certain.
    const auto blocker = commander.subscribeLoginStatus("A1", "", [&](const int&) {
        released.wait();
        seen.add("push");
    });
    se::CCreditDetail detail;
    // This text must not come back: the reply carries C1, the account named in the query.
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
    // The codes asked for decide what the reply holds: 000001.SZ has no entry in the table and
    // comes back as 0. The map sorts its keys, so it stands before 600000.SH although it was asked
    // for second.
    commander.queryCreditOpVolume(
        "C1", {"600000.SH", "000001.SZ"}, 27, 11, {10.5, 9.8}, 7,
        [&](const std::map<std::string, int64_t>& volumes, int64_t seq, const std::string& text, int value) {
            std::string line = "volumes";
            for (const auto& v : volumes) line += " " + v.first + "=" + std::to_string(v.second);
            seen.add(line + " seq " + std::to_string(seq) + " text '" + text + "' value " + std::to_string(value));
        });
    commander.setCreditDetail(se::CCreditDetail());  // too late for the queries above
    commander.setCreditOpVolumes({});
    // Still empty although two queries were made: neither was answered inside its call. The
    // blocker notes its own line after its wait, so it has added nothing yet.
    EXPECT_TRUE(seen.lines().empty());
    // Must come before waitUntilDelivered, which would otherwise wait for a thread that is itself
    // waiting.
    go.set_value();
    commander.waitUntilDelivered();
    EXPECT_EQ(seen.lines(), (std::vector<std::string>{
                                "push @host_trade",
                                "account C1 50000 seq -1 text '' @host_trade",
                                "volumes 000001.SZ=0 600000.SH=1200 seq 7 text '' value 0 @host_trade",
                            }));
}

// The three order calls take different parameters but end up in one list of one record type, in
// the order made. Each returns 0, and the record tells what was asked and from which thread.
TEST(PaperTradeCommander, RecordsEveryOrderCallWithItsThreadAndAcceptsIt) {
    PaperTradeCommander commander;
    std::vector<std::string> heard;
    // heard is read below without waiting for delivery, so the listener must have run by the time
    // an order call returns.
    commander.setOrderCallListener([&heard](const se::PaperOrderCall& call) { heard.push_back(call.operation); });
    EXPECT_EQ(0, commander.placeOrder(23, 1101, "600000.SH", "p", "k1", "placeorder"));
    bson::BSONObjBuilder fields;
    fields.append("m_reqId", "r1");
    const bson::BSONObj extra = fields.obj();
    // A thread with its own name shows that the record takes the name of the calling thread.
    // Joining at once keeps the calls in a fixed order and lets heard go without a lock.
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
    // The record keeps the extra parameters as text, so the request is looked for inside it.
    EXPECT_NE(std::string::npos, pass.extraParam.find("r1")) << pass.extraParam;
    EXPECT_EQ("VWAP", calls[2].algoName);
    EXPECT_EQ(utils::getThreadName(), calls[2].thread);
    // Without a counter nothing is placed.
    for (const auto& call : calls) EXPECT_EQ("", call.counterAnswer) << call.operation;
    EXPECT_NE(std::string::npos, se::describeOrderCall(pass).find("code SH600000")) << se::describeOrderCall(pass);
}

// An order call returns 0 whether or not the counter takes the order; the outcome is in the
// counterAnswer of the recorded call. Accepted and refused orders are told apart by the start of
// that text.
TEST(PaperTradeCommander, PlacesBuysAndSellsAtItsCounter) {
    auto counter = std::make_shared<BrokerCounter>();
    CounterAccount account;
    account.id = "A1";
    account.funds = 10000;
    counter->addAccount(account);
    PaperTradeCommander commander(counter);
    // The last price is 10 for any code, so a missing price is never the reason for a refusal
    // here.
    commander.setLastPriceSource([](const std::string&, const std::string&) { return 10.0; });
    struct Case {
        int opType;
        std::string account;
        std::string code;
        double price;
        std::string answerStart;
        const char* why;
    };
    // The rows share one counter, so what the first two buys take up is not there for the later
    // ones. The third needs 100 x 1000 = 100000 at its limit price and is refused, although at the
    // last price of 10 it would need just 1000: the limit price counts in the check.
    const std::vector<Case> cases = {
        {23, "A1", "SH600000", 10.5, "accepted as ", "a converted stock code: the market's capitals first"},
        {23, "A1", "600000.SH", 10.5, "accepted as ", "code.market as the script wrote it"},
        {23, "A1", "600000.SH", 1000, "refused: ", "beyond the funds: the counter's own check"},
        {23, "B9", "600000.SH", 10.5, "refused: ", "an account the counter does not know"},
        {23, "A1", "600000", 10.5, "refused: no market in the code 600000", "a code without a market"},
        {31, "A1", "600000.SH", 10.5, "refused: op type 31 is neither", "neither a buy nor a sell"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(0, commander.passOrder(c.opType, 1101, c.account, c.code, 11, c.price, 100, "passorder", "s", "", 0,
                                         bson::BSONObj()))
            << c.why;
        const std::string answer = commander.orderCalls().back().counterAnswer;
        // rfind with position 0 can match at the very start alone, so this tests for a prefix;
        // what follows it, such as the order number, is left open.
        EXPECT_EQ(0u, answer.rfind(c.answerStart, 0)) << c.why << ": " << answer;
    }
    // Two of the six orders were accepted; the refused ones leave no order at the counter.
    EXPECT_EQ(2u, counter->orders("A1").size());
}

// Misuse is reported by an exception in the caller's own call, not later on the commander's
// thread, where the caller could not catch it.
TEST(PaperTradeCommander, RefusesEmptyFunctionsAndMislabelledAccounts) {
    PaperTradeCommander commander;
    EXPECT_THROW(commander.subscribeOrder("A1", "", se::TradeCommander::OrderPush()), std::invalid_argument);
    EXPECT_THROW(commander.subscribeOrderError("req_1", "A1", "", se::TradeCommander::OrderErrorPush()),
                 std::invalid_argument);
    EXPECT_THROW(commander.queryCreditAccount("A1", 1, se::TradeCommander::CreditAccountReply()),
                 std::invalid_argument);
    EXPECT_THROW(commander.queryCreditOpVolume("A1", {}, 0, 0, {}, 1, se::TradeCommander::CreditOpVolumeReply()),
                 std::invalid_argument);
    // The refused calls must not leave a subscription behind.
    EXPECT_EQ(0u, commander.liveSubscriptionCount());

    // A subscriber copies a credit account by its broker type: the record must be what it says.
    se::CAccountDetail plainOfTypeCredit;
    // Both mismatches are refused: a plain record that claims the credit type, and below it a
    // credit record that claims type 1.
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
    // Subscribed before the one that works, so that its exception arises first and could keep the
    // push from the other.
    const auto throwing = commander.subscribeDeal("A1", "", [](boost::shared_ptr<se::CDealDetail>) {
        throw std::runtime_error("script gone");
    });
    const auto next = commander.subscribeDeal("A1", "", [&](boost::shared_ptr<se::CDealDetail>) { seen.add("next"); });
    commander.pushDeal("A1", "", se::CDealDetail());
    // The second push shows that the commander's thread outlives the exception and that the
    // throwing subscription stays in place: there are two errors and two lines in the end.
    commander.pushDeal("A1", "", se::CDealDetail());
    commander.waitUntilDelivered();
    EXPECT_EQ(seen.lines(), (std::vector<std::string>{"next @host_trade", "next @host_trade"}));
    const auto errors = capture.matching("PaperTradeCommander: a deal push function threw: script gone");
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ(utils::LOG_ERROR, errors[0].level);
}

namespace paper {

// Ties orders to their error subscription: send puts it into m_reqId and the constructor of
// PaperBroker subscribes to errors under it, so both must use the same value.
const char* const kRequest = "r1";

// A commander over a counter with account A1 (10000 in cash, 300 shares of 600000) opened as a
// stock account, 600000 last traded at 10; and what its pushes to A1 and request r1 said.
struct PaperBroker {
    // The account is opened as stock in lower case and subscribed to in capitals, which the
    // commander treats as the same type. Each subscription turns its push into one line, so a test
    // can compare a whole sequence of pushes at once.
    PaperBroker() {
        CounterAccount account;
        account.id = "A1";
        account.funds = 10000;
        account.positions["600000"] = 300;
        commander.openAccount(account, "stock");
        // A price of 0 stands for no price, and an order at the latest price for another code is
        // then refused.
        commander.setLastPriceSource(
            [](const std::string& market, const std::string& code) { return market == "SH" && code == "600000" ? 10.0 : 0; });
        holders.push_back(commander.subscribeOrder("A1", "STOCK", [this](boost::shared_ptr<se::COrderDetail> o) {
            seen.add("order " + o->m_strOrderSysID + " " + std::to_string(o->m_nOrderStatus));
        }));
        holders.push_back(commander.subscribeDeal("A1", "STOCK", [this](boost::shared_ptr<se::CDealDetail> d) {
            seen.add("deal " + d->m_strTradeID + " of " + d->m_strOrderSysID + " " + std::to_string(d->m_nVolume) + "@" +
                     std::to_string(d->m_dPrice));
        }));
        holders.push_back(commander.subscribePosition("A1", "STOCK", [this](boost::shared_ptr<se::CPositionDetail> p) {
            seen.add("position " + p->m_strInstrumentID + "." + p->m_strExchangeID + " " + std::to_string(p->m_nVolume));
        }));
        holders.push_back(commander.subscribeAccount("A1", "STOCK", [this](boost::shared_ptr<se::CAccountDetail> a) {
            seen.add("account " + std::to_string(a->m_dAvailable));
        }));
        holders.push_back(commander.subscribeOrderError(
            kRequest, "A1", "STOCK",
            [this](std::shared_ptr<se::PassorderArguments> o, const int& code, const std::string& text) {
                seen.add("error " + std::to_string(code) + " " + text + " (" + o->orderCode + ")");
            }));
    }

    // passOrder as the engine sends it for request r1; the counter's answer.
    std::string send(const std::string& account, int opType, int orderType, const std::string& code, int prType,
                     double price, double volume, const std::string& kind = "passorder") {
        bson::BSONObjBuilder fields;
        fields.append("m_reqId", kRequest);
        commander.passOrder(opType, orderType, account, code, prType, price, volume, kind, "s", "", 0, fields.obj());
        return commander.orderCalls().back().counterAnswer;
    }

    // The pushes delivered so far, without their thread.
    std::vector<std::string> pushes() {
        commander.waitUntilDelivered();
        std::vector<std::string> lines;
        for (std::string line : seen.lines()) lines.push_back(line.substr(0, line.rfind(" @")));
        return lines;
    }

    // Asks the counter itself and not the commander, so the cash is checked apart from what the
    // pushes say.
    double funds() {
        CounterAccount account;
        counter->account("A1", account);
        return account.funds;
    }

    // The order of these members matters: the commander is built from the counter. They are
    // destroyed in reverse, so the holders end the subscriptions before seen, which the push
    // functions write to, goes away.
    std::shared_ptr<BrokerCounter> counter = std::make_shared<BrokerCounter>();
    PaperTradeCommander commander{counter};
    Seen seen;
    std::vector<boost::shared_ptr<se::TradeCommander::PushDataHolder>> holders;
};

using Lines = std::vector<std::string>;

// One order on a fresh broker: the answer, the pushes in order and the cash after it.
TEST(PaperTradeCommander, TradesStockOrdersOnPaper) {
    struct Case {
        const char* why;
        std::string account;
        int opType, orderType;
        std::string code;
        int prType;
        double price, volume;
        std::string answer;
        Lines pushes;
        double funds;
    };
    // Refusals over the form of an order, such as its price type or op type, share the commander's
    // code kUnsupportedOrder; those over cash, position or volume have codes of their own, such as
    // 300005.
    const std::string refused = "error " + std::to_string(PaperTradeCommander::kUnsupportedOrder) + " ";
    // A fill gives five pushes: order at 50, deal, order at 56, position, account. Buying 100 at
    // 10 takes 10000 to 9000 and 300 shares to 400. A limit of 9.5 is below the last price, so the
    // order waits and holds 950, leaving 9050. An amount of 2550 would buy 255 shares, rounded
    // down to 200; 500 would buy 50, rounded down to 0, and is refused. A refusal gives an error
    // and an order at 57 whose number is empty, hence the two spaces.
    const std::vector<Case> cases = {
        {"a buy within cash at the latest price fills at once", "A1", 23, 1101, "600000.SH", 5, 0, 100,
         "accepted as 1",
         {"order 1 50", "deal 1 of 1 100@10.000000", "order 1 56", "position 600000.SH 400", "account 9000.000000"},
         9000},
        {"a converted code trades as well", "A1", 23, 1101, "SH600000", 5, 0, 100, "accepted as 1",
         {"order 1 50", "deal 1 of 1 100@10.000000", "order 1 56", "position 600000.SH 400", "account 9000.000000"},
         9000},
        {"a limit buy above the last price fills at the last price", "A1", 23, 1101, "600000.SH", 11, 10.5, 100,
         "accepted as 1",
         {"order 1 50", "deal 1 of 1 100@10.000000", "order 1 56", "position 600000.SH 400", "account 9000.000000"},
         9000},
        {"a limit buy below the last price works on", "A1", 23, 1101, "600000.SH", 11, 9.5, 100, "accepted as 1",
         {"order 1 50"}, 9050},
        {"a crossing limit sell fills", "A1", 24, 1101, "600000.SH", 11, 9, 100, "accepted as 1",
         {"order 1 50", "deal 1 of 1 100@10.000000", "order 1 56", "position 600000.SH 200", "account 11000.000000"},
         11000},
        {"an amount buys whole hundreds", "A1", 23, 1102, "600000.SH", 5, 0, 2550, "accepted as 1",
         {"order 1 50", "deal 1 of 1 200@10.000000", "order 1 56", "position 600000.SH 500", "account 8000.000000"},
         8000},
        {"a sell beyond the position", "A1", 24, 1101, "600000.SH", 11, 10, 400, "refused: not enough position",
         {"error 300006 not enough position (600000.SH)", "order  57"}, 10000},
        {"a buy beyond the cash", "A1", 23, 1101, "600000.SH", 5, 0, 2000, "refused: not enough funds",
         {"error 300005 not enough funds (600000.SH)", "order  57"}, 10000},
        {"an amount below one hundred shares", "A1", 23, 1102, "600000.SH", 5, 0, 500,
         "refused: volume must be greater than 0",
         {"error 300003 volume must be greater than 0 (600000.SH)", "order  57"}, 10000},
        {"a volume of 0", "A1", 23, 1101, "600000.SH", 5, 0, 0, "refused: volume must be greater than 0",
         {"error 300003 volume must be greater than 0 (600000.SH)", "order  57"}, 10000},
        {"an account the counter does not know", "B9", 23, 1101, "600000.SH", 5, 0, 100,
         "refused: unknown account B9", {}, 10000},
        {"a limit price of 0", "A1", 23, 1101, "600000.SH", 11, 0, 100,
         "refused: a limit price must be greater than 0",
         {refused + "a limit price must be greater than 0 (600000.SH)", "order  57"}, 10000},
        {"price type -1", "A1", 23, 1101, "600000.SH", -1, 10, 100, "refused: price type -1 names no price",
         {refused + "price type -1 names no price (600000.SH)", "order  57"}, 10000},
        {"no last price", "A1", 23, 1101, "000001.SZ", 5, 0, 100, "refused: no last price of 000001.SZ",
         {refused + "no last price of 000001.SZ (000001.SZ)", "order  57"}, 10000},
        {"an op that is neither buy nor sell", "A1", 31, 1101, "600000.SH", 5, 0, 100,
         "refused: op type 31 is neither a buy (23) nor a sell (24)",
         {refused + "op type 31 is neither a buy (23) nor a sell (24) (600000.SH)", "order  57"}, 10000},
        {"an order type that is neither volume nor amount", "A1", 23, 1113, "600000.SH", 5, 0, 100,
         "refused: order type 1113 is neither a volume (1101) nor an amount (1102)",
         {refused + "order type 1113 is neither a volume (1101) nor an amount (1102) (600000.SH)", "order  57"},
         10000},
    };
    for (const auto& c : cases) {
        // A new broker for each row, so each starts with 10000 in cash and 300 shares, and its
        // first order is number 1.
        PaperBroker broker;
        EXPECT_EQ(c.answer, broker.send(c.account, c.opType, c.orderType, c.code, c.prType, c.price, c.volume))
            << c.why;
        // For the unknown account B9 no push is expected, as the broker's subscriptions are for
        // A1.
        EXPECT_EQ(c.pushes, broker.pushes()) << c.why;
        EXPECT_DOUBLE_EQ(c.funds, broker.funds()) << c.why;
    }
}

// The kept records answer the account queries, under the type the account was opened with.
TEST(PaperTradeCommander, KeepsWhatItPushedForTheAccountQueries) {
    PaperBroker broker;
    // Fills at once, so 400 shares are held when the sell of 1000 comes and is refused.
    ASSERT_EQ("accepted as 1", broker.send("A1", 23, 1101, "600000.SH", 5, 0, 100));
    ASSERT_EQ("refused: not enough position", broker.send("A1", 24, 1101, "600000.SH", 5, 0, 1000));
    std::map<std::string, boost::shared_ptr<se::COrderDetail>> orders;
    ASSERT_TRUE(broker.commander.getOrderDetail("A1", "Stock", orders));
    ASSERT_EQ(2u, orders.size());
    // The test leans on the map's key order, which puts the filled order before the refused one.
    const se::COrderDetail& filled = *orders.begin()->second;
    EXPECT_EQ(56, filled.m_nOrderStatus);
    EXPECT_EQ(100, filled.m_nVolumeTraded);
    // Must hold before the fields below are read through it. The tag carries what the order call
    // was given: the s passed by send, behind a host| prefix, the request and the op type.
    ASSERT_TRUE(filled.m_zuTag);
    EXPECT_EQ("host|s", filled.m_zuTag->m_strCommandUser);
    EXPECT_EQ(kRequest, filled.m_zuTag->m_strSource);
    EXPECT_EQ(23, filled.m_zuTag->m_nOpType);
    // The values are left open and just the lengths are fixed: eight characters for the date and
    // six for the time.
    EXPECT_EQ(8u, filled.m_strInsertDate.size());
    EXPECT_EQ(6u, filled.m_strInsertTime.size());
    // A refused order is kept as well, with its reason, although it got no number from the
    // counter.
    EXPECT_EQ(57, orders.rbegin()->second->m_nOrderStatus);
    EXPECT_EQ("not enough position", orders.rbegin()->second->m_strErrorMsg);

    std::map<std::string, boost::shared_ptr<se::CDealDetail>> deals;
    ASSERT_TRUE(broker.commander.getDealDetail("A1", "STOCK", deals));
    ASSERT_EQ(1u, deals.size());
    EXPECT_EQ("1", deals.begin()->second->m_strOrderSysID);
    std::map<std::string, boost::shared_ptr<se::CPositionDetail>> positions;
    ASSERT_TRUE(broker.commander.getPositionDetail("A1", "STOCK", positions));
    ASSERT_EQ(1u, positions.size());
    // Positions are keyed by the bare code, without the market that the pushed lines add to it.
    EXPECT_EQ(400, positions.at("600000")->m_nVolume);
    std::map<std::string, boost::shared_ptr<se::CAccountDetail>> accounts;
    ASSERT_TRUE(broker.commander.getAccountDetail("A1", "STOCK", accounts));
    EXPECT_DOUBLE_EQ(9000, accounts.at("2_A1")->m_dAvailable);

    // Another type, or an account not opened, is not known.
    orders.clear();
    // A failed query returns false and leaves the map as it was, here empty.
    EXPECT_FALSE(broker.commander.getOrderDetail("A1", "CREDIT", orders));
    EXPECT_FALSE(broker.commander.getOrderDetail("B9", "STOCK", orders));
    EXPECT_TRUE(orders.empty());
}

// Order 1 is a buy at 9.5, below the last price of 10, and keeps working; order 2 fills at once.
// So the first can be cancelled and the second cannot.
TEST(PaperTradeCommander, CancelsWorkingOrdersOnly) {
    PaperBroker broker;
    ASSERT_EQ("accepted as 1", broker.send("A1", 23, 1101, "600000.SH", 11, 9.5, 100));
    ASSERT_EQ("accepted as 2", broker.send("A1", 23, 1101, "600000.SH", 5, 0, 100));
    // Tried while order 1 is still working, so the wrong type is the reason for the refusal and
    // not the state of the order.
    EXPECT_FALSE(broker.commander.cancel("A1", "CREDIT", "1")) << "not the account's type";
    EXPECT_TRUE(broker.commander.cancel("A1", "STOCK", "1"));
    EXPECT_FALSE(broker.commander.cancel("A1", "STOCK", "1")) << "cancelled already";
    EXPECT_FALSE(broker.commander.cancel("A1", "STOCK", "2")) << "filled";
    EXPECT_FALSE(broker.commander.cancel("A1", "STOCK", "7")) << "unknown";
    const Lines pushes = broker.pushes();
    ASSERT_FALSE(pushes.empty());
    // The refused cancels push nothing: the last push is the one for the cancelled order, now at
    // 54.
    EXPECT_EQ("order 1 54", pushes.back());
    // 10000 less 950 held and 1000 spent is 8050, and the cancel gives the 950 back.
    EXPECT_DOUBLE_EQ(9000, broker.funds()) << "the cancelled buy's cash is back";
    std::map<std::string, boost::shared_ptr<se::COrderDetail>> orders;
    broker.commander.getOrderDetail("A1", "STOCK", orders);
    EXPECT_EQ(54, orders.begin()->second->m_nOrderStatus);
}

// Stop takes any unfinished task to 8, pause 3 to 4 and resume 4 to 3; other cases are refused.
TEST(PaperTradeCommander, AppliesTaskOperationsFromItsTable) {
    struct Case {
        int status, operation;
        bool taken;
        int after;
    };
    // Operation 3 stops, 5 pauses and 6 resumes. Status 7 and 8 count as finished, so a stop
    // leaves them alone. Operation 2 is refused and the status stays at 3.
    const std::vector<Case> cases = {
        {3, 3, true, 8},  {4, 3, true, 8},  {0, 3, true, 8},  {7, 3, false, 7}, {8, 3, false, 8},
        {3, 5, true, 4},  {4, 5, false, 4}, {4, 6, true, 3},  {3, 6, false, 3}, {3, 2, false, 3},
    };
    for (const auto& c : cases) {
        PaperBroker broker;
        se::CTaskDetail task;
        // The record holds the task's number as text while changeTaskStatus takes it as a number,
        // so the two forms have to be matched.
        task.m_nTaskId = "5";
        task.m_nGroupId = 12;
        task.m_eStatus = c.status;
        broker.commander.setTasks("A1", "stock", {{"k", task}});
        const auto holder = broker.commander.subscribeTask(
            "A1", "STOCK", [&](boost::shared_ptr<se::CTaskDetail> t) { broker.seen.add("task " + std::to_string(t->m_eStatus)); });
        // The group has to match as well as the task. This comes before the real call, so the
        // status and pushes checked below also show that it changed nothing.
        EXPECT_FALSE(broker.commander.changeTaskStatus("A1", "STOCK", 5, 11, c.operation)) << "another group";
        EXPECT_EQ(c.taken, broker.commander.changeTaskStatus("A1", "STOCK", 5, 12, c.operation))
            << c.status << " " << c.operation;
        std::map<std::string, boost::shared_ptr<se::CTaskDetail>> tasks;
        ASSERT_TRUE(broker.commander.getTaskDetail("A1", "STOCK", tasks));
        EXPECT_EQ(c.after, tasks.at("k")->m_eStatus) << c.status << " " << c.operation;
        // A change gives one push with the new status, a refusal none.
        EXPECT_EQ(c.taken ? Lines{"task " + std::to_string(c.after)} : Lines{}, broker.pushes());
    }
}

// The host's algorithms execute algorithmic and smart orders: accepted, they work, whatever their
// price; their checks are those of any order.
TEST(PaperTradeCommander, AcceptsAlgorithmicOrdersWithoutFillingThem) {
    PaperBroker broker;
    // As a plain passorder this would fill at once at 10. The kind algo_passorder leaves it at 50,
    // with no deal and no further push.
    EXPECT_EQ("accepted as 1", broker.send("A1", 23, 1101, "600000.SH", 5, 0, 100, "algo_passorder"));
    bson::BSONObjBuilder fields;
    fields.append("m_reqId", kRequest);
    auto smart = boost::make_shared<se::CSmartAlgoParam>();
    smart->m_strAlgoName = "VWAP";
    // Sent directly, as send covers passOrder alone. The price of 0 is no obstacle for a smart
    // order, and the 100 shares to sell are within the 300 held.
    broker.commander.smartAlgoPassOrder(24, 1101, "A1", "SH600000", 12, 0, 100, "SMARTALGOPYPASSORDER", "s", smart,
                                        fields.obj());
    EXPECT_EQ("accepted as 2", broker.commander.orderCalls().back().counterAnswer);
    // 100000 x 10 = 1000000 is beyond the cash, so the funds check applies even though the order
    // would not be filled here.
    EXPECT_EQ("refused: not enough funds", broker.send("A1", 23, 1101, "600000.SH", 5, 0, 100000, "algo_passorder"));
    EXPECT_EQ((Lines{"order 1 50", "order 2 50", "error 300005 not enough funds (600000.SH)", "order  57"}),
              broker.pushes());
    // The first order holds 100 x 10 = 1000; the working sell takes no cash.
    EXPECT_DOUBLE_EQ(9000, broker.funds()) << "the buy holds its cash while it works";
}

TEST(PaperTradeCommander, RecordsCombinationRequestsAndAnswersCompactsFromItsTables) {
    PaperTradeCommander commander;
    // The legs are recorded in orderCode as one text, each as code, underscore and count with a
    // comma behind it, the last one included. The first argument goes into prType.
    commander.makeOptionCombination(3, {{"10001.SHO", 2}, {"10002.SHO", -1}}, 5, "A1", "s", "x", "F");
    commander.releaseOptionCombination("A1", "STOCK_OPTION", "c1", 7, "s", "x", "F");
    const std::vector<se::PaperOrderCall> calls = commander.orderCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("makeOptionCombination", calls[0].operation);
    EXPECT_EQ("10001.SHO_2,10002.SHO_-1,", calls[0].orderCode);
    EXPECT_EQ(3, calls[0].prType);
    EXPECT_EQ("releaseOptionCombination", calls[1].operation);
    EXPECT_EQ("STOCK_OPTION", calls[1].kind);
    EXPECT_EQ(7, calls[1].prType);

    se::CStkClosedCompacts closed;
    closed.m_strCompactId = "k1";
    se::CStkUnclosedCompacts open;
    open.m_strCompactId = "u1";
    // Stored under credit and asked for as CREDIT: the case of the type does not matter. The two
    // open compacts with the same id are both kept.
    commander.setCompacts("A1", "credit", {closed}, {open, open});
    std::vector<boost::shared_ptr<se::CStkClosedCompacts>> closedOut;
    std::vector<boost::shared_ptr<se::CStkUnclosedCompacts>> openOut;
    EXPECT_TRUE(commander.getStkClosedCompacts("A1", "CREDIT", closedOut));
    EXPECT_TRUE(commander.getStkUnclosedCompacts("A1", "CREDIT", openOut));
    ASSERT_EQ(1u, closedOut.size());
    EXPECT_EQ("k1", closedOut[0]->m_strCompactId);
    EXPECT_EQ(2u, openOut.size());
    // Another type fails and leaves the caller's vector untouched, so it still holds the one
    // compact from before.
    EXPECT_FALSE(commander.getStkClosedCompacts("A1", "STOCK", closedOut));
    EXPECT_EQ(1u, closedOut.size());
}

}  // namespace paper
// The account book answers from the counter: a record per opened account under its type,
// positions valued at the price source's prices, none of it for an account or a type the book
// does not know.
TEST(PaperTradeCommander, AnswersItsAccountBookFromTheCounter) {
    auto counter = std::make_shared<BrokerCounter>();
    // Just 600000 is made known to the counter; 999999, held by account A below, stays without a
    // price and is valued at 0.
    counter->addInstrument({"SH", "600000"});
    PaperTradeCommander commander(counter);
    // The last map gives the cost of a position: 2940 for the 300 shares of 600000.
    commander.openAccount({"A", "pw", 500, {{"600000", 300}, {"999999", 7}}, {{"600000", 2940}}}, "stock");
    commander.openAccount({"C", "pw", 500, {}}, "credit");
    commander.setLastPriceSource([](const std::string& exchange, const std::string& instrument) {
        return exchange == "SH" && instrument == "600000" ? 10.5 : 0.0;
    });
    const auto credit = [](const std::string& type) { return type == "CREDIT"; };
    // One account is queried with the type as it was opened, the other in capitals, so both
    // spellings are covered.
    for (const auto& opened : {std::make_pair("A", "stock"), std::make_pair("C", "CREDIT")}) {
        const char* const type = opened.second;
        std::string key;
        ASSERT_TRUE(commander.getAccountKey(opened.first, type, key)) << type;
        se::TradeCommander::AccountDetails accounts;
        ASSERT_TRUE(commander.getAccountDetail(opened.first, type, accounts)) << type;
        // The key from getAccountKey must be the one the details are filed under, since the record
        // is looked up by it.
        ASSERT_EQ(accounts.count(key), 1u) << type << " " << key;
        const auto& record = accounts.at(key);
        EXPECT_EQ(record->m_dAvailable, 500) << type;
        const double marketValue = credit(type) ? 0 : 3150;  // 300 x 10.5; 999999 has no price
        EXPECT_EQ(record->m_dInstrumentValue, marketValue) << type;
        EXPECT_EQ(record->m_dStockValue, marketValue) << type;
        // Total assets are cash plus market value: 500 + 3150 = 3650 for A, and 500 for C, which
        // holds no shares.
        EXPECT_EQ(record->m_dBalance, 500 + marketValue) << type;
        EXPECT_EQ(record->m_dAssetBalance, 500 + marketValue) << type;
        EXPECT_EQ(record->m_strAccountID, opened.first);
        EXPECT_EQ(record->m_nBrokerType, credit(type) ? se::BROKER_TYPE_CREDIT : 2) << type;
        EXPECT_EQ(boost::dynamic_pointer_cast<se::CCreditAccountDetail>(record) != nullptr, credit(type)) << type;
    }
    // A working sell holds back part of the position.
    std::string sysId, error;
    // Placed straight at the counter and not through the commander, so it is not filled and goes
    // on holding its shares.
    ASSERT_TRUE(counter->placeOrder({"A", "SH", "600000", "r", OrderSide::Sell, 10.5, 100}, sysId, error)) << error;
    se::TradeCommander::PositionDetails positions;
    ASSERT_TRUE(commander.getPositionDetail("A", "stock", positions));
    ASSERT_EQ(positions.size(), 2u);
    // The sell freezes 100 of 300, leaving 200 to use. The value is 300 x 10.5 = 3150, the profit
    // 3150 - 2940 = 210 and the cost per share 2940 / 300 = 9.8.
    const auto& held = *positions.at("600000");
    EXPECT_EQ(held.m_strExchangeID, "SH");
    EXPECT_EQ(held.m_nVolume, 300);
    EXPECT_EQ(held.m_nCanUseVolume, 200);
    EXPECT_EQ(held.m_nFrozenVolume, 100);
    EXPECT_EQ(held.m_dLastPrice, 10.5);
    EXPECT_EQ(held.m_dMarketValue, 3150);
    EXPECT_EQ(held.m_dPositionCost, 2940);
    EXPECT_EQ(held.m_dOpenCost, 2940);
    EXPECT_EQ(held.m_dOpenPrice, 9.8);
    EXPECT_EQ(held.m_dAvgOpenPrice, 9.8);
    EXPECT_EQ(held.m_dPositionProfit, 210);
    EXPECT_EQ(positions.at("999999")->m_dMarketValue, 0) << "an instrument the counter does not trade has no price";

    std::string key;
    se::TradeCommander::AccountDetails accounts;
    EXPECT_FALSE(commander.getAccountKey("B", "stock", key));
    EXPECT_FALSE(commander.getAccountDetail("A", "future", accounts));
    EXPECT_FALSE(commander.getAccountDetail("A", "credit", accounts)) << "opened as a stock account only";
    EXPECT_FALSE(commander.getPositionDetail("B", "stock", positions));
    EXPECT_FALSE(PaperTradeCommander().getAccountDetail("A", "stock", accounts)) << "no counter, no accounts";
    // The failed queries wrote nothing into the map.
    EXPECT_TRUE(accounts.empty());
    EXPECT_EQ(commander.getUiMinUnit("SH", "600000", true), 100);
}

// The position and account pushed after a fill carry the valuation that the queries answer at
// that moment: the fill's last price, the position's cost, the account's total assets.
TEST(PaperTradeCommander, PushesAfterAFillCarryTheQueriesValuation) {
    paper::PaperBroker broker;
    std::vector<boost::shared_ptr<se::CPositionDetail>> pushedPositions;
    std::vector<boost::shared_ptr<se::CAccountDetail>> pushedAccounts;
    // Added to the broker's own subscriptions to keep the whole records, since the lines in seen
    // carry just a few of their fields.
    broker.holders.push_back(broker.commander.subscribePosition(
        "A1", "STOCK", [&](boost::shared_ptr<se::CPositionDetail> p) { pushedPositions.push_back(p); }));
    broker.holders.push_back(broker.commander.subscribeAccount(
        "A1", "STOCK", [&](boost::shared_ptr<se::CAccountDetail> a) { pushedAccounts.push_back(a); }));
    ASSERT_EQ("accepted as 1", broker.send("A1", 23, 1101, "600000.SH", 5, 0, 100));
    broker.commander.waitUntilDelivered();
    // One fill gives one push of each kind, so index 0 is the one to compare.
    ASSERT_EQ(pushedPositions.size(), 1u);
    ASSERT_EQ(pushedAccounts.size(), 1u);
    se::TradeCommander::PositionDetails positions;
    se::TradeCommander::AccountDetails accounts;
    ASSERT_TRUE(broker.commander.getPositionDetail("A1", "STOCK", positions));
    ASSERT_TRUE(broker.commander.getAccountDetail("A1", "STOCK", accounts));
    const se::CPositionDetail& pushed = *pushedPositions[0];
    const se::CPositionDetail& queried = *positions.at("600000");
    // The buy of 100 at 10 brings the holding to 400, worth 4000. Its cost is the 1000 just paid,
    // so the open price is 1000 / 400 = 2.5.
    EXPECT_EQ(pushed.m_nVolume, 400);
    EXPECT_EQ(pushed.m_dLastPrice, 10);
    EXPECT_EQ(pushed.m_dMarketValue, 4000);
    EXPECT_EQ(pushed.m_dPositionCost, 1000) << "the 300 held before cost nothing";
    EXPECT_EQ(pushed.m_dOpenPrice, 2.5);
    // Pointers to members let one loop compare each of these fields in the push with the same
    // field in the query.
    for (const auto& field : {&se::CPositionDetail::m_dLastPrice, &se::CPositionDetail::m_dMarketValue,
                              &se::CPositionDetail::m_dPositionCost, &se::CPositionDetail::m_dOpenPrice})
        EXPECT_EQ(pushed.*field, queried.*field);
    EXPECT_EQ(pushedAccounts[0]->m_dAvailable, 9000);
    // Cash of 9000 plus shares worth 4000.
    EXPECT_EQ(pushedAccounts[0]->m_dBalance, 13000);
    EXPECT_EQ(pushedAccounts[0]->m_dBalance, accounts.at("2_A1")->m_dBalance);
    EXPECT_EQ(pushedAccounts[0]->m_dInstrumentValue, accounts.at("2_A1")->m_dInstrumentValue);
}

TEST(PaperTradeCommander, KeepsBasketsByNameAndAnswersRatesAndSwapStrategiesFromItsTables) {
    PaperTradeCommander commander;
    se::CBasketSetting basket;
    basket.m_strName = "b1";
    basket.m_vecStocks.resize(2);
    basket.m_vecStocks[0].m_strCode = "600000";
    basket.m_vecStocks[1].m_nQuantity = 300;
    EXPECT_TRUE(commander.setBasket(basket));
    // Leaves one stock in the local basket; reading back one stock later shows that the second
    // call replaced the first and did not add to it.
    basket.m_vecStocks.pop_back();
    EXPECT_TRUE(commander.setBasket(basket)) << "a basket of the name replaces the one kept";
    basket.m_strName.clear();
    EXPECT_FALSE(commander.setBasket(basket)) << "a basket without a name";
    se::CBasketSetting read;
    ASSERT_TRUE(commander.getBasket("b1", read));
    // The name was cleared in the local basket after it was set, so finding b1 here shows that the
    // commander kept its own copy.
    EXPECT_EQ(read.m_strName, "b1");
    ASSERT_EQ(read.m_vecStocks.size(), 1u);
    EXPECT_EQ(read.m_vecStocks[0].m_strCode, "600000");
    se::CBasketSetting other;
    // Basket names are matched by case, unlike account types.
    EXPECT_FALSE(commander.getBasket("B1", other));
    EXPECT_FALSE(commander.getBasket("", other));

    commander.setHKDCNYRates("A", "stock", {{"sell", 0.91}, {"buy", 0.92}});
    std::map<std::string, double> rates;
    commander.getHKDCNYRate("A", "STOCK", rates);
    EXPECT_EQ(rates, (std::map<std::string, double>{{"buy", 0.92}, {"sell", 0.91}}));
    std::map<std::string, double> none;
    // Another type or another account adds no rates to the map.
    commander.getHKDCNYRate("A", "credit", none);
    commander.getHKDCNYRate("B", "stock", none);
    EXPECT_TRUE(none.empty());

    se::SwapQueryStrategyResp first, second;
    first.m_nStrategyId = 7;
    second.m_nStrategyId = 9;
    commander.setSwapStrategies("A", {first, second});
    // An account set with an empty list is known and answers true with nothing in it; B was never
    // set and answers false.
    commander.setSwapStrategies("E", {});
    std::vector<boost::shared_ptr<se::SwapQueryStrategyResp>> strategies;
    ASSERT_TRUE(commander.querySwapStrategy("A", strategies));
    ASSERT_EQ(strategies.size(), 2u);
    EXPECT_EQ(strategies[0]->m_nStrategyId, 7);
    EXPECT_EQ(strategies[1]->m_nStrategyId, 9);
    strategies[0]->m_nStrategyId = 1;  // a copy
    std::vector<boost::shared_ptr<se::SwapQueryStrategyResp>> again;
    ASSERT_TRUE(commander.querySwapStrategy("A", again));
    EXPECT_EQ(again[0]->m_nStrategyId, 7);
    std::vector<boost::shared_ptr<se::SwapQueryStrategyResp>> empty;
    EXPECT_TRUE(commander.querySwapStrategy("E", empty));
    EXPECT_FALSE(commander.querySwapStrategy("B", empty));
    EXPECT_TRUE(empty.empty());
}

// The DMA white list is one of the account's lists: by account and type (any case), as copies.
TEST(PaperTradeCommander, AnswersTheDMAWhitelistOfTheAccountsLists) {
    se::PaperTradeCommander commander;
    se::PaperTradeCommander::AccountLists lists;
    lists.dmaWhitelist["600000.SH"].stockCode = "600000";
    lists.dmaWhitelist["000001.SZ"].stockCode = "000001";
    commander.setAccountLists("A", "STOCK", lists);
    std::map<std::string, boost::shared_ptr<se::DMAWhitelistInfo>> whitelist;
    ASSERT_TRUE(commander.getDMAWhitelistInfo("A", "stock", whitelist));
    ASSERT_EQ(whitelist.size(), 2u);
    EXPECT_EQ(whitelist.begin()->first, "000001.SZ");
    EXPECT_EQ(whitelist.begin()->second->stockCode, "000001");
    // Edits the returned record to check that the commander's own table is not reached by it; the
    // second query must still give 000001.
    whitelist.begin()->second->stockCode = "changed";
    std::map<std::string, boost::shared_ptr<se::DMAWhitelistInfo>> again;
    ASSERT_TRUE(commander.getDMAWhitelistInfo("A", "STOCK", again));
    EXPECT_EQ(again.at("000001.SZ")->stockCode, "000001");
    std::map<std::string, boost::shared_ptr<se::DMAWhitelistInfo>> none;
    // A different type or account, unlike a different case, makes the query fail and fill in
    // nothing.
    EXPECT_FALSE(commander.getDMAWhitelistInfo("A", "CREDIT", none));
    EXPECT_FALSE(commander.getDMAWhitelistInfo("B", "STOCK", none));
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace host
