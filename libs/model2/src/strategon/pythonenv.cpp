#include "pythonenv.h"

#include "enginelog.h"
#include "engineloops.h"
#include "errortext.h"
#include "interpreterconfig.h"
#include "interpretersetup.h"
#include "python/pythoncachedata.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <codecvt>
#include <future>
#include <locale>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The runtime folder as last given to setRuntimePath, absolute and with "/" separators.
std::string g_runtimePathText;

// setRuntimePath and initEnv change process-wide state; the host may call them from any thread.
std::mutex g_envMutex;
bool g_envStarted = false;
int g_envResult = -1;

// Texts convert between the host's wide characters and UTF-8; an unconvertible text becomes empty.
std::wstring_convert<std::codecvt_utf8<wchar_t>> makeConverter() {
    return std::wstring_convert<std::codecvt_utf8<wchar_t>>(std::string(), std::wstring());
}

// createStrategon's task on "python_work_thread": the strategy of one run and, for a back-test
// run, its back-test object. A failure is logged and gives an empty pointer; nothing of it leaves
// the work thread, where the Python error it may carry must also be released.
std::shared_ptr<se::IFormula> makeFormula(const se::RPCFormulaParam& param) {
    std::string failure = "the interpreter is not initialised";
    if (Py_IsInitialized()) {
        try {
            auto strategy = std::make_shared<se::Strategon>(param);
            if (param.m_pBackTestParam) {
                auto backTest = std::make_shared<se::BackTest>(param.m_pBackTestParam);
                backTest->setFormula(strategy);
                strategy->setBackTest(std::move(backTest));
            }
            return strategy;
        } catch (...) {
            failure = se::currentErrorText();
        }
    }
    KD_LOG_ERROR(se::engineLogger(), "createStrategon failed, reqid = {}: {}", param.m_strRequestId, failure);
    return nullptr;
}

}  // namespace

extern "C" {

void setRuntimePath(const wchar_t* home) {
    if (home == nullptr || *home == L'\0') {
        KD_LOG_ERROR(se::engineLogger(), "set Python Runtime Home Path == empty");
        return;
    }
    std::lock_guard<std::mutex> lock(g_envMutex);
    auto converter = makeConverter();
    boost::system::error_code error;
    const boost::filesystem::path absolute = boost::filesystem::system_complete(converter.to_bytes(home), error);
    g_runtimePathText = absolute.generic_string();
    KD_LOG_INFO(se::engineLogger(), "set Python Runtime Home:{}, err:{}", g_runtimePathText, error.message());
    // Extension modules are found through the module path; the loader needs no extra folder here.
    se::configureRuntimeHome(converter.from_bytes(g_runtimePathText));
}

int initEnv() {
    std::lock_guard<std::mutex> lock(g_envMutex);
    // One interpreter and one thread per loop for the whole process: a second call repeats nothing.
    if (g_envStarted) return g_envResult;
    g_envStarted = true;
    se::startEngineThreads();
    g_envResult = se::runOnLoop<int>(g_workLoop, se::interpreterSetup);
    return g_envResult;
}

std::shared_ptr<se::IFormula> createStrategon(const se::RPCFormulaParam& param) {
    if (g_workThreadId == 0) {
        // Without the engine's threads nothing would ever run the task.
        KD_LOG_ERROR(se::engineLogger(), "createStrategon failed, reqid = {}: initEnv has not run", param.m_strRequestId);
        return nullptr;
    }
    return se::runOnLoop<std::shared_ptr<se::IFormula>>(g_workLoop, [&param] { return makeFormula(param); });
}

se::PythonCacheData* getCacheInstance() { return se::PythonCacheData::instance(); }

void registerUnsubscribeFormula() {}

bool waitForEngineQueues(int64_t limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (boost::asio::io_service* loop : {&g_callbackLoop, &g_workLoop, &g_tradeLoop}) {
        if (loop->get_executor().running_in_this_thread()) return false;
        // Queued behind everything the loop holds now, it runs once all of that has.
        auto reached = std::make_shared<std::promise<void>>();
        std::future<void> done = reached->get_future();
        boost::asio::post(*loop, [reached] { reached->set_value(); });
        if (done.wait_until(deadline) != std::future_status::ready) return false;
    }
    return true;
}

void setPyCacheAlternativeTickEnabled(bool enabled) { se::PythonCacheData::instance()->setAlternativeTickEnabled(enabled); }

}  // extern "C"
