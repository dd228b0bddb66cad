// A strategy's quote subscriptions: series at the quote subscriber, whole-market pushes at the
// host's hooks, the script's context methods, their batches on the work thread and their end.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "hostrecord.h"
#include "motorlib/DataRequest.h"
#include "motorlib/FormulaEnv.h"
#include "motorlib/FormulaManager.h"
#include "python/quotesubscription.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"
#include "quoter/QuoterAllData.h"
#include "quoter/TimeSeq.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "TempFolder.h"
#include "utils/LogCapture.h"
#include "utils/Singleton.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/eval.h>
#include <pybind11/stl.h>

#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace py = pybind11;

// The fixture class and the tests take their suite name from this one macro, so the two cannot
// drift apart.
#define SUBSCRIBE_TEST KD_ENGINE_SUITE(SubscribeQuote)

namespace {

constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kLastTradingDay = 1766073600000;  // 2025-12-19 00:00 in UTC+8
constexpr int kWarn = 30000;
constexpr int kInfo = 20000;

// The script's functions: on_quote keeps each batch, failing keeps it and raises.
const std::string kScript = kRaisedHelperSource + std::string(R"(
batches = []
def on_quote(data):
    batches.append(data)
def failing(data):
    batches.append(data)
    raise ValueError('bad batch')
)");

// The host's whole-market hooks, recording each call; a subscription's id counts from 11.
class WholeQuoteHost {
public:
    // Keeps the callback itself, so a test can still push through it after the strategy has
    // unsubscribed.
    struct Call {
        std::string market;
        se::FormulaEnv::WholeQuoteCallback callback;
    };
    WholeQuoteHost() {
        // The hooks are static and capture this object, so there can be just one host in place at
        // a time, and the destructor has to clear them before the object is gone.
        se::FormulaEnv::s_subscribeWholeQuote = [this](const std::string& market,
                                                       const se::FormulaEnv::WholeQuoteCallback& callback) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_calls.push_back({market, callback});
            // The size is read after the push: the first call gives 11, the second 12. Tests
            // compare these numbers with the ids that come back through the unsubscribe hook.
            return static_cast<int64_t>(10 + m_calls.size());
        };
        se::FormulaEnv::s_unsubscribeWholeQuote = [this](int64_t id) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_unsubscribed.push_back(id);
            return true;
        };
    }
    ~WholeQuoteHost() {
        // A host local to a test is destroyed before TearDown unsubscribes the strategies, so by
        // then they find these hooks empty.
        se::FormulaEnv::s_subscribeWholeQuote.clear();
        se::FormulaEnv::s_unsubscribeWholeQuote.clear();
    }
    std::vector<Call> calls() {
        // Returns a copy under the lock, since the hooks may be called on another thread while the
        // test reads.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    std::vector<int64_t> unsubscribed() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_unsubscribed;
    }
    // Pushes a batch as the host does, from a thread of its own.
    void push(size_t call, const std::vector<std::string>& codes, const std::vector<double>& lastPrices) {
        std::vector<std::shared_ptr<quoter::QuoterAllData>> records;
        // Makes one record for each price, not for each code, so a test can send lists of
        // different lengths on purpose.
        for (const double price : lastPrices) {
            records.push_back(std::make_shared<quoter::QuoterAllData>(1000));
            records.back()->lastPrice = price;
        }
        // The callback is copied out and m_lock is free again before it runs; a callback that
        // reached one of the hooks would otherwise block on the same mutex. An index without a
        // recorded call throws.
        const auto callback = calls().at(call).callback;
        // The join only proves that the callback returned. The script function runs on the work
        // thread, so tests drain the loop before they look at batches. The market argument is a
        // dummy: the keys expected later carry the subscribed market.
        std::thread([&] { callback({"ignored"}, codes, records); }).join();
    }

private:
    std::mutex m_lock;
    std::vector<Call> m_calls;
    std::vector<int64_t> m_unsubscribed;
};

quoter::QuoterRecords minuteBars(std::initializer_list<double> closes) {
    quoter::QuoterRecords bars;
    // 34260000 ms is 9 hours (32400000) plus 31 minutes (1860000). Each further close is one
    // minute later, so {10.5, 10.6} gives bars at 09:31 and 09:32.
    int64_t time = kLastTradingDay + 34260000;  // 09:31
    for (const double close : closes) {
        auto bar = std::make_shared<quoter::KLineData>(time);
        bar->close = close;
        bars.push_back(bar);
        time += kMinuteMs;
    }
    return bars;
}

