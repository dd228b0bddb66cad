// The script's trade-detail queries, cancels, condition-order arming and task control, against the
// shared recording commander as the host's.
#include "TempFolder.h"
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "motorlib/FormulaEnv.h"
#include "python/pytradedetails.h"
#include "python/strategon.h"
#include "recordingcommander.h"
#include "strategontestaccess.h"
#include "utils/DateTime.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>  // the lists of texts the expressions give

#include <boost/make_shared.hpp>

#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

// The fixture class and its TEST_F cases have to use one suite name, because TEST_F derives each
// test from the class it is given. Those tests put records into the commander's held maps,
// evaluate a script expression against a loaded strategy, then compare the answer with the
// expected one, often along with the calls the commander recorded and the lines the engine logged.
// The RecordTimes tests call the time and tag helpers directly and need neither a strategy nor a
// commander.
#define TRADE_QUERY_TEST KD_ENGINE_SUITE(TradeQueries)

namespace {

using Texts = std::vector<std::string>;

// The snapshot test depends on this count: its handlebar acts at barpos 2 and it runs bar 2, which
// is the last bar only while there are three.
constexpr int kBars = 3;
// Milliseconds since the epoch. The bars follow one day apart, so the three times are
// 1700000000000, 1700086400000 and 1700172800000.
constexpr int64_t kFirstBarTime = 1700000000000;

// call(C, f, *args) calls f from a frame that holds the context, as a callback of the script does.
const char* const kScript = "def call(C, f, *args):\n    return f(*args)\n";

// The caller keeps the same object the record will hold, so a test can fill in more tag fields
// afterwards and can check later that the engine left them alone.
boost::shared_ptr<se::CZuOrderTag> tag(const std::string& commandUser) {
    auto t = boost::make_shared<se::CZuOrderTag>();
    t->m_strCommandUser = commandUser;
    return t;
}

// Without a tag the order belongs to no strategy name. The default status 50 suits tests that do
// not look at the status, and the time may be given with or without colons since it is stored as
// it stands.
boost::shared_ptr<se::COrderDetail> order(const std::string& id, boost::shared_ptr<se::CZuOrderTag> t = {},
                                          int status = 50, const std::string& time = "093000") {
    auto o = boost::make_shared<se::COrderDetail>();
    o->m_strOrderSysID = id;
    o->m_nOrderStatus = status;
    o->m_strInsertDate = "20250102";
    o->m_strInsertTime = time;
    o->m_zuTag = std::move(t);
    return o;
}

// Leaves the tag null, so a test that needs a deal to belong to a strategy sets m_zuTag itself.
// Several deals may carry the same orderId, as one order can fill in parts.
boost::shared_ptr<se::CDealDetail> deal(const std::string& tradeId, const std::string& orderId,
                                        const std::string& time) {
    auto d = boost::make_shared<se::CDealDetail>();
    d->m_strTradeID = tradeId;
    d->m_strOrderSysID = orderId;
    d->m_strTradeDate = "20250102";
    d->m_strTradeTime = time;
    return d;
}

// The task number and the group are separate on purpose: the script's task id is matched against
// the group, while the commander is told both. Status 3 counts as unfinished in these tests, 7 and
// 8 as finished.
boost::shared_ptr<se::CTaskDetail> task(const std::string& taskNo, int group, int status = 3) {
    auto t = boost::make_shared<se::CTaskDetail>();
    t->m_nTaskId = taskNo;
    t->m_nGroupId = group;
    t->m_eStatus = status;
    return t;
}

// googletest builds a new fixture for each test, so the recorded calls and held records start
// empty every time. The engine itself is started once and shared, and the commander pointer is a
// static, which is why SetUp installs it and TearDown must take it out again.
class TRADE_QUERY_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override { se::FormulaEnv::s_tradeCommander = m_commander; }

    // The commander goes first, so nothing done while stopping can reach it through the static
    // pointer. Each strategy is then stopped on the work loop, and the drain lets work still
    // queued there run before the members it may use are destroyed.
    void TearDown() override {
        se::FormulaEnv::s_tradeCommander.reset();
        for (const auto& strategy : m_strategies) onWork([&] { strategy->stop(); });
        drainLoop(g_workLoop);
    }

