/*
 * Sets up one script run from the host's parameters, serves the host's calls on it and takes it
 * down. The constructor derives the main quote series, fills the context from it and enters the
 * request id in the shared cache; the destructor silences the output, clears the cache entries
 * that are still this run's and cancels the refresh timer. The back test and the quote subscriber
 * are held by the run, its context and the cache alike, so each has one setter that updates them
 * together. The run mode is shown from the flags these calls leave, so it is right only once they
 * are made.
 */
#include "python/strategon.h"

#include "enginelog.h"
#include "engineloops.h"
#include "python/processmodules.h"
#include "python/pythoncachedata.h"
#include "utils/Log.h"

#include <boost/make_shared.hpp>
#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kTickMetaId = 3000;
constexpr int kKLineMetaId = 3001;
constexpr int kSecondMetaId = 1803;  // a period of exactly one second is read as this kind
// In milliseconds, as the period parameter is; compared for equality, so 2000 is not read as this
// kind.
constexpr int64_t kSecondPeriodMs = 1000;
constexpr int kTickDataType = 2;

}  // namespace

// The refresh strand and timer are bound to g_workLoop, which therefore has to outlive the run.
Strategon::Strategon(const RPCFormulaParam& param)
    : m_pCacheData(PythonCacheData::instance()),
      m_strFilePath(param.m_strFilePath),
      m_strRequestId(param.m_strRequestId),
      m_strFileIOPolicy(fileIOPolicyName()),
      m_nDividendType(param.m_nDividendType),
      m_nDataDemand(param.m_nDataDemand),
      m_pStdIoRedirect(boost::make_shared<PythonStdIoRedirect>()),
      m_pMetaResult(std::make_shared<RPCFormulaMetaResult>()),
      m_pResult(std::make_shared<RPCFormulaResult>()),
      m_bTradeFuncEnabled(param.m_bTradeFuncEnabled),
      m_mapFormulaArgs(param.m_mapFormulaArgs),
      m_strProductCode(param.m_strProductCode),
      m_pSyncCache(boost::make_shared<CPythonSyncCache>()),
      m_pRefreshStrand(std::make_shared<boost::asio::io_context::strand>(g_workLoop)),
      m_pRefreshTimer(boost::make_shared<boost::asio::deadline_timer>(g_workLoop)),
      m_nRefreshInterval(param.m_nRefreshInterval),
      m_nHistoryKeep(param.m_nHistoryKeep),
      m_nRunMode(param.m_nRunMode) {
    // The period is tested before the data type: 1000 gives kind 1803 even for data type 2, and
    // its stored period is 0. Otherwise data type 2 gives 3000 and the rest 3001, both with the
    // period as given, such as 60000.
    if (param.m_nPeriod == kSecondPeriodMs) {
        m_nMainMetaId = kSecondMetaId;
        m_mainMeta = {param.m_strMarket, param.m_strCode, m_nMainMetaId, 0};
    } else {
        m_nMainMetaId = param.m_nDataType == kTickDataType ? kTickMetaId : kKLineMetaId;
        m_mainMeta = {param.m_strMarket, param.m_strCode, m_nMainMetaId, param.m_nPeriod};
    }
    m_nMainTickLike = (m_nMainMetaId == kTickMetaId || m_nMainMetaId == kSecondMetaId) ? 1 : 0;
    KD_LOG_INFO(engineLogger(), "[Strategon] Strategon construct, reqid = {}", m_strRequestId);

    importProcessModules();

    ContextInfo& context = m_contextInfo;
    context.market = param.m_strMarket;
    context.stockcode = param.m_strCode;
    context.meta_id = m_nMainMetaId;
    // Taken from the main series, not from the parameter, so a one-second run has 0 here. The
    // period name below is worked out from this field and has to follow it.
    context.period_ms = m_mainMeta.m_nPeriod;
    context.dividend_code = m_nDividendType;
    context.period = context.millisecondsToPeriod(context.period_ms, -1);
    context.dividend_type = context.dividendTypeName(m_nDividendType);
    context.data_demand = m_nDataDemand;
    context.start = "-1";
    context.end = "-1";
    context.request_id = m_strRequestId;
    context.do_back_test = false;
    context.fund_name = utf8ToGbkCopy(param.m_strCode);
    context.link_fund_name = utf8ToGbkCopy(param.m_strProductCode);

    m_pCacheData->addFormula(m_strRequestId);
    // A guard that cannot be installed now is tried again, and fails the run, at the script's load.
    std::string guardFailure;
    importHook(guardFailure);
}

Strategon::~Strategon() {
    KD_LOG_INFO(engineLogger(), "[Strategon] Strategon destruct, reqid = {}", m_strRequestId);
    // A flush still pending delivers nothing to the host. Never waits: the host may drop its last
    // reference from inside its own output callback.
    m_pStdIoRedirect->releaseCallback();
    // A run destroyed without a stop would otherwise leave its back-test object in the cache for
    // good; an entry that another run has registered under the same id since is left alone.
    if (m_bSyncRun || (m_pBackTest && m_pCacheData->getBackTest(m_strRequestId) == m_pBackTest))
        m_pCacheData->removeRequests(m_strRequestId);
    // Only now, since the test above compares this pointer with the cache's entry.
    m_pBackTest.reset();
    boost::system::error_code error;
    // The overload with an error code does not throw; an exception leaving a destructor would end
    // the process.
    m_pRefreshTimer->cancel(error);
    if (error)
        KD_LOG_ERROR(engineLogger(), "[Strategon] cancel refresh timer failed, reqid = {}, error: {}", m_strRequestId,
                     error.message());
    // The Python members post their release to the work thread when this is another thread.
}