// Runs each test with a recording subscriber in place of a real quote source. The same recorder is
// both the process-wide subscriber and, for strategies made by loaded(), their own one, so
// requests by either route end up in one list.
class SUBSCRIBE_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    void SetUp() override {
        // Only SH gets a calendar. Its last day is the start expected of SH subscriptions, while
        // SZ stays without trading days for the test of that case.
        m_quotes->setTradingDates("SH", {kLastTradingDay - 86400000, kLastTradingDay});
        se::DataRequest::setIQuoteSub(m_quotes);
    }
    void TearDown() override {
        // The order matters: unsubscribing may leave clean-up on the work loop, so the loop is
        // drained while the strategies and the recorder still exist, and then the process-wide
        // subscriber is taken away so that it does not leak into another suite.
        for (const auto& strategy : m_strategies) strategy->unsubscribe();
        drainLoop(g_workLoop);
        se::DataRequest::setIQuoteSub(nullptr);
    }

    // A strategy that loaded kScript, with the test's subscriber as its own.
    std::shared_ptr<se::Strategon> loaded(const std::string& requestId, int dividendType = 0) {
        se::RPCFormulaParam param = testRunParam(requestId);
        // Set before the strategy is created from the parameters; it is what "follow" resolves to
        // in the script's subscribe calls.
        param.m_nDividendType = dividendType;
        std::shared_ptr<se::Strategon> strategy = createTestStrategy(param);
        // Attached before the script is loaded, so that messages sent during loading are recorded
        // too.
        m_host.attach(*strategy);
        strategy->setQuoteSubscriber(m_quotes);
        const std::string path = m_scripts.write(requestId + ".py", kScript);
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one. A failed load therefore still hands back the strategy.
        EXPECT_EQ(onWork<int>([&] { return strategy->loadFile(path, "key"); }), 0);
        m_strategies.push_back(strategy);
        return strategy;
    }
    size_t batchCount(se::Strategon& strategy) { return evalInScript<size_t>(strategy, "len(batches)"); }
    // A batch as the subscriber delivers it, from a thread of its own; returns once it was handled.
    void deliver(size_t subscription, int dataBackType, const quoter::QuoterRecords& records) {
        // Takes the callback from the recorder, which still has it after an unsubscribe; this is
        // how tests send a batch that arrives too late.
        const auto callback = m_quotes->subscription(subscription).callback;
        std::thread([&] { callback(1, dataBackType, records); }).join();
        drainLoop(g_workLoop);
    }
    std::vector<std::pair<int, std::string>> messages() {
        return onWork<std::vector<std::pair<int, std::string>>>([this] { return m_host.messages(); });
    }

    std::shared_ptr<RecordingQuoteSub> m_quotes = std::make_shared<RecordingQuoteSub>();
    TempFolder m_scripts;
    HostRecord m_host;
    // Declared last and so destroyed first: the strategies go while the recorder, the script
    // folder and the host record they were set up with are still there.
    std::vector<std::shared_ptr<se::Strategon>> m_strategies;
};

