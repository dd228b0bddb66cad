// The host's trade pushes to a strategy: the subscriptions made from the script's accounts and
// callbacks, callback and cache mode, the position filter, the drains, the credit queries, and
// what a stop ends. The host's trade commander stand-in pushes as a host does.
#include "PaperTradeCommander.h"
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "hostrecord.h"
#include "motorlib/FormulaEnv.h"
#include "python/strategon.h"
#include "TempFolder.h"
#include "strategontestaccess.h"
#include "utils/LogCapture.h"
#include "utils/Log.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

// Drives strategies as their host does: a PaperTradeCommander in FormulaEnv::s_tradeCommander
// pushes records, and the tests check what reaches the script. started() loads a script and runs
// its init, where the accounts that are set decide the subscriptions. In callback mode a push ends
// in a script function; in cache mode it waits until a drain appends it to a Python list. Pushes
// are handled on other threads, so a test calls delivered() before it looks at a result. The
// fixture's helpers touch Python objects inside onWork.
#define TRADE_PUSH_TEST KD_ENGINE_SUITE(TradePush)

namespace {

// Every callback appends what it received, as text, to calls.
const char* const kCallbackScript = R"(calls = []

def init(C):
    C.set_account('A', 'stock')

def order_callback(C, order):
    calls.append('order %s %s %s' % (order.m_strOrderSysID, order.m_strRemark, order.m_nOpType))

def deal_callback(C, deal):
    calls.append('deal %s' % deal.m_strTradeID)

def position_callback(C, position):
    calls.append('position %d %d %d' % (position.m_nVolume, position.m_nCanUseVolume, position.m_nOnRoadVolume))

def account_callback(C, account):
    calls.append('account %s %s %s %s' % (type(account).__name__, account.m_strAccountKey,
                                          isinstance(account, CAccountDetail), hasattr(account, 'm_strBrokerName')))

def orderError_callback(C, arguments, message):
    calls.append('order error %s %s' % (arguments is None, message))

def credit_account_callback(C, seq, detail):
    calls.append('credit %d %s' % (seq, detail.m_strAccountID))
)";

// A record of account A about 600000.SH, the instrument of every push here.
template <class Record>
Record ofInstrument(Record record) {
    // Works for record types that have these three fields. The record is taken by value and
    // returned, so a caller can pass a temporary and go on filling the result.
    record.m_strAccountID = "A";
    record.m_strExchangeID = "SH";
    record.m_strInstrumentID = "600000";
    return record;
}

// Both numbers matter for the order cache: with a ref of 0 the key is built from the system id, as
// SH____S1, and with a ref of 9 from the ref, as SH____9.
se::COrderDetail order(const std::string& sysId, int ref) {
    se::COrderDetail record = ofInstrument(se::COrderDetail());
    record.m_strOrderSysID = sysId;
    record.m_nRef = ref;
    return record;
}

// The three volumes are what the position filter tests vary: the total, the usable part and the
// part in transit.
se::CPositionDetail position(int64_t volume, int64_t canUse, int64_t onRoad) {
    se::CPositionDetail record = ofInstrument(se::CPositionDetail());
    record.m_nVolume = volume;
    record.m_nCanUseVolume = canUse;
    record.m_nOnRoadVolume = onRoad;
    return record;
}

