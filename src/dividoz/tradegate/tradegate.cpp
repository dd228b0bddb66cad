// tradegate: the broker gateway program. Run from bin/ of the runtime tree; it reads
// ../config/config.lua and ../config/broker.ini, logs to ../logs/tradegate.log, writes crash
// reports into dumps/, and runs until SIGINT or SIGTERM, then exits 0.
#include "CrashReport.h"
#include "FtTradeGateServer.h"
#include "GateStartup.h"
#include "StopSignals.h"
#include "corerecs/Registration.h"
#include "dealrecs/Registration.h"
#include "luaconfig.h"
#include "net/RPCEngine.h"
#include "utils/Configuration.h"
#include "utils/KDError.h"
#include "utils/Log.h"
#include "utils/Singleton.h"

#include <boost/make_shared.hpp>

int main() {
    broker::installCrashHandler("dumps");
    net::RPCEngine* engine = utils::CSingletonT<net::RPCEngine>::instance();
    // Before any other thread starts, so that only the waiter takes the two signals.
    broker::StopSignals stopSignals([engine](int signal) {
        KD_LOG_INFO(g_KDStdLogger, "tradegate stopping on signal {0}", signal);
        engine->stop();
    });
    broker::initGateLogging("tradegate");

    auto script = boost::make_shared<luabase::LuaConfig>();
    script->init("../config/config.lua");
    boost::shared_ptr<utils::Configuration> settings = broker::readEngineSettings(*script, "getTradeGate");
    engine->init(settings);
    kdservice::regist_StructsBase();
    kdservice::regist_DealRecs();
    kdservice::regist_StructsCommon();
    broker::logBanner("******** tradegate started ********", __TIMESTAMP__);

    auto server = boost::make_shared<broker::CFtTradeGateServer>(*engine);
    int status = 0;
    try {
        server->init();
    } catch (const utils::KDError& e) {
        KD_LOG_ERROR(g_KDStdLogger, "tradegate cannot listen: {0} ({1})", e.errorMsg(), e.errorID());
        engine->stop();
        status = 1;
    }
    engine->join();

    server->shutdown();
    server.reset();
    settings.reset();
    script.reset();
    KD_LOG_INFO(g_KDStdLogger, "tradegate stopped");
    utils::shutdownLogging();
    return status;
}
