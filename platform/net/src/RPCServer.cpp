/*
 * Joins a request processor to the listener that feeds it and forwards the server's lifecycle
 * calls to that listener. Both are built in the constructor, and the listener shares the
 * processor.
 */
#include "net/RPCServer.h"

#include "Answer.h"
#include "RPCListener.h"
#include "net/RPCEngine.h"

#include <boost/make_shared.hpp>

namespace net {

RPCServer::RPCServer(boost::asio::io_service& loop, const std::string& name, std::string host, unsigned short& port,
                     bool reuseAddress, const RPCFuncTable& table)
    : m_loop(loop),
      m_strName(name),
      m_processor(boost::make_shared<RPCRequestProcessor>(name)),
      m_listener(boost::make_shared<RPCListener>(loop, name, host, port, reuseAddress, m_processor)) {
    m_processor->setFuncTable(table);
    // port is read and written: the caller passes the wanted port and gets back the one the
    // listener reports.
    port = m_listener->port();
}

// Runs after an explicit stop() too, so stopping the listener must tolerate being repeated.
RPCServer::~RPCServer() { stop(); }

bool RPCServer::start(bool idleLimit) {
    // Settings are read at this moment, so an engine set later does not affect this start; without
    // one the defaults apply.
    return m_listener->start(m_pEngine ? m_pEngine->settings() : NetSettings(), idleLimit);
}

void RPCServer::stop() { m_listener->stop(); }

void RPCServer::waitForConnectionsLost() { m_listener->waitForConnectionsLost(); }

unsigned short RPCServer::getPort() const { return m_listener->port(); }

bool RPCServer::sendData(const bson::BSONObj& document, long long seq, const boost::shared_ptr<NetConnection>& connection,
                         AnswerStatus status, unsigned char flag) {
    return sendAnswer(status, document, seq, connection, FRAME_REPLY, flag);
}

}  // namespace net
