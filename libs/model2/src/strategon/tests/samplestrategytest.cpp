// The host stand-in's sample strategy, run through the engine on the sample quotes as hostsim runs
// it: the strategy prints every bar of its series with the bar's own time and close, and its stop
// releases everything it subscribed.
#include "PaperTradeCommander.h"
#include "SampleQuoteSub.h"
#include "SampleSeries.h"
#include "SampleStrategyRun.h"
#include "enginetest.h"
#include "hostrecord.h"
#include "TempFolder.h"
#include "motorlib/DataRequest.h"
#include "motorlib/FormulaEnv.h"
#include "python/strategon.h"
#include "quoter/KLineData.h"
#include "strategontestaccess.h"

#include <gtest/gtest.h>
#include <pybind11/stl.h>  // the drained texts

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#define SAMPLE_STRATEGY_TEST KD_ENGINE_SUITE(SampleStrategy)

namespace {

// Upper bounds for a run that works; reached only when it does not.
constexpr std::chrono::milliseconds kRunLimit{std::chrono::seconds(60)};
constexpr std::chrono::milliseconds kReleaseLimit{std::chrono::seconds(30)};

class SAMPLE_STRATEGY_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }
    void SetUp() override { m_previousQuotes = se::DataRequest::getIQuoteSub(); }
    void TearDown() override { se::DataRequest::setIQuoteSub(m_previousQuotes); }

    std::shared_ptr<quoter::IQuoteSub> m_previousQuotes;
};

// "bar <index> time <time tag> close <close>" lines of the output, by index; later lines of an
// index (a bar run again) replace earlier ones.
std::map<int, std::pair<int64_t, std::string>> barLines(const std::string& output) {
    std::map<int, std::pair<int64_t, std::string>> bars;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        int index = 0;
        long long time = 0;
        char close[32] = {0};
        if (std::sscanf(line.c_str(), "bar %d time %lld close %31s", &index, &time, close) == 3)
            bars[index] = {time, close};
    }
    return bars;
}

std::string closeText(const quoter::QuoterBase& bar) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", dynamic_cast<const quoter::KLineData&>(bar).close);
    return text;
}

// Every bar of the series has its line in the output, with the bar's own time and close.
void expectEveryBarPrinted(const std::string& output, const quoter::QuoterRecords& bars) {
    const auto printed = barLines(output);
    ASSERT_EQ(printed.size(), bars.size()) << output;
    for (size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE("bar " + std::to_string(i));
        const auto line = printed.find(static_cast<int>(i));
        ASSERT_NE(line, printed.end());
        EXPECT_EQ(line->second.first, bars[i]->time);
        EXPECT_EQ(line->second.second, closeText(*bars[i]));
    }
}

TEST_F(SAMPLE_STRATEGY_TEST, PrintsEveryBarOfItsSeriesAndItsStopReleasesTheSubscriptions) {
    const host::SampleFolder samples = host::readSampleFolder(KD_TEST_SAMPLES_DIR);
    ASSERT_TRUE(samples.errors.empty()) << samples.errors.front();
    struct Case {
        const char* market;
        const char* code;
        int64_t period;
    };
    const Case cases[] = {{"SH", "600000", 86400000}, {"SZ", "000001", 86400000}, {"SH", "600000", 60000}};
    int run = 0;
    for (const Case& c : cases) {
        const quoter::TSMetaInfo meta{c.market, c.code, 3001, c.period};
        SCOPED_TRACE(meta.getKey());
        ASSERT_EQ(samples.series.count(meta), 1u);
        const quoter::QuoterRecords& bars = samples.series.at(meta).bars;
        ASSERT_LT(samples.series.at(meta).historyCount, bars.size());  // the series has realtime bars

        // Realtime bars right behind the history: every bar is printed however the arrivals interleave.
        auto quotes = std::make_shared<host::SampleQuoteSub>(samples.series, std::chrono::milliseconds(0));
        se::DataRequest::setIQuoteSub(quotes);
        HostRecord host;
        se::RPCFormulaParam param = testRunParam("sample_" + std::to_string(++run));
        param.m_strMarket = c.market;
        param.m_strCode = c.code;
        param.m_nPeriod = c.period;
        param.m_strFilePath = std::string(KD_TEST_SAMPLES_DIR) + "/strategies/sample.py";
        param.m_mapFormulaArgs["period_ms"] = std::to_string(c.period);
        host::SampleStrategyRun sampleRun(createTestStrategy(param), quotes, nullptr);
        std::string error;
        ASSERT_TRUE(sampleRun.start(error)) << error;
        ASSERT_TRUE(sampleRun.waitForLastBar(kRunLimit, error)) << error;
        EXPECT_TRUE(sampleRun.stop(kReleaseLimit, error)) << error;
        EXPECT_EQ(quotes->subscriptionCount(), 0u);

        const std::string output = sampleRun.output();
        EXPECT_NE(output.find("sample strategy: init, period " + std::to_string(c.period) + " ms\n"), std::string::npos)
            << output;
        EXPECT_NE(output.find("sample strategy: stop\n"), std::string::npos) << output;
        expectEveryBarPrinted(output, bars);
        EXPECT_TRUE(host.messages().empty()) << host.messages().front().second;
    }
}