    // A strategy of the request id, trading enabled, that loaded the script (kScript and more),
    // with kBars daily bars of which the last is the newest.
    se::Strategon& loaded(const std::string& requestId, const std::string& more = "") {
        // Trading is enabled here because cancels and task control refuse without it; tests of the
        // refusal switch it off again afterwards.
        se::RPCFormulaParam param = testRunParam(requestId);
        param.m_bTradeFuncEnabled = true;
        std::shared_ptr<se::Strategon> strategy = createTestStrategy(param);
        // The request id names the file too, so two strategies loaded in one test need different
        // ids or the second script would replace the first.
        const std::string path = m_scripts.write(requestId + ".py", kScript + more);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns a reference.
        EXPECT_EQ(onWork<int>([&] { return strategy->loadFile(path, "key"); }), 0);
        // The bars are written straight into the cache in place of a data feed. The times,
        // lastIndex, the context's bar_timetags and its time_tick_size have to agree: with three
        // bars lastIndex is 2 and the size is 3.
        se::StrategonTestAccess access(*strategy);
        se::CPythonSyncCache& line = access.syncCache();
        line.times.clear();
        for (int i = 0; i < kBars; ++i) line.times.push_back(kFirstBarTime + i * 86400000LL);
        line.lastIndex = kBars - 1;
        line.historyMerged = true;
        se::ContextInfo& context = strategy->getContextInfo();
        context.bar_timetags = line.times;
        context.time_tick_size.set(kBars);
        // The account an order gets when the script leaves it empty: the passorder with '' in the
        // snapshot test is expected to go out for "A".
        context.account_id = "A";
        // Keeps the strategy alive after this returns, so the reference handed out is good for the
        // whole test, and lets TearDown find it to stop it.
        m_strategies.push_back(strategy);
        return *strategy;
    }

    // Members are destroyed in reverse order, so the script folder outlives the strategies that
    // loaded files from it.
    TempFolder m_scripts;
    std::shared_ptr<RecordingCommander> m_commander = std::make_shared<RecordingCommander>();
    std::vector<std::shared_ptr<se::Strategon>> m_strategies;
};

TEST(KD_ENGINE_SUITE(RecordTimes), TimesWithoutColonsArePaddedToSixDigits) {
    const int64_t expected = utils::timeToMilliseconds("20250102 093005");
    // Makes sure the reference time itself was parsed; otherwise the comparisons below could hold
    // between two failure values.
    ASSERT_GT(expected, 0);
    // Dropping the colons gives "93005", five digits, and the padding makes it "093005". Without
    // the padding the digits would be split in the wrong places.
    EXPECT_EQ(se::recordInstant("20250102", "9:30:05"), expected);
    EXPECT_EQ(se::recordInstant("20250102", "93005"), expected);
    EXPECT_EQ(se::recordInstant("20250102", "09:30:05"), expected);
    // A record with no date has no instant, and -1 sorts below any real time.
    EXPECT_EQ(se::recordInstant("", "093005"), -1);
}

TEST(KD_ENGINE_SUITE(RecordTimes), TheStrategyNameFollowsTheFirstBar) {
    struct Case {
        const char* commandUser;
        const char* name;
    };
    // Only the first bar separates: "x|y|alpha" gives "y|alpha", not "alpha". A text with no bar
    // is the name as a whole, and a bar with nothing after it gives an empty name.
    for (const Case& c : {Case{"user|alpha", "alpha"}, Case{"alpha", "alpha"}, Case{"x|y|alpha", "y|alpha"},
                          Case{"|", ""}, Case{"", ""}})
        EXPECT_EQ(se::tagStrategyName(tag(c.commandUser).get()), c.name) << c.commandUser;
    EXPECT_EQ(se::tagStrategyName(nullptr), "");
}

