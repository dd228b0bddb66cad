#include "TaskRoad.h"

#include "BrokerCounter.h"
#include "CounterSample.h"
#include "HostPrimitive.h"
#include "HostServices.h"
#include "SampleQuoteFeed.h"
#include "SampleTasks.h"

#include "caccountcalculatormgr/AccountCalculatorMgr.h"
#include "corerecs/TradePushes.h"
#include "net/RPCEngine.h"
#include "orderrecs/TaskOpRecord.h"
#include "persist/PersistService.h"
#include "persist/PersistSettings.h"
#include "taskcenter/TaskCenter.h"
#include "taskimp/TaskImp.h"
#include "tbfunc/TraderCenter.h"

#include "utils/Clock.h"
#include "utils/FileHelper.h"
#include "utils/Singleton.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cstdio>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

namespace {

// The pause between two snapshots of the feed: several of a task's slice intervals of 1 s pass
// over the run of a few dozen bars.
constexpr std::chrono::milliseconds kSnapshotInterval{250};
// The group under which the road's tasks are made.
constexpr int kTaskGroup = 1;
// The price type of slices at the latest price of the quote (PRTP_FIX is that of a fixed price).
constexpr int kLatestPrice = 5;

std::string statusWord(int status) {
    switch (status) {
    case kdservice::TASK_STATUS_CREATED: return "created";
    case kdservice::TASK_STATUS_WAITING: return "waiting";
    case kdservice::TASK_STATUS_RUNNING: return "running";
    case kdservice::TASK_STATUS_PAUSED: return "paused";
    case kdservice::TASK_STATUS_COMPLETED: return "completed";
    case kdservice::TASK_STATUS_STOPPED: return "stopped";
    case kdservice::TASK_STATUS_EXCEPTION_STOPPED: return "stopped by an error";
    case kdservice::TASK_STATUS_DROPPED: return "dropped";
    default: return "status " + std::to_string(status);
    }
}

std::string kindOfOrderType(int orderType) {
    return orderType == kdservice::ORDER_TYPE_TWAP        ? "twap"
           : orderType == kdservice::ORDER_TYPE_ALGORITHM ? "algorithmic"
                                                          : "other";
}

std::string money(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Whole lines from any thread, each printed at once.
class Console {
public:
    void line(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::cout << text << std::endl;
    }

private:
    std::mutex m_mutex;
};

// The road's host: the services of the locator and what prints the tasks' work.
class TaskHost {
public:
    TaskHost(std::shared_ptr<SampleQuoteFeed> feed, const CounterSample& sample, Console& console)
        : m_feed(std::move(feed)), m_console(console) {
        m_primitive = boost::make_shared<HostPrimitive>(m_feed, m_counter);
        m_primitive->openAccounts(sample);
        m_primitive->setPushes(m_dataCenter->pushes());
        for (const auto& account : sample.accounts) m_accountIds.push_back(account.account.id);
        // The host's clock is the market's: the time of the bar published last.
        utils::setClockSource(m_clock);
        m_feed->moveClock(m_clock);
        utils::CManualSingletonT<kdservice::CAccountCalculatorMgr>::initInstance(
            boost::make_shared<kdservice::CAccountCalculatorMgr>(0, false));
        utils::CSingletonT<net::RPCEngine>::instance()->init(net::NetSettings{});
        const auto locator = kdservice::TraderCenter::instance();
        locator->setDataCenter(m_dataCenter);
        locator->setPrimitive(m_primitive);
        locator->setInstCenter(boost::make_shared<HostInstrumentCenter>(m_feed));
        locator->setCalculatorMgr(utils::CManualSingletonT<kdservice::CAccountCalculatorMgr>::instance());
        m_centre = boost::make_shared<kdservice::TaskCenter>();
        locator->setTaskCenter(m_centre);
        m_dataCenter->setTaskReportObserver(
            [this](const boost::shared_ptr<kdservice::IData>& report) { onReport(report); });
        m_subscriptions.push_back(
            m_dataCenter->subscribeData(kdservice::COrderDetailV2::TYPE_ID,
                                        [this](boost::shared_ptr<kdservice::IData> push) { onOrderState(push); }));
        m_subscriptions.push_back(m_dataCenter->subscribeData(
            kdservice::CDealDetailV2::TYPE_ID, [this](boost::shared_ptr<kdservice::IData> push) { onDeal(push); }));
        m_subscriptions.push_back(m_dataCenter->subscribeData(
            kdservice::COrderError::TYPE_ID, [this](boost::shared_ptr<kdservice::IData> push) { onRefusal(push); }));
        m_console.line("task road: services " + describeWiredServices(*locator));
    }

    // Pauses the tasks that have not finished (the centre's clear, which would refuse the pause of
    // each finished one with a WARN line), lets the strand finish, then unwires.
    ~TaskHost() {
        m_primitive->waitUntilReplied();
        const auto tasks = m_centre->getTasks();
        const auto live = [](const auto& task) { return task->status() <= kdservice::TASK_STATUS_PAUSED; };
        if (std::any_of(tasks.begin(), tasks.end(), live)) {
            m_centre->clear();
            settle();  // the pauses of clear
            settle();  // their reports
        }
        utils::CSingletonT<net::RPCEngine>::instance()->stop();
        m_dataCenter->setTaskReportObserver({});
        m_subscriptions.clear();
        const auto locator = kdservice::TraderCenter::instance();
        locator->setTaskCenter(nullptr);
        locator->setCalculatorMgr(nullptr);
        locator->setInstCenter(nullptr);
        locator->setPrimitive(nullptr);
        locator->setDataCenter(nullptr);
        m_feed->moveClock(nullptr);
        utils::setClockSource(nullptr);
    }
    TaskHost(const TaskHost&) = delete;
    TaskHost& operator=(const TaskHost&) = delete;

    // Publishes the next snapshot and waits until the counter has matched it; false when every
    // snapshot has been published.
    bool nextQuote() {
        if (!m_feed->publishNext()) return false;
        m_feed->waitUntilIdle();
        m_primitive->waitUntilReplied();
        return true;
    }

    // The account of the counter sample under its id; empty when the sample has none.
    boost::shared_ptr<kdservice::CAccountInfo> account(const std::string& id) const {
        return m_primitive->openedAccount(id);
    }

    // The calculator's orderable volume of the task's account, instrument, side and price.
    std::string orderable(const SampleTask& task) const {
        kdservice::CalcParameter param;
        param.m_pAccount = account(task.account);
        param.m_strMarket = task.market;
        param.m_strCode = task.code;
        param.m_eOperationType = task.buy ? kdservice::OPT_BUY : kdservice::OPT_SELL;
        param.m_dPrice = task.price > 0 ? task.price : DBL_MAX;
        param.m_ePriceType = kdservice::EPriceType(task.price > 0 ? int(kdservice::PRTP_FIX) : kLatestPrice);
        std::string message;
        const int64_t volume = kdservice::TraderCenter::instance()->getCalculatorMgr()->getCanOrderVolume(
            param, message, nullptr, nullptr);
        return std::to_string(volume) + (message.empty() ? "" : " (" + message + ")");
    }

    // The task of the file, made through the centre and run; empty after a message.
    boost::shared_ptr<kdservice::TaskImp> run(const SampleTask& task, const std::string& tradingDay) {
        auto param = boost::make_shared<kdservice::CCodeOrderParam>();
        param->m_accountInfo = account(task.account);
        param->m_strMarket = task.market;
        param->m_strCode = task.code;
        param->m_nVolume = task.volume;
        param->m_eOperationType = task.buy ? kdservice::OPT_BUY : kdservice::OPT_SELL;
        const int orderType = task.kind == "twap" ? kdservice::ORDER_TYPE_TWAP : kdservice::ORDER_TYPE_ALGORITHM;
        param->m_eOrderType = kdservice::EOrderType(orderType);
        param->m_ePriceType = kdservice::EPriceType(task.price > 0 ? int(kdservice::PRTP_FIX) : kLatestPrice);
        param->m_dPrice = task.price;
        param->m_dPlaceOrderInterval = task.interval;
        param->m_dCancelDelay = task.interval;  // a working slice is looked at once an interval
        param->m_dVolumeRate = task.rate;
        if (orderType == kdservice::ORDER_TYPE_TWAP) {
            param->m_nMaxOrderCount = task.orders;
        } else {
            param->m_eVolumeType = 10;  // the slice is the rate's share of the task's volume
        }
        kdservice::CCodeOrderParamList params;
        params.m_params.push_back(param);
        auto tag = boost::make_shared<kdservice::CZuOrderTag>();
        tag->m_nGroupId = kTaskGroup;
        tag->m_nOrderType = orderType;
        tag->m_nTaskId = INT_MAX;
        tag->m_strTradingDay = tradingDay;
        const auto made = m_centre->createTask("", tag, params, kdservice::ESCRIPT_RUN_TYPE(0), false);
        if (!made) return nullptr;
        auto operation = boost::make_shared<kdservice::CTaskOpRecord>();
        operation->m_eOperator = kdservice::TASK_OP_RUN;
        operation->m_strUser = "hostsim";
        made->dispatch(operation);
        return made;
    }

    kdservice::TaskCenter& centre() { return *m_centre; }
    std::string tradingDay() { return m_dataCenter->getTradingDay(); }

    // Returns once everything posted to the strand "tasks" before has run.
    void settle() {
        std::promise<void> done;
        utils::CSingletonT<net::RPCEngine>::instance()->getStrand("tasks")->post([&] { done.set_value(); });
        done.get_future().wait();
    }

    // The bar time of the host's clock, hh:mm:ss in the markets' time zone (UTC+8).
    std::string now() const {
        const int64_t seconds = (m_clock->nowMs() / 1000 + 8 * 3600) % 86400;
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                      int(seconds % 60));
        return text;
    }

private:
    static std::string taskOf(const boost::shared_ptr<kdservice::CTaskTag>& tag) {
        return tag ? "task " + std::to_string(tag->m_nTaskId) : std::string("a task");
    }

    // Each change of a task's status, as its reports tell it.
    void onReport(const boost::shared_ptr<kdservice::IData>& record) {
        const auto report = boost::dynamic_pointer_cast<kdservice::CTaskDetail>(record);
        if (!report) return;
        int taskId = 0, status = 0, dealt = 0;
        std::string message;
        {
            kdservice::IData::Lock lock(*report);
            taskId = report->m_nTaskId;
            status = report->m_eStatus;
            dealt = report->m_nBusinessNum;
            message = report->m_strMsg;
        }
        {
            std::lock_guard<std::mutex> lock(m_statusMutex);
            const auto inserted = m_statuses.emplace(taskId, status);
            if (!inserted.second && inserted.first->second == status) return;
            inserted.first->second = status;
        }
        m_console.line(now() + " task " + std::to_string(taskId) + " " + statusWord(status) + ", dealt " +
                       std::to_string(dealt) + (message.empty() ? "" : ": " + message));
    }
    // A slice the counter accepted (its first state), with its side and price from the counter.
    void onOrderState(const boost::shared_ptr<kdservice::IData>& record) {
        const auto state = boost::dynamic_pointer_cast<kdservice::COrderDetailV2>(record);
        if (!state || state->m_eOrderStatus != kdservice::ENTRUST_STATUS_50) return;
        std::string line =
            now() + " " + taskOf(state->m_taskTag) + " slice sent: order " + state->m_strOrderSysID + " ";
        for (const auto& id : m_accountIds)
            for (const auto& order : m_counter->orders(id))
                if (order.orderSysId == state->m_strOrderSysID)
                    line += std::string(order.request.side == OrderSide::Buy ? "buy " : "sell ") +
                            std::to_string(order.request.volume) + " " + order.request.instrumentId + "." +
                            order.request.exchangeId + " at " + money(order.request.price);
        m_console.line(line);
    }
    void onDeal(const boost::shared_ptr<kdservice::IData>& record) {
        const auto deal = boost::dynamic_pointer_cast<kdservice::CDealDetailV2>(record);
        if (!deal) return;
        m_console.line(now() + " " + taskOf(deal->m_taskTag) + " fill: order " + deal->m_strOrderSysID + " " +
                       std::to_string(deal->m_nVolume) + " at " + money(deal->m_dPrice));
    }
    void onRefusal(const boost::shared_ptr<kdservice::IData>& record) {
        const auto refusal = boost::dynamic_pointer_cast<kdservice::COrderError>(record);
        if (!refusal) return;
        const std::string task = refusal->m_zuTag ? "task " + std::to_string(refusal->m_zuTag->m_nTaskId) : "a task";
        m_console.line(now() + " " + task + " slice refused: " + refusal->m_strErrorMsg);
    }

    const std::shared_ptr<SampleQuoteFeed> m_feed;
    Console& m_console;
    const std::shared_ptr<utils::TestClock> m_clock = std::make_shared<utils::TestClock>(0);
    const std::shared_ptr<BrokerCounter> m_counter = std::make_shared<BrokerCounter>();
    const boost::shared_ptr<HostDataCenter> m_dataCenter = boost::make_shared<HostDataCenter>();
    boost::shared_ptr<HostPrimitive> m_primitive;
    std::vector<std::string> m_accountIds;  // of the counter sample
    boost::shared_ptr<kdservice::TaskCenter> m_centre;
    std::vector<kdservice::IDataCenter::SubscriptionHandle> m_subscriptions;
    std::mutex m_statusMutex;
    std::map<int, int> m_statuses;  // task id -> the status reported last
};

std::string describeTask(const SampleTask& task) {
    return task.kind + " " + (task.buy ? "buy " : "sell ") + std::to_string(task.volume) + " " + task.code + "." +
           task.market + (task.price > 0 ? " at " + money(task.price) : " at the latest price") + " for " +
           task.account;
}

// Runs the tasks until each has ended; true when every one completed.
bool runTasks(TaskHost& host, const std::vector<SampleTask>& tasks, Console& console) {
    std::vector<boost::shared_ptr<kdservice::TaskImp>> running;
    for (const auto& task : tasks) {
        console.line("task road: orderable volume before, " + describeTask(task) + ": " + host.orderable(task));
        const auto made = host.run(task, host.tradingDay());
        if (!made) {
            console.line("task road: the task centre made no task of " + describeTask(task));
            return false;
        }
        console.line("task road: task " + std::to_string(made->getTaskDetail()->m_nTaskId) + " is the " +
                     describeTask(task));
        running.push_back(made);
    }
    const auto ended = [&] {
        for (const auto& task : running)
            if (task->status() <= kdservice::TASK_STATUS_PAUSED) return false;
        return true;
    };
    bool quotes = true;
    while (!ended() && (quotes = host.nextQuote())) std::this_thread::sleep_for(kSnapshotInterval);
    host.settle();
    if (!quotes) console.line("task road: the sample quotes ran out before every task ended");
    bool completed = true;
    for (size_t i = 0; i < running.size(); ++i) {
        const auto detail = running[i]->getTaskDetail();
        console.line("task road: orderable volume after, " + describeTask(tasks[i]) + ": " + host.orderable(tasks[i]));
        console.line("task road: task " + std::to_string(detail->m_nTaskId) + " final status " +
                     statusWord(running[i]->status()) + ", dealt " + std::to_string(detail->m_nBusinessNum) + " of " +
                     std::to_string(tasks[i].volume) + " in " + std::to_string(detail->m_vOrders.size()) + " order(s)");
        completed = completed && running[i]->status() == kdservice::TASK_STATUS_COMPLETED;
    }
    return completed;
}

// Saves the tasks and their orders as the centre saves them, and waits for the store's commit.
bool saveTasks(TaskHost& host, size_t count, Console& console) {
    host.centre().saveAll();
    const std::string database = utils::FileHelper::resolvedPath(persist::readPersistSettings().m_strDatabasePath);
    if (!persist::CPersistService::instance()->flush()) {
        console.line("task road: the tasks could not be saved in " + database);
        return false;
    }
    console.line("task road: " + std::to_string(count) + " task(s) of " + host.tradingDay() + " saved in " + database);
    return true;
}

// Restores the trading day's saved tasks, hands them their accounts and lists them.
void restoreTasks(TaskHost& host, Console& console) {
    const std::string day = host.tradingDay();
    host.centre().load({}, day);
    auto tasks = host.centre().getTasks();
    console.line("task road: " + std::to_string(tasks.size()) + " task(s) of " + day + " restored");
    std::map<std::string, boost::shared_ptr<kdservice::CAccountInfo>> accounts;
    for (const auto& task : tasks) {
        const auto& params = task->getTaskDetail()->m_params;
        if (!params.empty() && params.front() && params.front()->m_accountInfo)
            accounts[params.front()->m_accountInfo->getKey()] = params.front()->m_accountInfo;
    }
    for (const auto& account : accounts) host.centre().onAccountInited(account.second);
    host.settle();
    std::sort(tasks.begin(), tasks.end(), [](const auto& a, const auto& b) {
        return a->getTaskDetail()->m_nTaskId < b->getTaskDetail()->m_nTaskId;
    });
    for (const auto& task : tasks) {
        const auto detail = task->getTaskDetail();
        const auto& tag = detail->m_pOrderTag;
        const auto param = detail->m_params.empty() ? nullptr : detail->m_params.front();
        std::string line = "task road: restored task " + std::to_string(detail->m_nTaskId) + " " +
                           kindOfOrderType(tag ? tag->m_nOrderType : 0);
        if (param)
            line += std::string(param->m_eOperationType == kdservice::OPT_BUY ? " buy " : " sell ") +
                    std::to_string(param->m_nVolume) + " " + param->m_strCode + "." + param->m_strMarket;
        console.line(line + ", " + statusWord(task->status()) + ", dealt " + std::to_string(detail->m_nBusinessNum) +
                     " in " + std::to_string(detail->m_vOrders.size()) + " order(s)");
    }
}

}  // namespace

