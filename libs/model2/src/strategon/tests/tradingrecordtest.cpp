// The host's trading-record subscription, the run-mode announcement, the quote subscriber slots
// and the purge of a refused module.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "motorlib/FormulaEnv.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "pythonenv.h"
#include "strategontestaccess.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <functional>
#include <string>
#include <vector>

namespace py = pybind11;

// Drives a Strategon through its C++ interface and test access, and checks what its observers
// receive. For trading records, sendBatch fills the pending passorder map and calls the per-bar
// sender, and each Subscriber keeps the batches it was handed, so a test can compare both content
// and number of calls. The other tests read the announced run mode from the output callback and
// the log, follow one quote subscriber to the places that hold it, and purge a module from
// Python's sys.modules. The engine is started for the suite, while the strategy is created anew
// for each test.
#define RECORDS_TEST KD_ENGINE_SUITE(TradingRecords)

namespace {

using Records = se::Strategon::TradingRecords;

// Trade functions are switched on as the starting point; the run-mode test overrides that flag
// case by case.
se::RPCFormulaParam makeParam(const std::string& requestId) {
    se::RPCFormulaParam param = testRunParam(requestId);
    param.m_bTradeFuncEnabled = true;
    return param;
}

// What one subscriber was handed, call by call.
struct Subscriber {
    // One element for each call, so a single call with three records can be told from three calls
    // with one.
    std::vector<Records> calls;
    // The returned callback points back at this object, which must therefore stay at its address
    // and alive for as long as the strategy may call it. It also expects the request id "records",
    // so it fits only the fixture's strategy.
    se::IFormula::TradingRecordCallback callback() {
        return [this](const std::string& requestId, const Records& records) {
            EXPECT_EQ(requestId, "records");
            calls.push_back(records);
        };
    }
};

class RECORDS_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    // A new strategy for each test, so that subscription ids start at 0 and no earlier records are
    // there to be replayed.
    void SetUp() override {
        m_strategy = createTestStrategy(makeParam("records"));
        ASSERT_TRUE(m_strategy);
        m_strategy->getContextInfo().arrived_data_type = 1;
    }

    // Sends one batch of passorder records through the per-bar sender, as a bar run does.
    Records sendBatch(int size) {
        // Returns the very record objects it queued, so tests can compare a subscriber's batch
        // with what was sent.
        se::StrategonTestAccess access(*m_strategy);
        Records batch;
        for (int i = 0; i < size; ++i) {
            auto record = std::make_shared<se::PassorderArguments>();
            record->orderCode = "600000.SH";
            // m_sent runs on across batches, so keys do not repeat within a test: after batches of
            // 2 and 1, the next record is key3.
            access.passorders()["key" + std::to_string(m_sent++)] = record;
            batch.push_back(record);
        }
        access.doPassorder();
        // Empties the map so that the next batch holds only its own records.
        access.passorders().clear();
        return batch;
    }

    std::shared_ptr<se::Strategon> m_strategy;
    int m_sent = 0;
};

TEST_F(RECORDS_TEST, FirstSubscriberGetsIdZeroAndAtOnceAnEmptyBatch) {
    Subscriber first, second;
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(m_strategy->subscribeTradingRecoder(first.callback()), 0);
    EXPECT_EQ(m_strategy->subscribeTradingRecoder(second.callback()), 1);
    // Exactly one call with an empty batch is expected, which is not the same as no call at all.
    EXPECT_EQ(first.calls, std::vector<Records>{Records{}});
    EXPECT_EQ(second.calls, std::vector<Records>{Records{}});
    EXPECT_EQ(log.matching("Subscribe Trading Record").back().text, "Subscribe Trading Record, requestId = records, subID = 1");
    // Two trading-record ids are already taken here, so a shared counter would give 2.
    EXPECT_EQ(m_strategy->subscribeResult(nullptr, nullptr), 1) << "result subscriptions count on their own";
}

TEST_F(RECORDS_TEST, LateSubscriberGetsEveryEarlierRecordInOrderThenOnlyNewBatches) {
    Subscriber early;
    m_strategy->subscribeTradingRecoder(early.callback());
    Records sent;
    // Three batches of different sizes, six records in all, sent before the late subscriber
    // exists.
    for (int size : {2, 1, 3}) {
        const Records batch = sendBatch(size);
        sent.insert(sent.end(), batch.begin(), batch.end());
    }
    Subscriber late;
    m_strategy->subscribeTradingRecoder(late.callback());
    EXPECT_EQ(late.calls, std::vector<Records>{sent}) << "one call with all records, in sending order";
    // Four calls: the empty batch on subscribing plus the three batches sent. A replay that also
    // reached this subscriber would make it five.
    EXPECT_EQ(early.calls.size(), 4u) << "the replay is for the new subscriber only";

    const Records fourth = sendBatch(1);
    EXPECT_EQ(late.calls.back(), fourth);
    EXPECT_EQ(early.calls.back(), fourth);
}

