// The script's broker-service functions (securities lending, bank queries, fund transfers):
// what reaches the trade commander, and how its answers reach the script: through the host's
// paper commander, which answers from its service book inline, from its own thread, late or never,
// and through the shared recording commander, which records each call.
#include "PaperTradeCommander.h"
#include "enginelog.h"
#include "enginetest.h"
#include "loadedstrategies.h"
#include "motorlib/FormulaEnv.h"
#include "python/strategon.h"
#include "recordingcommander.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>  // the lists of texts the expressions give

#include <boost/make_shared.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;
using namespace std::chrono_literals;

// Sends service requests from Python expressions and follows the answers back, either as return
// values of the query functions or as tuples that the script's keep callback appends to the list
// got. The fixture links a BrokerCounter with two accounts to a PaperTradeCommander and installs
// that in the static FormulaEnv::s_tradeCommander. setServiceAnswers has to come before the
// request whose answer it times. Where answers come later, a test waits with eventually or
// drainLoop before it reads got. Tests of argument passing and record conversion install a
// RecordingCommander instead.
#define BROKER_SERVICES_TEST KD_ENGINE_SUITE(BrokerServices)

namespace {

using Texts = std::vector<std::string>;
using Answers = se::PaperTradeCommander::ServiceAnswers;

// call(C, f, *args) calls f from a frame that holds the context, as a callback of the script does;
// keep records each answer with the thread it came on.
const std::string kScript = std::string(kRaisedHelperSource) + R"(
import threading
got = []
def call(C, f, *args, **kw):
    return f(*args, **kw)
def keep(*answer):
    got.append(answer)
def on_work_thread():
    return threading.get_ident()
)";

// Compared with list(dict.keys()), so both the order and the exact spelling count, unUusedRate
// included. Scripts look values up by these texts.
const Texts kQuoteKeys = {"finType",        "stockType",         "date",          "code",
                          "codeName",       "exchangeType",      "fsmpOccupedRate", "fineRate",
                          "fsmpreendRate",  "usedRate",          "unUusedRate",   "initDate",
                          "endDate",        "enableSloAmountT0", "enableSloAmountT3", "srcGroupId",
                          "applyMode",      "lowDate",           "slphqStatus"};

// The name can be replaced so that a test can put in bytes that are not UTF-8. Date and rate get
// values other than zero, one whole number and one fraction.
se::SmtQueryQuoterResp quote(const std::string& code, const std::string& name = "PF Bank") {
    se::SmtQueryQuoterResp q;
    q.m_strCode = code;
    q.m_strCodeName = name;
    q.m_nDate = 7;
    q.m_dUnUsedRate = 0.25;
    return q;
}

class BROKER_SERVICES_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        // The sums checked later start from these funds: 500 in A and 0 in F.
        m_counter->addAccount({"A", "", 500.0, {}});
        m_counter->addAccount({"F", "", 0.0, {}});
        m_paper->serviceBook().setLendingQuotes("A", {quote("600000"), quote("600036")});
        // Bank account B1 starts with 2000, enough for a transfer of 1000 but not for a following
        // one of 5000.
        m_paper->serviceBook().bindBankAccount("A", {"B1", "6222", "Paper Bank", "CNY", 2000.0});
        // A fixed clock makes the date and time in the transfer records predictable.
        m_paper->serviceBook().setClock([](int& date, int& time) {
            date = 20261227;
            time = 93015;
        });
        se::FormulaEnv::s_tradeCommander = m_paper;
    }
    void TearDown() override { se::FormulaEnv::s_tradeCommander.reset(); }

    // The shared_ptr that load returns ends with this statement, so the reference relies on
    // m_strategies to keep the strategy alive.
    se::Strategon& load(const std::string& requestId) {
        return *m_strategies.load(testRunParam(requestId), kScript, m_quotes);
    }
    static size_t answers(se::Strategon& strategy) { return evalInScript<size_t>(strategy, "len(got)"); }
    // Seconds the expression takes on the work thread, its value in value.
    template <class T>
    static double timed(se::Strategon& strategy, const std::string& expression, T& value) {
        // A steady clock does not jump when the system time is set. The time is taken on the
        // calling side, so waiting for the work thread counts too.
        const auto start = std::chrono::steady_clock::now();
        value = evalInScript<T>(strategy, expression);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // True when one line of exactly this level contains the text. The tests look for printed text
    // at level 0 and callback errors at level 2.
    bool outputHas(int level, const std::string& text) {
        for (const auto& line : m_strategies.output())
            if (line.first == level && line.second.find(text) != std::string::npos) return true;
        return false;
    }

    // Must stay above m_paper, whose initializer uses it: members are initialized in the order
    // they are declared.
    std::shared_ptr<host::BrokerCounter> m_counter = std::make_shared<host::BrokerCounter>();
    std::shared_ptr<se::PaperTradeCommander> m_paper = std::make_shared<se::PaperTradeCommander>(m_counter);
    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    // Declared last and so destroyed first, while the quotes, the commander and the counter still
    // exist.
    LoadedStrategies m_strategies;
};

