#pragma once
#include "net/NetConnection.h"
#include "net/NetSettings.h"

#include <bson/bson.hpp>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_service.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace net {

class ClientCore;

// A small client of an RPC server (wire format), for tests and the host stand-in. It runs one
// thread of its own ("rpc_client") that reads replies and pushes. When settings.m_nIdleMs is not
// 0 it sends a heartbeat every third of it, so a server with that idle time keeps it.
class RPCClient {
public:
    // (push document, seq, flag); runs on the client's thread, so it must not wait for a call. What it
    // throws is logged (WARN) and the client goes on.
    typedef boost::function<void(const bson::BSONObj& push, long long seq, unsigned char flag)> PushHandler;

    explicit RPCClient(const NetSettings& settings = NetSettings());
    ~RPCClient();  // close(), then joins the thread
    RPCClient(const RPCClient&) = delete;
    RPCClient& operator=(const RPCClient&) = delete;

    // Set before connect.
    void setPushHandler(const PushHandler& handler);

    // Connects to host:port (an IP address). Throws utils::KDError (NET_BAD_ADDRESS,
    // NET_CONNECT_FAILED); once connected it cannot connect again.
    void connect(const std::string& host, unsigned short port);

    // Sends a request and waits up to timeoutMs for its reply {"status", "params"}. Throws
    // utils::KDError NET_TIMEOUT, or NET_NOT_CONNECTED when the connection is closed before the
    // reply. Safe from several threads at once. When replyFlag is given it receives the reply's flag.
    bson::BSONObj call(const std::string& method, const bson::BSONObj& params, int timeoutMs, unsigned char flag = 0,
                       unsigned char* replyFlag = nullptr);

    bool isConnected() const;
    void close();

private:
    void armHeartbeat();

    const NetSettings m_settings;
    boost::asio::io_service m_loop;
    boost::asio::steady_timer m_heartbeat;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_service::executor_type>> m_work;
    const boost::shared_ptr<ClientCore> m_core;
    std::atomic<long long> m_nNextSeq{0};
    std::thread m_thread;
};

}  // namespace net
