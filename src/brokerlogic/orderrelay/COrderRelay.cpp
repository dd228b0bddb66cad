#include "COrderRelay.h"

#include "PortSetting.h"
#include "RelayLoadLog.h"
#include "RelayLog.h"
#include "net/NetConnection.h"
#include "net/RPCEngine.h"
#include "net/RPCServer.h"
#include "utils/KDError.h"
#include "utils/Codec.h"
#include "utils/Log.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>
#include <boost/weak_ptr.hpp>

#include <stdexcept>

namespace broker {
namespace {

constexpr int kWorkerThreads = 5;
const char* const kPortFile = "../config/broker.ini";
const char* const kPortSection = "broker";
const char* const kMarketTimeScript = "../luaScripts/MarketTime.lua";
const char* const kStrandName = "order_relay";

// The relay loads any library, leaves [common] of the module configuration alone, keeps an item
// without module for a failed load and writes the load's lines in its own texts.
LoaderOptions relayLoaderOptions() {
    LoaderOptions options;
    options.refuseDisabledLibrary = false;
    options.writeCommonMode = false;
    options.keepFailedItem = true;
    options.log = relayLoadLog();
    return options;
}

}  // namespace

COrderRelay::COrderRelay(net::RPCEngine& engine)
    : m_workers(std::make_shared<WorkerLoop>(kWorkerThreads, "orderrelay_")), m_engine(engine) {
    m_marketTime.init(kMarketTimeScript);
}

COrderRelay::~COrderRelay() { shutdown(); }

void COrderRelay::init() {
    PortSetting setting(kPortFile, kPortSection);
    unsigned short port = setting.port();
    m_rpcServer = boost::make_shared<net::RPCServer>(m_workers->loop(), "", "127.0.0.1", port, true, net::RPCFuncTable());
    m_rpcServer->m_pEngine = &m_engine;
    port = m_rpcServer->getPort();
    setting.keep(port);
    KD_LOG_INFO(g_KDStdLogger, "listen port: {0}", port);

    // The server's table holds the plain pointer: the object outlives the server (shutdown).
    const boost::shared_ptr<net::RPCRequestProcessor>& processor = m_rpcServer->getRequestProcessor();
    processor->registerFunc("future_trade", [this](const bson::BSONObj& params, long long seq,
                                                   const ConnectionPtr& connection, const bson::BSONObj&) {
        return onFutureTrade(params, seq, connection);
    });
    processor->registerFunc("onConnected", [this](const bson::BSONObj& params, long long seq,
                                                  const ConnectionPtr& connection, const bson::BSONObj&) {
        return onConnected(params, seq, connection);
    });
    processor->registerFunc("onError", [this](const bson::BSONObj& params, long long seq,
                                              const ConnectionPtr& connection, const bson::BSONObj&) {
        return onError(params, seq, connection);
    });

    m_loader = std::make_unique<ModuleLoader>(m_engine, boost::const_pointer_cast<const COrderRelay>(shared_from_this()),
                                              relayLoaderOptions());
    // The timer lives on the loop of the engine's strands; its ticks are not wrapped in a strand.
    m_statusTimer = boost::make_shared<boost::asio::deadline_timer>(m_engine.getStrand(kStrandName)->context());
    onNtpTimer(boost::system::error_code());
    m_orderStrand = m_engine.getStrand(kStrandName);
    m_queryStrand = m_engine.getStrand(kStrandName);
}

void COrderRelay::start() { m_rpcServer->start(true); }

void COrderRelay::shutdown() {
    if (const boost::shared_ptr<net::RPCServer> server = std::move(m_rpcServer)) {
        server->stop();
        server->waitForConnectionsLost();
    }
    if (m_statusTimer) m_statusTimer->cancel();
    m_workers->stop();
}

unsigned short COrderRelay::port() const { return m_rpcServer ? m_rpcServer->getPort() : 0; }

bson::BSONObj COrderRelay::onConnected(const bson::BSONObj&, long long, const ConnectionPtr& connection) {
    RELAY_LOG_INFO("Client connected %1%:%2%", connection->remoteAddress(), connection->remotePort());
    // The file may have been edited while the relay runs: clients read the port from it.
    if (const boost::shared_ptr<net::RPCServer> server = m_rpcServer)
        PortSetting(kPortFile, kPortSection).keep(server->getPort());
    return utils::bsonNull();
}

bson::BSONObj COrderRelay::onError(const bson::BSONObj& params, long long seq, const ConnectionPtr& connection) {
    RELAY_LOG_INFO("client lost %1%:%2%, error: %3%", connection->remoteAddress(), connection->remotePort(),
                   params.getField("error").str());
    m_logins.forget(connection);
    // Weakly held, like every call the relay posts on the engine's loop: a call left queued on the
    // stopped loop would otherwise keep the relay, and through its modules the loop itself.
    const boost::weak_ptr<COrderRelay> self = shared_from_this();
    const HeldConnection held{m_workers, connection};
    for (const auto& entry : m_loader->loadedModules()) {
        const std::string moduleKey = entry.first;
        entry.second->loop->post([self, moduleKey, params, seq, held]() {
            if (const boost::shared_ptr<COrderRelay> alive = self.lock())
                alive->notifyModuleError(moduleKey, params, seq, held.connection);
        });
    }
    return utils::bsonNull();
}

void COrderRelay::notifyModuleError(const std::string& moduleKey, const bson::BSONObj& params, long long seq,
                                    const ConnectionPtr& connection) {
    const boost::shared_ptr<TModuleItem> item = m_loader->findModule(moduleKey);
    if (item && item->module) item->module->onError(params, moduleKey, seq, connection);
}

std::vector<bson::BSONObj> COrderRelay::getStatusList() const {
    boost::shared_lock<boost::shared_mutex> lock(m_statusLock);
    return m_statusList;
}

boost::shared_ptr<TModuleItem> COrderRelay::loadModule(const std::string& moduleKey) {
    std::string failure;
    boost::shared_ptr<TModuleItem> item = m_loader->loadModule(moduleKey, &failure);
    if (!item) throw std::runtime_error(failure);
    return item;
}

}  // namespace broker