int runTaskRoad(const std::string& samplesFolder, const std::string& taskFile, bool restore) {
    Console console;
    SampleTaskFile file;
    CounterSample sample;
    std::string error;
    if (!readSampleTasks(taskFile, file, error) || !readCounterSample(samplesFolder + "/counter", sample, error)) {
        console.line("task road: " + error);
        return 1;
    }
    for (const auto& funds : file.funds) {
        bool known = false;
        for (auto& account : sample.accounts)
            if (account.account.id == funds.first) account.account.funds = funds.second, known = true;
        if (!known) {
            console.line("task road: the counter sample has no account " + funds.first);
            return 1;
        }
    }
    if (file.tasks.empty()) {
        console.line("task road: " + taskFile + " names no task");
        return 1;
    }
    // The run plays the one-minute sample bars of one instrument: the first task's.
    const SampleTask& first = file.tasks.front();
    const auto feed = SampleQuoteFeed::load(samplesFolder, first.market, first.code, error);
    if (!feed) {
        console.line("task road: sample quotes: " + error);
        return 1;
    }
    for (const auto& task : file.tasks)
        if (!feed->serves(task.market, task.code)) {
            console.line("task road: the tasks of a file trade one instrument, " + first.code + "." + first.market +
                         ", not " + task.code + "." + task.market);
            return 1;
        }
    TaskHost host(feed, sample, console);
    for (const auto& task : file.tasks)
        if (!host.account(task.account)) {
            console.line("task road: the counter sample has no account " + task.account);
            return 1;
        }
    for (const auto& account : sample.accounts)
        console.line("task road: account " + account.account.id + " funds " + money(account.account.funds));
    host.nextQuote();  // the first bar sets the clock and the trading day
    host.centre().setMaxTradingDay(host.tradingDay());
    if (restore) {
        restoreTasks(host, console);
        return 0;
    }
    const bool completed = runTasks(host, file.tasks, console);
    const bool saved = saveTasks(host, file.tasks.size(), console);
    return completed && saved ? 0 : 1;
}

}  // namespace host
