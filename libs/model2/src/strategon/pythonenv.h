#pragma once
// The C entry points of the strategy engine library, exported by name. A host loads one engine
// library (the 3.12 or the 3.6 build) and calls, in this order: setRuntimePath, initEnv once, then
// createStrategon once per strategy run; getCacheInstance and setPyCacheAlternativeTickEnabled at
// any time after loading.
#include <cstdint>
#include <memory>
#include <string>

#define STRATEGON_EXPORT __attribute__((visibility("default")))

namespace se {
class IFormula;
struct RPCFormulaParam;
class PythonCacheData;
}  // namespace se

extern "C" {

// Prepares the interpreter's home and module path from the folder of the Python runtime, made
// absolute. A null or empty folder is logged and refused, and the earlier configuration stays.
// Each call starts the configuration afresh; after initEnv only the 3.6 build still applies one
// (its module path, to the running interpreter).
STRATEGON_EXPORT void setRuntimePath(const wchar_t* home);

// Starts the engine's four threads and sets up the interpreter on "python_work_thread": 0 when the
// interpreter is ready, -1 otherwise. Blocks until the set-up has run. A later call starts nothing
// and returns the first call's result. Throws boost::thread_resource_error when a thread cannot be
// started.
STRATEGON_EXPORT int initEnv();

// Builds the strategy object of one run on "python_work_thread" and waits for it; with back-test
// parameters the strategy gets its back-test object. Empty when the strategy cannot be built
// (initEnv has not run or failed, or the construction raised): the failure is logged. Must not be
// called on "python_work_thread".
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"  // called by C++ hosts only, by name
#endif
STRATEGON_EXPORT std::shared_ptr<se::IFormula> createStrategon(const se::RPCFormulaParam& param);
#ifdef __clang__
#pragma clang diagnostic pop
#endif

// The process-wide market-data cache; the same pointer from the library's load on.
STRATEGON_EXPORT se::PythonCacheData* getCacheInstance();

// Accepts the host's registration and keeps nothing: the host stops strategies through their own
// unsubscribe.
STRATEGON_EXPORT void registerUnsubscribeFormula();

// Sets the cache's alternative-tick switch.
STRATEGON_EXPORT void setPyCacheAlternativeTickEnabled(bool enabled);
// Returns once the engine has run what its queues held: the trade pushes and replies on
// "python_callback_thread" queued at the call, then the script work on "python_work_thread"
// queued by then (those callbacks among it), then the order sends on "python_trade_thread" that
// work queued. A host calls it to know that everything it delivered has reached the scripts.
// False when limitMs passes first (the queues run on) or when called on one of the engine's
// threads, which would wait for itself.
STRATEGON_EXPORT bool waitForEngineQueues(int64_t limitMs);
// Drops every output series that call_vba cached for the strategy run of the request id; the
// host calls it once it has stopped the run. Any thread, also while a call_vba runs.
STRATEGON_EXPORT void eraseCallVbaDataCache(const std::string& requestId);

}  // extern "C"