TEST_F(BROKER_SERVICES_TEST, AnInlineAnswerOnThePythonThreadRunsTheCallbackInsideTheCall) {
    se::Strategon& strategy = load("smt_inline");
    m_paper->setServiceAnswers(Answers::Inline);
    // Python evaluates the tuple from left to right, so element 1 is the length of got right after
    // the call returned. A 1 means that the callback ran inside the call.
    EXPECT_EQ(evalInScript<size_t>(strategy, "(call(C, smt_query_quoter, 'A', keep), len(got))[1]"), 1u);
    // An answer is the tuple (success, error text, records); here success comes with an empty text
    // and the two quotes set for account A.
    EXPECT_EQ(evalInScript<Texts>(strategy, "[str(got[0][0]), got[0][1]] + [r['code'] for r in got[0][2]]"),
              (Texts{"True", "", "600000", "600036"}));
    EXPECT_EQ(evalInScript<Texts>(strategy, "list(got[0][2][0].keys())"), kQuoteKeys);
    EXPECT_EQ(evalInScript<Texts>(strategy, "[type(got[0][2][0][k]).__name__ for k in ('date', 'unUusedRate', "
                                            "'codeName')]"),
              (Texts{"int", "float", "str"}));
}

TEST_F(BROKER_SERVICES_TEST, AnAnswerFromTheCommandersThreadRunsLaterOnThePythonThreadWithTheRequestersOutput) {
    se::Strategon& requester = load("smt_thread_1");
    LoadedStrategies others;  // loaded last, so that the script output goes to it now
    se::Strategon& other = *others.load(testRunParam("smt_thread_2"), kScript, m_quotes);
    // The callback adds its thread id after the three answer values, which is why the check below
    // reads got[0][3]. The print shows which strategy's output the text goes to.
    execInScript(requester, "def printing(*answer):\n    print('quoted', len(answer[2]))\n    keep(*answer, "
                            "on_work_thread())\n");
    // The delay lets the call return first, so the count taken in the same expression is still 0.
    m_paper->setServiceAnswers(Answers::Late, 100ms);
    EXPECT_EQ(evalInScript<size_t>(requester, "(call(C, smt_query_quoter, 'A', printing), len(got))[1]"), 0u);
    ASSERT_TRUE(eventually([&] { return answers(requester) == 1; }));
    // on_work_thread() runs here on the work thread and must give the id the callback saw. "is
    // True" accepts only a real bool, not just a true value.
    EXPECT_TRUE(evalInScript<bool>(requester, "got[0][3] == on_work_thread() and got[0][0] is True"));
    // Waited for separately, so the test does not depend on the output being there as soon as got
    // is filled. The 2 is the number of quotes.
    EXPECT_TRUE(eventually([&] { return outputHas(0, "quoted 2"); }));
    EXPECT_EQ(answers(other), 0u);
    for (const auto& line : others.output()) EXPECT_EQ(line.second.find("quoted"), std::string::npos) << line.second;
}

