// Per-call cost of the quote server's request handlers, without the network: each iteration runs
// one handler of the function table on a request document (read the keys, run the per-call check,
// call the operation, build the reply straight into its packet) and hands the packet to a
// connection that takes it and drops it. The bytes sent per call are counted as well.
#include "net/NetConnection.h"
#include "rpc_ipythonapi_server.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Takes every packet over, as a live connection does, and drops it.
class DroppingConnection : public net::NetConnection {
public:
    DroppingConnection() : net::NetConnection("127.0.0.1", 1) {}
    bool send(std::vector<unsigned char>& packet, std::size_t length, bool) override {
        m_nBytes += length;
        std::vector<unsigned char>().swap(packet);
        return true;
    }
    void close() override {}
    bool isOpen() const override { return true; }

    std::size_t m_nBytes = 0;
};

// The two operations measured, answering as the quote server does: a fixed tag, and an index's
// weights (300 constituents) copied out of memory.
class BenchApiServer : public kdservice::rpc_IPythonApi_server {
public:
    BenchApiServer() {
        char code[16];
        for (int i = 0; i < 300; ++i) {
            std::snprintf(code, sizeof code, "%06d.SH", 600000 + i);
            m_weights[code] = 0.05 + i * 0.001;
        }
    }

    bool getTag(bson::BSONObj& result, long long, kdservice::ConnectionPtr) override {
        bson::BSONObjBuilder tag;
        tag.append("tag", "ra3");
        tag.append("version", "1.0");
        result = tag.obj();
        return true;
    }
    bool getWeightInIndex(std::string, std::map<std::string, double>& result, long long,
                          kdservice::ConnectionPtr) override {
        result = m_weights;
        return true;
    }

private:
    std::map<std::string, double> m_weights;
};

void runHandler(benchmark::State& state, const char* function, const bson::BSONObj& params) {
    BenchApiServer server;
    const net::RPCFuncTable table = server.getFuncTable();
    const net::RPCFunc& handler = table.at(function);
    const auto connection = boost::shared_ptr<DroppingConnection>(new DroppingConnection);
    const kdservice::ConnectionPtr conn = connection;
    long long seq = 0;
    for (auto _ : state) benchmark::DoNotOptimize(handler(params, ++seq, conn, 0));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(connection->m_nBytes));
}

void BM_GetTagHandler(benchmark::State& state) { runHandler(state, "getTag", bson::BSONObj()); }
BENCHMARK(BM_GetTagHandler);

void BM_GetWeightInIndexHandler300(benchmark::State& state) {
    bson::BSONObjBuilder params;
    params.append("indexCode", "000300.SH");
    runHandler(state, "getWeightInIndex", params.obj());
}
BENCHMARK(BM_GetWeightInIndexHandler300);

}  // namespace