// Checks which call and which request each kind of series leads to: an unsupported meta is turned
// down before the subscriber hears of it, 3000 goes out as a tick subscription and 3001 as a bar
// subscription.
TEST_F(SUBSCRIBE_TEST, SeriesKindsPickTheirSubscribeCall) {
    auto strategy = loaded("R7");
    utils::ScopedLogCapture log(se::engineLogger());
    const auto subscribe = [&](int metaId, int64_t period) {
        return onWork<int64_t>([&] {
            return strategy->subscribeQuote({"SH", "600000", metaId, period}, 1, py::none());
        });
    };
    // The refusal shows as -1 and a single warning, and leaves nothing behind at the subscriber.
    EXPECT_EQ(subscribe(1805, 0), -1);
    EXPECT_EQ(m_quotes->subscriptionCount(), 0u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, kWarn);
    EXPECT_EQ(log.lines()[0].text,
              "Strategon::subscribeQuote subscribe failed, unsupported meta, requestID: R7, market: SH, stockCode: "
              "600000, metaID: 1805, period: 0");

    EXPECT_GT(subscribe(3000, 0), 0);
    EXPECT_GT(subscribe(3001, kMinuteMs), 0);
    ASSERT_EQ(m_quotes->subscriptionCount(), 2u);
    const RecordingQuoteSub::Subscription tick = m_quotes->subscription(0);
    EXPECT_TRUE(tick.tick);
    EXPECT_EQ(tick.kind, 5);
    // The request id joins the strategy's id, market, code, meta id and period with underscores,
    // so two series of one strategy get different ids.
    EXPECT_EQ(tick.request->m_strRequestId, "R7_SH_600000_3000_0");
    EXPECT_EQ(tick.request->m_meta, (quoter::TSMetaInfo{"SH", "600000", 3000, 0}));
    EXPECT_EQ(tick.request->m_nDataDemand, 2);
    EXPECT_EQ(tick.request->m_nDividType, 1);
    // The count sets no practical limit; the region is bounded by its start and end times.
    EXPECT_EQ(tick.request->m_region.m_nCount, std::numeric_limits<int>::max());
    EXPECT_EQ(tick.request->m_region.m_start.m_nTime, kLastTradingDay) << "the market's last trading day";
    // Only the start's time comes from the calendar. Its sequence number is still that of
    // TIME_LASTED.
    EXPECT_EQ(tick.request->m_region.m_start.m_nSequence, quoter::TimeSeq::TIME_LASTED.m_nSequence);
    EXPECT_EQ(tick.request->m_region.m_end.m_nTime, quoter::TimeSeq::TIME_LASTED.m_nTime);
    const RecordingQuoteSub::Subscription bars = m_quotes->subscription(1);
    EXPECT_FALSE(bars.tick);
    EXPECT_EQ(bars.kind, 0);
    EXPECT_EQ(bars.request->m_strRequestId, "R7_SH_600000_3001_60000");
    EXPECT_EQ(se::StrategonTestAccess(*strategy).subscriptionCount(), 2u);
}

// A market without trading days, and a strategy without a quote subscriber of its own, subscribe
// from the latest record; a refusal, or no subscriber at all, subscribes nothing.
TEST_F(SUBSCRIBE_TEST, StartWithoutCalendarAndRefusals) {
    auto strategy = loaded("refusals");
    // Never given a subscriber, so its request has to go through the one set at DataRequest.
    auto bare = createTestStrategy(testRunParam("refusals_bare"));
    m_strategies.push_back(bare);
    const auto subscribe = [](se::Strategon& owner, const std::string& market) {
        return onWork<int64_t>([&] { return owner.subscribeQuote({market, "1", 3001, kMinuteMs}, 0, py::none()); });
    };
    EXPECT_GT(subscribe(*strategy, "SZ"), 0);
    // SH does have trading days, but this strategy has no subscriber of its own to ask for them,
    // so it starts from the latest record just as SZ does.
    EXPECT_GT(subscribe(*bare, "SH"), 0);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(m_quotes->subscription(i).request->m_region.m_start.m_nTime, quoter::TimeSeq::TIME_LASTED.m_nTime) << i;

    utils::ScopedLogCapture log(se::engineLogger());
    // From here the recorder answers 0 to a subscribe call, which the strategy has to take as a
    // failure and turn into -1.
    m_quotes->refuseWith(0);
    EXPECT_EQ(subscribe(*strategy, "SH"), -1);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[1].level, kInfo);
    EXPECT_EQ(log.lines()[1].text,
              "subscribeQuote, subscribe failed, requestID: refusals, market: SH, stockCode: 1, metaID: 3001, period: 60000");
    se::DataRequest::setIQuoteSub(nullptr);
    EXPECT_EQ(subscribe(*strategy, "SH"), -1);
    // Only the first subscription, for SZ, is held; the failed attempts left no entry.
    EXPECT_EQ(se::StrategonTestAccess(*strategy).subscriptionCount(), 1u);
}