TEST_F(BROKER_SERVICES_TEST, TheBlockingQueryReturnsTheAnswerWhenItComesAndEmptyAfterThreeSeconds) {
    se::Strategon& strategy = load("smt_sync");
    utils::ScopedLogCapture log(se::engineLogger());
    size_t count = 0;
    // One second is well inside the three seconds the blocking query waits.
    m_paper->setServiceAnswers(Answers::Late, 1000ms);
    const double late = timed(strategy, "len(call(C, smt_query_quoter_sync, 'A'))", count);
    EXPECT_EQ(count, 2u);
    // The lower bound shows that the call really waited for the answer, the upper one that it
    // returned on the answer and not at the timeout.
    EXPECT_GT(late, 0.9);
    EXPECT_LT(late, 2.5);
    EXPECT_TRUE(log.matching("query timeout").empty());

    m_paper->setServiceAnswers(Answers::Never);
    // count still holds 2 from the first query, so the 0 below can only come from this one.
    const double never = timed(strategy, "len(call(C, smt_query_quoter_sync, 'A'))", count);
    EXPECT_EQ(count, 0u);
    // A little under three seconds, to leave room for timer inaccuracy; the upper bound allows for
    // a slow machine.
    EXPECT_GE(never, 2.9);
    EXPECT_LT(never, 5.0);
    const auto timeouts = log.matching("query timeout");
    // Stops the test before timeouts[0] is read from an empty list.
    ASSERT_EQ(timeouts.size(), 1u);
    EXPECT_EQ(timeouts[0].text, "[smt_query_quoter_sync] query timeout");
    EXPECT_EQ(timeouts[0].level, utils::LOG_WARN);
}

