#pragma once
// For tests: a real RPC server on 127.0.0.1 (on a running engine's loop) with a quote server
// skeleton registered on it, and a client connected to it.
#include "RecordingApiServer.h"
#include "ipythonapiserver.h"
#include "net/RPCClient.h"
#include "net/RPCEngine.h"
#include "net/RPCServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tickhub_test {

constexpr int kCallMs = 20000;  // bound of every call; reached only when something is broken

class ApiServerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes a server of type S over the RPC server, registers it and connects the client. The
    // fixture keeps the server until the RPC server has stopped dispatching to it.
    template <typename S>
    S& start() {
        auto server = std::make_unique<S>(m_rpcServer);
        S& made = *server;
        m_server = std::move(server);
        registerAndConnect();
        return made;
    }

    // Makes the quote server itself over the RPC server, as a host does (init with the edition),
    // and connects the client. The fixture releases it after the RPC server has stopped.
    se::IPythonApiServer& startQuoteServer(const std::string& edition = "hov");

    // The reply to the call; the request's flag sets the connection's mode.
    bson::BSONObj call(const std::string& method, const bson::BSONObj& params, unsigned char flag = 0,
                       unsigned char* replyFlag = nullptr);

    const boost::shared_ptr<net::RPCServer>& rpcServer() const { return m_rpcServer; }
    net::RPCClient& client() { return *m_client; }

private:
    void registerAndConnect();

    net::RPCEngine m_engine;
    boost::shared_ptr<net::RPCServer> m_rpcServer;
    std::unique_ptr<net::RPCClient> m_client;
    std::unique_ptr<BareApiServer> m_server;
    boost::shared_ptr<se::IPythonApiServer> m_quoteServer;
};

// Whether the two documents are the same bytes (so the same element types, not only equal values).
::testing::AssertionResult sameBytes(const bson::BSONObj& actual, const bson::BSONObj& expected);

}  // namespace tickhub_test