class TRADE_PUSH_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    // The commander has to be in place before started() runs, because the script's init subscribes
    // to it.
    void SetUp() override { se::FormulaEnv::s_tradeCommander = m_commander; }
    void TearDown() override {
        // The order matters: the strategies unsubscribe while the commander is still there, then
        // the work loop runs out what was queued, and after that the global pointer is cleared.
        for (const auto& strategy : m_strategies) strategy->unsubscribe();
        drainLoop(g_workLoop);
        se::FormulaEnv::s_tradeCommander.reset();
    }

    // A strategy that loaded the script and ran its init, which subscribes its pushes.
    std::shared_ptr<se::Strategon> started(const std::string& requestId, const std::string& script,
                                           bool callbackMode = true) {
        std::shared_ptr<se::Strategon> strategy = createTestStrategy(testRunParam(requestId));
        // The host record is attached before the load, so messages and output of the load and of
        // init are captured as well.
        m_host.attach(*strategy);
        // The mode is set before init, because the subscriptions made there depend on it: with
        // order_callback set to None, cache mode subscribes to orders and callback mode does not.
        strategy->setAutoTradeCallback(callbackMode);
        const std::string path = m_scripts.write(requestId + ".py", script);
        // EXPECT is used because the ASSERT macros return without a value, which a function that
        // returns a strategy cannot do.
        EXPECT_EQ(onWork<int>([&] { return strategy->loadFile(path, "key"); }), 0);
        EXPECT_EQ(onWork<int>([&] { return strategy->init(); }), 0);
        // Kept so that TearDown can unsubscribe the strategy even when a test drops its own
        // handle, as the binding test does.
        m_strategies.push_back(strategy);
        return strategy;
    }
    // Waits until the commander delivered everything asked and the work thread ran the calls.
    void delivered() {
        // The waits follow the way of a push: the commander, then the callback loop, then the work
        // loop. Draining the work loop earlier could miss a call that the callback loop has yet to
        // post.
        m_commander->waitUntilDelivered();
        drainLoop(g_callbackLoop);
        drainLoop(g_workLoop);
    }
    std::vector<std::string> calls(se::Strategon& strategy) {
        // The Python list is converted to C++ strings on the work thread, so the caller compares a
        // copy.
        return onWork<std::vector<std::string>>([&] {
            return se::StrategonTestAccess(strategy).module().get().attr("calls").cast<std::vector<std::string>>();
        });
    }
    // The Python objects a drain appends, as the texts of the expression per item.
    using Drain = bool (se::Strategon::*)(py::list&);
    std::pair<bool, std::vector<std::string>> drained(se::Strategon& strategy, Drain drain, const std::string& text) {
        return onWork<std::pair<bool, std::vector<std::string>>>([&] {
            py::list out;
            // The list starts with a text of its own, so a result shows that the drain appends and
            // leaves existing items alone. Expressions passed in must therefore cope with a str
            // item, unless the cache is expected to be empty.
            out.append("before");
            const bool found = (strategy.*drain)(out);
            std::vector<std::string> texts;
            for (const py::handle item : out) {
                // A new dict per item is the scope of the expression, and item is the one name the
                // fixture puts in it.
                py::dict scope;
                scope["item"] = item;
                texts.push_back(py::eval(text, scope).cast<std::string>());
            }
            return std::make_pair(found, texts);
        });
    }
    // Joins the error blocks in the order they came, so a test compares the text however it was
    // split, and other kinds of output stay out.
    std::string errorOutput() {
        return onWork<std::string>([this] {
            std::string text;
            for (const auto& block : m_host.output())
                if (block.first == se::STD_DATA_ERROR) text += block.second;
            return text;
        });
    }

    std::shared_ptr<se::PaperTradeCommander> m_commander = std::make_shared<se::PaperTradeCommander>();
    TempFolder m_scripts;
    HostRecord m_host;
    // Declared last and so destroyed first: the strategies held here are released before the host
    // record they were attached to and before the commander.
    std::vector<std::shared_ptr<se::Strategon>> m_strategies;
};

TEST_F(TRADE_PUSH_TEST, CallbacksReceiveCopiesWithTheTagsFieldsAndOrderErrorsInUtf8) {
    auto strategy = started("push_callbacks", kCallbackScript);
    se::COrderDetail tagged = order("S1", 7);
    // The order's own remark stays empty and the tag carries remark and operation type. The script
    // reads both from the order itself and must see "from tag" and 23.
    tagged.m_zuTag = boost::make_shared<se::CZuOrderTag>();
    tagged.m_zuTag->m_strRemark = "from tag";
    tagged.m_zuTag->m_nOpType = 23;
    m_commander->pushOrder("A", "STOCK", tagged);
    // An account must arrive as the class that was pushed. The credit account is no instance of
    // the Python CAccountDetail and lacks m_strBrokerName; the plain account pushed next has both.
    se::CCreditAccountDetail credit;
    credit.m_strAccountKey = "K1";
    m_commander->pushAccount("A", "STOCK", credit);
    se::CAccountDetail plain;
    plain.m_strAccountKey = "K2";
    m_commander->pushAccount("A", "STOCK", plain);
    // "拒单" in GBK: brokers write their texts so.
    m_commander->pushOrderError("push_callbacks", "A", "STOCK", nullptr, 5, "\xBE\xDC\xB5\xA5");
    delivered();
    // The last entry is the same two characters in UTF-8, so the four GBK bytes became six. The
    // null order arguments arrive as None.
    EXPECT_EQ(calls(*strategy), (std::vector<std::string>{"order S1 from tag 23",
                                                          "account CCreditAccountDetail K1 False False",
                                                          "account CAccountDetail K2 True True",
                                                          "order error True \xE6\x8B\x92\xE5\x8D\x95"}));
}

