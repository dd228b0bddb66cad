/*
 * Gives tests direct access to one strategy's private state, so that a test can prepare data, run
 * a single internal step and look at the outcome without a whole script run. The wrapper holds
 * just a reference and forwards to the strategy on the calling thread; the timer and subscription
 * members take the strategy's own locks, the rest leave threading to the caller. The free
 * functions below build on it: they take the script module's namespace, put the context object in
 * it as C, and evaluate or execute Python text there on the work thread.
 */
#pragma once
// The tests' view of a strategy's internals: its queues, records and senders, which scripts reach
// only through the module functions and the bar loop.
#include "enginetest.h"
#include "python/strategon.h"

#include <boost/thread/locks.hpp>
#include <pybind11/eval.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace se {

class StrategonTestAccess {
public:
    // The strategy must outlive this object. Tests often build it as a temporary: the references
    // it hands out point into the strategy, not into the wrapper, so they stay valid after the
    // temporary is gone.
    explicit StrategonTestAccess(Strategon& strategy) : m_s(strategy) {}

    // The accessors declared auto& return the strategy's own container without a lock, so a test
    // can fill or clear it as well as read it.
    auto& passorders() { return m_s.m_mapPassorderArgs; }
    auto& algoPassorders() { return m_s.m_mapAlgoPassorderArgs; }
    auto& smartAlgoPassorders() { return m_s.m_mapSmartAlgoPassorderArgs; }
    auto& orders() { return m_s.m_mapOrderArgs; }
    auto& backtestPassorders() { return m_s.m_mapBacktestPassorderArgs; }
    auto& tradingRecordSignal() { return m_s.m_tradingRecordSignal; }
    Strategon::TradingRecords tradingRecords() { return m_s.m_vecTradingRecords; }
    auto& groupResults() { return m_s.m_mapGroupResults; }
    auto& productNetValues() { return m_s.m_mapProductNetValues; }
    int historyKeep() const { return m_s.m_nHistoryKeep; }
    const boost::shared_ptr<PythonStdIoRedirect>& outputRedirect() { return m_s.m_pStdIoRedirect; }
    void setFinished() { m_s.m_bFinished = true; }
    bool finished() const { return m_s.m_bFinished; }
    // Dereferences the pointer unchecked, so the strategy must already have its cache. A test may
    // change fields or assign a whole fresh cache, and the next merge works on that.
    CPythonSyncCache& syncCache() { return *m_s.m_pSyncCache; }
    static uint64_t metaKey(const quoter::TSMetaInfo& meta) { return Strategon::metaKey(meta); }
    // Uses the same key function as metaKey, which makes it the key of the main meta's entry in
    // the cache's regions and bar counts.
    uint64_t mainMetaKey() const { return Strategon::metaKey(m_s.m_mainMeta); }
    void setSyncRun(bool sync) { m_s.m_bSyncRun = sync; }
    void countRequestedMeta(const quoter::TSMetaInfo& meta) { m_s.countRequestedMeta(meta); }
    void mergeHistory(const quoter::QuoterRecords& records) { m_s.mergeHistory(records); }
    void mergeRealtime(const quoter::QuoterRecords& records) { m_s.mergeRealtime(records); }
    void mergeSupplement(const quoter::QuoterRecords& records) { m_s.mergeSupplement(records); }
    void updateBarCount() { m_s.updateBarCount(); }
    const std::string& moduleName() const { return m_s.m_strModuleName; }
    const std::string& scriptName() const { return m_s.m_strScriptName; }
    const std::string& fileIOPolicy() const { return m_s.m_strFileIOPolicy; }
    // The script's Python objects; "python_work_thread".
    const WorkThreadObject& module() const { return m_s.m_pyModule; }
    const WorkThreadObject& pyContext() const { return m_s.m_pyContext; }
    const WorkThreadObject& resumeContextInfo() const { return m_s.m_pyResumeContextInfo; }
    const WorkThreadObject& beforeInit() const { return m_s.m_pyBeforeInit; }
    const WorkThreadObject& init() const { return m_s.m_pyInit; }
    const WorkThreadObject& afterInit() const { return m_s.m_pyAfterInit; }
    const WorkThreadObject& handlebar() const { return m_s.m_pyHandlebar; }
    const WorkThreadObject& stop() const { return m_s.m_pyStop; }

