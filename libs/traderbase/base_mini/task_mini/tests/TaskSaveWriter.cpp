// The program of the crash test. "write <database> <first cycle>" saves the same tasks and orders
// through a task centre over and over, each cycle stamping its number on every task and order,
// and prints the cycle's number once the store has committed it; it runs until it is killed.
// "check <database> <cycle>" restores the tasks in a new centre and exits 0 when every task and
// order carries that cycle or a later one, every stored value decodes and SQLite finds the file
// sound; otherwise it prints what is wrong and exits 1. Both run in the runtime tree's bin folder.
#include "taskcenter/TaskCenter.h"
#include "taskimp/TaskImp.h"

#include "HostServices.h"
#include "SampleQuoteFeed.h"

#include "persist/PersistService.h"
#include "tbfunc/TraderCenter.h"

#include <boost/asio/io_service.hpp>
#include <boost/asio/strand.hpp>
#include <boost/make_shared.hpp>

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace kdservice {
namespace {

const std::string DAY = "20250102";
constexpr int GROUP = 3;
constexpr int TASKS = 20;
constexpr int ORDERS_PER_TASK = 2;

boost::shared_ptr<CAccountInfo> account() {
    auto info = boost::make_shared<CAccountInfo>();
    info->m_nBrokerType = 2;
    info->m_strBrokerID = "sample_broker";
    info->m_strAccountId = "sample_account";
    return info;
}

boost::shared_ptr<CZuOrderTag> tagOf(int taskId, int requestId) {
    auto tag = boost::make_shared<CZuOrderTag>();
    tag->m_nGroupId = GROUP;
    tag->m_nTaskId = taskId;
    tag->m_strTradingDay = DAY;
    tag->m_strSessionTag = "S";
    tag->m_nRequestId = requestId;
    return tag;
}

boost::shared_ptr<CTaskDetail> detailOf(int taskId) {
    auto detail = boost::make_shared<CTaskDetail>();
    detail->m_nTaskId = taskId;
    detail->m_nGroupId = GROUP;
    detail->m_eStatus = TASK_STATUS_RUNNING;
    detail->m_bTaskIdFromTag = true;
    detail->m_pOrderTag = tagOf(taskId, INT_MAX);
    auto param = boost::make_shared<CCodeOrderParam>();
    param->m_strMarket = "SH";
    param->m_strCode = "600000";
    param->m_nVolume = 1000000000;
    param->m_accountInfo = account();
    param->m_bAutoRun = true;
    detail->m_params.push_back(param);
    return detail;
}

boost::shared_ptr<COrderInfo> orderOf(int taskId, int requestId) {
    auto order = boost::make_shared<COrderInfo>();
    order->m_accountInfo = account();
    order->m_strMarket = "SH";
    order->m_strCode = "600000";
    order->m_nVolume = 1000000000;
    order->m_zuTag = tagOf(taskId, requestId);
    return order;
}

// The host stand-ins a task needs, and the centre over the database.
struct Host {
    explicit Host(const std::string& database)
        : store(persist::PersistSettings{database, 2000, 100}), strand(boost::make_shared<Strand>(loop)) {
        std::string error;
        const auto feed = host::SampleQuoteFeed::load("../samples", "SH", "600000", error);
        if (!feed) throw std::runtime_error(error);
        const auto locator = TraderCenter::instance();
        locator->setDataCenter(boost::make_shared<host::HostDataCenter>());
        locator->setPrimitive(boost::make_shared<host::HostPrimitive>(feed, std::make_shared<host::BrokerCounter>()));
        centre = boost::make_shared<TaskCenter>(strand, &store);
        centre->setMaxTradingDay(DAY);
        locator->setTaskCenter(centre);
    }
    // The centre must go before the loop its timer lives on.
    ~Host() {
        const auto locator = TraderCenter::instance();
        locator->setTaskCenter(nullptr);
        locator->setPrimitive(nullptr);
        locator->setDataCenter(nullptr);
    }
    using Strand = boost::asio::io_service::strand;
    persist::CPersistService store;
    boost::asio::io_service loop;  // never run: nothing here waits
    boost::shared_ptr<Strand> strand;
    boost::shared_ptr<TaskCenter> centre;
};

int write(const std::string& database, int firstCycle) {
    Host host(database);
    std::vector<boost::shared_ptr<TaskImp>> tasks;
    std::vector<std::vector<boost::shared_ptr<COrderInfo>>> orders;
    for (int id = 1; id <= TASKS; ++id) {
        const auto detail = detailOf(id);
        tasks.push_back(boost::make_shared<TaskImp>(host.strand, detail));
        orders.emplace_back();
        for (int request = 1; request <= ORDERS_PER_TASK; ++request) orders.back().push_back(orderOf(id, request));
    }
    for (int cycle = firstCycle;; ++cycle) {
        for (size_t i = 0; i < tasks.size(); ++i) {
            {
                const auto detail = tasks[i]->getTaskDetail();
                IData::Lock lock(*detail);
                detail->m_strMsg = std::to_string(cycle);
            }
            host.centre->saveTask(tasks[i]);
            for (const auto& order : orders[i]) {
                {
                    IData::Lock lock(*order);
                    order->m_nDealtVolume = cycle;
                }
                host.centre->saveTaskOrder(tasks[i], order);
            }
        }
        host.centre->saveAll();
        if (!host.store.flush()) return 1;
        std::printf("%d\n", cycle);
        std::fflush(stdout);
    }
}

std::string integrityOf(const std::string& database) {
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}

int check(const std::string& database, int cycle) {
    int faults = 0;
    const auto fault = [&faults](const std::string& text) {
        std::cout << text << std::endl;
        ++faults;
    };
    {
        Host host(database);
        host.centre->load({}, DAY);
        for (int id = 1; id <= TASKS; ++id) {
            const auto task = host.centre->getTaskById(GROUP, id);
            if (!task) {
                fault("task " + std::to_string(id) + " missing");
                continue;
            }
            const auto detail = task->getTaskDetail();
            if (std::atoi(detail->m_strMsg.c_str()) < cycle)
                fault("task " + std::to_string(id) + " at cycle " + detail->m_strMsg);
            if (detail->m_vOrders.size() != ORDERS_PER_TASK)
                fault("task " + std::to_string(id) + " has " + std::to_string(detail->m_vOrders.size()) + " orders");
            for (const auto& order : detail->m_vOrders)
                if (order->m_nDealtVolume < cycle)
                    fault("an order of task " + std::to_string(id) + " at cycle " + std::to_string(order->m_nDealtVolume));
        }
        std::map<std::string, bson::BSONObj> records;
        if (!host.store.readAllData("ZuTradeData", ".*", records)) fault("the store cannot be read");
        for (const auto& record : records) {
            try {
                if (record.first.find("ordersinfo_only") != std::string::npos) COrderInfo().bsonValueFromObj(record.second);
                else CTaskDetail().bsonValueFromObj(record.second);
            } catch (const utils::KDError& error) {
                fault(record.first + " does not decode: " + error.errorMsg());
            }
        }
        host.centre->clear();
    }
    const std::string integrity = integrityOf(database);
    if (integrity != "ok") fault("integrity_check: " + integrity);
    return faults == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kdservice

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " write|check <database> <cycle>" << std::endl;
        return 2;
    }
    const std::string mode = argv[1];
    const int cycle = std::atoi(argv[3]);
    if (mode == "write") return kdservice::write(argv[2], cycle);
    if (mode == "check") return kdservice::check(argv[2], cycle);
    std::cerr << "unknown mode " << mode << std::endl;
    return 2;
}