// A script that writes the tag of an order, deal or position it was handed writes its own copy,
// never the tag the host's threads read; the records a script holds share a tag once it assigns
// one record's tag to another.
TEST_F(TRADE_PUSH_TEST, ScriptsWriteTheirOwnCopiesOfTheTags) {
    const char* const script = R"(calls = []
kept = []

def init(C):
    C.set_account('A', 'stock')

def keep(record):
    record.m_zuTag.m_strRemark = 'script'
    kept.append(record)

order_callback = deal_callback = position_callback = lambda C, record: keep(record)
)";
    // In both modes kept ends up with an order, a deal and a position, in this order. In callback
    // mode the script's callbacks call keep and the drains below find nothing; in cache mode the
    // drains supply the records and the test calls keep.
    for (const bool callbackMode : {true, false}) {
        SCOPED_TRACE(callbackMode ? "callback mode" : "cache mode");
        auto strategy = started(callbackMode ? "push_tags_callback" : "push_tags_cache", script, callbackMode);
        // A new tag per call gives the three records separate tags, so a write that got through to
        // the host can be tied to its record.
        const auto tag = [] {
            auto shared = boost::make_shared<se::CZuOrderTag>();
            shared->m_strRemark = "host";
            return shared;
        };
        se::COrderDetail tagged = order("S1", 1);
        tagged.m_zuTag = tag();
        se::CDealDetail deal = ofInstrument(se::CDealDetail());
        deal.m_zuTag = tag();
        se::CPositionDetail held = position(100, 100, 0);
        held.m_zuTag = tag();
        m_commander->pushOrder("A", "STOCK", tagged);
        m_commander->pushDeal("A", "STOCK", deal);
        m_commander->pushPosition("A", "STOCK", held);
        delivered();
        onWork<void>([&] {
            const py::object keep = se::StrategonTestAccess(*strategy).module().get().attr("keep");
            // The drains run in the order of the pushes, so kept[0] is the order in cache mode
            // too.
            for (const Drain drain : {&se::Strategon::getOrderDetailCallbackCache,
                                      &se::Strategon::getDealDetailCallbackCache,
                                      &se::Strategon::getPositionDetailCallbackCache}) {
                py::list out;
                (strategy.get()->*drain)(out);
                for (const py::handle record : out) keep(record);
            }
        });
        // The test still holds the pointers it pushed, so a script write through a shared tag
        // would turn "host" into "script" here.
        for (const auto& hostTag : {tagged.m_zuTag, deal.m_zuTag, held.m_zuTag})
            EXPECT_EQ(hostTag->m_strRemark, "host");
        EXPECT_EQ(onWork<std::string>([&] {
                      // Running in the module's own dict makes kept visible to the code and lets
                      // seen be read back from the same scope.
                      py::dict scope = se::StrategonTestAccess(*strategy).module().get().attr("__dict__");
                      // After the assignment the order and the deal share one tag, so a write
                      // through the deal shows in both, while the position keeps the text of its
                      // own copy.
                      py::exec("kept[0].m_zuTag = kept[1].m_zuTag\n"
                               "kept[1].m_zuTag.m_strRemark = 'shared'\n"
                               "seen = ' '.join(type(r).__name__ + ':' + r.m_zuTag.m_strRemark for r in kept)\n",
                               scope);
                      return scope["seen"].cast<std::string>();
                  }),
                  "COrderDetail:shared CDealDetail:shared CPositionDetail:script");
    }
}

// A change of the usable volume passes, the same content or a change in transit only does not.
TEST_F(TRADE_PUSH_TEST, PositionFilterPassesOnlyVolumeChanges) {
    auto strategy = started("push_positions", kCallbackScript);
    // The first position passes because nothing is remembered yet. The second is equal to it, and
    // the third changes just the transit volume from 0 to 30, so both are dropped. The fourth
    // passes because the usable volume falls from 100 to 70.
    for (const auto& record : {position(100, 100, 0), position(100, 100, 0), position(100, 100, 30), position(100, 70, 30)})
        m_commander->pushPosition("A", "STOCK", record);
    delivered();
    EXPECT_EQ(calls(*strategy), (std::vector<std::string>{"position 100 100 0", "position 100 70 30"}));
    // Four pushed objects of one account and instrument: the filter remembers one position, not
    // every object for the strategy's life.
    EXPECT_EQ(onWork<size_t>([&] { return se::StrategonTestAccess(*strategy).lastPositionPushCount(); }), 1u);
}