TEST_F(TRADE_QUERY_TEST, TradeDetailDataKeepsTheStrategysOrdersAndCopiesTheirTags) {
    se::Strategon& strategy = loaded("detail_1");
    auto tagged = tag("user|alpha");
    tagged->m_strRemark = "remark";
    tagged->m_strOrderStrategyType = "kind";
    tagged->m_strSource = "source";
    tagged->m_nOpType = 24;
    // One record for each way the filter can go: k1 and k2 both name alpha, with and without a
    // user part, k3 names "y|alpha", k4 has no tag, k5 belongs to beta, and the null k6 must be
    // skipped and not handed to the script.
    m_commander->heldOrders = {{"k1", order("1", tagged)},       {"k2", order("2", tag("alpha"))},
                               {"k3", order("3", tag("x|y|alpha"))}, {"k4", order("4")},
                               {"k5", order("5", tag("user|beta"))}, {"k6", nullptr}};
    m_commander->heldDeals = {{"d1", deal("t1", "1", "093000")}, {"d2", deal("t2", "5", "093001")}};
    // Only d1 gets a tag. d2 therefore drops out when alpha is asked for and comes back when the
    // name is empty.
    m_commander->heldDeals["d1"]->m_zuTag = tag("user|alpha");
    struct Case {
        const char* call;
        Texts ids;
    };
    // An empty or omitted strategy name means no filter, so even the untagged order 4 is listed.
    // The data type is matched without regard to case, while the unknown 'orders' gives an empty
    // list and no error.
    const std::vector<Case> cases = {
        {"'A', 'STOCK', 'order', 'alpha'", {"1", "2"}},
        {"'A', 'STOCK', 'ORDER', 'alpha'", {"1", "2"}},
        {"'A', 'STOCK', 'Order'", {"1", "2", "3", "4", "5"}},
        {"'A', 'STOCK', 'order', 'y|alpha'", {"3"}},
        {"'A', 'STOCK', 'deal', 'alpha'", {"1"}},
        {"'A', 'STOCK', 'deal', ''", {"1", "5"}},
        {"'A', 'STOCK', 'orders', ''", {}},
    };
    // The query takes no context argument, so it goes through call, whose frame holds C. For deals
    // the ids compared are those of their orders, "1" and "5", not the trade ids.
    for (const auto& c : cases)
        EXPECT_EQ(evalInScript<Texts>(strategy, std::string("[o.m_strOrderSysID for o in call(C, "
                                                             "get_trade_detail_data, ") +
                                                     c.call + ")]"),
                  c.ids)
            << c.call;
    // The script reads the tag's fields on the order itself. They are turned into text so that the
    // list, with its integer m_nOpType, converts to one vector of strings.
    EXPECT_EQ(evalInScript<Texts>(strategy, "[str(v) for v in (lambda o: [o.m_strRemark, o.m_strOrderStrategyType, "
                                            "o.m_strSource, o.m_nOpType])(call(C, get_trade_detail_data, 'A', "
                                            "'STOCK', 'order', 'alpha')[0])]"),
              (Texts{"remark", "kind", "source", "24"}));
    // A copy: what the script writes stays with it.
    execInScript(strategy, "call(C, get_trade_detail_data, 'A', 'STOCK', 'order')[0].m_strRemark = 'mine'");
    // The held order still has an empty remark, so neither the copying of the tag's fields nor the
    // script's write touched the commander's record; the next line checks the same for the shared
    // tag.
    EXPECT_EQ(m_commander->heldOrders["k1"]->m_strRemark, "");
    EXPECT_EQ(tagged->m_strRemark, "remark");
}

TEST_F(TRADE_QUERY_TEST, TradeDetailDataOfTheOtherKindsIgnoresTheStrategyName) {
    se::Strategon& strategy = loaded("detail_2");
    // The second account is of the credit class, to show that the script receives each record as
    // its own class and not as a plain account.
    m_commander->heldAccounts = {{"a1", boost::make_shared<se::CAccountDetail>()},
                                 {"a2", boost::make_shared<se::CCreditAccountDetail>()}};
    auto position = boost::make_shared<se::CPositionDetail>();
    // Tagged for beta while the queries ask for alpha: the position must be returned all the same,
    // because only orders and deals are filtered by name.
    position->m_zuTag = tag("user|beta");
    m_commander->heldPositions = {{"p1", position}};
    m_commander->heldTasks = {{"t1", task("1", 1)}};
    m_commander->heldStatistics = {{"s1", boost::make_shared<se::CFuturePositionStatics>()}};
    struct Case {
        const char* dataType;
        Texts classes;
    };
    // The names are those the script sees, which can differ from the C++ ones:
    // CFuturePositionStatics appears as CPositionStatistics.
    for (const Case& c : {Case{"account", {"CAccountDetail", "CCreditAccountDetail"}},
                          Case{"position", {"CPositionDetail"}}, Case{"task", {"CTaskDetail"}},
                          Case{"position_statistics", {"CPositionStatistics"}}})
        EXPECT_EQ(evalInScript<Texts>(strategy, std::string("[type(o).__name__ for o in call(C, "
                                                             "get_trade_detail_data, 'A', 'STOCK', '") +
                                                     c.dataType + "', 'alpha')]"),
                  c.classes)
            << c.dataType;
    // Without a commander every kind is empty.
    se::FormulaEnv::s_tradeCommander.reset();
    EXPECT_EQ(evalInScript<size_t>(strategy, "len(call(C, get_trade_detail_data, 'A', 'STOCK', 'account'))"), 0u);
    EXPECT_EQ(evalInScript<std::string>(strategy, "call(C, get_last_order_id, 'A', 'STOCK', 'order')"), "-1");
}

