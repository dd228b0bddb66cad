#pragma once
// For tests: a connection object that is never opened. The registry and the session handlers only
// key by the handle; a login from it finds no process at its (made-up) peer end.
#include "net/NetConnection.h"

#include <boost/shared_ptr.hpp>

namespace tickhub_test {

class IdleConnection : public net::NetConnection {
public:
    IdleConnection() : net::NetConnection("127.0.0.1", 1) {}
    bool send(std::vector<unsigned char>&, std::size_t, bool) override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
};

inline boost::shared_ptr<net::NetConnection> newConnection() {
    return boost::shared_ptr<net::NetConnection>(new IdleConnection);
}

}  // namespace tickhub_test