// Pushes are kept differently by kind: an order replaces an earlier one of its key, while deals
// are appended, even two with the same id.
TEST_F(TRADE_PUSH_TEST, CacheModeKeepsTheLatestOrderPerKeyEveryDealAndDrainsOnce) {
    auto strategy = started("push_cache", kCallbackScript, false);
    m_commander->pushOrder("A", "STOCK", order("S1", 0));
    se::COrderDetail later = order("S1", 0);
    later.m_strRemark = "later";
    // It has the same system id and no reference, so it falls on the key SH____S1 of the first
    // order and replaces it.
    m_commander->pushOrder("A", "STOCK", later);
    m_commander->pushOrder("A", "STOCK", order("S1", 9));  // a reference makes another key
    se::CDealDetail deal;
    deal.m_strTradeID = "T1";
    m_commander->pushDeal("A", "STOCK", deal);
    m_commander->pushDeal("A", "STOCK", deal);
    m_commander->pushOrderError("push_cache", "A", "STOCK", nullptr, 5, "refused");
    delivered();
    EXPECT_TRUE(calls(*strategy).empty()) << "cache mode calls no script function";

    // The marker item is a str and passes unchanged; an order becomes system id, slash, remark, so
    // the third push reads "S1/" with an empty remark.
    const auto orders = drained(*strategy, &se::Strategon::getOrderDetailCallbackCache,
                                "item if isinstance(item, str) else item.m_strOrderSysID + '/' + item.m_strRemark");
    EXPECT_TRUE(orders.first);
    // Three items are the marker and two orders out of three pushes. The checks below count texts
    // and do not compare positions, so the order of the two keys is left open.
    ASSERT_EQ(orders.second.size(), 3u);
    EXPECT_EQ(orders.second[0], "before");
    EXPECT_EQ(std::count(orders.second.begin(), orders.second.end(), "S1/later"), 1) << "the later push of key SH____S1";
    EXPECT_EQ(std::count(orders.second.begin(), orders.second.end(), "S1/"), 1) << "key SH____9";
    EXPECT_EQ(drained(*strategy, &se::Strategon::getDealDetailCallbackCache,
                      "item if isinstance(item, str) else item.m_strTradeID"),
              std::make_pair(true, std::vector<std::string>{"before", "T1", "T1"}));
    EXPECT_EQ(drained(*strategy, &se::Strategon::getOrderErrorCallbackCache,
                      "item if isinstance(item, str) else '%s %s' % (item[0] is None, item[1])"),
              std::make_pair(true, std::vector<std::string>{"before", "True refused"}));
    // The second drain returns false because the first one emptied the cache.
    EXPECT_EQ(drained(*strategy, &se::Strategon::getDealDetailCallbackCache, "item"),
              std::make_pair(false, std::vector<std::string>{"before"}))
        << "an empty cache leaves the list alone";
}

TEST_F(TRADE_PUSH_TEST, CreditRepliesReachTheCallbackOrTheCacheWithTheScriptsSequence) {
    auto strategy = started("push_credit", kCallbackScript);
    // The script's sequence travels with the query and comes back with the reply, so 4 is the
    // first argument of the callback.
    onWork<void>([&] { strategy->queryCreditAccount("A", 4); });
    delivered();
    EXPECT_EQ(calls(*strategy), std::vector<std::string>{"credit 4 A"});

    // The mode can change after init: replies from here on go to the caches although the script
    // defines a credit callback.
    strategy->setAutoTradeCallback(false);
    onWork<void>([&] { strategy->queryCreditAccount("A", -1); });
    // The volumes have to be set before the query, since the commander answers from them. The last
    // argument of the query, 8, is the sequence that returns with the dict.
    m_commander->setCreditOpVolumes({{"600000.SH", 300}});
    onWork<void>([&] { strategy->queryCreditOpVolume("A", {"600000.SH"}, 27, 5, {}, 8); });
    delivered();
    EXPECT_EQ(drained(*strategy, &se::Strategon::getCreditAccountCallbackCache,
                      "item if isinstance(item, str) else '%d %s' % (item[0], item[1].m_strAccountID)"),
              std::make_pair(true, std::vector<std::string>{"before", "-1 A"}));
    EXPECT_EQ(drained(*strategy, &se::Strategon::getCreditOpVolumeCache,
                      "item if isinstance(item, str) else '%d %s' % (item[0], item[1])"),
              std::make_pair(true, std::vector<std::string>{"before", "8 {'600000.SH': 300}"}));
}