TEST_F(TRADE_QUERY_TEST, LastOrderIdIsTheNewestRecordsFirstOfEqualTimes) {
    se::Strategon& strategy = loaded("last_1");
    // "9:30:05" and "093005" are the same instant, so k2 and k3 tie and the earlier one, "first",
    // wins. Asked for alpha only, k2 drops out and "second" beats "early" by one second.
    m_commander->heldOrders = {{"k1", order("early", tag("alpha"), 50, "9:30:04")},
                               {"k2", order("first", tag("beta"), 50, "9:30:05")},
                               {"k3", order("second", tag("alpha"), 50, "093005")},
                               {"k4", nullptr}};
    // Compared as text, "9:59:59" would come after "10:00:00". Compared as instants the deal at
    // ten is the newer, so the answer is o1, the deal's order id.
    m_commander->heldDeals = {{"d1", deal("t1", "o1", "10:00:00")}, {"d2", deal("t2", "o2", "9:59:59")}};
    struct Case {
        const char* call;
        const char* id;
    };
    // The answer for no match is the text "-1", given both for a name nobody uses and for a kind
    // such as 'position' that has no order id to offer.
    for (const Case& c : {Case{"'A', 'STOCK', 'order'", "first"}, Case{"'A', 'STOCK', 'ORDER', 'alpha'", "second"},
                          Case{"'A', 'STOCK', 'order', 'gamma'", "-1"}, Case{"'A', 'STOCK', 'deal'", "o1"},
                          Case{"'A', 'STOCK', 'position'", "-1"}})
        EXPECT_EQ(evalInScript<std::string>(strategy, std::string("call(C, get_last_order_id, ") + c.call + ")"), c.id)
            << c.call;
    // A record without a time never wins.
    m_commander->heldOrders = {{"k1", order("none", {}, 50, "")}};
    // With the date and the time both empty the record's instant is -1, so it is passed over even
    // though it is the only one.
    m_commander->heldOrders["k1"]->m_strInsertDate = "";
    EXPECT_EQ(evalInScript<std::string>(strategy, "call(C, get_last_order_id, 'A', 'STOCK', 'order')"), "-1");
}

TEST_F(TRADE_QUERY_TEST, ValueByOrderIdIsTheFirstRecordOfTheOrderOrNone) {
    se::Strategon& strategy = loaded("value_1");
    auto tagged = tag("u|s");
    tagged->m_strRemark = "r";
    m_commander->heldOrders = {{"k1", order("1")}, {"k2", order("2", tagged)}};
    // Both deals belong to order 2, so the lookup has to choose, and it gives the first, t1.
    m_commander->heldDeals = {{"d1", deal("t1", "2", "093000")}, {"d2", deal("t2", "2", "093001")}};
    struct Case {
        const char* call;
        const char* answer;
    };
    // The lambda shows the trade id where the record has one and the order id otherwise. getattr's
    // default is evaluated either way, so both classes must offer m_strOrderSysID. The deal has no
    // tag and so an empty remark, which leaves the trailing space in "CDealDetail t1 ".
    for (const Case& c : {Case{"'2', 'A', 'STOCK', 'order'", "COrderDetail 2 r"},
                          Case{"'2', 'A', 'STOCK', 'DEAL'", "CDealDetail t1 "},
                          Case{"'9', 'A', 'STOCK', 'order'", "None"}, Case{"'2', 'A', 'STOCK', 'task'", "None"}})
        EXPECT_EQ(evalInScript<std::string>(
                      strategy, std::string("(lambda o: 'None' if o is None else ' '.join([type(o).__name__, "
                                            "getattr(o, 'm_strTradeID', o.m_strOrderSysID), o.m_strRemark]))(call(C, "
                                            "get_value_by_order_id, ") +
                                    c.call + "))"),
                  c.answer)
            << c.call;
}

