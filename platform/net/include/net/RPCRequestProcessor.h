#pragma once
#include "net/FrameReader.h"
#include "net/NetConnection.h"

#include <bson/bson.hpp>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <mutex>
#include <string>

namespace net {

// An entry of the function table: (params, seq, connection, the request's flag).
typedef boost::function<bson::BSONObj(const bson::BSONObj& params, long long seq,
                                      const boost::shared_ptr<NetConnection>& connection, long long flag)>
    RPCFunc;
typedef std::map<std::string, RPCFunc> RPCFuncTable;

// A function registered by name: (params, seq, connection, the whole request document). The
// connection events get their event document as params, seq 0 and the empty request document.
typedef boost::function<bson::BSONObj(const bson::BSONObj& params, long long seq,
                                      const boost::shared_ptr<NetConnection>& connection,
                                      const bson::BSONObj& request)>
    RPCRegisteredFunc;

// Dispatches the requests of one server by function name: first the registered functions, then
// the function table. "onConnected" runs once per accepted connection with the empty document;
// "onError" once per lost connection with {"error": <why>}. A handler answers on the connection
// itself (what it returns is not sent). A handler that throws a bson::BSONObj, a utils::KDError or
// anything else, a request without a method and an unknown function are answered with an error
// reply (status 1, wire format) and a WARN line; the connection and the thread go on.
// The tables may be changed while requests run; each request sees them whole, before or after.
class RPCRequestProcessor {
public:
    explicit RPCRequestProcessor(const std::string& serverName);
    RPCRequestProcessor(const RPCRequestProcessor&) = delete;
    RPCRequestProcessor& operator=(const RPCRequestProcessor&) = delete;

    void setFuncTable(const RPCFuncTable& table);  // replaces the table
    void registerFunc(const std::string& name, const RPCRegisteredFunc& func);

    // Called by the server on its loop, in order for one connection: made, each request, lost.
    void connectionMade(const boost::shared_ptr<NetConnection>& connection);
    void process(const boost::shared_ptr<NetConnection>& connection, const Frame& request);
    void connectionLost(const boost::shared_ptr<NetConnection>& connection, const std::string& reason);

private:
    struct Tables {
        RPCFuncTable table;
        std::map<std::string, RPCRegisteredFunc> registered;
    };
    boost::shared_ptr<const Tables> tables() const;
    void runEvent(const char* name, const bson::BSONObj& event, const boost::shared_ptr<NetConnection>& connection);

    const std::string m_strServerName;
    mutable std::mutex m_mutex;  // guards m_tables, which is replaced whole, never changed
    boost::shared_ptr<const Tables> m_tables;
};

}  // namespace net