using Drained = std::pair<bool, std::vector<std::string>>;  // a drain's result and the list's texts

// A script in cache mode from its init: drain(C, name) calls the drain function of the name
// with a list holding 'before' and gives its result and the list.
const char* const kDrainingScript = R"(def init(C):
    C.set_account('A', 'stock')
    set_auto_trade_callback(C, False)

def drain(C, name):
    out = ['before']
    found = globals()[name](out, C)
    return found, out
)";

TEST_F(TRADE_PUSH_TEST, ScriptDrainsKeepTheLaterOrderAndOrderCreditRepliesBySignedSequence) {
    auto strategy = started("drain_script", kDrainingScript);
    // Two system ids share the reference 9, and a reference decides the key, so the second order
    // replaces the first even though the ids differ.
    se::COrderDetail first = order("S1", 9);
    first.m_strRemark = "first";
    se::COrderDetail later = order("S2", 9);
    later.m_strRemark = "later";
    m_commander->pushOrder("A", "STOCK", first);
    m_commander->pushOrder("A", "STOCK", later);
    // The replies are kept by sequence: the two of 7 leave one entry, and the drain gives -1, 3,
    // 7. Treating the sequence as unsigned would put -1 last.
    for (const int64_t seq : {7, 7, 3, -1}) onWork<void>([&] { strategy->queryCreditAccount("A", seq); });
    delivered();
    const auto drain = [&](const std::string& name, const std::string& text) {
        // The records are turned into text inside Python, because the C++ side receives a pair of
        // a flag and a list of strings.
        return evalInScript<Drained>(
            *strategy, "(lambda r: (r[0], [i if isinstance(i, str) else " + text + " for i in r[1]]))(drain(C, '" +
                           name + "'))");
    };
    EXPECT_EQ(drain("get_order_callback_cache", "i.m_strRemark"),
              std::make_pair(true, std::vector<std::string>{"before", "later"}));
    EXPECT_EQ(drain("get_order_callback_cache", "i.m_strRemark"),
              std::make_pair(false, std::vector<std::string>{"before"}))
        << "a drained cache is empty";
    EXPECT_EQ(drain("get_credit_account_callback_cache", "'%d %s' % (i[0], type(i[1]).__name__)"),
              std::make_pair(true, std::vector<std::string>{"before", "-1 CCreditDetail", "3 CCreditDetail",
                                                            "7 CCreditDetail"}));
    // Nothing was pushed or asked for these five, so they report false and leave the marker alone.
    for (const char* name : {"get_account_callback_cache", "get_deal_callback_cache", "get_position_callback_cache",
                             "get_ordererror_callback_cache", "get_credit_opvolume_cache"})
        EXPECT_EQ(drain(name, "'x'"), std::make_pair(false, std::vector<std::string>{"before"})) << name;
}

TEST_F(TRADE_PUSH_TEST, ScriptFunctionsOfAnUnknownRequestIdDoNothing) {
    auto strategy = started("drain_unknown", kDrainingScript);
    // The drain and query functions find their strategy by the request_id of the object they get;
    // this one names a strategy that does not exist.
    execInScript(*strategy, "class Other:\n    request_id = 'rX'\n");
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(evalInScript<Drained>(*strategy, "drain(Other(), 'get_deal_callback_cache')"),
              std::make_pair(false, std::vector<std::string>{"before"}));
    execInScript(*strategy, "set_auto_trade_callback(Other())\nquery_credit_account('A', 1, Other())\n"
                            "query_credit_opvolume('A', '600000.SH', 0, 0, 1.0, 2, Other())\n");
    // Four lines are one from the drain and one from each of the three calls after it.
    EXPECT_EQ(log.matching("formula instance not found, rX").size(), 4u);
    // A real push checks that set_auto_trade_callback(Other()) did not touch this strategy: the
    // deal is found in the cache, not handed to a callback.
    m_commander->pushDeal("A", "STOCK", ofInstrument(se::CDealDetail()));
    delivered();
    EXPECT_TRUE(evalInScript<bool>(*strategy, "drain(C, 'get_deal_callback_cache')[0]"))
        << "the strategy stays in cache mode";
}