int64_t Strategon::getTimetag(int n) {
    // The lock is recursive, so a thread that already holds it can call this without blocking
    // itself.
    boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
    return m_contextInfo.getBarTimetag(n);
}

int Strategon::subscribeTradingRecoder(TradingRecordCallback callback) {
    // Connected, an empty callback would fail every later report on the work thread; thrown, the
    // refusal would reach into the host.
    if (!callback) {
        KD_LOG_WARN(engineLogger(), "Subscribe Trading Record refused: empty callback, requestId = {}", m_strRequestId);
        return -1;
    }
    const int id = m_nTradingRecordSubscriptionCount++;
    // Connected before the earlier records are copied: the other way round, a record reported
    // between the two steps could reach the subscriber by neither path.
    m_tradingRecordSignal.connect(id, callback);
    TradingRecords sentSoFar;
    {
        // Held for the copy alone. The callback runs outside it, so a slow one does not hold up a
        // writer of the records.
        boost::shared_lock<boost::shared_mutex> lock(m_tradingRecordsLock);
        sentSoFar = m_vecTradingRecords;
    }
    callback(m_strRequestId, sentSoFar);
    KD_LOG_INFO(engineLogger(), "Subscribe Trading Record, requestId = {}, subID = {}", m_strRequestId, id);
    return id;
}

void Strategon::enableTradeFunc() {
    KD_LOG_INFO(engineLogger(), "Strategon::enableTradeFunc requestID:{}", m_strRequestId);
    m_bTradeFuncEnabled = true;
}

void Strategon::disableTradeFunc() {
    KD_LOG_INFO(engineLogger(), "Strategon::disableTradeFunc requestID:{}", m_strRequestId);
    m_bTradeFuncEnabled = false;
}

void Strategon::setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> subscriber) {
    // Stored atomically to match the atomic load in getQuoteSubscriber; a plain access to this
    // pointer beside them would be a data race.
    std::atomic_store(&m_pQuoteSubscriber, subscriber);
    m_contextInfo.quote_subscriber.set(subscriber);
    m_pCacheData->setQuoteSubscriber(subscriber);
    if (m_pBackTest) m_pBackTest->setQuoteSubscriber(subscriber);
}

std::shared_ptr<quoter::IQuoteSub> Strategon::getQuoteSubscriber() { return std::atomic_load(&m_pQuoteSubscriber); }

void Strategon::showRunMode() {
    // A back test is shown as such whatever the trade flag and run mode say.
    if (m_contextInfo.do_back_test) {
        sendOutputInfo("start back test mode", STD_DATA_INFO);
        KD_LOG_INFO(engineLogger(), "start back test mode, reqid = {}", m_strRequestId);
        return;
    }
    // Run mode 0 with trading disabled reads [quote]start simulation mode; any other run mode with
    // trading enabled reads [trade]start trading mode.
    const std::string text =
        fmt::format("[{}]start {} mode", m_nRunMode != 0 ? "trade" : "quote", m_bTradeFuncEnabled ? "trading" : "simulation");
    sendOutputInfo(text, STD_DATA_INFO);
    KD_LOG_INFO(engineLogger(), "{}, reqid = {}", text, m_strRequestId);
}

// Drops a module and its submodules from sys.modules, so that the next import runs their code
// afresh. Objects already taken from them live on. The caller must hold the interpreter lock.
void Strategon::purgeModule(const std::string& name) {
    if (!Py_IsInitialized()) return;
    // PySys_GetObject lends its reference, so the wrapper has to take one of its own.
    py::dict modules = py::reinterpret_borrow<py::dict>(PySys_GetObject("modules"));
    // The dot keeps the match to the package: purging foo takes foo.bar along but leaves foobar.
    const std::string packagePrefix = name + ".";
    // Walks a copy of the keys, because a dict must not change size while it is iterated.
    for (const py::handle key : py::list(modules.attr("keys")())) {
        // sys.modules accepts keys of any hashable type, and the cast below would throw on one
        // that is not text.
        if (!py::isinstance<py::str>(key)) continue;
        const std::string moduleName = key.cast<std::string>();
        if (moduleName == name || moduleName.compare(0, packagePrefix.size(), packagePrefix) == 0) modules.attr("pop")(key);
    }
}

void Strategon::setBackTest(std::shared_ptr<BackTest> backTest) {
    m_contextInfo.do_back_test = true;
    m_pBackTest = backTest;
    m_contextInfo.back_test = backTest;
    if (backTest) {
        applyBackTestParam(backTest->getBackTestParam());
        // Set after the parameters are applied, so it holds whatever they contain.
        m_nHistoryKeep = 0;
    }
    // Comes last because the move empties the argument; the lines above still copy from it.
    m_pCacheData->registerBackTest(m_strRequestId, std::move(backTest));
}

}  // namespace se
