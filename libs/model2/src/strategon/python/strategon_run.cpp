// The script's rhythm after a load: initialisation, the bar loop and stop.
#include "enginelog.h"
#include "motorlib/DataRequest.h"
#include "python/processmodules.h"
#include "python/pythoniowrapper.h"
#include "python/scriptguard.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <boost/functional/hash.hpp>
#include <boost/thread/locks.hpp>
#include <pybind11/eval.h>

#include <algorithm>
#include <exception>
#include <string>

namespace py = pybind11;

namespace se {
namespace {

// Drives a loaded script through its init functions, its bars and its stop function. Arriving data
// enters continueRun, which extends the bar times and picks the range; run executes that range bar
// by bar and sends the result. Two positions link the calls: the cache's cursor says how far the
// data has been run, and run_position says at which bar the next run begins. Script code runs
// under the formula lock with Python output directed to this strategy. A failure in a script
// function sets m_bFinished, except in the stop function, where it is just reported.
constexpr int kBarDone = 1;
// The failure codes tell a caller of runBar what was thrown: a Python error, another C++
// exception, or something of unknown type. The bar loop in run ignores them.
constexpr int kBarPythonError = -1262;
constexpr int kBarError = -1269;
constexpr int kBarUnknownError = -1275;
// Bars logged at each end of a run of bars.
constexpr int kLoggedEdgeBars = 5;

// Data back types of an arrival and the real data types of a run of bars.
constexpr int kBackHistory = 0;
constexpr int kBackUpdate = 1;
constexpr int kBackRealtime = 2;
constexpr int kBackSupplement = 3;
constexpr int kRealHistory = 0;
constexpr int kRealRealtime = 1;
constexpr int kRealUpdate = 2;

// The two numberings cross over: arrival 1 (update) becomes 2 and arrival 2 (realtime) becomes 1,
// so passing one where the other is expected swaps the two cases. History 0 and supplement 3 both
// become 0, and a value outside the four counts as an update.
int realDataTypeOf(int dataType) {
    if (dataType == kBackHistory || dataType == kBackSupplement) return kRealHistory;
    if (dataType == kBackRealtime) return kRealRealtime;
    return kRealUpdate;
}

}  // namespace

// The order of the fields is part of the key: combining them in another order gives a different
// hash, and a lookup in barCounts would miss entries stored under this one.
uint64_t Strategon::metaKey(const quoter::TSMetaInfo& meta) {
    size_t seed = 0;
    boost::hash_combine(seed, meta.m_strMarket);
    boost::hash_combine(seed, meta.m_strCode);
    boost::hash_combine(seed, meta.m_nMetaId);
    boost::hash_combine(seed, meta.m_nPeriod);
    return seed;
}

void Strategon::callScriptFunction(const WorkThreadObject& function) {
    if (!function) return;
    // Straight through the interpreter's fast call: no argument tuple is built, which is most of
    // a bar's own cost when handlebar does little.
    PyObject* const callable = function.get().ptr();
    // The empty first slot belongs to the offset flag below: it lets the callee overwrite the
    // place in front of the arguments for a moment, for example to put a bound method's self there
    // without copying.
    PyObject* arguments[2] = {nullptr, m_pyContext.get().ptr()};
#if PY_VERSION_HEX >= 0x03090000
    PyObject* const result = PyObject_Vectorcall(callable, arguments + 1, 1 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
#else
    PyObject* const result = _PyObject_FastCall(callable, arguments + 1, 1);
#endif
    // A null result means that a Python exception is pending; error_already_set takes it over, so
    // the interpreter's error state is clear while the C++ handlers run.
    if (result == nullptr) throw py::error_already_set();
    // The call returned a new reference. The script's return value is not used, so it is dropped
    // here and would leak otherwise.
    Py_DECREF(result);
}

// The swap empties the thread's record while taking the name, so one refusal is purged once and a
// later failure without a refused module does nothing here.
void Strategon::purgeRefusedModule() {
    std::string name;
    name.swap(pyguard::threadState().refusedModule);
    if (!name.empty()) purgeModule(name);
}

// Call it from inside a catch block: the bare throw raises the current exception again to sort it
// by type, and with none active it would terminate the process.
std::string Strategon::reportScriptFailure() {
    try {
        throw;
    } catch (const py::error_already_set& error) {
        const std::string text = fetchError(error, false);
        DataRequest::sendMessage(kScriptErrorMessage, text);
        sendOutputInfo(text, STD_DATA_ERROR);
        return text;
    } catch (const std::exception& error) {
        DataRequest::sendMessage(kScriptErrorMessage, error.what());
        sendOutputInfo(error.what(), STD_DATA_ERROR);
        return error.what();
    } catch (...) {
        sendOutputInfo("Unknown error", STD_DATA_ERROR);
    }
    return "Unknown error";
}

int Strategon::init() {
    boost::lock_guard<FormulaLock> lock(m_formulaLock);
    PythonIOWrapper::instance().setTarget(m_pStdIoRedirect);
    ContextInfo& context = m_contextInfo;
    try {
        callScriptFunction(m_pyBeforeInit);
        // The flag is up just while the script's init runs. If init throws, the line that lowers
        // it is skipped, which is why the failure path at the end lowers it again.
        context.in_init = true;
        callScriptFunction(m_pyInit);
        context.in_init = false;
        bindTradeCallBackFunc();
        // Starting at 0 makes the first history run begin at bar 0, which is also what makes run
        // clear the output series.
        context.run_position = 0;
        // A script that chose no universe gets its own instrument, so stockcode 000001 with market
        // SZ gives 000001.SZ.
        if (context.universe.empty()) context.universe.push_back(context.stockcode + "." + context.market);
        syncBackTestParam();
        startPollingTimer();
        loadProductGroupResults();
        return 0;
    } catch (const py::error_already_set& error) {
        KD_LOG_ERROR(engineLogger(), "init error:{}", fetchError(error, false));
    } catch (const std::exception& error) {
        // Not the script's own error (whose text and trace fetchError has put in the output), but
        // one of what init does for it, such as a refused run_time registration: the author sees
        // it only if the host and the output are told.
        KD_LOG_ERROR(engineLogger(), "init error:{}", error.what());
        DataRequest::sendMessage(kScriptErrorMessage, error.what());
        sendOutputInfo(error.what(), STD_DATA_ERROR);
    } catch (...) {
        KD_LOG_ERROR(engineLogger(), "init Unknown error");
    }
    m_bFinished = true;
    context.in_init = false;
    return 1;
}

int Strategon::afterInit() {
    boost::lock_guard<FormulaLock> lock(m_formulaLock);
    PythonIOWrapper::instance().setTarget(m_pStdIoRedirect);
    try {
        callScriptFunction(m_pyAfterInit);
        return 0;
    } catch (...) {
        reportScriptFailure();
        purgeRefusedModule();
    }
    m_contextInfo.in_init = false;
    m_bFinished = true;
    return 1;
}

// Decides whether an arrival allows a run and over which bars. The lock is recursive because the
// method calls itself at the end while still holding it.
void Strategon::continueRun(int dataType, bool isMain) {
    boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
    CPythonSyncCache& line = *m_pSyncCache;
    // A back test runs over its history only: updates and realtime records do not resume it.
    if (!line.historyMerged || (m_pBackTest && (dataType == kBackUpdate || dataType == kBackRealtime))) return;
    // Bars wait until all requested series have arrived: with three requested and two arrived it
    // returns, and the third arrival starts the run.
    if (static_cast<int>(line.arrivedKeys.size()) < line.requestedCount) {
        KD_LOG_INFO(engineLogger(), "run return, meta size: {}, data size: {}", line.requestedCount,
                    line.arrivedKeys.size());
        return;
    }
    // The end of the run is the last merged index, capped by the main series' entry if there is
    // one: a lastIndex of 9 and an entry of 7 give 7.
    int64_t pos = line.lastIndex;
    const auto mainCount = line.barCounts.find(metaKey(m_mainMeta));
    if (mainCount != line.barCounts.end()) pos = std::min<int64_t>(pos, mainCount->second);
    const bool refreshOfCurrentBar =
        isMain && line.cursor != -1 && (dataType == kBackUpdate || dataType == kBackRealtime);
    // With no new position there is nothing to run, unless the main series sent an update or
    // realtime record for the bar already reached.
    if (pos == line.cursor && !refreshOfCurrentBar) return;
    const int realDataType = realDataTypeOf(dataType);
    // Realtime bars merged before the history ran are not history: the history's run ends at its
    // own last bar, and those bars run as realtime after it (an order the script queued on the
    // last history bar goes out with the first of them).
    const bool realtimeFollows =
        realDataType == kRealHistory && line.cursor < line.historyLastIndex && line.historyLastIndex < pos;
    if (realtimeFollows) pos = line.historyLastIndex;

    ContextInfo& context = m_contextInfo;
    std::vector<int64_t>& bars = context.bar_timetags;
    const int64_t lastTime = static_cast<int64_t>(line.times.size()) - 1;
    // It starts at the cursor's own bar, not the one after, and a cursor of -1 starts at 0. The
    // comparison with the last time drops what is already there, so bar times appended here
    // strictly rise.
    for (int64_t i = std::max(line.cursor, 0); i <= std::min(pos, lastTime); ++i) {
        const int64_t time = line.times[static_cast<size_t>(i)];
        if (bars.empty() || bars.back() < time) bars.push_back(time);
    }
    context.time_tick_size.set(static_cast<int>(bars.size()));
    if (isMain && (dataType == kBackSupplement || dataType == kBackHistory)) {
        const auto historyEnd = realtimeFollows ? line.times.begin() + (pos + 1) : line.times.end();
        // A supplement replaces the whole list, because its times may lie before the last bar,
        // where the appending branch would pass over them.
        if (dataType == kBackSupplement || bars.empty()) {
            bars.assign(line.times.begin(), historyEnd);
        } else {
            const int64_t last = bars.back();
            for (auto time = line.times.begin(); time != historyEnd; ++time)
                if (*time > last) bars.push_back(*time);
        }
        context.time_tick_size.set(static_cast<int>(bars.size()));
    }

    // Realtime starts after the last bar run, while an update runs that bar again. Say history
    // ends at index 99 and realtime reaches 102: the first pass runs bars 0 to 99, then the nested
    // call begins at 99 + 1 and runs 100 to 102.
    const int beginPos = context.run_position + (realDataType == kRealRealtime ? 1 : 0);
    KD_LOG_INFO(engineLogger(),
                "Strategon::continueRun reqid:{}, pos:{}, beginpos:{}, isMain:{}, datatype:{}, realDataType:{}",
                m_strRequestId, pos, beginPos, isMain, dataType, realDataType);
    // While this is set, runBarOnTarget takes the last history bar as last_bar, although later
    // times are already merged.
    line.endsAtHistory = realtimeFollows;
    // When a refresh interval is set and not yet due, the cursor and run_position stay put, so the
    // skipped bars are picked up by a later run.
    if (m_nRefreshInterval == 0 || m_bRefreshDue) run(beginPos, realDataType, static_cast<int>(pos));
    line.endsAtHistory = false;
    // Realtime follows only if the history run got to its end; a stopped run leaves the cursor
    // behind. The nested call has a realtime type, so realtimeFollows is false there and it goes
    // no deeper.
    if (realtimeFollows && line.cursor == pos) continueRun(kBackRealtime, true);
}

void Strategon::run(int beginPos, int realDataType, int pos) {
    const auto stopped = [this] { return m_bStopped.load() || m_contextInfo.stop_requested.get(); };
    if (stopped()) {
        KD_LOG_INFO(engineLogger(), "formula has been unrequested, reqid = {}", m_strRequestId);
        return;
    }
    {
        // The lock covers the bars and the back test figures, and is released before the result is
        // sent.
        boost::lock_guard<FormulaLock> lock(m_formulaLock);
        PythonIOWrapper::instance().setTarget(m_pStdIoRedirect);
        try {
            m_contextInfo.arrived_data_type = realDataType;
            const int count = static_cast<int>(m_contextInfo.bar_timetags.size());
            if (beginPos == 0) {
                m_contextInfo.clearOutputSeries();
                KD_LOG_INFO(engineLogger(), "python run from 0 to {}: {}", count, m_strRequestId);
            }
            const bool logEdges = realDataType != kRealUpdate && !m_bSyncRun;
            for (int i = beginPos; i < count; ++i) {
                // Checked before each bar, so a stop takes effect between bars. This return leaves
                // the cursor unmoved and sends no result.
                if (stopped()) {
                    KD_LOG_INFO(engineLogger(), "formula has been unrequested, reqid = {}", m_strRequestId);
                    return;
                }
                // A run of 100 bars from 0 logs bars 0 to 4 and 95 to 99.
                if (logEdges && (i < beginPos + kLoggedEdgeBars || i >= count - kLoggedEdgeBars))
                    KD_LOG_INFO(engineLogger(), "begin to runonce, bar: {}, reqid: {}", i, m_strRequestId);
                runBarOnTarget(i);  // a failed bar finishes the strategy; the bars after it still run
            }
            if (m_nRefreshInterval != 0) m_bRefreshDue = false;
            // Moved once the loop is through, even if single bars failed, since runBarOnTarget
            // turns their exceptions into return codes.
            m_pSyncCache->cursor = pos;
            if (m_pBackTest) {
                KD_LOG_INFO(engineLogger(), "calc backtest index, reqid = {}", m_strRequestId);
                m_pBackTest->calcBacktestIndex();
                std::map<std::string, std::vector<double>> curves;
                m_pBackTest->getBacktestIndexValue(curves);
                paintBackTestIndex(curves);
            }
        } catch (const py::error_already_set& error) {
            m_bFinished = true;
            DataRequest::sendMessage(kScriptErrorMessage, fetchError(error, false));
        } catch (const std::exception& error) {
            m_bFinished = true;
            DataRequest::sendMessage(kScriptErrorMessage, error.what());
        } catch (...) {
            m_bFinished = true;
        }
    }
    if (m_contextInfo.last_bar && realDataType == kRealRealtime)
        KD_LOG_INFO(engineLogger(),
                    "run finished, meta size: {}, data size: {}, databacktype: {}, timeTick size: {}, reqid: {}",
                    m_pMetaResult->names.size(), m_pResult->timetags.size(), realDataType,
                    m_contextInfo.time_tick_size.get(), m_strRequestId);
    sendFormulaResult(beginPos, realDataType);
    m_bFirstResultSent = true;
}

int Strategon::runBar(int index) {
    PythonIOWrapper::instance().setTarget(m_pStdIoRedirect);
    return runBarOnTarget(index);
}

// Expects the output target to be set already: run sets it once for the whole loop, runBar for its
// single bar.
int Strategon::runBarOnTarget(int index) {
    ContextInfo& context = m_contextInfo;
    context.current_bar.set(index);
    // Running the same index again is not a new bar: indexes 7, 7, 8 after bar 6 give true, false,
    // true.
    context.new_bar = index != context.previous_bar;
    context.previous_bar = index;
    const std::vector<int64_t>& bars = context.bar_timetags;
    const std::vector<int64_t>& times = m_pSyncCache->times;
    const int64_t lastIndex = m_pSyncCache->endsAtHistory ? m_pSyncCache->historyLastIndex : m_pSyncCache->lastIndex;
    // Times are compared, not indexes, because the bar list leaves out repeated times: merged
    // times 10, 10, 20 make bars 10, 20, and bar 1 matches merged index 2.
    context.last_bar = index >= 0 && static_cast<size_t>(index) < bars.size() && lastIndex >= 0 &&
                       static_cast<size_t>(lastIndex) < times.size() &&
                       bars[static_cast<size_t>(index)] == times[static_cast<size_t>(lastIndex)];
    // Set before the range check and before any script code, so skipped and failed bars also move
    // the starting point of the next run.
    context.run_position = index;
    // A back test runs only the bars of its range.
    if (m_pBackTest && (index < m_nBacktestStartBar || index > m_nBacktestEndBar)) return kBarDone;
    try {
        m_bConditionOrder = false;
        try {
            keepLastBarPassorders();
            doPassorder();
            doOrder();
            doSmartAlgoPassorder();
        } catch (...) {
            // A commander that threw must not make the next bar send the same orders again.
            clearOrderQueues();
            throw;
        }
        // The queues must be emptied before handlebar, not after it: what handlebar queues now
        // stays for the next bar's call to send.
        clearOrderQueues();
        callScriptFunction(m_pyResumeContextInfo);
        callScriptFunction(m_pyHandlebar);
        if (m_bConditionOrder) doConditionOrder();
        doBacktestPassorder();
        return kBarDone;
    } catch (const py::error_already_set& error) {
        const std::string text = fetchError(error, false);
        purgeRefusedModule();
        DataRequest::sendMessage(kScriptErrorMessage, text);
        m_bFinished = true;
        return kBarPythonError;
    } catch (const std::exception& error) {
        DataRequest::sendMessage(kScriptErrorMessage, error.what());
        m_bFinished = true;
        return kBarError;
    } catch (...) {
        m_bFinished = true;
        return kBarUnknownError;
    }
}

// The order matters: the pending interrupt is used up, then the stop function runs, then the
// Python references go. A failing stop function is reported and the release still happens.
void Strategon::stop() {
    boost::lock_guard<FormulaLock> lock(m_formulaLock);
    PythonIOWrapper::instance().setTarget(m_pStdIoRedirect);
    try {
        py::exec("pass", importProcessModules().main.attr("__dict__"));
    } catch (const py::error_already_set&) {
        // The interrupt of the stop path, still pending for this thread, is raised here and
        // consumed, so that it does not break into the script's stop function.
    }
    // A further unsubscribe of the strategy interrupts the stop function, and only that.
    enterStopPhase(StopPhase::InStopCallback);
    try {
        callScriptFunction(m_pyStop);
    } catch (...) {
        reportScriptFailure();
    }
    enterStopPhase(StopPhase::CleaningUp);
    try {
        // Pointers are listed so that the loop resets the members themselves. A new member holding
        // a Python object belongs here too, or it keeps its reference beyond the stop.
        WorkThreadObject* const references[] = {
            &m_pyModule,        &m_pyBeforeInit,          &m_pyInit,           &m_pyAfterInit,
            &m_pyHandlebar,     &m_pyResumeContextInfo,   &m_pyStop,           &m_loginCallback,
            &m_accountCallback, &m_taskCallback,          &m_orderCallback,    &m_dealCallback,
            &m_positionCallback, &m_creditAccountCallback, &m_creditOpVolumeCallback, &m_orderErrorCallback,
            &m_pyContext};
        for (WorkThreadObject* reference : references) *reference = WorkThreadObject();
        m_contextInfo.tick_series.clear();
        std::lock_guard<std::mutex> timers(m_timersLock);
        m_mapPollingFuncs.clear();
        // Timers just let go of their Python functions here; runStopCleanup clears the timer maps
        // after this method returns and has freed m_timersLock.
        for (const auto& timer : m_mapPyTimers) timer.second->releaseFunc();
        boost::unique_lock<boost::shared_mutex> replies(m_creditOpVolumeLock);
        m_creditOpVolumeReplies.clear();
    } catch (...) {
        reportScriptFailure();
    }
}

}  // namespace se