TEST_F(BROKER_SERVICES_TEST, AnInlineAnswerWithoutRecordsIsEmptyAtOnceAndARefusalIsLogged) {
    se::Strategon& strategy = load("smt_sync_inline");
    utils::ScopedLogCapture log(se::engineLogger());
    m_paper->setServiceAnswers(Answers::Inline);
    // The account stays known but has no quotes, so the query succeeds with an empty result
    // instead of being refused.
    m_paper->serviceBook().setLendingQuotes("A", {});
    // Starts at a value the query cannot give here, so the 0 expected below must have been written
    // by the call.
    size_t count = 9;
    // Half a second tells an immediate empty answer from one that ran into the three-second
    // timeout, which would also give 0.
    EXPECT_LT(timed(strategy, "len(call(C, smt_query_quoter_sync, 'A'))", count), 0.5);
    EXPECT_EQ(count, 0u);
    // An empty success is not an error and leaves no line for this function.
    EXPECT_TRUE(log.matching("[smt_query_quoter_sync]").empty());
    // A refusal: empty, and the counter's text in a WARN line.
    EXPECT_EQ(evalInScript<size_t>(strategy, "len(call(C, smt_query_order_sync, 'nobody'))"), 0u);
    const auto failed = log.matching("query failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].text, "[smt_query_order_sync] query failed, account not found");
    // Without a commander: empty at once, nothing logged.
    se::FormulaEnv::s_tradeCommander.reset();
    // Drops the refusal's line, so the last check covers only the call without a commander.
    log.clear();
    EXPECT_EQ(evalInScript<size_t>(strategy, "len(call(C, query_bank_info, 'A', ''))"), 0u);
    EXPECT_TRUE(log.lines().empty());
}

// Each failure has to show up in the engine log, in the strategy's output and among its messages,
// with the same text each time.
TEST_F(BROKER_SERVICES_TEST, AFailingCallbackIsReportedThreeWaysAndThePythonThreadGoesOn) {
    se::Strategon& strategy = load("smt_errors");
    // The answers come from the commander's thread, so a callback's exception cannot reach the
    // script through the call that made the request.
    m_paper->setServiceAnswers(Answers::OwnThread);
    execInScript(strategy, "def boom(*answer):\n    raise ValueError('boom')\n");
    struct Case {
        const char* call;
        const char* codeName;  // of the quotes the commander answers with
        const char* report;
    };
    // Three places to fail: inside the callback; while the records are turned into Python values,
    // as the byte 0xff is never valid UTF-8; and at the call itself, as None is not callable.
    for (const Case& c : {
             Case{"call(C, smt_query_quoter, 'A', boom)", "PF Bank", "[smt_query_quoter] callback error, boom"},
             Case{"call(C, smt_query_quoter, 'A', keep)", "\xff",
                  "[smt_query_quoter] callback error, 'utf-8' codec can't decode"},
             Case{"call(C, bank_transfer_in, 'A', 'B1', '6222', 'p', 1.0, 'q', 'CNY', None)", "",
                  "[bank_transfer_in] callback error, 'NoneType' object is not callable"},
         }) {
        // The quotes matter only to the first two cases; the transfer does not ask for them.
        m_paper->serviceBook().setLendingQuotes("A", {quote("600000", c.codeName)});
        // A new capture for each case, so a report from an earlier case cannot satisfy this one.
        utils::ScopedLogCapture log(se::engineLogger());
        execInScript(strategy, c.call);
        // Has to be an ASSERT, as the next line takes the first matching entry.
        ASSERT_TRUE(eventually([&] { return !log.matching(c.report).empty(); })) << c.call;
        EXPECT_EQ(log.matching(c.report)[0].level, utils::LOG_ERROR);
        EXPECT_TRUE(outputHas(2, c.report)) << c.call;
        bool messaged = false;
        // The message must carry the number 23 and start with the report; find giving 0 means a
        // match at the very beginning, not somewhere inside.
        for (const auto& message : m_strategies.messages())
            messaged |= message.first == 23 && message.second.find(c.report) == 0;
        EXPECT_TRUE(messaged) << c.call;
    }
    // The second case names keep as its callback, so an empty got shows that the callback is not
    // called when its arguments cannot be built.
    EXPECT_EQ(answers(strategy), 0u);
    EXPECT_EQ(evalInScript<int>(strategy, "1 + 1"), 2);  // the work thread runs on
}

TEST_F(BROKER_SERVICES_TEST, NoAnswerReachesAStoppedStrategy) {
    std::shared_ptr<se::Strategon> strategy = m_strategies.load(testRunParam("smt_stopped"), kScript, m_quotes);
    // The stop releases the script's namespace: the callback leaves its mark in builtins.
    execInScript(*strategy, "def mark(*answer):\n    import builtins\n    builtins.smt_stopped_answer = answer\n");
    // Late enough for the unsubscribe below to come before the answer.
    m_paper->setServiceAnswers(Answers::Late, 200ms);
    execInScript(*strategy, "call(C, bank_transfer_in, 'A', 'B1', '6222', 'p', 10.0, 'q', 'CNY', mark)");
    strategy->unsubscribe();
    // The order matters: first the commander hands over its answer, then the work loop runs what
    // that put into it. Looking earlier would find no mark simply because nothing had arrived yet.
    m_paper->waitUntilDelivered();
    drainLoop(g_workLoop);
    // Runs on the work thread, since touching Python objects needs the interpreter lock.
    EXPECT_FALSE(onWork<bool>([] { return py::hasattr(py::module_::import("builtins"), "smt_stopped_answer"); }));
    // The transfer itself was made.
    host::CounterAccount account;
    ASSERT_TRUE(m_counter->account("A", account));
    // 500 at the start plus the 10 transferred: stopping the strategy suppresses the callback but
    // does not take back the transfer.
    EXPECT_DOUBLE_EQ(account.funds, 510.0);
}

TEST_F(BROKER_SERVICES_TEST, TheCallbackIsReleasedOnThePythonThreadWhenTheServiceDropsIt) {
    se::Strategon& strategy = load("smt_release");
    m_paper->setServiceAnswers(Answers::Never);
    // The weak reference watches the callback without keeping it alive. After "del answer" the
    // script has no strong reference of its own, so only the pending request can hold the object.
    execInScript(strategy, "import weakref\nclass Answer:\n    def __call__(self, *answer):\n        keep(*answer)\n"
                           "answer = Answer()\nanswer_ref = weakref.ref(answer)\n"
                           "call(C, smt_query_quoter, 'A', answer)\ndel answer\n");
    EXPECT_TRUE(evalInScript<bool>(strategy, "answer_ref() is not None"));  // the service holds it
    // The commander, with the unanswered request, ends on this thread, which holds no interpreter lock.
    se::FormulaEnv::s_tradeCommander.reset();
    // Both shared pointers have to go: while either remains, the commander and its pending request
    // live on.
    m_paper.reset();
    // The release is left to the work thread, so its loop must run empty before the weak reference
    // is looked at.
    drainLoop(g_workLoop);
    EXPECT_TRUE(evalInScript<bool>(strategy, "answer_ref() is None"));
    // The callback was dropped, not called with some final answer.
    EXPECT_EQ(answers(strategy), 0u);
}

TEST_F(BROKER_SERVICES_TEST, WithoutATradeServiceTheCallbackLaterGetsARefusal) {
    se::Strategon& strategy = load("smt_no_service");
    se::FormulaEnv::s_tradeCommander.reset();
    utils::ScopedLogCapture log(se::engineLogger());
    // One function for each shape of answer: success and text alone, with an extra text, and with
    // a list of records. A refusal keeps the shape, filling the third place with an empty text or
    // an empty list, so a callback can always take the same number of arguments.
    const Texts calls = {"call(C, bank_transfer_out, 'A', 'B1', '6222', 'p', 1.0, 'q', 'CNY', keep)",
                         "call(C, smt_compact_return, 'A', 'c', 'g', '600000', 5, keep)",
                         "call(C, smt_query_compact, 'A', keep)"};
    // Not inside the call: the answer of each call comes after it, before the next.
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(evalInScript<size_t>(strategy, "(" + calls[i] + ", len(got))[1]"), i) << calls[i];
    // The loop has seen 0, 1 and 2 answers after its calls; the third has no call after it and
    // needs the loop to be drained.
    drainLoop(g_workLoop);
    EXPECT_EQ(evalInScript<Texts>(strategy, "[repr(a) for a in got]"),
              (Texts{"(False, 'no trade service')", "(False, 'no trade service', '')",
                     "(False, 'no trade service', [])"}));
    // One line per refused call, each with the name of the function the script used.
    EXPECT_EQ(log.matching("no trade service").size(), 3u);
    EXPECT_EQ(log.matching("no trade service")[0].text, "[bank_transfer_out] no trade service");
}

TEST_F(BROKER_SERVICES_TEST, CallsReachTheCommanderWithTheirArgumentsInOrder) {
    se::Strategon& strategy = load("smt_calls");
    const auto recording = std::make_shared<RecordingCommander>();
    // Replaces the paper commander from SetUp, so these calls are only written down and move no
    // funds.
    se::FormulaEnv::s_tradeCommander = recording;
    struct Case {
        const char* call;
        const char* reached;
    };
    // Each expected text holds all arguments in the order the commander got them. The smt
    // functions add CREDIT, which the script does not pass; the transfers add a number for the
    // direction: 502 for out, 501 for in, 516 for future to option, 515 back. The optional dict of
    // smt_negotiate_order fills the last two rates by key, with 0.0 for a missing one, and a key
    // it does not know, such as rate, is ignored. Whole numbers arrive as 1.0 or 100.0 where a
    // double is wanted. An empty batch is still sent.
    const std::vector<Case> cases = {
        {"smt_negotiate_order, 'a', 'x', 'y', 7, 100, 0.05, keep", "smtNegotiateOrder(a, CREDIT, x, y, 7, 100, 0.05, 0.0, 0.0)"},
        {"smt_negotiate_order, 'a', 'x', 'y', 7, 100, 0.05, {'fineRate': 0.5}, keep",
         "smtNegotiateOrder(a, CREDIT, x, y, 7, 100, 0.05, 0.0, 0.5)"},
        {"smt_negotiate_order, 'a', 'x', 'y', 7, 100, 0.05, {'rate': 0.5, 'subFareRate': 1}, keep",
         "smtNegotiateOrder(a, CREDIT, x, y, 7, 100, 0.05, 1.0, 0.0)"},
        {"smt_bid_order, 'a', 'x', 'y', 7, 100, 0.05, keep", "smtBidOrder(a, CREDIT, x, y, 7, 100, 0.05)"},
        {"smt_appointment_order, 'a', 'c', 3, 200, 0.1, keep", "smtAppointmentOrder(a, CREDIT, c, 3, 200, 0.1)"},
        {"smt_batch_appointment_order, 'a', [{'orderCode': 'c', 'date': 1, 'amount': 100, 'applyRate': 0.1}, "
         "[('orderCode', 'd'), ('date', 2), ('amount', 200), ('applyRate', 1)]], keep",
         "smtBatchAppointmentOrder(a, CREDIT, [c 1 100 0.1; d 2 200 1.0])"},
        {"smt_batch_appointment_order, 'a', [], keep", "smtBatchAppointmentOrder(a, CREDIT, [])"},
        {"smt_appointment_cancel, 'a', '12', keep", "smtAppointmentCancel(a, CREDIT, 12)"},
        {"smt_batch_appointment_cancel, 'a', 'B3', keep", "smtBatchAppointmentCancel(a, CREDIT, B3)"},
        {"smt_compact_renewal, 'a', 'x', 'y', 7, 100, 0.05, keep", "smtCompactRenewalApply(a, CREDIT, x, y, 7, 100, 0.05)"},
        {"smt_compact_return, 'a', 'x', 'y', 'z', 5, keep", "smtReturnApply(a, CREDIT, x, y, z, 5)"},
        {"bank_transfer_out, 'a', 'b', 'c', 'd', 100.5, 'e', 'f', keep", "bankTransfer(a, b, 502, c, d, 100.5, e, f)"},
        {"bank_transfer_in, 'a', 'b', 'c', 'd', 100, 'e', 'f', keep", "bankTransfer(a, b, 501, c, d, 100.0, e, f)"},
        {"ctp_transfer_future_to_option, 'a', 'b', 3000, keep", "ctpInternalTransfer(a, b, 516, 3000.0)"},
        {"ctp_transfer_option_to_future, 'a', 'b', 1.5, keep", "ctpInternalTransfer(a, b, 515, 1.5)"},
        {"query_bank_info, 'a', 'b'", "queryBankInfo(a, b)"},
        {"query_bank_amount, 'a', 'b', 'c', 'd', 'e'", "queryBankAmount(a, b, c, d, e)"},
        {"query_bank_transfer_stream, 'a', 'b', 'c', 'd', 'e', 'f'", "queryBankTransferStream(a, b, c, d, e, f)"},
        {"smt_query_order_sync, 'a'", "smtQueryApply(a, CREDIT)"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, because the comparison wants exactly one call and nothing
        // besides.
        recording->serviceCalls.clear();
        execInScript(strategy, std::string("call(C, ") + c.call + ")");
        EXPECT_EQ(recording->serviceCalls, Texts{c.reached}) << c.call;
    }
    // Answered inside the call: every order and cancel callback got a text as its result.
    EXPECT_EQ(evalInScript<Texts>(strategy, "sorted(set(type(a[2]).__name__ for a in got if len(a) == 3))"),
              Texts{"str"});
}

// The error types are part of the check, since a script may catch them by type. No call may be
// recorded, not even for a batch whose first entry is complete.
TEST_F(BROKER_SERVICES_TEST, ArgumentsThatDoNotFitRaiseBeforeAnythingIsSent) {
    se::Strategon& strategy = load("smt_refused");
    const auto recording = std::make_shared<RecordingCommander>();
    se::FormulaEnv::s_tradeCommander = recording;
    struct Case {
        const char* call;
        const char* error;
    };
    // A missing key gives KeyError; a value of the wrong type inside an entry or the options dict
    // gives RuntimeError, as for the date 1.0, which is not taken as a whole number. Wrong direct
    // arguments give TypeError: a tuple in place of the list, 2 ** 31, which is one more than a
    // 32-bit int holds, or a missing amount. An entry that is no dict or list of pairs, such as 5,
    // is a TypeError too.
    for (const Case& c : {
             Case{"smt_batch_appointment_order, 'a', [{'orderCode': 'c', 'date': 1, 'amount': 1, 'applyRate': 0.1}, "
                  "{'orderCode': 'd', 'date': 1, 'amount': 1}], keep",
                  "KeyError"},
             Case{"smt_batch_appointment_order, 'a', [{'orderCode': 'c', 'date': 1.0, 'amount': 1, 'applyRate': 0.1}], keep",
                  "RuntimeError"},
             Case{"smt_batch_appointment_order, 'a', [5], keep", "TypeError"},
             Case{"smt_batch_appointment_order, 'a', ({'orderCode': 'c'},), keep", "TypeError"},
             Case{"smt_negotiate_order, 'a', 'x', 'y', 7, 100, 0.05, {'subFareRate': 'high'}, keep", "RuntimeError"},
             Case{"smt_appointment_order, 'a', 'c', 2 ** 31, 1, 0.1, keep", "TypeError"},
             Case{"bank_transfer_in, 'a', 'b', 'c', 'd', 'much', 'e', 'f', keep", "TypeError"},
             Case{"ctp_transfer_option_to_future, 'a', 'b', keep", "TypeError"},
         }) {
        // call passes everything after its first two arguments on to raised, which makes the real
        // call and gives the name of the exception.
        EXPECT_EQ(evalInScript<std::string>(strategy, std::string("call(C, raised, ") + c.call + ")"), c.error) << c.call;
        EXPECT_TRUE(recording->serviceCalls.empty()) << c.call;
    }
}

// Bank calls carry passwords, and an error text easily ends up in a log. The message may therefore
// tell the place and the wanted type, but not repeat what was passed.
TEST_F(BROKER_SERVICES_TEST, TheTypeErrorOfABankFunctionNamesThePositionButNoValue) {
    se::Strategon& strategy = load("smt_secret");
    // Catches TypeError only, so an exception of another type would fail the evaluation. Keyword
    // arguments are handed on, as one case passes password by name.
    execInScript(strategy, "def message(f, *args, **kw):\n    try:\n        f(*args, **kw)\n    except TypeError as e:\n"
                           "        return str(e)\n    return ''\n");
    struct Case {
        const char* call;
        const char* names;
    };
    // Argument names count from 0 and positions from 1, so 'lots' as the fifth value is arg4 at
    // position 5. The secret sits in the refused argument's neighbours, in a call that is one
    // argument short, in a keyword and as a bytes object, to cover the different ways to the error
    // text.
    for (const Case& c : {
             Case{"bank_transfer_in, 'acct', 'bank', 'card', 's3cr3t', 'lots', 'pin', 'CNY', keep",
                  "arg4 (position 5) must be float"},
             Case{"bank_transfer_out, 'acct', 'bank', 'card', b's3cr3t', 1.0, 7, 'CNY', keep",
                  "arg5 (position 6) must be str"},
             Case{"query_bank_amount, 'acct', 'bank', 'card', 's3cr3t'", "5 positional arguments wanted, 4 given"},
             Case{"query_bank_info, 'acct', password='s3cr3t'", "keyword arguments are not taken"},
             Case{"query_bank_transfer_stream, 'acct', 's3cr3t', '', '', '', None", "arg5 (position 6) must be str"},
         }) {
        const auto text = evalInScript<std::string>(strategy, std::string("call(C, message, ") + c.call + ")");
        EXPECT_NE(text.find(c.names), std::string::npos) << text;
        // The message does include the signature with its types, so the script's author can still
        // find the mistake.
        EXPECT_NE(text.find("(arg0: str, arg1: str"), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
        // The account is kept out of the text just like the password.
        EXPECT_EQ(text.find("acct"), std::string::npos) << text;
    }
}

TEST_F(BROKER_SERVICES_TEST, RecordDictsKeepTheirKeyOrderAndSkipNullRecords) {
    se::Strategon& strategy = load("smt_dicts");
    const auto recording = std::make_shared<RecordingCommander>();
    se::FormulaEnv::s_tradeCommander = recording;
    auto application = boost::make_shared<se::SmtQueryApplyResp>();
    application->m_dEntrustAmount = 100;
    recording->heldApplications = {application};
    auto first = boost::make_shared<se::SmtQueryCashcompactResp>(), last = boost::make_shared<se::SmtQueryCashcompactResp>();
    first->m_strCashcompactId = "c1";
    last->m_strCashcompactId = "c3";
    // A null between two records shows that it is skipped without ending the list or leaving a
    // gap: c1 and c3 follow each other.
    recording->heldCompacts = {first, nullptr, last};
    execInScript(strategy, "call(C, smt_query_compact, 'a', keep)");
    EXPECT_EQ(evalInScript<Texts>(strategy, "[d['cashcompactId'] for d in got[0][2]]"), (Texts{"c1", "c3"}));
    // The first key, the last key and the count of 52 stand for the whole key list; a key added,
    // lost or moved to either end shows here.
    EXPECT_EQ(evalInScript<Texts>(strategy, "(lambda k: [k[0], k[-1], str(len(k))])(list(got[0][2][0]))"),
              (Texts{"createDate", "recommRenewalTerm", "52"}));
    // Reads an order record through the blocking function. The amount was set as 100, and its repr
    // of 100.0 shows that it reaches the script as a float.
    EXPECT_EQ(evalInScript<Texts>(strategy, "(lambda d: [list(d)[0], list(d)[-1], str(len(d)), repr(d['entrustAmount'])])"
                                            "(call(C, smt_query_order_sync, 'a')[0])"),
              (Texts{"initDate", "batchNo", "25", "100.0"}));
    // The blocking form skips the null record as well: three are held, two come back.
    EXPECT_EQ(evalInScript<size_t>(strategy, "len(call(C, smt_query_compact_sync, 'a'))"), 2u);
}

TEST_F(BROKER_SERVICES_TEST, BankFunctionsMoveTheCountersFundsAndReadBackTheirRecords) {
    se::Strategon& strategy = load("bank_paper");
    m_paper->setServiceAnswers(Answers::OwnThread);
    // Traced through the book: the first transfer takes 1000 of the 2000 in B1, so 5000 is more
    // than the 1000 left. B9 was never bound. Moving 300 from A to F succeeds, and an amount of 0
    // is refused.
    execInScript(strategy, "call(C, bank_transfer_in, 'A', 'B1', '6222', 'p', 1000.0, 'q', 'CNY', keep)\n"
                           "call(C, bank_transfer_in, 'A', 'B1', '6222', 'p', 5000.0, 'q', 'CNY', keep)\n"
                           "call(C, bank_transfer_in, 'A', 'B9', '6222', 'p', 1.0, 'q', 'CNY', keep)\n"
                           "call(C, ctp_transfer_option_to_future, 'A', 'F', 300, keep)\n"
                           "call(C, ctp_transfer_future_to_option, 'A', 'F', 0, keep)\n");
    // All five answers are waited for together, and got must then hold them in the order of the
    // calls.
    ASSERT_TRUE(eventually([&] { return answers(strategy) == 5; }));
    EXPECT_EQ(evalInScript<Texts>(strategy, "[repr(a) for a in got]"),
              (Texts{"(True, '')", "(False, 'not enough bank balance')", "(False, 'bank account not bound')",
                     "(True, '')", "(False, 'the amount must be above 0')"}));
    host::CounterAccount account;
    ASSERT_TRUE(m_counter->account("A", account));
    EXPECT_DOUBLE_EQ(account.funds, 1200.0);  // 500 + 1000 - 300
    ASSERT_TRUE(m_counter->account("F", account));
    EXPECT_DOUBLE_EQ(account.funds, 300.0);
    // 2000 less the one transfer that succeeded; the refused ones left the bank balance alone.
    EXPECT_EQ(evalInScript<Texts>(strategy, "[repr(d['balance']) for d in call(C, query_bank_amount, 'A', 'B1', "
                                            "'6222', 'p', 'CNY')]"),
              Texts{"1000.0"});
    EXPECT_EQ(evalInScript<Texts>(strategy, "[d['bank_name'] for d in call(C, query_bank_info, 'A', '')]"),
              Texts{"Paper Bank"});
    // Takes the last record and appends some of its values to its key list, so one comparison
    // covers both. Since the result is read as a list of texts, date and time must already be
    // strings; the time comes without a leading zero.
    EXPECT_EQ(evalInScript<Texts>(strategy, "(lambda d: list(d) + [d['date'], d['time'], d['transfer_direction'], "
                                            "repr(d['balance'])])(call(C, query_bank_transfer_stream, 'A', '', '', "
                                            "'', '', '')[-1])"),
              (Texts{"date", "time", "transfer_no", "transfer_direction", "bank_no", "bank_name", "bank_account",
                     "money_type", "account_id", "balance", "remark", "20261227", "93015", "in", "1000.0"}));
}

}  // namespace