TEST_F(TRADE_QUERY_TEST, CanCancelOrderByTheOrdersStatus) {
    se::Strategon& strategy = loaded("cancancel_1");
    struct Case {
        int status;
        bool open;
    };
    // Of the statuses tried, 48, 55, 1 and 52 leave the order open to a cancel; 0, 53, 54, 56 and
    // 57 do not.
    for (const Case& c : {Case{48, true}, Case{55, true}, Case{1, true}, Case{52, true}, Case{0, false},
                          Case{53, false}, Case{54, false}, Case{56, false}, Case{57, false}}) {
        // A finished record of the same id before it does not hide it.
        m_commander->heldOrders = {{"k0", order("O1", {}, 56)}, {"k1", order("O1", {}, c.status)}};
        EXPECT_EQ(evalInScript<bool>(strategy, "call(C, can_cancel_order, 'O1', 'A', 'STOCK')"), c.open) << c.status;
        // An order id without a record is not cancellable, whatever the status of the others.
        EXPECT_FALSE(evalInScript<bool>(strategy, "call(C, can_cancel_order, 'O2', 'A', 'STOCK')")) << c.status;
    }
}

TEST_F(TRADE_QUERY_TEST, CancelLogsFirstAndReturnsTheCommandersAnswer) {
    se::Strategon& strategy = loaded("cancel_1");
    utils::ScopedLogCapture log(se::engineLogger());
    // The count of this line tells whether the log was written; the commander's list of cancels
    // tells whether the call went out. The two are checked apart because refused cancels are
    // logged too.
    const char* const line = "[PYTHON CANCELORDER] cp, orderId:O1, accID:A, accType:STOCK, reqID:cancel_1";
    EXPECT_TRUE(evalInScript<bool>(strategy, "cancel('O1', 'A', 'STOCK', C)"));
    m_commander->cancelAnswer = false;
    EXPECT_FALSE(evalInScript<bool>(strategy, "cancel('O1', 'A', 'STOCK', C)"));
    // Both calls reached the commander, so the False of the second is its own answer passed on and
    // not a refusal before the call.
    EXPECT_EQ(m_commander->cancels, (Texts{"A STOCK O1", "A STOCK O1"}));
    EXPECT_EQ(log.matching(line).size(), 2u);

    // Trading disabled, or a live run whose script claims a back test: no call.
    m_commander->cancelAnswer = true;
    // The commander would answer True again by now, so a False from here on can only come from the
    // engine's own checks.
    strategy.disableTradeFunc();
    EXPECT_FALSE(evalInScript<bool>(strategy, "cancel('O1', 'A', 'STOCK', C)"));
    execInScript(strategy, "C.do_back_test = True");
    EXPECT_FALSE(evalInScript<bool>(strategy, "cancel('O1', 'A', 'STOCK', C)"));
    EXPECT_EQ(m_commander->cancels.size(), 2u);
    EXPECT_EQ(log.matching(line).size(), 4u);

    // A context of no strategy: the line, then False.
    execInScript(strategy, "class Other: pass\nother = Other()\nother.request_id = 'nobody'\n"
                           "other.do_back_test = False\n");
    // No strategy has the request id 'nobody', so nothing can be sent, yet the line is still
    // logged with the id the context claims.
    EXPECT_FALSE(evalInScript<bool>(strategy, "cancel('O1', 'A', 'STOCK', other)"));
    EXPECT_EQ(log.matching("accType:STOCK, reqID:nobody").size(), 1u);
    EXPECT_EQ(m_commander->cancels.size(), 2u);
}