// The refusal must leave the subscriber list usable: the next valid callback still gets id 0, and
// sending a batch afterwards still works.
TEST_F(RECORDS_TEST, EmptyCallbackIsRefusedAndLaterReportsStillWork) {
    utils::ScopedLogCapture log(se::engineLogger());
    EXPECT_EQ(m_strategy->subscribeTradingRecoder(nullptr), -1);
    EXPECT_EQ(log.matching("Subscribe Trading Record refused: empty callback").size(), 1u);
    Subscriber subscriber;
    EXPECT_EQ(m_strategy->subscribeTradingRecoder(subscriber.callback()), 0) << "the refused one took no id";
    const Records batch = sendBatch(1);
    EXPECT_EQ(subscriber.calls.back(), batch);
}

TEST_F(RECORDS_TEST, RunModeIsAnnouncedToTheOutputAndTheLog) {
    struct Case {
        int runMode;
        bool trading;
        bool backTest;
        const char* text;
    };
    // The last two rows show that back-test parameters decide the text on their own: run mode 1
    // with trading and run mode 0 without it both announce the back test.
    const Case cases[] = {{0, true, false, "[quote]start trading mode"},
                          {2, false, false, "[trade]start simulation mode"},
                          {1, true, true, "start back test mode"},
                          {0, false, true, "start back test mode"}};
    for (const Case& c : cases) {
        auto param = makeParam("mode");
        param.m_nRunMode = c.runMode;
        param.m_bTradeFuncEnabled = c.trading;
        if (c.backTest) param.m_pBackTestParam = std::make_shared<se::BackTestParam>();
        auto strategy = createTestStrategy(param);
        ASSERT_TRUE(strategy);
        std::vector<std::pair<std::string, int>> output;
        strategy->registerStdIOCallback([&output](std::shared_ptr<se::RPCStdOutPutData> data) {
            output.emplace_back(data->m_strText, data->m_eLevel);
        });
        utils::ScopedLogCapture log(se::engineLogger());
        se::StrategonTestAccess(*strategy).showRunMode();
        // Comparing the whole vector demands exactly one output entry, with level 0. The log line
        // carries the same text followed by the request id.
        EXPECT_EQ(output, (std::vector<std::pair<std::string, int>>{{c.text, 0}})) << c.text;
        EXPECT_EQ(log.lines().back().text, std::string(c.text) + ", reqid = mode");
    }
}

TEST_F(RECORDS_TEST, QuoteSubscriberReachesTheContextTheCacheAndTheBackTest) {
    // The smallest implementation of the interface. Its answers are irrelevant, since the test
    // compares only the pointers.
    struct NoQuotes : quoter::IQuoteSub {
        int getCustomPeriodCount(const std::string&) override { return 0; }
        std::string getMainContract(const std::string&, const std::string& code) override { return code; }
    };
    auto param = makeParam("quotes");
    // The back-test parameters are set because the last check reads the subscriber through
    // getBackTest().
    param.m_pBackTestParam = std::make_shared<se::BackTestParam>();
    auto strategy = createTestStrategy(param);
    ASSERT_TRUE(strategy);
    EXPECT_FALSE(strategy->getQuoteSubscriber());
    auto subscriber = std::make_shared<NoQuotes>();
    strategy->setQuoteSubscriber(subscriber);
    EXPECT_EQ(strategy->getQuoteSubscriber(), subscriber);
    EXPECT_EQ(strategy->getContextInfo().quote_subscriber.get(), subscriber);
    EXPECT_EQ(se::PythonCacheData::instance()->getQuoteSubscriber(), subscriber);
    EXPECT_EQ(strategy->getBackTest()->getQuoteSubscriber(), subscriber);
}

TEST_F(RECORDS_TEST, PurgedModuleTakesItsSubmodulesAlongAndLeavesLookAlikes) {
    const auto remaining = se::runOnLoop<std::string>(g_workLoop, [] {
        py::object scope = py::module_::import("__main__").attr("__dict__");
        // pkg and its two dotted descendants should go. pkgx shares the letters but not the dot,
        // and other.pkg has the name only at its end. The integer key checks that the purge copes
        // with keys that are not text.
        py::exec(R"(
import sys, types
for name in ('pkg', 'pkg.sub', 'pkg.sub.deep', 'pkgx', 'pkgx.sub', 'other.pkg'):
    sys.modules[name] = types.ModuleType(name)
sys.modules[7] = types.ModuleType('not named by a text')
)",
                 scope);
        se::StrategonTestAccess::purgeModule("pkg");
        // The isinstance test comes first, because 'pkg' in 7 would raise a TypeError. Sorting
        // makes the text independent of insertion order.
        return py::str(py::eval("sorted(k for k in sys.modules if isinstance(k, str) and 'pkg' in k)", scope))
            .cast<std::string>();
    });
    EXPECT_EQ(remaining, "['other.pkg', 'pkgx', 'pkgx.sub']");
}

}  // namespace