TEST_F(SUBSCRIBE_TEST, BatchesOfTheUpdateTypesReachTheScript) {
    auto strategy = loaded("batches");
    const int64_t id = evalInScript<int64_t>(*strategy, "C.subscribe_quote('600000.SH', '1m', 'none', on_quote)");
    ASSERT_GT(id, 0);
    ASSERT_EQ(m_quotes->subscriptionCount(), 1u);
    // Five deliveries with the same bars and a different type each; three of them may reach the
    // script. The empty batch that follows must not cause a call either, so the count stays at 3.
    for (const int backType : {0, 1, 2, 3, 4}) deliver(0, backType, minuteBars({10.5, 10.6}));
    deliver(0, 2, {});
    EXPECT_EQ(batchCount(*strategy), 3u);
    // A batch of bars arrives by column: a field name leads to a list with one value for each bar.
    // The time text is local, 09:31 for the first bar.
    EXPECT_EQ(evalInScript<std::vector<double>>(*strategy, "batches[0]['close']"), (std::vector<double>{10.5, 10.6}));
    EXPECT_EQ(evalInScript<std::string>(*strategy, "batches[0]['stime'][0]"), "20251219093100");

    EXPECT_TRUE(evalInScript<bool>(*strategy, "C.unsubscribe_quote(" + std::to_string(id) + ")"));
    // The source is ended with the sequence number it gave out itself, not with the id the script
    // holds.
    EXPECT_EQ(m_quotes->unsubscribed(), (std::vector<int64_t>{m_quotes->subscription(0).seq}));
    // A batch that comes after the unsubscribe is dropped although the callback can still be
    // called.
    deliver(0, 2, minuteBars({11.0}));
    EXPECT_EQ(batchCount(*strategy), 3u);
    // The id is used up by the first unsubscribe, so repeating it reports False instead of
    // raising.
    EXPECT_FALSE(evalInScript<bool>(*strategy, "C.unsubscribe_quote(" + std::to_string(id) + ")"));
}

TEST_F(SUBSCRIBE_TEST, RaisingFunctionIsShownAndRunsAgain) {
    auto strategy = loaded("raising");
    ASSERT_GT(evalInScript<int64_t>(*strategy, "C.subscribe_quote('600000.SH', 'tick', 'none', failing)"), 0);
    auto tick = std::make_shared<quoter::QuoterAllData>(kLastTradingDay);
    // The same record goes out twice. The script function appends before it raises, so two batches
    // prove that the first error did not end the subscription.
    deliver(0, 2, {tick});
    deliver(0, 2, {tick});
    EXPECT_EQ(batchCount(*strategy), 2u);
    const auto sent = messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, 23);
    // A match of rfind at position 0 means that the text starts with this line, so the host gets
    // the full traceback and not just the last line.
    EXPECT_EQ(sent[0].second.rfind("Traceback (most recent call last):", 0), 0u) << sent[0].second;
    EXPECT_NE(sent[0].second.find("raise ValueError('bad batch')"), std::string::npos) << sent[0].second;
    EXPECT_NE(sent[0].second.find("ValueError: bad batch"), std::string::npos) << sent[0].second;
}