TEST_F(TRADE_QUERY_TEST, ABackTestRunCancelsAtItsBackTestWhateverTheStrategysState) {
    se::Strategon& strategy = loaded("cancel_bt");
    auto backTest = std::make_shared<RecordingCommander>();
    // Set on the work loop, where the strategy's state is changed, before the script claims the
    // back test.
    onWork([&] { strategy.setBackTest(backTest); });
    strategy.disableTradeFunc();
    execInScript(strategy, "C.do_back_test = True");
    // Disabled trading stops a live cancel but not this one: it goes to the strategy's own back
    // test commander, and the shared one sees nothing.
    EXPECT_TRUE(evalInScript<bool>(strategy, "cancel('O1', 'A', 'STOCK', C)"));
    EXPECT_EQ(backTest->cancels, (Texts{"A STOCK O1"}));
    EXPECT_TRUE(m_commander->cancels.empty());
}

TEST_F(TRADE_QUERY_TEST, DoOrderSendsTheLastBarsSnapshotAsConditionOrders) {
    // The order is placed and do_order called in the same handlebar, so each run of the bar both
    // queues an order and arms the sending.
    se::Strategon& strategy = loaded("doorder_1", R"(
def handlebar(C):
    if C.barpos == 2:
        passorder(23, 1101, '', '600000.SH', 5, 10.5, 100, C)
        do_order(C)
)");
    se::StrategonTestAccess access(strategy);
    strategy.getContextInfo().arrived_data_type = 0;
    // The first run of the last bar queues the order; the second keeps a copy before handlebar,
    // which arms the condition orders: the copy goes out after it.
    EXPECT_EQ(onWork<int>([&] { return access.runBar(2); }), 1);
    EXPECT_TRUE(m_commander->sent.empty()) << "nothing kept yet: the snapshot is taken before handlebar";
    EXPECT_EQ(onWork<int>([&] { return access.runBar(2); }), 1);
    // One order goes out although handlebar placed one in each of the two runs: what is sent is
    // the copy taken before the second handlebar. The account is the context's "A", because the
    // script passed ''.
    EXPECT_EQ(m_commander->sent, (std::vector<SentOrder>{{"passorder", "A", "600000.SH", "", 0, "{}", ""}}));
    EXPECT_TRUE(access.lastBarPassorders().empty());
    // do_order of a context of no strategy does nothing.
    execInScript(strategy, "class Other: pass\nother = Other()\nother.request_id = 'nobody'\n");
    EXPECT_TRUE(evalInScript<bool>(strategy, "do_order(other) is None"));
}

TEST_F(TRADE_QUERY_TEST, CancelTaskWithoutAnIdActsOnEveryUnfinishedTask) {
    se::Strategon& strategy = loaded("tasks_1");
    // Tasks 4 and 5 have the finished statuses 7 and 8, so an empty id must pass them over and act
    // on the other three.
    m_commander->heldTasks = {{"k1", task("1", 10)}, {"k2", task("2", 11)}, {"k3", task("3", 12)},
                              {"k4", task("4", 13, 7)}, {"k5", task("5", 14, 8)}};
    EXPECT_TRUE(evalInScript<bool>(strategy, "cancel_task('', 'A', 'STOCK', C)"));
    const Texts all = {"A STOCK task 1 group 10 op 3", "A STOCK task 2 group 11 op 3", "A STOCK task 3 group 12 op 3"};
    EXPECT_EQ(m_commander->taskChanges, all);
    m_commander->taskChanges.clear();
    // Refusing the middle task shows both rules at once: one refusal makes the whole result False,
    // yet task 3 after it is still sent.
    m_commander->refusedTaskNo = 2;
    EXPECT_FALSE(evalInScript<bool>(strategy, "cancel_task('', 'A', 'STOCK', C)"));
    EXPECT_EQ(m_commander->taskChanges, all) << "every task is sent, whatever an earlier one answered";
    m_commander->heldTasks.clear();
    // With nothing to cancel there is nothing that could fail, so the result is True.
    EXPECT_TRUE(evalInScript<bool>(strategy, "cancel_task('', 'A', 'STOCK', C)")) << "no task";
}

