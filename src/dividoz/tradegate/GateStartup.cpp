/*
 * Sets up a gateway program's log file, engine settings and start banner. initGateLogging()
 * belongs first, since lines logged before it do not reach the program's own file.
 */
#include "GateStartup.h"

#include "luaconfig.h"
#include "utils/Configuration.h"
#include "utils/Log.h"

#include <boost/make_shared.hpp>
#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/pool.h>

namespace broker {

void initGateLogging(const std::string& program) {
    utils::initLogging("../config/log4cxx.properties");
    const auto file = log4cxx::cast<log4cxx::FileAppender>(log4cxx::Logger::getRootLogger()->getAppender(LOG4CXX_STR("file")));
    // Without a root appender "file" that is a file appender, the properties stay in force
    // unchanged.
    if (!file) return;
    LOG4CXX_DECODE_CHAR(path, "../logs/" + program + ".log");
    file->setFile(path);
    log4cxx::helpers::Pool pool;
    // setFile() only stores the name; the appender switches to the new file when its options are
    // activated.
    file->activateOptions(pool);
}

boost::shared_ptr<utils::Configuration> readEngineSettings(luabase::LuaConfig& script, const std::string& function) {
    auto settings = boost::make_shared<utils::Configuration>("", true);
    // Parses the text the script function returned, not a file.
    settings->parse(script.getConfig(function));
    return settings;
}

void logBanner(const std::string& title, const char* buildStamp) {
    const std::string stars = "************************************";
    KD_LOG_INFO(g_KDStdLogger, "");
    KD_LOG_INFO(g_KDStdLogger, "{0}", stars);
    KD_LOG_INFO(g_KDStdLogger, "{0}", title);
    KD_LOG_INFO(g_KDStdLogger, "***** {0} *****", buildStamp);
    KD_LOG_INFO(g_KDStdLogger, "{0}", stars);
    KD_LOG_INFO(g_KDStdLogger, "");
}

}  // namespace broker
