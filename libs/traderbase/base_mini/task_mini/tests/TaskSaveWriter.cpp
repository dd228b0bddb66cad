// The program of the crash test. "write <database> <first cycle>" saves the same tasks and orders
// through a task centre over and over, each cycle stamping its number on every task and order,
// and prints the cycle's number once the store has committed it; it runs until it is killed.
// "check <database> <cycle>" restores the tasks in a new centre and exits 0 when every task and
// order carries that cycle or a later one, every stored value decodes and SQLite finds the file
// sound; otherwise it prints what is wrong and exits 1. Both run in the runtime tree's bin folder.
#include "SavingDesk.h"

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kdservice {
namespace {

using saving::SavingDesk;

constexpr int TASKS = 20;
constexpr int ORDERS_PER_TASK = 2;

// A desk whose primitive quotes the sample feed of 600000.SH.
std::shared_ptr<host::SampleQuoteFeed> sampleFeed() {
    std::string error;
    const auto feed = host::SampleQuoteFeed::load("../samples", "SH", "600000", error);
    if (!feed) throw std::runtime_error(error);
    return feed;
}

int write(const std::string& database, int firstCycle) {
    SavingDesk desk(database, sampleFeed());
    const auto tasks = desk.runningTasks(TASKS, ORDERS_PER_TASK);
    for (int cycle = firstCycle;; ++cycle) {
        for (const auto& saved : tasks) {
            {
                const auto detail = saved.task->getTaskDetail();
                IData::Lock lock(*detail);
                detail->m_strMsg = std::to_string(cycle);
            }
            desk.centre->saveTask(saved.task);
            for (const auto& order : saved.orders) {
                {
                    IData::Lock lock(*order);
                    order->m_nDealtVolume = cycle;
                }
                desk.centre->saveTaskOrder(saved.task, order);
            }
        }
        desk.centre->saveAll();
        if (!desk.store.flush()) return 1;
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
        SavingDesk desk(database, sampleFeed());
        desk.centre->load({}, saving::DAY);
        for (int id = 1; id <= TASKS; ++id) {
            const auto task = desk.centre->getTaskById(saving::GROUP, id);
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
        if (!desk.store.readAllData("ZuTradeData", ".*", records)) fault("the store cannot be read");
        for (const auto& record : records) {
            try {
                if (record.first.find("ordersinfo_only") != std::string::npos) COrderInfo().bsonValueFromObj(record.second);
                else CTaskDetail().bsonValueFromObj(record.second);
            } catch (const utils::KDError& error) {
                fault(record.first + " does not decode: " + error.errorMsg());
            }
        }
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