TEST_F(TRADE_QUERY_TEST, ATaskIdNamesTheFirstUnfinishedTaskOfThatGroup) {
    se::Strategon& strategy = loaded("tasks_2");
    utils::ScopedLogCapture log(se::engineLogger());
    struct Case {
        const char* call;
        bool result;
        const char* change;  // the one commander call; empty for none
        const char* logged;
    };
    // The id is a group number: '12' reaches task 3 of group 12, while '3', which is a task number
    // but no group, finds nothing. Spaces around the number are accepted and the log keeps them.
    // The operation codes are 5 for pause, 6 for resume and 3 for cancel.
    const std::vector<Case> cases = {
        {"pause_task('12', 'A', 'STOCK', C)", true, "A STOCK task 3 group 12 op 5",
         "pypausetask, taskId: 12, accountId: A, accountType: STOCK, tasks_2"},
        {"resume_task(' 12 ', 'A', 'STOCK', C)", true, "A STOCK task 3 group 12 op 6", "pyresumetask, taskId:  12 "},
        {"cancel_task('12', 'A', 'STOCK', C)", true, "A STOCK task 3 group 12 op 3", "pycanceltask, taskId: 12,"},
        {"pause_task('7', 'A', 'STOCK', C)", false, "",
         "changetaskstatus operateType: 5, formula not found taskId: 7, tasks_2"},
        {"pause_task('abc', 'A', 'STOCK', C)", false, "",
         "changetaskstatus operateType: 5, formula not found taskId: abc, tasks_2"},
        {"pause_task('0x', 'A', 'STOCK', C)", false, "", "formula not found taskId: 0x,"},
        {"pause_task('99999999999', 'A', 'STOCK', C)", false, "", "formula not found taskId: 99999999999,"},
        {"pause_task('3', 'A', 'STOCK', C)", false, "", "formula not found taskId: 3,"},
    };
    // Group 7 holds a completed and a stopped task; group 0 a running one ("abc" must not reach
    // it); group 12 a stopped task before the running one.
    m_commander->heldTasks = {{"k1", task("1", 7, 7)}, {"k2", task("2", 7, 8)},  {"k3", task("9", 0)},
                              {"k4", task("8", 12, 8)}, {"k5", task("3", 12)},   {"k6", task("4", 12)}};
    for (const auto& c : cases) {
        // Both records are cleared for each case, so the one change and the one log line expected
        // belong to this call alone.
        m_commander->taskChanges.clear();
        log.clear();
        EXPECT_EQ(evalInScript<bool>(strategy, c.call), c.result) << c.call;
        EXPECT_EQ(m_commander->taskChanges, *c.change ? Texts{c.change} : Texts{}) << c.call;
        EXPECT_EQ(log.matching(c.logged).size(), 1u) << c.call;
    }
}

TEST_F(TRADE_QUERY_TEST, TaskControlNeedsAStrategyThatMayTrade) {
    se::Strategon& strategy = loaded("tasks_3");
    m_commander->heldTasks = {{"k1", task("1", 12)}};
    utils::ScopedLogCapture log(se::engineLogger());
    execInScript(strategy, "class Other: pass\nother = Other()\nother.request_id = 'nobody'\n");
    // The strategy is looked up before anything else, so even an empty id, which otherwise
    // succeeds when there is no task to act on, gives False here.
    EXPECT_FALSE(evalInScript<bool>(strategy, "cancel_task('', 'A', 'STOCK', other)"));
    EXPECT_EQ(log.matching("changetaskstatus operateType: 3, formula instance not found, nobody").size(), 1u);
    strategy.disableTradeFunc();
    // Group 12 does hold a running task, so the refusal comes from the trading switch and not from
    // a failed search, as the logged reason confirms.
    EXPECT_FALSE(evalInScript<bool>(strategy, "resume_task('12', 'A', 'STOCK', C)"));
    EXPECT_EQ(log.matching("changetaskstatus operateType: 6, formula not trade, tasks_3").size(), 1u);
    EXPECT_TRUE(m_commander->taskChanges.empty());
    // Without a commander: no task, so an empty id is done and a given one is not found.
    strategy.enableTradeFunc();
    se::FormulaEnv::s_tradeCommander.reset();
    EXPECT_TRUE(evalInScript<bool>(strategy, "cancel_task('', 'A', 'STOCK', C)"));
    EXPECT_FALSE(evalInScript<bool>(strategy, "cancel_task('12', 'A', 'STOCK', C)"));
    EXPECT_EQ(log.matching("changetaskstatus operateType: 3, formula not found taskId: 12, tasks_3").size(), 1u);
}

}  // namespace