TEST_F(TRADE_PUSH_TEST, ScriptCreditVolumeQueriesCheckTheirListsBeforeSending) {
    auto strategy = started("credit_volume", kDrainingScript);
    // Adds the raised function that the last check uses to get the name of an exception.
    execInScript(*strategy, kRaisedHelperSource);
    struct Case {
        const char* call;
        const char* refusal;  // "" when the query is sent
        size_t codes;         // codes of the reply
    };
    // There must be as many prices as codes, and fewer than 200 codes: 200 are refused and 199 are
    // sent. A single code may be given as text with a plain price and counts as a list of one.
    // Empty lists are sent too, and a reply for 0 codes comes back.
    const Case cases[] = {
        {"query_credit_opvolume('A', ['600000.SH'], 0, 0, [1.0, 2.0], 5, C)",
         "query credit opvolume error, stocklist size not equal pricelist size", 0},
        {"query_credit_opvolume('A', ['%06d.SH' % i for i in range(200)], 0, 0, [1.0] * 200, 5, C)",
         "query credit opvolume error, stocklist size need min 200", 0},
        {"query_credit_opvolume('A', ['%06d.SH' % i for i in range(199)], 0, 0, [1.0] * 199, 5, C)", "", 199},
        {"query_credit_opvolume('A', '600000.SH', 0, 0, 9.5, -5, C)", "", 1},
        {"query_credit_opvolume('A', [], 0, 0, [], 5, C)", "", 0},
    };
    for (const Case& c : cases) {
        // Messages and output of the case before are cleared, so that the checks see what this
        // call caused.
        onWork([&] { m_host.clearMessages(); m_host.clearOutput(); });
        execInScript(*strategy, c.call);
        delivered();
        const auto messages = onWork<std::vector<std::pair<int, std::string>>>([&] { return m_host.messages(); });
        // The slice drops the marker item, and a reply becomes its sequence and its number of
        // codes, such as "5 199".
        const auto reply = evalInScript<Drained>(
            *strategy, "(lambda r: (r[0], ['%d %d' % (i[0], len(i[1])) for i in r[1][1:]]))(drain(C, "
                       "'get_credit_opvolume_cache'))");
        // The first character is tested, so an empty text means the query is expected to go out.
        if (*c.refusal) {
            // A refusal is reported twice: as a host message holding the bare text, and in the
            // error output with the function's name in front.
            EXPECT_EQ(messages, (std::vector<std::pair<int, std::string>>{{23, c.refusal}})) << c.call;
            EXPECT_EQ(errorOutput(), std::string("query_credit_opvolume error:") + c.refusal) << c.call;
            EXPECT_FALSE(reply.first) << "nothing was sent: " << c.call;
        } else {
            EXPECT_TRUE(messages.empty()) << c.call;
            // The case with one code is the one that sends -5, which checks a negative sequence on
            // this path as well.
            const std::string seq = c.codes == 1 ? "-5 " : "5 ";
            EXPECT_EQ(reply, std::make_pair(true, std::vector<std::string>{seq + std::to_string(c.codes)})) << c.call;
        }
    }
    EXPECT_EQ(evalInScript<std::string>(*strategy, "raised(query_credit_opvolume, 'A', [1], 0, 0, [1.0], 5, C)"),
              "RuntimeError")
        << "a code that is no text is refused by the binding";
    // Waits first, so that a query sent in spite of the exception would have its reply in the
    // cache by the time of the check.
    delivered();
    EXPECT_FALSE(evalInScript<bool>(*strategy, "drain(C, 'get_credit_opvolume_cache')[0]")) << "nothing was sent";
}