TEST_F(SUBSCRIBE_TEST, ContextMethodsParseTheirArguments) {
    auto strategy = loaded("context_args", 2);
    utils::ScopedLogCapture log(se::engineLogger());
    // A code without a market gives 0 and no log line, unlike the -1 of a subscription that was
    // attempted and failed.
    EXPECT_EQ(evalInScript<int64_t>(*strategy, "C.subscribe_quote('600000', '1m', 'none', on_quote)"), 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(m_quotes->subscriptionCount(), 0u);

    // The text is split at its first dot: 'A.B.SH' becomes code A and market B.SH.
    ASSERT_GT(evalInScript<int64_t>(*strategy, "C.subscribe_quote('A.B.SH', 'follow', 'follow', on_quote)"), 0);
    // "follow" is matched with its case. 'Follow' is looked up as a period, is unknown and gives
    // -1, while 'front' gives dividend type 1.
    ASSERT_GT(evalInScript<int64_t>(*strategy, "C.subscribe_quote('600000.SH', 'Follow', 'front', on_quote)"), 0);
    const auto follow = m_quotes->subscription(0).request;
    EXPECT_EQ(follow->m_meta, (quoter::TSMetaInfo{"B.SH", "A", 3001, 86400000})) << "the context's kind and period";
    EXPECT_EQ(follow->m_nDividType, 2) << "the context's dividend type";
    const auto named = m_quotes->subscription(1).request;
    EXPECT_EQ(named->m_meta, (quoter::TSMetaInfo{"SH", "600000", 3001, -1})) << "\"Follow\" is a period name";
    EXPECT_EQ(named->m_nDividType, 1);
}

TEST_F(SUBSCRIBE_TEST, ContextMethodsWithoutTheirStrategy) {
    auto strategy = loaded("context_gone");
    // Removes only the manager's entry. The test still owns the strategy, so its script can run,
    // but the context methods look the strategy up by request id and no longer find it.
    utils::CSingletonT<se::FormulaManager>::instance()->removeFormula("context_gone");
    utils::ScopedLogCapture log(se::engineLogger());
    // Without a strategy the subscribe methods return 0 and unsubscribe returns False; none of
    // them raises, and each logs one line.
    EXPECT_EQ(evalInScript<int64_t>(*strategy, "C.subscribe_quote('600000.SH', '1m', 'none', on_quote)"), 0);
    EXPECT_EQ(evalInScript<int64_t>(*strategy, "C.subscribe_whole_quote(['SH'], on_quote)"), 0);
    EXPECT_FALSE(evalInScript<bool>(*strategy, "C.unsubscribe_quote(5)"));
    std::vector<std::pair<int, std::string>> lines;
    for (const auto& line : log.lines()) lines.emplace_back(line.level, line.text);
    EXPECT_EQ(lines, (std::vector<std::pair<int, std::string>>{
                         {kInfo, "subscribeQuote, formula instance not found, context_gone"},
                         {kInfo, "subscribeWholeQuote, formula instance not found, context_gone"},
                         {kInfo, "unsubscribeQuote, formula instance not found, context_gone"}}));
    EXPECT_EQ(m_quotes->subscriptionCount(), 0u);
}

TEST_F(SUBSCRIBE_TEST, WholeMarketSubscriptionsDeliverTheWantedCodes) {
    WholeQuoteHost host;
    auto strategy = loaded("whole");
    const int64_t id =
        evalInScript<int64_t>(*strategy, "C.subscribe_whole_quote(['SH', '600000.SH', '000001.SZ', '000002.SZ'], on_quote)");
    ASSERT_GT(id, 0);
    const auto calls = host.calls();
    // Four entries make one host call for each market, SH and SZ, and the script holds a single id
    // for both.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].market, "SH");
    EXPECT_EQ(calls[1].market, "SZ");

    // Each row is one push to one of the two host calls. For SZ only the two named codes may pass;
    // SH was asked for as a whole market, so 600001 passes without being named. Two codes with one
    // price do not match up, and the whole push is dropped.
    const struct {
        size_t call;
        std::vector<std::string> codes;
        std::vector<double> prices;
        const char* keys;  // the batch's keys as the script got them, sorted; nullptr: no call
    } cases[] = {
        {1, {"000001", "000002", "000003"}, {1, 2, 3}, "['000001.SZ', '000002.SZ']"},
        {1, {"000002", "000009", "000001"}, {2, 9, 1}, "['000001.SZ', '000002.SZ']"},  // unsorted
        {1, {"000003", "000004"}, {3, 4}, nullptr},                                    // none wanted
        {1, {"000001", "000002"}, {1}, nullptr},                                       // lengths differ
        {0, {"600001", "600000"}, {5, 6}, "['600000.SH', '600001.SH']"},               // the whole market
    };
    size_t expected = 0;
    // Only rows with keys raise the expected count, so the last check in the loop also proves that
    // the other rows caused no call.
    for (const auto& c : cases) {
        host.push(c.call, c.codes, c.prices);
        drainLoop(g_workLoop);
        if (c.keys) {
            ++expected;
            ASSERT_EQ(batchCount(*strategy), expected) << c.keys;
            EXPECT_EQ(evalInScript<std::string>(*strategy, "repr(sorted(batches[-1]))"), c.keys);
        }
        EXPECT_EQ(batchCount(*strategy), expected);
    }
    // Batch 1 is the row that came unsorted, as 000002, 000009, 000001. Picking out the wanted
    // codes must keep each one with its own record: 2 and 1, not shifted by the dropped 9.
    EXPECT_EQ(evalInScript<double>(*strategy, "batches[1]['000002.SZ']['lastPrice']"), 2.0);
    EXPECT_EQ(evalInScript<double>(*strategy, "batches[1]['000001.SZ']['lastPrice']"), 1.0);

    EXPECT_TRUE(evalInScript<bool>(*strategy, "C.unsubscribe_quote(" + std::to_string(id) + ")"));
    // One unsubscribe by the script ends both host subscriptions, in the order they were made.
    EXPECT_EQ(host.unsubscribed(), (std::vector<int64_t>{11, 12}));
    host.push(1, {"000001"}, {1});
    drainLoop(g_workLoop);
    EXPECT_EQ(batchCount(*strategy), expected);
}

TEST_F(SUBSCRIBE_TEST, WholeMarketWithoutHookOrCodes) {
    auto strategy = loaded("whole_edges");
    // No host exists yet, so the hook is empty and the result is -1.
    EXPECT_EQ(evalInScript<int64_t>(*strategy, "C.subscribe_whole_quote(['SH'], on_quote)"), -1);
    WholeQuoteHost host;
    // An empty list is accepted: the script gets a valid id although there is no market to ask the
    // host for.
    EXPECT_GT(evalInScript<int64_t>(*strategy, "C.subscribe_whole_quote([], on_quote)"), 0);
    EXPECT_TRUE(host.calls().empty());
    // The element that is not text is found before the first host call, so even the valid 'SH'
    // ahead of it is not subscribed.
    EXPECT_NE(evalInScript<std::string>(*strategy, "raised(C.subscribe_whole_quote, ['SH', 1], on_quote)"), "");
    EXPECT_TRUE(host.calls().empty());
}

// A code the script cannot receive as text (not UTF-8) is reported like a script error; the work
// thread goes on and so does the subscription.
TEST_F(SUBSCRIBE_TEST, BatchThatCannotBecomePythonIsReported) {
    WholeQuoteHost host;
    auto strategy = loaded("whole_bytes");
    ASSERT_GT(evalInScript<int64_t>(*strategy, "C.subscribe_whole_quote(['SZ'], on_quote)"), 0);
    host.push(0, {"\xff\xfe"}, {1});
    drainLoop(g_workLoop);
    const auto sent = messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 23);
    EXPECT_NE(sent[0].second.find("UnicodeDecodeError"), std::string::npos) << sent[0].second;
    // A good batch after the bad one; it is the only one counted, as the bad one never got to
    // on_quote.
    host.push(0, {"000001"}, {1});
    drainLoop(g_workLoop);
    EXPECT_EQ(batchCount(*strategy), 1u);
}

