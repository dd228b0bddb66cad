// orderV2 through the gateway: each client logs in the demo account on its connection, then sends
// the same order frame per iteration; the gateway decodes the record, checks the login, builds the
// module document and posts it on the order strand, where the demo broker places the order on its
// counter and answers. The bare echo of the same order frame is the bound.
#include "FtTradeGateServer.h"
#include "LoopbackRoundTrips.h"
#include "corerecs/Registration.h"
#include "dealrecs/Registration.h"
#include "net/NetPackageAlloc.h"
#include "net/RPCEngine.h"
#include "net/RPCServer.h"
#include "net/WireFormat.h"
#include "utils/FileHelper.h"

#include <bson/Json.h>
#include <boost/make_shared.hpp>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using kdbench::Bytes;

Bytes requestFrame(const char* method, const char* json) {
    Bytes packet;
    net::NetPackageAlloc alloc(packet);
    bson::BSONObjBuilder builder(alloc);
    builder.append("method", method);
    builder.append("params", bson::fromjson(json));
    builder.done();
    return alloc.makeRequest(1, net::FRAME_REQUEST, nullptr, 0);
}

const Bytes& loginFrame() {
    static const Bytes frame = requestFrame("login", R"({"req": {"m_nPlatformID": 7, "m_strBrokerID": "9999",
        "m_strAccountID": "A1", "m_strPassword": "pw"}})");
    return frame;
}

const Bytes& orderFrame() {
    static const Bytes frame = requestFrame("orderV2", R"({"req": {"m_strAccountKey": "2____7____9999____0____A1",
        "m_nMarket": 3, "m_strInstrumentID": "rb2410", "m_nOffsetFlag": 48, "m_nOrderPriceType": 50,
        "m_nVolume": {"$numberLong": "1"}, "m_dPrice": 1.0,
        "m_orderRef": {"_typeId": 20201, "m_nOrderRef": {"$numberLong": "1"}},
        "m_orderDirection": {"_typeId": 20202, "m_nDirection": 48, "m_nHedgeFlag": 49}}})");
    return frame;
}

void write(const fs::path& file, const std::string& text) {
    if (!utils::FileHelper::write(file.string(), text)) throw std::runtime_error("cannot write " + file.string());
}

// The gateway in a runtime tree of its own under the temporary folder, serving the demo broker
// with one account whose funds never run out and whose orders never fill while the bench runs.
class GateUnderTest {
public:
    GateUnderTest() {
        kdservice::regist_StructsBase();
        kdservice::regist_DealRecs();
        kdservice::regist_StructsCommon();
        char pattern[] = "/tmp/tradegate_bench_XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        m_tree = pattern;
        for (const char* folder : {"bin", "config", "modules"}) fs::create_directories(m_tree / folder);
        fs::create_symlink(KD_DEMOBROKER_FILE, m_tree / "modules" / "demobroker.so");
        write(m_tree / "config" / "broker.ini", "[tradegate]\nport=0\n");
        write(m_tree / "config" / "config.lua",
              "function getBrokerConfig(key)\n"
              "  return '[broker]\\nmodule_path=../modules\\n[modules]\\nbroker_modules_list=demobroker_x\\n'\n"
              "    .. '[demobroker]\\naccounts=A1\\nfill_delay_ms=86400000\\n'\n"
              "    .. '[account_A1]\\npassword=pw\\nfunds=1e18\\n'\n"
              "end\n");
        fs::current_path(m_tree / "bin");
        net::NetSettings settings;
        settings.m_nThreads = 4;
        m_engine.init(settings);
        m_server = boost::make_shared<broker::CFtTradeGateServer>(m_engine);
        m_server->init();
    }
    ~GateUnderTest() {
        m_engine.stop();
        m_server->shutdown();
        m_server.reset();
        std::error_code ignored;
        fs::remove_all(m_tree, ignored);
    }
    unsigned short port() const { return m_server->m_rpcServer->getPort(); }

private:
    fs::path m_tree;
    net::RPCEngine m_engine;
    boost::shared_ptr<broker::CFtTradeGateServer> m_server;
};

GateUnderTest& gate() {
    static GateUnderTest server;
    return server;
}

void BM_EchoOrderRoundTrip(benchmark::State& state) {
    kdbench::roundTrips(state, kdbench::echoServer().port(), orderFrame());
}
void BM_GateOrderRoundTrip(benchmark::State& state) {
    kdbench::roundTrips(state, gate().port(), orderFrame(), loginFrame());
}
BENCHMARK(BM_EchoOrderRoundTrip)->Threads(1)->Threads(64)->UseRealTime();
BENCHMARK(BM_GateOrderRoundTrip)->Threads(1)->Threads(64)->UseRealTime();

}  // namespace
