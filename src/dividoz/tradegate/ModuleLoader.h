#pragma once
// The broker modules of a gateway program: the module map from module key ("<platform id>_<broker
// id>") to loaded module, loading on first use as "../config/config.lua" says, and the hand-over
// of a request to a module.
//
// Locking: one reader/writer lock guards the map. loadModule holds it exclusively for a whole load
// (the script, the library, the module's init), so every other look-up waits for it; findModule
// takes the shared side. A key whose load failed keeps an empty entry (or an item without module)
// and is loaded again, from the script on, by its next loadModule. Entries are never removed,
// libraries never unloaded.
#include "IStatusSource.h"
#include "ModuleLoadLog.h"
#include "TModuleItem.h"

#include <bson/bson.hpp>

#include <boost/shared_ptr.hpp>
#include <boost/thread/shared_mutex.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace net {
class NetConnection;
class RPCEngine;
}  // namespace net

namespace utils {
class Configuration;
}

namespace broker {

// Where the two programs' loaders differ; the defaults are the gateway's.
struct LoaderOptions {
    // The gateway never loads one library name, whatever the configuration says; the relay loads any.
    bool refuseDisabledLibrary = true;
    // Whether [common] mode=2 goes into the module's configuration before its init.
    bool writeCommonMode = true;
    // A failed load stores an item without module (the relay) instead of an empty entry.
    bool keepFailedItem = false;
    // The load's lines; the gateway's (gateLoadLog) when empty.
    std::shared_ptr<const ModuleLoadLog> log;
};

class ModuleLoader {
public:
    typedef std::vector<std::pair<std::string, boost::shared_ptr<TModuleItem>>> LoadedModules;

    // engine: initialised and running; it creates each module's server and runs its loop, so it
    // must outlive the loader and the modules. statusSource answers the modules' status getters
    // while it lives.
    ModuleLoader(net::RPCEngine& engine, boost::weak_ptr<const IStatusSource> statusSource,
                 LoaderOptions options = LoaderOptions());
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // The stored item, loading the module first when the key has none; an empty handle when the
    // load fails, with the reason in *failure when given. Every step is logged (the options' log);
    // nothing throws.
    boost::shared_ptr<TModuleItem> loadModule(const std::string& moduleKey, std::string* failure = nullptr);
    // The stored handle (empty, or without module, after a failed load), or an empty handle for a
    // key never loaded.
    boost::shared_ptr<TModuleItem> findModule(const std::string& moduleKey) const;
    // The keys and items that hold a module, in key order.
    LoadedModules loadedModules() const;

    // The library name of a list value: its part before the first "_". A value without "_" leaves
    // name as passed (the callers pass it empty).
    static void getModuleName(std::string& name, const std::string& listValue);

    // Calls the item's module; does nothing for an empty item. What the module throws is logged
    // (ERROR) and answered on the connection with the networking library's error reply, so it
    // never reaches the loop that runs this.
    static void doRequest(boost::shared_ptr<TModuleItem> item, const std::string& function,
                          const std::string& accountKey, const bson::BSONObj& params, long long seq,
                          boost::shared_ptr<net::NetConnection> connection);

    // The [broker] "gbk_2_utf8" switch of the latest load that read it (0 before).
    int textConversion() const { return m_nTextConversion.load(); }

private:
    // The load itself, under the exclusive lock; the caller stores what it returns. Empty, with
    // the reason in failure, when any step fails.
    boost::shared_ptr<TModuleItem> load(const std::string& moduleKey, std::string& failure);
    // Creates, initialises and wires the module of the library.
    boost::shared_ptr<TModuleItem> createModule(void* library, const std::string& libraryName,
                                                const boost::shared_ptr<utils::Configuration>& settings,
                                                const boost::shared_ptr<utils::Configuration>& moduleSettings,
                                                std::string& failure);

    net::RPCEngine& m_engine;
    const boost::weak_ptr<const IStatusSource> m_statusSource;
    const LoaderOptions m_options;
    const std::shared_ptr<const ModuleLoadLog> m_log;
    std::atomic<int> m_nTextConversion{0};

    mutable boost::shared_mutex m_moduleLock;  // guards m_modules
    std::map<std::string, boost::shared_ptr<TModuleItem>> m_modules;
};

}  // namespace broker