// The stop ends every subscription at its source and the clean-up drops them all.
TEST_F(SUBSCRIBE_TEST, StopEndsAndDropsEverySubscription) {
    WholeQuoteHost host;
    auto strategy = loaded("stopping");
    ASSERT_GT(evalInScript<int64_t>(*strategy, "C.subscribe_quote('600000.SH', '1m', 'none', on_quote)"), 0);
    ASSERT_GT(evalInScript<int64_t>(*strategy, "C.subscribe_whole_quote(['SZ'], on_quote)"), 0);
    strategy->unsubscribe();
    // Checked before the loop is drained: the sources are ended within unsubscribe() itself, while
    // dropping the strategy's entries may wait for the work thread.
    EXPECT_EQ(m_quotes->unsubscribed(), (std::vector<int64_t>{m_quotes->subscription(0).seq}));
    EXPECT_EQ(host.unsubscribed(), (std::vector<int64_t>{11}));
    drainLoop(g_workLoop);
    EXPECT_EQ(se::StrategonTestAccess(*strategy).subscriptionCount(), 0u);
}

// The last reference to a subscription may go on a host thread: its script function is released
// on the work thread, never without the interpreter lock.
TEST_F(SUBSCRIBE_TEST, SubscriptionDroppedOnAHostThreadReleasesItsFunctionOnTheWorkThread) {
    // Filled, read and emptied on the work thread only, because changing a Python reference count
    // needs the interpreter lock, which this thread does not hold.
    py::object function;
    auto subscription = onWork<boost::shared_ptr<se::QuoteSubscription>>([&] {
        function = py::eval("lambda data: None");
        return boost::make_shared<se::QuoteSubscription>("dropped", quoter::TSMetaInfo{}, nullptr,
                                                         se::WorkThreadObject(function));
    });
    // The baseline counts this variable's reference and the subscription's, so the release must
    // lower it by exactly one.
    const Py_ssize_t held = onWork<Py_ssize_t>([&] { return Py_REFCNT(function.ptr()); });
    {
        // While the hold lasts, the work thread cannot take the release, so the reset must hand it
        // over rather than wait for it. The end of the scope lets the loop go on.
        LoopHold hold(g_workLoop);
        subscription.reset();  // on this thread, while the work thread is busy
    }
    drainLoop(g_workLoop);
    EXPECT_EQ(onWork<Py_ssize_t>([&] { return Py_REFCNT(function.ptr()); }), held - 1);
    // Left to the end of the test, the variable's destructor would drop the reference on the test
    // thread, without the interpreter lock.
    onWork([&] { function = py::object(); });
}

}  // namespace
