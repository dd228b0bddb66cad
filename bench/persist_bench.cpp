// Queueing a record runs wherever a task changes, so it must stay a map insertion under a short
// lock; a save cycle of many records must commit in one transaction, well within the task
// centre's 3-second save interval.
#include "persist/PersistService.h"

#include "TempFolder.h"

#include <benchmark/benchmark.h>
#include <bson/bson.hpp>

#include <string>
#include <vector>

namespace {

const std::string kStore = "ZuTradeData";

// A document of about the size of a stored order.
bson::BSONObj orderDocument(int requestId) {
    bson::BSONObjBuilder builder;
    builder.append("m_strMarket", "SH").append("m_strCode", "600000").append("m_dPrice", 10.5);
    builder.append("m_nVolume", 300).append("m_nRequestId", requestId).append("m_strSessionTag", "session");
    builder.append("m_strOrderSysId", std::string(24, '7')).append("m_strMsg", std::string(64, 'x'));
    return builder.obj();
}

std::vector<std::string> keys(int count) {
    std::vector<std::string> made;
    made.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        made.push_back("20251218____ordersinfo_only____2____8800001234____" + std::to_string(i / 2 + 1) +
                       "____session____" + std::to_string(i));
    return made;
}

persist::PersistSettings settingsIn(const TempFolder& folder) {
    persist::PersistSettings settings;
    settings.m_strDatabasePath = folder.path("persist.db");
    return settings;
}

void BM_QueueOneRecord(benchmark::State& state) {
    TempFolder folder;
    persist::CPersistService service(settingsIn(folder));
    const std::vector<std::string> names = keys(10000);
    const bson::BSONObj document = orderDocument(305);
    size_t next = 0;
    for (auto _ : state) {
        service.asyncWriteData(kStore, names[next], document, false);
        if (++next == names.size()) next = 0;
    }
    service.flush();
}
BENCHMARK(BM_QueueOneRecord);

// One cycle: every record queued again, then flush until committed (ms per cycle).
void BM_SaveCycle(benchmark::State& state) {
    TempFolder folder;
    persist::CPersistService service(settingsIn(folder));
    const std::vector<std::string> names = keys(static_cast<int>(state.range(0)));
    std::vector<bson::BSONObj> documents;
    for (size_t i = 0; i < names.size(); ++i) documents.push_back(orderDocument(static_cast<int>(i)));
    for (auto _ : state) {
        for (size_t i = 0; i < names.size(); ++i) service.asyncWriteData(kStore, names[i], documents[i], false);
        service.flush();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveCycle)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Reading one day's orders back, as a restore does.
void BM_ReadDayRange(benchmark::State& state) {
    TempFolder folder;
    persist::CPersistService service(settingsIn(folder));
    const std::vector<std::string> names = keys(30000);
    const bson::BSONObj document = orderDocument(305);
    for (const std::string& name : names) service.asyncWriteData(kStore, name, document, false);
    service.asyncWriteData(kStore, "20251217____ordersinfo_only____x", document, false);
    for (auto _ : state) {
        std::map<std::string, bson::BSONObj> read;
        service.readAllData(kStore, "20251218____ordersinfo_only____.*", read);
        benchmark::DoNotOptimize(read.size());
    }
}
BENCHMARK(BM_ReadDayRange)->Unit(benchmark::kMillisecond);

}  // namespace
