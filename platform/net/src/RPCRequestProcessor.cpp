/*
 * Routes a request to a handler by its method name and turns a failed lookup or a thrown exception
 * into an error reply. The handlers sit in a Tables snapshot that is not changed once published:
 * the setters copy it, edit the copy and swap the pointer under m_mutex, and dispatch takes the
 * pointer under the same lock but calls the handler with the lock released. Names in the
 * registered map win over the function table. Connection events use the registered map alone, and
 * a failing event handler is logged, not answered.
 */
#include "net/RPCRequestProcessor.h"

#include "Answer.h"
#include "HandlerFailure.h"
#include "NetLog.h"
#include "utils/KDError.h"
#include "utils/Log.h"

#include <boost/make_shared.hpp>

namespace net {
namespace {

void answerError(const bson::BSONObj& error, long long seq, const boost::shared_ptr<NetConnection>& connection) {
    sendAnswer(ANSWER_ERROR, error, seq, connection, FRAME_REPLY, 0);
}

}  // namespace

RPCRequestProcessor::RPCRequestProcessor(const std::string& serverName)
    : m_strServerName(serverName), m_tables(boost::make_shared<const Tables>()) {}

// The returned pointer keeps its snapshot alive after the lock is gone, so a handler may run long,
// or register functions itself, without deadlock and without its table vanishing beneath it.
boost::shared_ptr<const RPCRequestProcessor::Tables> RPCRequestProcessor::tables() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tables;
}

void RPCRequestProcessor::setFuncTable(const RPCFuncTable& table) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Starts from a copy so that the registered functions survive a change of table; a dispatch
    // already under way goes on with the old snapshot.
    boost::shared_ptr<Tables> next = boost::make_shared<Tables>(*m_tables);
    next->table = table;
    m_tables = next;
}

void RPCRequestProcessor::registerFunc(const std::string& name, const RPCRegisteredFunc& func) {
    std::lock_guard<std::mutex> lock(m_mutex);
    boost::shared_ptr<Tables> next = boost::make_shared<Tables>(*m_tables);
    // A name registered twice keeps the later function.
    next->registered[name] = func;
    m_tables = next;
}

void RPCRequestProcessor::connectionMade(const boost::shared_ptr<NetConnection>& connection) {
    runEvent("onConnected", bson::BSONObj(), connection);
}

void RPCRequestProcessor::connectionLost(const boost::shared_ptr<NetConnection>& connection,
                                         const std::string& reason) {
    runEvent("onError", errorDocument(reason), connection);
}

void RPCRequestProcessor::runEvent(const char* name, const bson::BSONObj& event,
                                   const boost::shared_ptr<NetConnection>& connection) {
    const boost::shared_ptr<const Tables> current = tables();
    const auto registered = current->registered.find(name);
    if (registered == current->registered.end()) return;
    try {
        // Events share the handler signature of requests: seq 0 and an empty request document
        // stand where a request passes its own.
        registered->second(event, 0, connection, bson::BSONObj());
    } catch (...) {
        // An event has no request to answer: the failure is only logged.
        KD_LOG_WARN(netLogger(), "server \"{0}\": {1} for {2} failed: {3}", m_strServerName, name,
                    connection->peerAddress(), currentHandlerFailure().text);
    }
}

void RPCRequestProcessor::process(const boost::shared_ptr<NetConnection>& connection, const Frame& request) {
    const long long seq = request.header.seq;
    connection->setMode(request.header.flag);
    const bson::BSONObj document = request.document;
    const bson::BSONElement method = document["method"];
    // A method that is absent or not a string ends here. The reply still carries seq, so the
    // caller can match it to the request.
    if (method.type() != bson::String) {
        KD_LOG_WARN(netLogger(), "server \"{0}\": request {1} from {2} has no method", m_strServerName, seq,
                    connection->peerAddress());
        answerError(errorDocument("request without a method"), seq, connection);
        return;
    }
    const std::string name = method.String();
    const bson::BSONElement paramsElement = document["params"];
    // Absent or scalar params become an empty document, so a handler is given a document in either
    // case.
    const bson::BSONObj params = paramsElement.isABSONObj() ? paramsElement.Obj() : bson::BSONObj();

    // One snapshot serves both lookups and keeps the found iterators valid while the handler runs.
    const boost::shared_ptr<const Tables> current = tables();
    try {
        const auto registered = current->registered.find(name);
        if (registered != current->registered.end()) {
            // A registered function gets the whole request document, a table function only the
            // flag. Neither return is followed by a reply from here: answering on success is left
            // to the handler, through seq and connection.
            registered->second(params, seq, connection, document);
            return;
        }
        const auto entry = current->table.find(name);
        if (entry != current->table.end()) {
            entry->second(params, seq, connection, request.header.flag);
            return;
        }
        KD_LOG_WARN(netLogger(), "server \"{0}\": unknown function {1} from {2}", m_strServerName, name,
                    connection->peerAddress());
        answerError(errorDocument("unknown function " + name), seq, connection);
    } catch (...) {
        // Takes no argument, so it has to run inside the catch block, while the exception is still
        // the current one.
        const HandlerFailure failure = currentHandlerFailure();
        KD_LOG_WARN(netLogger(), "server \"{0}\": {1} (seq {2}) from {3} failed: {4}", m_strServerName, name, seq,
                    connection->peerAddress(), failure.text);
        answerError(failure.document, seq, connection);
    }
}

}  // namespace net