    void doPassorder() { m_s.doPassorder(); }
    void doOrder() { m_s.doOrder(); }
    void doSmartAlgoPassorder() { m_s.doSmartAlgoPassorder(); }
    void doBacktestPassorder() { m_s.doBacktestPassorder(); }
    void doConditionOrder() { m_s.doConditionOrder(); }
    void keepLastBarPassorders() { m_s.keepLastBarPassorders(); }
    auto& lastBarPassorders() { return m_s.m_mapLastBarPassorderArgs; }
    // One bar run; "python_work_thread".
    int runBar(int index) { return m_s.runBar(index); }
    void showRunMode() { m_s.showRunMode(); }
    static void purgeModule(const std::string& name) { Strategon::purgeModule(name); }

    // The data requests; "python_work_thread".
    const std::map<quoter::TSMetaInfo, int64_t>& dataSubscriptions() const { return m_s.m_mapDataSubscriptions; }
    void doOnData(int historyArrived, int type, const quoter::QuoterRecords& records, const quoter::TSMetaInfo& meta) {
        m_s.doOnData(historyArrived, type, records, meta);
    }
    const quoter::TSMetaInfo& mainMeta() const { return m_s.m_mainMeta; }

    // The results and back-test settings.
    void buildResults() { m_s.buildResults(); }
    const std::vector<std::string>& seriesOrder() const { return m_s.m_vecSeriesOrder; }
    void sendFormulaResult(int firstBar, int dataType) { m_s.sendFormulaResult(firstBar, dataType); }
    void genRealtimeResult(std::shared_ptr<RPCFormulaInstantResult>& record, int bar) { m_s.genRealtimeResult(record, bar); }
    void setFirstResultSent(bool sent) { m_s.m_bFirstResultSent = sent; }
    void applyBackTestParam(std::shared_ptr<BackTestParam> param) { m_s.applyBackTestParam(std::move(param)); }
    void syncBackTestParam() { m_s.syncBackTestParam(); }
    void loadProductGroupResults() { m_s.loadProductGroupResults(); }

    // The timers and quote subscriptions; any thread.
    std::vector<std::shared_ptr<PyTimer>> pollingTimers() {
        // Returns a copy made under the lock. The caller walks it unlocked, and the shared
        // pointers keep its timers alive even if the strategy drops them meanwhile.
        std::lock_guard<std::mutex> lock(m_s.m_timersLock);
        return m_s.m_vecPollingTimers;
    }
    std::map<int, std::shared_ptr<v2::PyTimer>> pyTimers() {
        std::lock_guard<std::mutex> lock(m_s.m_timersLock);
        return m_s.m_mapPyTimers;
    }
    void addSubscription(int64_t id, boost::shared_ptr<Subscription> subscription) {
        // Takes the lock exclusively because the map changes. An id already in the map gets its
        // subscription replaced, not a second entry.
        boost::unique_lock<boost::shared_mutex> lock(m_s.m_subscriptionsLock);
        m_s.m_mapSubscriptions[id] = std::move(subscription);
    }
    size_t subscriptionCount() {
        // A shared lock is enough for reading. The count can be out of date on return if another
        // thread is adding or dropping subscriptions.
        boost::shared_lock<boost::shared_mutex> lock(m_s.m_subscriptionsLock);
        return m_s.m_mapSubscriptions.size();
    }
    // The position filter's memory of pushed positions; the position handler's thread.
    size_t lastPositionPushCount() const { return m_s.m_lastPositionPush.size(); }
    // Whether script code of the strategy runs at the moment.
    bool scriptRunning() const { return m_s.m_formulaLock.isHeld(); }

private:
    Strategon& m_s;
};

}  // namespace se

// The strategy's script module namespace, with C set to the script's context object.
// "python_work_thread".
inline pybind11::dict scriptScope(se::Strategon& strategy) {
    se::StrategonTestAccess access(strategy);
    // This is the module's live dictionary, not a copy: names assigned by a test's statements stay
    // in the module and are seen by the script's functions and by later calls.
    pybind11::dict scope = access.module().get().attr("__dict__");
    // Set anew on each call, so it overwrites a module global of the same name.
    scope["C"] = access.pyContext().get();
    return scope;
}

// The value of a Python expression in the script's namespace (scriptScope), evaluated on
// "python_work_thread".
template <class T>
T evalInScript(se::Strategon& strategy, const std::string& expression) {
    // The cast to T happens inside the work-thread call, so for a plain C++ type such as int or
    // std::string no Python object reaches the calling thread.
    return onWork<T>([&] { return pybind11::eval(expression, scriptScope(strategy)).cast<T>(); });
}

// Executes Python statements in the script's namespace (scriptScope) on "python_work_thread".
inline void execInScript(se::Strategon& strategy, const std::string& statements) {
    // With one dictionary given, it serves as both globals and locals, so assignments and function
    // definitions land at module level.
    onWork([&] { pybind11::exec(statements, scriptScope(strategy)); });
}
