// Connection events and the process-id login of the quote server.
//
// A client proves who it is by the process id it sends with "authPid". The id is not taken on
// trust: the login passes only when that process holds the peer end of the connection (looked up
// in the system's socket tables) and is a child, a sibling or the parent of this process.
#include "ipythonapiserver.h"

#include "closerelative.h"
#include "serverlog.h"
#include "utils/Log.h"
#include "utils/Process.h"
#include "utils/SocketHolders.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace se {
namespace {

[[noreturn]] void refuseNotAuthenticated() {
    bson::BSONObjBuilder refusal;
    refusal.append("error", "not authenticated");
    throw refusal.obj();
}

// Whether the process is a child, a sibling or the parent of this one. The parent is read at each
// login: once it has gone, its id may belong to another process.
bool isCloseRelativeOfThisProcess(int pid) {
    static const int ownPid = utils::getPid();
    return isCloseRelative(pid, utils::getPPid(pid, 1), ownPid, utils::getPPid(ownPid, 1));
}

}  // namespace

void IPythonApiServer::onConnected(const kdservice::ConnectionPtr& conn) {
    KD_LOG_INFO(serverLogger(), "IPythonApiServer::onConnected cp, peer:{}", conn ? conn->peerAddress() : "");
    m_sessions.attach(conn, std::make_shared<IPythonApiServerSession>(m_responseLoop));
}

void IPythonApiServer::onError(const kdservice::ConnectionPtr& conn) {
    KD_LOG_INFO(serverLogger(), "IPythonApiServer::onError cp, peer:{}", conn ? conn->peerAddress() : "");
    // Released here, outside the registry's lock; a strand handler may still hold the session.
    m_sessions.remove(conn);
}

bool IPythonApiServer::holdsPeerSocket(int pid, const kdservice::ConnectionPtr& conn) {
    if (!conn) return false;
    // The client's socket: its own end is our peer, its peer our own end.
    const std::vector<int> holders = utils::getSocketHolderPids(conn->remoteAddress(), conn->remotePort(),
                                                                conn->localAddress(), conn->localPort());
    if (holders.empty()) {
        KD_LOG_WARN(serverLogger(),
                    "IPythonApiServer::authPid no process of this machine holds the peer socket {} of {}:{}; "
                    "login of pid {} refused",
                    conn->peerAddress(), conn->localAddress(), conn->localPort(), pid);
        return false;
    }
    if (std::find(holders.begin(), holders.end(), pid) == holders.end()) {
        KD_LOG_WARN(serverLogger(),
                    "IPythonApiServer::authPid pid {} does not hold the peer socket {} (held by {}); login refused",
                    pid, conn->peerAddress(), fmt::join(holders, ", "));
        return false;
    }
    return true;
}

bool IPythonApiServer::authPid(int pid, bool& success, long long, kdservice::ConnectionPtr conn) {
    success = true;
    if (m_bRpcAuth) success = holdsPeerSocket(pid, conn) && isCloseRelativeOfThisProcess(pid);
    KD_LOG_INFO(serverLogger(), "IPythonApiServer::authPid pid:{}, peer:{}, success:{}", pid,
                conn ? conn->peerAddress() : "", success);
    if (success) {
        if (const std::shared_ptr<IPythonApiServerSession> session = findSession(conn))
            session->m_bAuthenticated = true;
    }
    return true;
}

bool IPythonApiServer::testConnection(std::string funcName, bson::BSONObj, long long,
                                      kdservice::ConnectionPtr conn) {
    if (funcName == "authPid" || !m_bRpcAuth) return true;
    const std::shared_ptr<IPythonApiServerSession> session = findSession(conn);
    if (!session || !session->m_bAuthenticated) refuseNotAuthenticated();
    return true;
}

}  // namespace se