// A synchronous run of a series, stopped, leaves nothing at the cache that would keep a live run
// of the same series from subscribing it.
TEST_F(SAMPLE_STRATEGY_TEST, LiveRunAfterAStoppedSynchronousRunOfTheSameSeriesGetsEveryBar) {
    const host::SampleFolder samples = host::readSampleFolder(KD_TEST_SAMPLES_DIR);
    ASSERT_TRUE(samples.errors.empty()) << samples.errors.front();
    auto quotes = std::make_shared<host::SampleQuoteSub>(samples.series, std::chrono::milliseconds(0));
    se::DataRequest::setIQuoteSub(quotes);
    se::RPCFormulaParam param = testRunParam("sync_then_live_1");
    param.m_strFilePath = std::string(KD_TEST_SAMPLES_DIR) + "/strategies/sample.py";
    param.m_mapFormulaArgs["period_ms"] = std::to_string(param.m_nPeriod);
    const quoter::TSMetaInfo meta{param.m_strMarket, param.m_strCode, 3001, param.m_nPeriod};
    ASSERT_EQ(samples.series.count(meta), 1u);

    std::shared_ptr<se::Strategon> synchronous = createTestStrategy(param);
    ASSERT_TRUE(synchronous);
    synchronous->setQuoteSubscriber(quotes);
    ASSERT_TRUE(synchronous->runFormulaSync(quoter::TimeSeq::TIME_START2, quoter::TimeSeq::TIME_LASTED, 0, ""));
    synchronous->unsubscribe();
    const std::weak_ptr<se::Strategon> released = synchronous;
    synchronous.reset();
    const auto deadline = std::chrono::steady_clock::now() + kReleaseLimit;
    while (!released.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(released.expired()) << "the engine still holds the synchronous run";

    param.m_strRequestId = "sync_then_live_2";
    host::SampleStrategyRun live(createTestStrategy(param), quotes, nullptr);
    std::string error;
    ASSERT_TRUE(live.start(error)) << error;
    ASSERT_TRUE(live.waitForLastBar(kRunLimit, error)) << error << "\n" << live.output();
    EXPECT_TRUE(live.stop(kReleaseLimit, error)) << error;  // the stop writes out the last output
    expectEveryBarPrinted(live.output(), samples.series.at(meta).bars);
}

// A strategy in cache mode from its init: on the last bar (each time it runs) it buys at the paper
// broker and asks for its credit account; drain_all(C) collects the order, deal and credit-reply
// caches as texts.
const char* const kCacheTradingScript = R"(
seen = {'order': [], 'deal': [], 'credit': [], 'callbacks': 0}

def init(C):
    C.set_account('A1', 'stock')
    set_auto_trade_callback(C, False)

def handlebar(C):
    if C.is_last_bar():
        passorder(23, 1101, 'A1', '600000.SH', 5, -1, 100, C)
        query_credit_account('A1', -3, C)

def order_callback(C, order):
    seen['callbacks'] += 1

def deal_callback(C, deal):
    seen['callbacks'] += 1

def credit_account_callback(C, seq, detail):
    seen['callbacks'] += 1

def drain_all(C):
    for kind, name in (('order', 'get_order_callback_cache'), ('deal', 'get_deal_callback_cache'),
                       ('credit', 'get_credit_account_callback_cache')):
        out = []
        globals()[name](out, C)
        for item in out:
            if kind == 'credit':
                seen[kind].append('%d %s' % (item[0], item[1].m_strAccountID))
            elif kind == 'order':
                seen[kind].append('%s %d' % (item.m_strInstrumentID, item.m_nVolumeTotalOriginal))
            else:
                seen[kind].append('%s %d' % (item.m_strInstrumentID, item.m_nVolume))
    return seen['order'] and seen['deal'] and seen['credit']
)";

