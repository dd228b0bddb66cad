#pragma once
#include "net/FrameReader.h"
#include "net/NetConnection.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace net {

// What a connection reports to its owner (a server or a client). For one connection the calls
// come one at a time, in this order: onOpened once, onFrame per received frame in arrival order,
// onClosed once after the last frame. They run on the connection's event loop (onOpened on the
// thread that starts the connection).
class ConnectionHandler {
public:
    virtual ~ConnectionHandler() = default;
    virtual void onOpened(const boost::shared_ptr<NetConnection>& connection) = 0;
    virtual void onFrame(const boost::shared_ptr<NetConnection>& connection, const Frame& frame) = 0;
    virtual void onClosed(const boost::shared_ptr<NetConnection>& connection, const std::string& reason) = 0;
};

}  // namespace net
