#pragma once
#include "net/NetConnection.h"
#include "net/RPCRequestProcessor.h"
#include "net/RPCResponse.h"

#include <boost/asio/io_service.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace net {

class RPCEngine;
class RPCListener;

// An RPC server: listens on one address, accepts connections, reads their frames and hands each
// request to its request processor, all on the given event loop: handlers and the connection
// events run on the threads that run that loop, several connections at once, each connection's
// requests one after another in arrival order. The server must not outlive its loop; destroying
// it stops it.
class RPCServer {
public:
    // Binds host:port at once and writes the bound port back into `port` (a free port when it is 0
    // or cannot be bound, with a WARN line then). reuseAddress lets a restarted program bind its
    // port while old connections linger. The table goes to the processor. Throws utils::KDError
    // when the host is not an IP address or nothing can be bound.
    RPCServer(boost::asio::io_service& loop, const std::string& name, std::string host, unsigned short& port,
              bool reuseAddress, const RPCFuncTable& table);
    ~RPCServer();
    RPCServer(const RPCServer&) = delete;
    RPCServer& operator=(const RPCServer&) = delete;

    // Starts accepting, with the limits of m_pEngine (defaults without one). With idleLimit a
    // connection that for the engine's idle time sends nothing and takes none of the bytes written
    // to it is closed: a peer still reading a long reply is not idle. False when already started
    // or stopped.
    bool start(bool idleLimit);

    // Stops accepting and closes every connection (each reports "onError"). Idempotent.
    void stop();
    // After stop(): blocks until every connection has reported "onError" and its handler has
    // returned. Only from a thread that does not run the loop, while other threads run it.
    void waitForConnectionsLost();

    unsigned short getPort() const;
    const std::string& getName() const { return m_strName; }
    boost::asio::io_service& getIoService() const { return m_loop; }
    const boost::shared_ptr<RPCRequestProcessor>& getRequestProcessor() const { return m_processor; }

    // Sends {"status": status, "params": document} as the reply to `seq`. False when the
    // connection is empty or closed, or its send queue overflowed. Safe from any thread.
    static bool sendData(const bson::BSONObj& document, long long seq, const boost::shared_ptr<NetConnection>& connection,
                         AnswerStatus status, unsigned char flag);

    // The engine whose settings start() applies; set by the creator before start().
    RPCEngine* m_pEngine = nullptr;

private:
    boost::asio::io_service& m_loop;
    const std::string m_strName;
    const boost::shared_ptr<RPCRequestProcessor> m_processor;
    const boost::shared_ptr<RPCListener> m_listener;
};

}  // namespace net