// The whole road of a cache-mode strategy: run by the engine on the sample quotes, its order goes
// to the paper broker, and its order, deal and credit reply wait in the caches for the script.
TEST_F(SAMPLE_STRATEGY_TEST, CacheModeStrategyDrainsItsOrderDealAndCreditReply) {
    const host::SampleFolder samples = host::readSampleFolder(KD_TEST_SAMPLES_DIR);
    ASSERT_TRUE(samples.errors.empty()) << samples.errors.front();
    auto quotes = std::make_shared<host::SampleQuoteSub>(samples.series, std::chrono::milliseconds(0));
    se::DataRequest::setIQuoteSub(quotes);
    auto commander = std::make_shared<se::PaperTradeCommander>(std::make_shared<host::BrokerCounter>());
    host::CounterAccount account;
    account.id = "A1";
    account.funds = 1000000;
    commander->openAccount(account, "stock");
    commander->setLastPriceSource([](const std::string&, const std::string& code) { return code == "600000" ? 10.0 : 0; });
    se::FormulaEnv::s_tradeCommander = commander;

    TempFolder scripts;
    const std::string path = (std::filesystem::path(scripts.path()) / "cache_trading.py").string();
    std::ofstream(path) << kCacheTradingScript;
    se::RPCFormulaParam param = testRunParam("cache_trading");
    param.m_strFilePath = path;
    param.m_bTradeFuncEnabled = true;
    std::shared_ptr<se::Strategon> strategy = createTestStrategy(param);
    ASSERT_TRUE(strategy);
    const host::SampleSeries& series =
        samples.series.at(quoter::TSMetaInfo{param.m_strMarket, param.m_strCode, 3001, param.m_nPeriod});
    ASSERT_GT(series.historyCount, 0u);
    ASSERT_LT(series.historyCount, series.bars.size());
    host::SampleStrategyRun run(strategy, quotes, nullptr);
    std::string error;
    // The last history bar's order goes out with the first realtime bar run after it, also when
    // the realtime bars (all at once here) arrive before the history has run.
    ASSERT_TRUE(run.start(error)) << error;
    ASSERT_TRUE(run.waitForLastBar(kRunLimit, error)) << error;
    const auto answers = [&] {
        std::string text;
        for (const auto& call : commander->orderCalls()) text += call.kind + " " + call.orderCode + ": " + call.counterAnswer + "\n";
        return text;
    };
    EXPECT_TRUE(eventually([&] { return evalInScript<bool>(*strategy, "bool(drain_all(C))"); }))
        << run.output() << answers();
    EXPECT_EQ(evalInScript<std::vector<std::string>>(
                  *strategy, "sorted(set(seen['order'])) + sorted(set(seen['deal'])) + sorted(set(seen['credit']))"),
              (std::vector<std::string>{"600000 100", "600000 100", "-3 A1"}));
    EXPECT_EQ(evalInScript<int>(*strategy, "seen['callbacks']"), 0) << "no callback in cache mode";
    strategy.reset();
    EXPECT_TRUE(run.stop(kReleaseLimit, error)) << error;
    se::FormulaEnv::s_tradeCommander.reset();
}

}  // namespace
