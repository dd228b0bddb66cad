/*
 * Gives each test a real RPC server on a two-thread engine and a client for it. SetUp leaves the
 * client unconnected; start or startQuoteServer adds the API server and connects, and only then
 * can call be used. TearDown takes the parts down in an order that keeps the API server alive
 * while the engine runs.
 */
#include "ApiServerFixture.h"

#include <boost/make_shared.hpp>

#include <cstring>

namespace tickhub_test {

void ApiServerFixture::SetUp() {
    net::NetSettings settings;
    settings.m_nThreads = 2;
    m_engine.init(settings);
    m_rpcServer = m_engine.createRPCServer("", "tickhub_test");
    // A failed start leaves SetUp before the client exists. TearDown still runs, and resetting the
    // empty client does nothing.
    ASSERT_TRUE(m_rpcServer->start(false));
    m_client = std::make_unique<net::RPCClient>();
}

void ApiServerFixture::TearDown() {
    m_client.reset();
    m_engine.stop();
    m_rpcServer.reset();
    m_server.reset();
    m_quoteServer.reset();
}

se::IPythonApiServer& ApiServerFixture::startQuoteServer(const std::string& edition) {
    m_quoteServer = boost::make_shared<se::IPythonApiServer>(m_rpcServer);
    // init comes before connect, so no call from this client reaches a server that is not set up.
    m_quoteServer->init(edition);
    m_client->connect("127.0.0.1", m_rpcServer->getPort());
    return *m_quoteServer;
}

void ApiServerFixture::registerAndConnect() {
    m_server->registerFuncs();
    m_client->connect("127.0.0.1", m_rpcServer->getPort());
}

bson::BSONObj ApiServerFixture::call(const std::string& method, const bson::BSONObj& params, unsigned char flag,
                                     unsigned char* replyFlag) {
    return m_client->call(method, params, kCallMs, flag, replyFlag);
}

::testing::AssertionResult sameBytes(const bson::BSONObj& actual, const bson::BSONObj& expected) {
    // Equal sizes are checked first, so memcmp never reads past the shorter document. {"a": 1}
    // takes 12 bytes with an int and 16 with a double, so these differ.
    if (actual.objsize() == expected.objsize() &&
        std::memcmp(actual.objdata(), expected.objdata(), static_cast<std::size_t>(actual.objsize())) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.jsonString() << " is not " << expected.jsonString();
}

}  // namespace tickhub_test
