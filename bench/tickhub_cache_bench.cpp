// requestFromCache end to end on loopback: each client sends the request for the whole one-minute
// series of a day (240 bars of the sample files) and waits for its late reply, which a request
// thread of the quote server reads from the sample subscriber, compresses by column with the
// instrument's tick and sends. "round_trips" is the replies per second of all clients together.
#include "LoopbackRoundTrips.h"
#include "SampleFeedBackend.h"
#include "SampleQuoteSub.h"
#include "feedwell/FeedBackend.h"
#include "ipythonapiserver.h"
#include "net/NetPackageAlloc.h"
#include "net/RPCClient.h"
#include "net/RPCEngine.h"
#include "net/RPCServer.h"
#include "net/WireFormat.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using kdbench::Bytes;

constexpr int kServerThreads = 4;

// The quote server as a host makes it; the login is not what is measured, so every call passes.
class OpenQuoteServer : public se::IPythonApiServer {
public:
    using se::IPythonApiServer::IPythonApiServer;
    bool testConnection(std::string, bson::BSONObj, long long, kdservice::ConnectionPtr) override { return true; }
};

class QuoteServerUnderTest {
public:
    QuoteServerUnderTest() {
        host::SampleFolder samples = host::readSampleFolder(KD_BENCH_SAMPLES);
        for (const auto& error : samples.errors) std::fprintf(stderr, "sample quotes: %s\n", error.c_str());
        kolm::installFeedBackend(std::make_shared<host::SampleFeedBackend>(
            samples.series, samples.tradingDays, std::chrono::milliseconds(500), samples.instruments));
        net::NetSettings settings;
        settings.m_nThreads = kServerThreads;
        m_engine.init(settings);
        m_rpcServer = m_engine.createRPCServer("", "tickhub_bench");
        m_quoteServer = boost::make_shared<OpenQuoteServer>(m_rpcServer);
        m_quoteServer->init("hov");
        m_quoteServer->setQuoteSubscriber(
            std::make_shared<host::SampleQuoteSub>(std::move(samples.series), std::chrono::milliseconds(500)));
        m_rpcServer->start(false);
    }
    ~QuoteServerUnderTest() {
        m_rpcServer->stop();
        m_rpcServer->waitForConnectionsLost();
        m_quoteServer.reset();
        m_engine.stop();
        kolm::installFeedBackend(nullptr);
    }

    unsigned short port() const { return m_rpcServer->getPort(); }

private:
    net::RPCEngine m_engine;
    boost::shared_ptr<net::RPCServer> m_rpcServer;
    boost::shared_ptr<se::IPythonApiServer> m_quoteServer;
};

QuoteServerUnderTest& quoteServer() {
    static QuoteServerUnderTest server;
    return server;
}

// The parameters of requestFromCache for the whole one-minute series of 600000.SH.
bson::BSONObj requestParams() {
    bson::BSONObjBuilder params;
    params.append("stockCode", "600000.SH");
    params.append("period", 60000LL);
    params.append("metaID", 3001);
    params.append("startTime", 0LL);
    params.append("endTime", LLONG_MAX);
    params.append("count", INT_MAX);
    params.append("drType", 0);
    params.append("method", 0);
    return params.obj();
}

Bytes requestFrame() {
    Bytes packet;
    net::NetPackageAlloc alloc(packet);
    bson::BSONObjBuilder builder(alloc);
    builder.append("method", "requestFromCache");
    builder.append("params", requestParams());
    builder.done();
    return alloc.makeRequest(1, net::FRAME_REQUEST, nullptr, 0);
}

// What is wrong with the server's answer to the request (empty when it is the compressed series
// of 240 bars), asked once through a client of its own.
const std::string& answerProblem() {
    static const std::string problem = [] {
        net::RPCClient client;
        client.connect("127.0.0.1", quoteServer().port());
        const bson::BSONObj reply = client.call("requestFromCache", requestParams(), 20000);
        const bson::BSONObj params = reply.getField("params").Obj();
        const bool compressed = reply.getField("status").numberInt() == 0 &&
                                params.getField("result").Obj().getField("DT").numberLong() == 240;
        return compressed ? std::string() : "unexpected reply: " + reply.jsonString();
    }();
    return problem;
}

void BM_RequestFromCacheMinuteDay(benchmark::State& state) {
    if (!answerProblem().empty()) {
        state.SkipWithError(answerProblem().c_str());
        return;
    }
    kdbench::roundTrips(state, quoteServer().port(), requestFrame());
}
BENCHMARK(BM_RequestFromCacheMinuteDay)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