// What binding subscribes follows the accounts the script set and the callbacks it defines.
TEST_F(TRADE_PUSH_TEST, BindingSubscribesPerAccountTypeAndSkipsCallbacksSetToNone) {
    struct Case {
        const char* name;
        std::string script;
        bool callbackMode;
        size_t subscriptions;
        size_t accountLines;  // INFO lines of binding, one per account and type
    };
    // An account with one type makes 7 subscriptions, so two types make 14, and an account without
    // a type makes none. Leaving callbacks undefined takes nothing away, but order_callback = None
    // takes one away in callback mode, which leaves 6. Cache mode keeps 7, since the cache needs
    // no script function.
    const Case cases[] = {
        {"no typed account", "calls = []\ndef init(C):\n    C.set_account('A')\n", true, 0, 0},
        {"two types of one account", "calls = []\ndef init(C):\n    C.set_account('A', 'stock')\n    C.set_account('A', 'credit')\n",
         true, 14, 2},
        {"callback mode, order_callback None",
         "calls = []\norder_callback = None\ndef init(C):\n    C.set_account('A', 'stock')\n", true, 6, 1},
        {"cache mode, order_callback None",
         "calls = []\norder_callback = None\ndef init(C):\n    C.set_account('A', 'stock')\n", false, 7, 1},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        utils::ScopedLogCapture log(se::engineLogger());
        // The strategies of earlier cases stay subscribed until TearDown, so a case is measured by
        // the difference and not by the total.
        const size_t before = m_commander->liveSubscriptionCount();
        // The counter gives the runs different request ids and script file names.
        started("push_bind_" + std::to_string(++run), c.script, c.callbackMode);
        EXPECT_EQ(m_commander->liveSubscriptionCount() - before, c.subscriptions);
        EXPECT_EQ(log.matching("Strategon::bindTradeCallBackFunc subscrbe account").size(), c.accountLines);
    }
}

// The script records the deal before it raises, so calls shows that both deals got in and that the
// exception of the first did not stop the second.
TEST_F(TRADE_PUSH_TEST, RaisingCallbackIsReportedAndTheNextPushHandled) {
    auto strategy = started("push_raising",
                            "calls = []\ndef init(C):\n    C.set_account('A', 'stock')\n"
                            "def deal_callback(C, deal):\n    calls.append(deal.m_strTradeID)\n"
                            "    if deal.m_strTradeID == 'bad':\n        raise ValueError('no deal')\n");
    se::CDealDetail bad, good;
    bad.m_strTradeID = "bad";
    good.m_strTradeID = "good";
    m_commander->pushDeal("A", "STOCK", bad);
    m_commander->pushDeal("A", "STOCK", good);
    delivered();
    EXPECT_EQ(calls(*strategy), (std::vector<std::string>{"bad", "good"}));
    const std::string output = errorOutput();
    // The text is searched for and not compared, so other output around it is allowed. It must
    // name the callback, the exception class and the message.
    EXPECT_NE(output.find("deal_callback error:ValueError: no deal"), std::string::npos) << output;
}

// After the stop no push or reply reaches the strategy, the order-error subscription is ended at
// the host and every push subscription is released.
TEST_F(TRADE_PUSH_TEST, StoppedStrategyIgnoresPushesAndReleasesItsSubscriptions) {
    auto strategy = started("push_stopped", kCallbackScript, false);
    const size_t live = m_commander->liveSubscriptionCount();
    // Seven is the full set for one account with one type in cache mode. It is checked here so
    // that the 0 at the end shows a release and not a strategy that had no subscriptions.
    ASSERT_EQ(live, 7u);
    strategy->unsubscribe();
    utils::ScopedLogCapture log(se::engineLogger());
    // The handlers are called directly, as a push already on its way when the stop came would call
    // them; the commander would no longer deliver one.
    strategy->onSubscribeOrder(boost::make_shared<se::COrderDetail>(order("S1", 1)));
    strategy->onSubscribeOrderError(nullptr, 5, "late");
    strategy->onCreditAccount(boost::make_shared<se::CCreditDetail>(), 3, "");
    // The mode is switched between the two credit replies, so the cache path and the callback path
    // are both tried after the stop.
    strategy->setAutoTradeCallback(true);
    strategy->onCreditAccount(boost::make_shared<se::CCreditDetail>(), 3, "");
    drainLoop(g_workLoop);
    EXPECT_TRUE(log.matching(">>> [PYTHON PASSORDER]").empty()) << "no audit line";
    // The three caches are those that the direct calls above would have filled.
    for (const Drain drain : {&se::Strategon::getOrderDetailCallbackCache, &se::Strategon::getOrderErrorCallbackCache,
                              &se::Strategon::getCreditAccountCallbackCache})
        EXPECT_FALSE(drained(*strategy, drain, "item").first);
    // The order-error subscription is ended by request id, and the list must hold that id exactly
    // once.
    EXPECT_EQ(m_commander->orderErrorUnsubscriptions(), std::vector<std::string>{"push_stopped"});
    EXPECT_EQ(m_commander->liveSubscriptionCount(), 0u);
}

}  // namespace
