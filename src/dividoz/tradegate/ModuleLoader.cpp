/*
 * Turns a module key into a running broker module and passes requests to it. A load goes from the
 * Lua script to parsed settings, from there to a shared library and its factory, and then through
 * a fixed wiring order: engine, init, server creation, loop, status getter, server registration,
 * server start. A step that fails fills in a reason and gives an empty handle, which loadModule
 * hands to its caller. The module map is touched only under m_moduleLock, while doRequest works on
 * the item it is given and takes no lock.
 */
#include "ModuleLoader.h"

#include "luaconfig.h"
#include "net/RPCEngine.h"
#include "net/RPCResponse.h"
#include "net/RPCServer.h"
#include "net/WireFormat.h"
#include "utils/Configuration.h"
#include "utils/KDError.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>

#include <dlfcn.h>

#include <cerrno>
#include <exception>
#include <vector>

namespace broker {
namespace {

const char* const kConfigScript = "../config/config.lua";
// A library name that is never loaded, whatever the configuration says.
const char* const kDisabledLibrary = "RiDizizi";

typedef IBrokerModule* (*ModuleFactory)();

boost::shared_ptr<utils::Configuration> parsedSettings(const std::string& text, bool& parsed) {
    auto settings = boost::make_shared<utils::Configuration>("", true);
    parsed = settings->parse(text);
    return settings;
}

// The text of the exception being handled. Call only inside a catch block.
std::string currentErrorText() {
    // Rethrowing the current exception lets one set of handlers sort it by type for the catch-all
    // blocks below; a KDError with text "timeout" and id 12 becomes "timeout (12)".
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (const utils::KDError& e) {
        return e.errorMsg() + " (" + std::to_string(e.errorID()) + ")";
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

// m_log reads m_options rather than the parameter, which has been moved from by then; that needs
// m_options to stay declared ahead of m_log in the class.
ModuleLoader::ModuleLoader(net::RPCEngine& engine, boost::weak_ptr<const IStatusSource> statusSource,
                           LoaderOptions options)
    : m_engine(engine),
      m_statusSource(std::move(statusSource)),
      m_options(std::move(options)),
      m_log(m_options.log ? m_options.log : gateLoadLog()) {}

boost::shared_ptr<TModuleItem> ModuleLoader::loadModule(const std::string& moduleKey, std::string* failure) {
    boost::unique_lock<boost::shared_mutex> lock(m_moduleLock);
    // operator[] creates an empty entry for a new key. The reference stays valid through the load
    // because the exclusive lock is held and map nodes do not move.
    boost::shared_ptr<TModuleItem>& entry = m_modules[moduleKey];
    if (entry && entry->module) return entry;
    std::string reason;
    entry = load(moduleKey, reason);
    if (entry) return entry;
    if (failure) *failure = reason;
    // The caller still gets an empty handle; the item without module is seen only through
    // findModule.
    if (m_options.keepFailedItem) entry = boost::make_shared<TModuleItem>(nullptr);
    return {};
}

boost::shared_ptr<TModuleItem> ModuleLoader::findModule(const std::string& moduleKey) const {
    boost::shared_lock<boost::shared_mutex> lock(m_moduleLock);
    const auto found = m_modules.find(moduleKey);
    return found == m_modules.end() ? boost::shared_ptr<TModuleItem>() : found->second;
}

ModuleLoader::LoadedModules ModuleLoader::loadedModules() const {
    LoadedModules loaded;
    boost::shared_lock<boost::shared_mutex> lock(m_moduleLock);
    // Copying the handles out lets the caller work on them after the lock is released, and keeps
    // those items alive meanwhile.
    for (const auto& entry : m_modules)
        if (entry.second && entry.second->module) loaded.push_back(entry);
    return loaded;
}

void ModuleLoader::getModuleName(std::string& name, const std::string& listValue) {
    std::vector<std::string> parts;
    utils::split(parts, listValue, "_");
    if (parts.size() >= 2) name = parts[0];
}

boost::shared_ptr<TModuleItem> ModuleLoader::load(const std::string& moduleKey, std::string& failure) {
    // Module key "7_9000" is looked up in the script as "1_7_9000".
    const std::string configurationKey = "1_" + moduleKey;
    luabase::LuaConfig script;  // read again for every load, so a fixed script counts at the next login
    script.init(kConfigScript);
    bool parsed = false;
    // Settings that do not parse stay empty, and the checks below end the load.
    const auto settings = parsedSettings(script.getConfig("getBrokerConfig", configurationKey), parsed);

    m_log->loading();
    const std::string folder = settings->read("broker", "module_path");
    m_log->modulePath(folder);
    const std::string listValue = settings->read("modules", "broker_modules_list");
    m_log->moduleList(listValue);
    if (folder.empty() || listValue.empty()) {
        failure = "module path or list is empty, check the configuration file";
        return {};
    }
    m_log->loadingModule(listValue);

    const std::string confFile = settings->read(listValue, "conf_file");
    m_log->configureFile(listValue, confFile);
    // Without a conf_file the module shares the broker settings object, so the writes below and in
    // createModule land in both. With one it gets an object of its own, and text that does not
    // parse ends the load.
    boost::shared_ptr<utils::Configuration> moduleSettings = settings;
    if (!confFile.empty()) {
        moduleSettings =
            parsedSettings(script.getConfig("getBrokerModuleConfig", confFile, configurationKey), parsed);
        if (!parsed) {
            failure = "failed to load configure file " + confFile;
            return {};
        }
    }
    // The switch is copied across so that init finds it even when the module's settings come from
    // conf_file.
    const int textConversion = settings->readInt("broker", "gbk_2_utf8", 0);
    m_nTextConversion = textConversion;
    moduleSettings->write("connection", "gbk_2_utf8", textConversion);

    std::string libraryName;
    getModuleName(libraryName, listValue);
    if (m_options.refuseDisabledLibrary && libraryName == kDisabledLibrary) {
        m_log->disabled(libraryName);
        failure = "module " + libraryName + " is disabled";
        return {};
    }
    // List value "Foo_x" and folder "/opt/m" give "/opt/m/Foo.so".
    const std::string path = folder + "/" + libraryName + ".so";
    // Cleared first because dlopen need not set errno, and an old value would otherwise be logged
    // as this load's error.
    errno = 0;
    // RTLD_NOW makes an unresolved function fail here instead of at its first call during a
    // request. RTLD_LOCAL keeps this library's symbols from serving libraries loaded later, which
    // export the same factory name.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Read at once, before another dl call can replace the text.
    const char* loaderError = library ? nullptr : dlerror();
    m_log->lastError(library ? 0 : errno);
    if (!library) {
        m_log->loadFailed(libraryName, path + ": " + (loaderError ? loaderError : ""));
        failure = "failed to load module lib dynamically";
        return {};
    }
    return createModule(library, libraryName, settings, moduleSettings, failure);
}

boost::shared_ptr<TModuleItem> ModuleLoader::createModule(
    void* library, const std::string& libraryName, const boost::shared_ptr<utils::Configuration>& settings,
    const boost::shared_ptr<utils::Configuration>& moduleSettings, std::string& failure) {
    const auto factory = reinterpret_cast<ModuleFactory>(dlsym(library, "createBrokerModuleInstance"));
    boost::shared_ptr<IBrokerModule> module;
    std::string factoryError;
    try {
        if (factory) module.reset(factory());
    } catch (...) {
        factoryError = currentErrorText();
    }
    // A factory that gives no object is as good as none.
    if (!module) {
        m_log->noFactory(libraryName, factoryError);
        failure = "failed to get broker instance";
        return {};
    }
    try {
        module->setRPCEngine(&m_engine);
        if (m_options.writeCommonMode) moduleSettings->write("common", "mode", 2);
        if (!module->init(moduleSettings)) {
            m_log->initFailed(libraryName, "");
            failure = "init error";
            return {};
        }
        // Created only after init succeeded, so a refused module leaves no server behind. The tag
        // comes from the broker settings even when the module has a configuration of its own.
        const boost::shared_ptr<net::RPCServer> server = m_engine.createRPCServer(settings->read("server", "tag"), "");
        module->setIoService(m_engine.getIoServicePtr());
        // Weakly held: a module thread may ask after the program's server object is gone.
        const boost::weak_ptr<const IStatusSource> source = m_statusSource;
        module->setStatusGetter([source]() {
            const auto alive = source.lock();
            return alive ? alive->getStatusList() : std::vector<bson::BSONObj>();
        });
        module->setRPCServer(server);
        auto item = boost::make_shared<TModuleItem>(module);
        item->loop = m_engine.getIoServicePtr();
        // Started last, so the module has its loop, status getter and registrations in place
        // before the server runs.
        server->start(true);
        m_log->succeeded(libraryName);
        return item;
    } catch (...) {
        // Nothing of a load may throw into the login handler: the module is dropped instead.
        const std::string text = currentErrorText();
        m_log->initFailed(libraryName, text);
        failure = "init error: " + text;
        // The library stays mapped, so the destructor code is still there when the module is
        // released on return.
        return {};
    }
}

void ModuleLoader::doRequest(boost::shared_ptr<TModuleItem> item, const std::string& function,
                             const std::string& accountKey, const bson::BSONObj& params, long long seq,
                             boost::shared_ptr<net::NetConnection> connection) {
    if (!item || !item->module) return;
    try {
        item->module->request(function, accountKey, params, seq, connection);
        return;
    } catch (...) {
        const std::string text = currentErrorText();
        KD_LOG_ERROR(g_KDStdLogger, ">>> module request {0} of {1} seq: {2} threw: {3}", function, accountKey, seq,
                     text);
        bson::BSONObjBuilder error;
        error.append("error", "broker module error: " + text);
        // The result document is empty, the text travels in the error document, and the caller's
        // seq ties the reply to its request.
        net::sendRPCResponse(bson::BSONObj(), error.obj(), seq, connection, net::FRAME_REPLY, 0);
    }
}

}  // namespace broker
