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
#include "taskcenter/TaskRecordKeys.h"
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
#include <filesystem>
#include <set>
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
// The counter's book, in the folder of the task store.
constexpr const char* kCounterBookFile = "counter_book.db";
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

// The figures of a task's detail that the road prints, read under the detail's lock: the task's
// strand may still be reporting it.
struct DetailFigures {
    int taskId;
    int dealt;
    size_t orders;
};
DetailFigures figuresOf(const kdservice::CTaskDetail& detail) {
    kdservice::IData::Lock lock(detail);
    return {detail.m_nTaskId, detail.m_nBusinessNum, detail.m_vOrders.size()};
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

    BrokerCounter& counter() { return *m_counter; }
    SampleQuoteFeed& feed() { return *m_feed; }
    // Files in the data centre what the counter holds now, as a host reads it at login.
    void refreshAccounts() { m_primitive->refreshAccounts(); }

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

    // The task of the file, made through the centre; empty when the centre made none.
    boost::shared_ptr<kdservice::TaskImp> create(const SampleTask& task, const std::string& tradingDay) {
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
        return m_centre->createTask("", tag, params, kdservice::ESCRIPT_RUN_TYPE(0), false);
    }
    // Runs or resumes the task, as its user does.
    static void operate(const boost::shared_ptr<kdservice::TaskImp>& task, kdservice::ETaskOperator operation) {
        auto record = boost::make_shared<kdservice::CTaskOpRecord>();
        record->m_eOperator = operation;
        record->m_strUser = "hostsim";
        task->dispatch(record);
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

// A task of the road with what it was made of: the file's task, or for a restored one what its
// detail says.
struct RoadTask {
    boost::shared_ptr<kdservice::TaskImp> task;
    SampleTask made;
};

// The task file's form of a restored task.
SampleTask sampleTaskOf(const kdservice::TaskImp& task) {
    SampleTask made;
    const auto detail = task.getTaskDetail();
    const auto& tag = detail->m_pOrderTag;
    made.kind = kindOfOrderType(tag ? tag->m_nOrderType : 0);
    if (detail->m_params.empty() || !detail->m_params.front()) return made;
    const auto& param = *detail->m_params.front();
    made.account = param.m_accountInfo ? param.m_accountInfo->m_strAccountId : std::string();
    made.market = param.m_strMarket;
    made.code = param.m_strCode;
    made.buy = param.m_eOperationType == kdservice::OPT_BUY;
    made.volume = param.m_nVolume;
    made.price = param.m_ePriceType == kdservice::PRTP_FIX ? param.m_dPrice : 0;
    return made;
}

// Saves what the centre has queued and waits for the store's commit; false after a message.
bool saveNow(TaskHost& host, Console& console) {
    host.centre().saveAll();
    if (persist::CPersistService::instance()->flush()) return true;
    console.line("task road: the tasks could not be saved in " +
                 utils::FileHelper::resolvedPath(persist::readPersistSettings().m_strDatabasePath));
    return false;
}

// Plays the feed until every task has ended, saving after the replies and fills of each bar have
// reached the tasks; then prints the orderable volumes and each final status. True when every task
// completed.
bool playUntilEnded(TaskHost& host, const std::vector<RoadTask>& tasks, Console& console) {
    const auto ended = [&] {
        for (const auto& road : tasks)
            if (road.task->status() <= kdservice::TASK_STATUS_PAUSED) return false;
        return true;
    };
    bool quotes = true;
    while (!ended() && (quotes = host.nextQuote())) {
        host.settle();
        if (!saveNow(host, console)) return false;
        std::this_thread::sleep_for(kSnapshotInterval);
    }
    host.settle();
    if (!quotes) console.line("task road: the sample quotes ran out before every task ended");
    bool completed = true;
    for (const auto& road : tasks) {
        const auto figures = figuresOf(*road.task->getTaskDetail());
        console.line("task road: orderable volume after, " + describeTask(road.made) + ": " + host.orderable(road.made));
        console.line("task road: task " + std::to_string(figures.taskId) + " final status " +
                     statusWord(road.task->status()) + ", dealt " + std::to_string(figures.dealt) + " of " +
                     std::to_string(road.made.volume) + " in " + std::to_string(figures.orders) + " order(s)");
        completed = completed && road.task->status() == kdservice::TASK_STATUS_COMPLETED;
    }
    return completed;
}

// Creates the file's tasks, saves them before any of them trades, then runs them; empty after a
// message when the centre made one of them not.
std::vector<RoadTask> createTasks(TaskHost& host, const std::vector<SampleTask>& tasks, Console& console) {
    std::vector<RoadTask> created;
    for (const auto& task : tasks) {
        console.line("task road: orderable volume before, " + describeTask(task) + ": " + host.orderable(task));
        const auto made = host.create(task, host.tradingDay());
        if (!made) {
            console.line("task road: the task centre made no task of " + describeTask(task));
            return {};
        }
        console.line("task road: task " + std::to_string(made->getTaskDetail()->m_nTaskId) + " is the " +
                     describeTask(task));
        created.push_back(RoadTask{made, task});
    }
    if (!saveNow(host, console)) return {};
    for (const auto& road : created) TaskHost::operate(road.task, kdservice::TASK_OP_RUN);
    return created;
}

// Saves the tasks and their orders as the centre saves them, and waits for the store's commit.
bool saveTasks(TaskHost& host, size_t count, Console& console) {
    if (!saveNow(host, console)) return false;
    console.line("task road: " + std::to_string(count) + " task(s) of " + host.tradingDay() + " saved in " +
                 utils::FileHelper::resolvedPath(persist::readPersistSettings().m_strDatabasePath));
    return true;
}

// A new trading day drops what the store saved of the day before the centre restores it.
void dropSavedTasks(const std::string& day) {
    auto* store = persist::CPersistService::instance();
    std::map<std::string, bson::BSONObj> records;
    store->readAllData(kdservice::TASK_STORE, kdservice::recordsUnderPattern(day), records);
    for (const auto& record : records)
        if (!record.second.isEmpty()) store->asyncWriteData(kdservice::TASK_STORE, record.first, bson::BSONObj(), false);
}

// Cancels at the counter each working order that no restored task knows: one the counter accepted
// after the task's last save, whose task would otherwise order that volume a second time.
void cancelUnknownOrders(TaskHost& host, const std::vector<RoadTask>& tasks, const std::vector<std::string>& accounts,
                         Console& console) {
    std::set<std::string> known;  // order numbers
    for (const auto& road : tasks)
        for (const auto& order : road.task->getOrders()) {
            kdservice::IData::Lock lock(*order);
            if (order->m_zuTag) known.insert(order->m_zuTag->m_strOrderNumber);
        }
    for (const auto& account : accounts)
        for (const auto& order : host.counter().orders(account)) {
            if (order.state != OrderState::Working || known.count(order.request.orderRef)) continue;
            std::string error;
            const bool cancelled = host.counter().cancel(account, order.orderSysId, error);
            console.line("task road: order " + order.orderSysId + " at the counter is known to no restored task, " +
                         (cancelled ? "cancelled with " + std::to_string(order.traded) + " of " +
                                          std::to_string(order.request.volume) + " filled"
                                    : "not cancelled: " + error));
        }
}

// Restores the trading day's saved tasks, hands them their accounts, lists them and runs on those
// that have not ended.
std::vector<RoadTask> restoreTasks(TaskHost& host, const std::vector<std::string>& accounts, Console& console) {
    const std::string day = host.tradingDay();
    host.centre().load({}, day);
    auto tasks = host.centre().getTasks();
    console.line("task road: " + std::to_string(tasks.size()) + " task(s) of " + day + " restored");
    std::sort(tasks.begin(), tasks.end(), [](const auto& a, const auto& b) {
        return a->getTaskDetail()->m_nTaskId < b->getTaskDetail()->m_nTaskId;
    });
    std::vector<RoadTask> restored;
    for (const auto& task : tasks) restored.push_back(RoadTask{task, sampleTaskOf(*task)});
    cancelUnknownOrders(host, restored, accounts, console);
    host.refreshAccounts();
    for (const auto& account : accounts) host.centre().onAccountInited(host.account(account));
    host.settle();
    for (const auto& road : restored) {
        const auto figures = figuresOf(*road.task->getTaskDetail());
        console.line("task road: restored task " + std::to_string(figures.taskId) + " " + road.made.kind +
                     (road.made.buy ? " buy " : " sell ") + std::to_string(road.made.volume) + " " + road.made.code +
                     "." + road.made.market + ", " + statusWord(road.task->status()) + ", dealt " +
                     std::to_string(figures.dealt) + " in " + std::to_string(figures.orders) + " order(s)");
        // Every task of the road was run when it was made; the centre restores a running one paused,
        // one killed before its first save as made. The road runs each that has not ended again.
        if (road.task->status() <= kdservice::TASK_STATUS_PAUSED) TaskHost::operate(road.task, kdservice::TASK_OP_RUN);
    }
    return restored;
}

// The road itself; runTaskRoad's exit status.
int playRoad(const std::string& samplesFolder, const std::string& taskFile, bool restore, Console& console) {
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
    // The counter's book lies beside the task store.
    const std::filesystem::path database =
        utils::FileHelper::resolvedPath(persist::readPersistSettings().m_strDatabasePath);
    const std::string book = (database.parent_path() / kCounterBookFile).string();
    TaskHost host(feed, sample, console);
    std::vector<std::string> accounts;
    for (const auto& account : sample.accounts) accounts.push_back(account.account.id);
    for (const auto& task : file.tasks)
        if (!host.account(task.account)) {
            console.line("task road: the counter sample has no account " + task.account);
            return 1;
        }
    std::vector<RoadTask> tasks;
    if (restore) {
        // The day goes on: the counter reopens its book and the feed goes on after the last bar the
        // counter saw.
        if (!std::filesystem::exists(book)) {
            console.line("task road: nothing saved to go on with: the counter has no book " + book);
            return 0;
        }
        if (!host.counter().reopenBook(book, error) || !host.feed().resumeAfter(int(host.counter().lastQuote()))) {
            console.line("task road: the counter's book cannot be reopened: " +
                         (error.empty() ? "its last quote is not in the sample quotes" : error));
            return 1;
        }
        if (host.tradingDay() != host.counter().tradingDay()) {
            console.line("task road: the counter's book is of " + host.counter().tradingDay() +
                         ", the sample quotes of " + host.tradingDay());
            return 1;
        }
        for (const auto& account : accounts)
            console.line("task road: account " + account + " reopened at the counter, session " +
                         host.counter().session());
        host.centre().setMaxTradingDay(host.tradingDay());
        tasks = restoreTasks(host, accounts, console);
        if (tasks.empty()) {
            console.line("task road: nothing saved for " + host.tradingDay());
            return 0;
        }
    } else {
        // A new trading day: the counter opens from the sample, and what the store saved of the
        // day is dropped.
        for (const auto& account : sample.accounts)
            console.line("task road: account " + account.account.id + " funds " + money(account.account.funds));
        host.nextQuote();  // the first bar sets the clock and the trading day
        const std::string day = host.tradingDay();
        if (!host.counter().startBook(book, day, error)) {
            console.line("task road: " + error);
            return 1;
        }
        host.centre().setMaxTradingDay(day);
        dropSavedTasks(day);
        host.centre().load({}, day);  // as a host does at login: it arms the centre's periodic save
        tasks = createTasks(host, file.tasks, console);
        if (tasks.empty()) return 1;
    }
    const bool completed = playUntilEnded(host, tasks, console);
    const bool saved = saveTasks(host, tasks.size(), console);
    return completed && saved ? 0 : 1;
}

}  // namespace

int runTaskRoad(const std::string& samplesFolder, const std::string& taskFile, bool restore) {
    Console console;
    const int status = playRoad(samplesFolder, taskFile, restore, console);
    // The store's writer ends with the road, on every way out, while logging still works.
    const persist::CPersistService::Unsaved unsaved = persist::CPersistService::instance()->stop();
    if (unsaved.records == 0) return status;
    console.line("task road: " + std::to_string(unsaved.records) + " records of the task store could not be saved: " +
                 unsaved.reason);
    return 1;
}

}  // namespace host
