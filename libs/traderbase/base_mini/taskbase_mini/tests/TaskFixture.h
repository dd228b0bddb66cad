#pragma once
// The host stand-in wired into the locator for task tests: its data centre (which keeps every
// task report it receives), its primitive over the sample quote feed of 600000.SH and a broker
// counter with the sample accounts (replies inline unless a test says otherwise), its instrument
// centre, and the recording task centre. Tasks run on a strand of the fixture's own loop,
// which the test runs with drain(); strand waits are recorded, fired by the test.
#include "RecordingTaskCenter.h"

#include "taskimp/TaskImp.h"

#include "HostServices.h"
#include "SampleQuoteFeed.h"

#include "tbfunc/TraderCenter.h"
#include "utils/AsyncWait.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/make_shared.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace kdservice {

// A logic that keeps the running-flag rules and counts what the task asks of it.
class RecordingLogic : public BaseTaskLogic {
public:
    using BaseTaskLogic::BaseTaskLogic;
    void run() override {
        if (m_bRunning) return;
        m_bRunning = true;
        ++runs;
        boost::asio::post(*m_strand, [this] { ++starts; });
    }
    void runInstantly() override {
        if (m_bRunning) return;
        m_bRunning = true;
        ++instantRuns;
        ++starts;
    }
    void stop() override {
        m_bRunning = false;
        ++stops;
    }
    bool order(const boost::shared_ptr<COrderInfo>&, OrderCallback, utils::KDError&) override { return true; }
    bool update(const ETaskStatus&, const std::string&, const std::string&, std::string& message) override {
        message = "updated";
        return true;
    }
    int runs = 0;
    int instantRuns = 0;
    int starts = 0;
    int stops = 0;
};

inline boost::shared_ptr<CTaskOpRecord> opRecord(int code, const std::string& user, const std::string& message = "") {
    auto record = boost::make_shared<CTaskOpRecord>();
    record->m_eOperator = ETaskOperator(code);
    record->m_strUser = user;
    record->m_strMsg = message;
    return record;
}

inline boost::shared_ptr<CCodeOrderParam> orderParam(const std::string& market, const std::string& code,
                                                     int64_t volume = 100) {
    auto param = boost::make_shared<CCodeOrderParam>();
    param->m_strMarket = market;
    param->m_strCode = code;
    param->m_nVolume = volume;
    return param;
}

// The sample counter's account (or another of that broker) as orders name it.
inline boost::shared_ptr<CAccountInfo> sampleAccount(const std::string& id = "sample_account") {
    auto info = boost::make_shared<CAccountInfo>();
    info->m_nBrokerType = 2;
    info->m_strBrokerID = "sample_broker";
    info->m_strAccountId = id;
    return info;
}

// An order of 600000.SH for the account.
inline boost::shared_ptr<COrderInfo> sampleBuy(int volume = 100, double price = 10.35, int op = OPT_BUY,
                                               const std::string& accountId = "sample_account") {
    auto order = boost::make_shared<COrderInfo>();
    order->m_accountInfo = sampleAccount(accountId);
    order->m_strMarket = "SH";
    order->m_strCode = "600000";
    order->m_eOperationType = EOperationType(op);
    order->m_nVolume = volume;
    order->m_dPrice = price;
    return order;
}

// While it lives, the classifier counts 600000.SH as of its type 187, which makes the instrument of
// the special order kind 1117 (its orders count as wholly dealt unless junk); after, the runtime
// tree's table is back.
class ScopedSpecialKind {
public:
    explicit ScopedSpecialKind(int kind = 187) {
        const auto error = table()->parse("market SH 0\nmarket SZ 1\nstock " + std::to_string(kind) + " SH 600###\n");
        EXPECT_TRUE(error.isSuccess()) << error.errorMsg();
    }
    ~ScopedSpecialKind() { table()->load("../config/stocktypes.txt"); }
    ScopedSpecialKind(const ScopedSpecialKind&) = delete;
    ScopedSpecialKind& operator=(const ScopedSpecialKind&) = delete;

private:
    static StockTypeCenter* table() { return utils::CSingletonT<StockTypeCenter>::instance(); }
};

class TaskFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_feed = host::SampleQuoteFeed::load("../samples", "SH", "600000", error);
        ASSERT_TRUE(m_feed) << error;
        m_dataCenter->setTaskReportObserver([this](const boost::shared_ptr<IData>& report) {
            std::lock_guard<std::mutex> lock(m_reportMutex);
            m_reports.push_back(boost::dynamic_pointer_cast<CTaskDetail>(report));
        });
        host::CounterSample sample;
        ASSERT_TRUE(host::readCounterSample("../samples/counter", sample, error)) << error;
        m_primitive = boost::make_shared<host::HostPrimitive>(m_feed, m_counter);
        m_primitive->openAccounts(sample);
        m_primitive->setReplyMode(host::HostPrimitive::ReplyMode::Inline);
        m_primitive->setPushes(m_dataCenter->pushes());
        const auto locator = TraderCenter::instance();
        locator->setDataCenter(m_dataCenter);
        locator->setPrimitive(m_primitive);
        locator->setInstCenter(boost::make_shared<host::HostInstrumentCenter>(m_feed));
        locator->setTaskCenter(m_taskCenter);
    }
    void TearDown() override {
        m_taskCenter->unroute();
        const auto locator = TraderCenter::instance();
        locator->setDataCenter(nullptr);
        locator->setPrimitive(nullptr);
        locator->setInstCenter(nullptr);
        locator->setTaskCenter(nullptr);
    }

    // A task in the status with a tag of the type and mode, holding the parameters.
    boost::shared_ptr<TaskImp> makeTask(int status = TASK_STATUS_CREATED, int tagType = 0, int tagMode = 0,
                                        std::vector<boost::shared_ptr<CCodeOrderParam>> params = {}) {
        auto detail = boost::make_shared<CTaskDetail>();
        detail->m_nTaskId = 7;
        detail->m_nGroupId = 3;
        detail->m_eStatus = ETaskStatus(status);
        detail->m_pOrderTag = boost::make_shared<CZuOrderTag>();
        detail->m_pOrderTag->m_nOrderType = tagType;
        detail->m_pOrderTag->m_nTagMode = tagMode;
        detail->m_pOrderTag->m_nGroupId = 3;  // the ids its orders' pushes carry
        detail->m_pOrderTag->m_nTaskId = 7;
        detail->m_params = std::move(params);
        return boost::make_shared<TaskImp>(m_strand, detail);
    }
    boost::shared_ptr<RecordingLogic> attachLogic(const boost::shared_ptr<TaskImp>& task) {
        auto logic = boost::make_shared<RecordingLogic>(m_strand, task->getTaskDetail());
        logic->setTaskImp(task);
        task->setTaskLogic(logic);
        return logic;
    }

    // Runs the loop until nothing is left to do (recorded waits do not count).
    void drain() {
        m_loop.restart();
        m_loop.run();
    }
    // Runs fn on the strand and drains.
    template <class Fn>
    void onStrand(Fn fn) {
        boost::asio::post(*m_strand, fn);
        drain();
    }

    std::vector<boost::shared_ptr<CTaskDetail>> reports() {
        std::lock_guard<std::mutex> lock(m_reportMutex);
        return m_reports;
    }

    boost::asio::io_service m_loop;
    boost::shared_ptr<boost::asio::io_service::strand> m_strand =
        boost::make_shared<boost::asio::io_service::strand>(m_loop);
    utils::ScopedWaitRecorder m_waits;  // ends before the loop: its waits hold the loop's strand
    std::shared_ptr<host::SampleQuoteFeed> m_feed;
    std::shared_ptr<host::BrokerCounter> m_counter = std::make_shared<host::BrokerCounter>();
    boost::shared_ptr<host::HostPrimitive> m_primitive;
    boost::shared_ptr<host::HostDataCenter> m_dataCenter = boost::make_shared<host::HostDataCenter>();
    boost::shared_ptr<RecordingTaskCenter> m_taskCenter = boost::make_shared<RecordingTaskCenter>();
    std::mutex m_reportMutex;
    std::vector<boost::shared_ptr<CTaskDetail>> m_reports;
};

}  // namespace kdservice
