#pragma once
// A task centre that saves to a store of its own, with running tasks of 600000.SH to save: what the
// crash test's writer and the save benchmark work on. Nothing runs the desk's loop, so the tasks
// only queue themselves and their orders; the caller calls saveAll and the store's flush.
#include "taskcenter/TaskCenter.h"
#include "taskimp/TaskImp.h"

#include "HostServices.h"
#include "SampleQuoteFeed.h"

#include "persist/PersistService.h"
#include "tbfunc/TraderCenter.h"

#include <boost/asio/io_service.hpp>
#include <boost/asio/strand.hpp>
#include <boost/make_shared.hpp>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kdservice {
namespace saving {

const std::string DAY = "20250102";
constexpr int GROUP = 3;
// Larger than any fill: a task or order of this volume never completes.
constexpr int VOLUME = 1000000000;

inline boost::shared_ptr<CAccountInfo> account() {
    auto info = boost::make_shared<CAccountInfo>();
    info->m_nBrokerType = 2;
    info->m_strBrokerID = "sample_broker";
    info->m_strAccountId = "sample_account";
    return info;
}

// The tag of the task's request (INT_MAX: the task's own) on DAY in session "S".
inline boost::shared_ptr<CZuOrderTag> tagOf(int taskId, int requestId) {
    auto tag = boost::make_shared<CZuOrderTag>();
    tag->m_nGroupId = GROUP;
    tag->m_nTaskId = taskId;
    tag->m_strTradingDay = DAY;
    tag->m_strSessionTag = "S";
    tag->m_nRequestId = requestId;
    return tag;
}

// A running auto-run task of one buy parameter, its id from its tag.
inline boost::shared_ptr<CTaskDetail> runningDetailOf(int taskId) {
    auto detail = boost::make_shared<CTaskDetail>();
    detail->m_nTaskId = taskId;
    detail->m_nGroupId = GROUP;
    detail->m_eStatus = TASK_STATUS_RUNNING;
    detail->m_bTaskIdFromTag = true;
    detail->m_pOrderTag = tagOf(taskId, INT_MAX);
    auto param = boost::make_shared<CCodeOrderParam>();
    param->m_strMarket = "SH";
    param->m_strCode = "600000";
    param->m_nVolume = VOLUME;
    param->m_accountInfo = account();
    param->m_bAutoRun = true;
    detail->m_params.push_back(param);
    return detail;
}

inline boost::shared_ptr<COrderInfo> orderOf(int taskId, int requestId) {
    auto order = boost::make_shared<COrderInfo>();
    order->m_accountInfo = account();
    order->m_strMarket = "SH";
    order->m_strCode = "600000";
    order->m_nVolume = VOLUME;
    order->m_zuTag = tagOf(taskId, requestId);
    return order;
}

// A task and its orders, which its detail holds too.
struct SavedTask {
    boost::shared_ptr<TaskImp> task;
    std::vector<boost::shared_ptr<COrderInfo>> orders;
};

// The host stand-ins a task needs in the locator (a primitive over the feed, when given, and a
// counter of its own) and the centre over a store in the database file, knowing DAY.
struct SavingDesk {
    using Strand = boost::asio::io_service::strand;

    explicit SavingDesk(const std::string& database, std::shared_ptr<host::SampleQuoteFeed> feed = nullptr)
        : store(persist::PersistSettings{database, 2000, 100}), strand(boost::make_shared<Strand>(loop)) {
        const auto locator = TraderCenter::instance();
        locator->setDataCenter(boost::make_shared<host::HostDataCenter>());
        locator->setPrimitive(boost::make_shared<host::HostPrimitive>(std::move(feed), std::make_shared<host::BrokerCounter>()));
        centre = boost::make_shared<TaskCenter>(strand, &store);
        centre->setMaxTradingDay(DAY);
        locator->setTaskCenter(centre);
    }
    // The centre goes before the loop its timer lives on, the store last.
    ~SavingDesk() {
        centre->clear();
        const auto locator = TraderCenter::instance();
        locator->setTaskCenter(nullptr);
        locator->setPrimitive(nullptr);
        locator->setDataCenter(nullptr);
    }
    SavingDesk(const SavingDesk&) = delete;
    SavingDesk& operator=(const SavingDesk&) = delete;

    // Tasks 1 to count on the desk's strand, each with orders of requests 1 to ordersPerTask.
    std::vector<SavedTask> runningTasks(int count, int ordersPerTask) {
        std::vector<SavedTask> tasks;
        tasks.reserve(count);
        for (int id = 1; id <= count; ++id) {
            const auto detail = runningDetailOf(id);
            SavedTask saved{boost::make_shared<TaskImp>(strand, detail), {}};
            for (int request = 1; request <= ordersPerTask; ++request) {
                saved.orders.push_back(orderOf(id, request));
                detail->m_vOrders.push_back(saved.orders.back());
            }
            tasks.push_back(std::move(saved));
        }
        return tasks;
    }

    persist::CPersistService store;
    boost::asio::io_service loop;  // never run: nothing here waits
    boost::shared_ptr<Strand> strand;
    boost::shared_ptr<TaskCenter> centre;
};

}  // namespace saving
}  // namespace kdservice
