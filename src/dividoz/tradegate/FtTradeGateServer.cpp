/*
 * Brings the gateway up and takes it down. The constructor starts the workers, init() binds the
 * port, builds the loader, registers the functions, takes the strands and only then starts
 * serving, and shutdown() undoes this from the network side inwards. Connection events pass
 * through here to the generated base class, with a lost connection's logins dropped on the way.
 */
#include "FtTradeGateServer.h"

#include "PortSetting.h"
#include "net/RPCEngine.h"
#include "net/RPCServer.h"
#include "utils/Log.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

namespace broker {
namespace {

constexpr int kWorkerThreads = 5;
const char* const kPortFile = "../config/broker.ini";
const char* const kStrandName = "trade_gate";

}  // namespace

CFtTradeGateServer::CFtTradeGateServer(net::RPCEngine& engine)
    : m_workers(kWorkerThreads, "tradegate_"), m_engine(engine) {}

CFtTradeGateServer::~CFtTradeGateServer() { shutdown(); }

void CFtTradeGateServer::init() {
    PortSetting setting(kPortFile, "tradegate");
    unsigned short port = setting.port();
    m_rpcServer = boost::make_shared<net::RPCServer>(m_workers.loop(), "", "127.0.0.1", port, true, net::RPCFuncTable());
    m_rpcServer->m_pEngine = &m_engine;
    // The port actually bound can differ from the one read, so it is fetched back before it is
    // kept and logged.
    port = m_rpcServer->getPort();
    setting.keep(port);
    KD_LOG_INFO(g_KDStdLogger, "listen port: {0}", port);

    // shared_from_this() needs an owning shared pointer to exist already, so this cannot move into
    // the constructor.
    const boost::shared_ptr<const IStatusSource> self =
        boost::static_pointer_cast<CFtTradeGateServer>(shared_from_this());
    m_loader = std::make_unique<ModuleLoader>(m_engine, self);
    registerFuncs();
    m_orderStrand = m_engine.getStrand(kStrandName);
    m_queryStrand = m_engine.getStrand(kStrandName);
    // Must stay last: from here on the workers may run handlers, which read m_loader and the
    // strands without a lock.
    m_rpcServer->start(true);
}

void CFtTradeGateServer::shutdown() {
    // Moving the pointer out leaves the member empty, so a second call, such as the destructor's,
    // skips this block. The workers must still be running here, because the wait depends on the
    // connection events they handle.
    if (const boost::shared_ptr<net::RPCServer> server = std::move(m_rpcServer)) {
        server->stop();
        server->waitForConnectionsLost();
    }
    m_workers.stop();
}

bson::BSONObj CFtTradeGateServer::do_onConnected(const bson::BSONObj& params, const long long seq,
                                                 const ConnectionPtr& conn) {
    KD_LOG_INFO(g_KDStdLogger, "Client connected {0}:{1}", conn->remoteAddress(), conn->remotePort());
    return rpc_FtTradeGate_server::do_onConnected(params, seq, conn);
}

bson::BSONObj CFtTradeGateServer::do_onError(const bson::BSONObj& params, const long long seq,
                                             const ConnectionPtr& conn) {
    KD_LOG_INFO(g_KDStdLogger, "Client lost {0}:{1} {2}", conn->remoteAddress(), conn->remotePort(), params.toString());
    m_logins.forget(conn);
    return rpc_FtTradeGate_server::do_onError(params, seq, conn);
}

std::vector<bson::BSONObj> CFtTradeGateServer::getStatusList() const {
    boost::shared_lock<boost::shared_mutex> lock(m_statusLock);
    return m_statusList;
}

}  // namespace broker
