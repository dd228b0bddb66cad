// orderrelay: the relay program for broker modules. Run from bin/ of the runtime tree; it reads
// ../config/config.lua, ../config/broker.ini and ../luaScripts/MarketTime.lua, logs to
// ../logs/orderrelay.log, writes crash reports into dumps/, and runs until SIGINT or SIGTERM,
// then exits 0.
#include "COrderRelay.h"
#include "CrashReport.h"
#include "GateStartup.h"
#include "StopSignals.h"
#include "luaconfig.h"
#include "net/RPCEngine.h"
#include "orderrecs/Registration.h"
#include "termrecs/Registration.h"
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
        KD_LOG_INFO(g_KDStdLogger, "orderrelay stopping on signal {0}", signal);
        engine->stop();
    });
    broker::initGateLogging("orderrelay");

    auto script = boost::make_shared<luabase::LuaConfig>();
    script->init("../config/config.lua");
    boost::shared_ptr<utils::Configuration> settings = broker::readEngineSettings(*script, "getOrderRelay");
    kdservice::regist_FtCommon();
    kdservice::regist_StructsStkInfo();
    engine->init(settings);
    broker::logBanner("******** OrderRelay started *****", __TIMESTAMP__);

    auto relay = boost::make_shared<broker::COrderRelay>(*engine);
    int status = 0;
    try {
        relay->init();
        relay->start();
    } catch (const utils::KDError& e) {
        KD_LOG_ERROR(g_KDStdLogger, "orderrelay cannot listen: {0} ({1})", e.errorMsg(), e.errorID());
        engine->stop();
        status = 1;
    }
    engine->join();

    relay->shutdown();
    relay.reset();
    settings.reset();
    script.reset();
    KD_LOG_INFO(g_KDStdLogger, "orderrelay stopped");
    utils::shutdownLogging();
    return status;
}
