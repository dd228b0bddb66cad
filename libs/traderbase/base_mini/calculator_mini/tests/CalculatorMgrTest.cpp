/*
 * Tests how the manager finds, creates and keeps a calculator for an account key and hands
 * requests on to it. A request goes in with or without an explicit key, and the answer is checked
 * together with the message and the captured log lines, which show how often a calculator was set
 * up. The last test stands apart from the fixture and covers the lifetime of the process-wide
 * manager instance.
 */
#include "CalcFixture.h"

#include "caccountcalculatormgr/AccountCalculatorMgr.h"

#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kdservice {
namespace {

// Opens the protected lookup to the tests.
class OpenCalculatorMgr : public CAccountCalculatorMgr {
public:
    OpenCalculatorMgr() : CAccountCalculatorMgr(0, false) {}
    using CAccountCalculatorMgr::getCalculator;
};

// Each test gets its own manager and log capture, so the counts of init lines start from nothing.
class CalculatorMgr : public CalcFixture {
protected:
    // Counts only debug lines, so a line of the same text at another level does not add to the
    // number of set-ups.
    size_t initLines(const std::string& key) const {
        size_t count = 0;
        for (const auto& line : m_capture.matching("[calcmgr] init calc for [" + key + "]"))
            if (line.level == utils::LOG_DEBUG) ++count;
        return count;
    }
    OpenCalculatorMgr m_manager;
    utils::ScopedLogCapture m_capture;
};

// Both forms, with and without key, must reach the same calculator: 100000 over 10.5 gives 9500
// each time, one init line is logged over all the calls, and the pointer stays the same.
TEST_F(CalculatorMgr, AStockAccountGetsItsCalculatorOnceOnFirstUse) {
    const auto stock = account(2, "mgr stock");
    setFunds(stock, 100000);
    std::string msg = kUntouched;
    EXPECT_EQ(9500, m_manager.getCanOrderVolume(request(stock, 18, 10.5), msg, nullptr, nullptr));
    const auto first = m_manager.getCalculator(stock->getKey(), request(stock, 18), msg);
    EXPECT_EQ(9500, m_manager.getCanOrderVolume(stock->getKey(), request(stock, 18, 10.5), msg, nullptr, nullptr));
    EXPECT_EQ(kUntouched, msg);
    EXPECT_EQ(1u, initLines(stock->getKey()));
    EXPECT_EQ(first, m_manager.getCalculator(stock->getKey(), request(stock, 18), msg));
}

// A failed set-up is not remembered: two requests leave two init lines. The answer is 0 although
// the funds would buy 10000, and the message is left alone, so the log is the only trace.
TEST_F(CalculatorMgr, OtherAccountTypesGetNoCalculatorAndLogEachTime) {
    for (int type : {1, 6}) {
        const auto other = account(type, "mgr other " + std::to_string(type));
        setFunds(other, 100000);
        std::string msg = kUntouched;
        EXPECT_EQ(0, m_manager.getCanOrderVolume(request(other, 18, 10), msg, nullptr, nullptr));
        EXPECT_EQ(0, m_manager.getCanOrderVolume(request(other, 18, 10), msg, nullptr, nullptr));
        EXPECT_EQ(kUntouched, msg);
        EXPECT_EQ(2u, initLines(other->getKey()));
    }
}

// The requested 500 is not echoed here, unlike the calculators' answer when funds are missing. No
// init line may appear either, since the request ends before a calculator is looked up.
TEST_F(CalculatorMgr, ARequestWithoutAccountAnswersZeroSilently) {
    std::string msg = kUntouched;
    EXPECT_EQ(0, m_manager.getCanOrderVolume(request(nullptr, 18, 10, 500), msg, nullptr, nullptr));
    // A record that is not an account counts as none.
    EXPECT_EQ(0, m_manager.getCanOrderVolume("key", request(boost::make_shared<CPosition>(), 18, 10, 500), msg,
                                             nullptr, nullptr));
    // The 5 is a marker for the output list; both an empty batch and one without an account answer
    // false.
    std::vector<int64_t> volumes{5};
    EXPECT_FALSE(m_manager.getCanOrderVolume({}, volumes, msg));
    EXPECT_FALSE(m_manager.getCanOrderVolume({request(nullptr, 18)}, volumes, msg));
    EXPECT_EQ(kUntouched, msg);
    EXPECT_TRUE(m_capture.matching("[calcmgr]").empty());
}

// The list must keep its single 5 although two requests are passed, so a caller cannot read
// volumes from it after false. Both requests are for one account, hence one init line.
TEST_F(CalculatorMgr, TheBatchFormAnswersFalseForEveryAccount) {
    for (int type : {2, 3}) {
        const auto holder = account(type, "mgr batch " + std::to_string(type));
        setCreditFunds(holder, 100000, 50000, 30000, 30000);
        std::vector<int64_t> volumes{5};
        std::string msg = kUntouched;
        EXPECT_FALSE(m_manager.getCanOrderVolume({request(holder, 18, 10), request(holder, 19)}, volumes, msg));
        EXPECT_EQ(std::vector<int64_t>{5}, volumes);
        EXPECT_EQ(kUntouched, msg);
        EXPECT_EQ(1u, initLines(holder->getKey())) << "the calculator is made all the same";
    }
}

// The key picks the calculator while the account in the request supplies the funds, so a key that
// does not match the account changes the rules applied.
TEST_F(CalculatorMgr, TheKeyGivenChoosesTheCalculator) {
    const auto credit = account(3, "mgr credit");
    const auto stock = account(2, "mgr stock under credit key");
    setFunds(stock, 100000);
    std::string msg = kUntouched;
    // The credit calculator answers the requested volume of a cash-bond buy; a stock calculator buys.
    EXPECT_EQ(700, m_manager.getCanOrderVolume(credit->getKey(), request(credit, 1052, 10, 700), msg, nullptr, nullptr));
    // The call before has put a credit calculator under this key, so the stock account's request
    // is answered with its own 700. Under the stock account's own key the same request gives
    // 100000 over 10, which is 10000.
    EXPECT_EQ(700, m_manager.getCanOrderVolume(credit->getKey(), request(stock, 1052, 10, 700), msg, nullptr, nullptr));
    EXPECT_EQ(10000, m_manager.getCanOrderVolume(request(stock, 1052, 10, 700), msg, nullptr, nullptr));
}

// Creation must happen once even when eight threads find the key missing at the same moment; each
// thread has to come back with the pointer that is stored in the end.
TEST_F(CalculatorMgr, ThreadsAskingForOneNewAccountShareOneCalculator) {
    const auto stock = account(2, "mgr threads");
    const auto param = request(stock, 18);
    std::vector<boost::shared_ptr<IAccountCalculator>> got(8);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread counts itself and then spins until all eight have arrived, so that the
            // lookups start close together and overlap.
            ++ready;
            while (ready < int(got.size())) std::this_thread::yield();
            std::string msg;
            // The vector has its full size beforehand and each thread writes its own element, so
            // the results need no lock; they are read after the joins.
            got[i] = m_manager.getCalculator(stock->getKey(), param, msg);
        });
    for (auto& thread : threads) thread.join();
    std::string msg;
    const auto stored = m_manager.getCalculator(stock->getKey(), param, msg);
    ASSERT_TRUE(stored);
    for (const auto& calculator : got) EXPECT_EQ(stored, calculator);
}

// Needs a process in which no manager instance is set, as the first check expects null. A second
// init is ignored until release, after which a new manager is accepted.
TEST(CalculatorMgrInstance, TheFirstManagerGivenIsKeptUntilReleased) {
    using Instance = utils::CManualSingletonT<CAccountCalculatorMgr>;
    const auto first = boost::make_shared<CAccountCalculatorMgr>(0, false);
    const auto second = boost::make_shared<CAccountCalculatorMgr>(0, false);
    EXPECT_EQ(nullptr, Instance::instance());
    Instance::initInstance(first);
    Instance::initInstance(second);
    EXPECT_EQ(first.get(), Instance::instance());
    EXPECT_EQ(first, Instance::s_pInstance);
    Instance::release();
    EXPECT_EQ(nullptr, Instance::instance());
    Instance::initInstance(second);
    EXPECT_EQ(second.get(), Instance::instance());
    Instance::release();
    // One remaining reference, the local one, shows that release gave up the instance's share and
    // that nothing else kept the manager.
    EXPECT_EQ(1, first.use_count());
}

}  // namespace
}  // namespace kdservice
