// Starting a run for the host, the data requests of a run and the arrival of their data.
#include "enginelog.h"
#include "engineloops.h"
#include "function/pyfunction.h"
#include "python/pythoncachedata.h"
#include "python/pythoniowrapper.h"
#include "python/strategon.h"
#include "utils/DateTime.h"
#include "utils/Log.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/locks.hpp>

#include <algorithm>
#include <exception>
#include <limits>

namespace se {
namespace {

// Starts a strategy run and carries market data into it, in one of two modes. An asynchronous run
// posts a task that loads the script, initialises it and subscribes to its series, whose data
// arrives later through onData. A synchronous run posts a similar task but blocks the host until
// it ends, and queries each series directly. Both modes meet in doOnData, which merges the main
// series into m_pSyncCache under m_resultsLock and then resumes the run. They also share
// m_mapDataSubscriptions, where a series already present is not requested again.
constexpr int kSecondMetaId = 1803;
constexpr int kLargestCount = std::numeric_limits<int>::max();
const char* const kSyncFieldText = "3";

// Data back types of an arrival.
constexpr int kBackHistory = 0;
constexpr int kBackUpdate = 1;
constexpr int kBackRealtime = 2;
constexpr int kBackSupplement = 3;

// Gives 0 for an empty batch. The first or last record must not be null, which onData ensures by
// dropping empty ones before it logs the region.
int64_t timeOf(const quoter::QuoterRecords& records, bool last) {
    if (records.empty()) return 0;
    return utils::millisecondsToTime((last ? records.back() : records.front())->time);
}

}  // namespace

// Returns without waiting for the posted task, so the result is m_bFirstResultSent as it stands at
// that moment. The last two parameters are not used.
bool Strategon::runFormula(quoter::TimeSeq start, quoter::TimeSeq end, int, std::string) {
    const std::string key = scriptKey();
    // Cleared before the post, because doOnData reads it to choose between posting the next step
    // and running it in place.
    m_bSyncRun = false;
    std::shared_ptr<Strategon> self = shared_from_this();  // std::bad_weak_ptr for an unowned strategy
    boost::asio::post(g_workLoop, [self, key, start, end] { self->runFormulaTask(key, start, end); });
    return m_bFirstResultSent;
}

// A failed load or a non-zero init ends the run before any data is requested. The result of
// requestData is not read, so afterInit follows in either case.
void Strategon::runFormulaTask(const std::string& key, quoter::TimeSeq start, quoter::TimeSeq end) {
    if (!loadRunScript(key)) return;
    if (init() != 0) return;
    requestData(m_mainMeta.m_strCode, m_mainMeta.m_strMarket, start, end);
    afterInit();
}

bool Strategon::runFormulaSync(quoter::TimeSeq start, quoter::TimeSeq end, int, std::string) {
    // Held from here until the wait releases it. The task sets its done flag under the same mutex,
    // so that cannot fall between the reset below and the wait.
    std::unique_lock<std::mutex> lock(m_syncLock);
    m_bSyncRun = true;
    std::shared_ptr<Strategon> self = shared_from_this();  // std::bad_weak_ptr for an unowned strategy
    m_bSyncTaskDone = false;
    // The wait below has no timeout, so this task needs a thread of g_workLoop other than the
    // calling one; otherwise the host would never wake.
    boost::asio::post(g_workLoop, [self, start, end] { self->runFormulaSyncTask(start, end); });
    // The predicate makes a spurious wake-up wait on, and a task that ended before the wait began
    // return at once.
    m_syncDone.wait(lock, [this] { return m_bSyncTaskDone; });
    return m_bFirstResultSent;
}

void Strategon::runFormulaSyncTask(quoter::TimeSeq start, quoter::TimeSeq end) {
    // Wakes the waiting host on every path, also when a step throws.
    struct WakeHost {
        Strategon& strategy;
        ~WakeHost() {
            {
                // The inner scope frees the mutex before the notify, so the woken host can take it
                // at once. The posted lambda's self keeps the strategy alive until this destructor
                // is done.
                std::lock_guard<std::mutex> lock(strategy.m_syncLock);
                strategy.m_bSyncTaskDone = true;
            }
            strategy.m_syncDone.notify_all();
        }
    } wakeHost{*this};
    try {
        // Returning early still wakes the host, through the guard's destructor.
        if (!loadRunScript(scriptKey()) || init() != 0) return;
        requestDataSync(m_mainMeta.m_strCode, m_mainMeta.m_strMarket, start, end,
                        static_cast<quoter::DividType>(m_nDividendType), m_nMainMetaId);
        afterInit();
    } catch (const std::exception& error) {
        // The exception ends here instead of leaving through the work loop, and the run is marked
        // as finished.
        m_bFinished = true;
        KD_LOG_ERROR(engineLogger(), "runFormulaSync failed, reqid = {}, error: {}", m_strRequestId, error.what());
    } catch (...) {
        m_bFinished = true;
        KD_LOG_ERROR(engineLogger(), "runFormulaSync failed, reqid = {}, Unknown error", m_strRequestId);
    }
}

// Common start of both request paths. The arguments fill only range ends still at 0: a context
// start of 500 stays 500 when 900 is passed, while 0 becomes 900. A stopped strategy gets false,
// with its main series left unchanged.
bool Strategon::beginRequest(const std::string& code, const std::string& market, quoter::TimeSeq start,
                             quoter::TimeSeq end) {
    showRunMode();
    ContextInfo& context = m_contextInfo;
    if (context.request_start == 0) context.request_start = start.m_nTime;
    if (context.request_end == 0) context.request_end = end.m_nTime;
    if (m_bStopped) return false;
    // doOnData compares arrivals with m_mainMeta under this lock, so the main series must be set
    // under it too.
    boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
    m_mainMeta = {market, code, m_nMainMetaId, context.period_ms};
    m_pSyncCache->mainPeriod = context.period_ms;
    return true;
}

bool Strategon::requestData(const std::string& code, const std::string& market, quoter::TimeSeq start,
                            quoter::TimeSeq end) {
    if (!beginRequest(code, market, start, end)) return false;
    const ContextInfo& context = m_contextInfo;
    {
        boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
        m_pSyncCache->tickLike = m_nMainTickLike;
        m_pSyncCache->startTime = context.request_start;
    }
    // The first tick is called directly with a default error code, which means no error: a refresh
    // is due at once and the timer starts. An interval of 0 leaves the timer off.
    if (m_nRefreshInterval != 0) onRefreshTick(boost::system::error_code());
    PythonIOWrapper::instance().setTarget(m_pStdIoRedirect);
    try {
        forEachUniverseStock([this, &context](const std::string& stockMarket, const std::string& stockCode) {
            subscribeData(stockMarket, stockCode, m_nMainMetaId, context.period_ms);
        });
        // The main series is subscribed after the universe, and forEachUniverseStock leaves it
        // out, so it is asked for once.
        subscribeData(market, code, m_nMainMetaId, context.period_ms);
    } catch (...) {
        reportScriptFailure();
    }
    return false;
}

// Unlike requestData, this starts no refresh timer. Each sendRequestSync delivers its data before
// returning, so the universe stocks have been stored by the time the main series arrives and
// drives the run.
bool Strategon::requestDataSync(const std::string& code, const std::string& market, quoter::TimeSeq start,
                                quoter::TimeSeq end, quoter::DividType dividType, int metaId) {
    if (!beginRequest(code, market, start, end)) return false;
    const ContextInfo& context = m_contextInfo;
    PythonIOWrapper::instance().setTarget(m_pStdIoRedirect);
    try {
        forEachUniverseStock([&](const std::string& stockMarket, const std::string& stockCode) {
            sendRequestSync(stockCode, stockMarket, context.period_ms, kSyncFieldText, dividType, metaId);
        });
        sendRequestSync(code, market, context.period_ms, kSyncFieldText, dividType, metaId);
    } catch (...) {
        reportScriptFailure();
        return false;
    }
    return true;
}

void Strategon::forEachUniverseStock(const std::function<void(const std::string&, const std::string&)>& request) {
    // A copy: a request may run script code (a synchronous run's bars) that changes the universe.
    const std::vector<std::string> universe = m_contextInfo.universe;
    for (const std::string& stock : universe) {
        std::string market;
        std::string code;
        // A stock that cannot be split or has no market is skipped without a message.
        if (!splitStockCode(stock, market, code) || market.empty()) continue;
        if (market == m_mainMeta.m_strMarket && code == m_mainMeta.m_strCode) continue;  // requested last
        request(market, code);
    }
}

// Only series of the main period are limited to the requested range; another period gets the
// widest one. The count is the largest int, so the times set the limit.
quoter::TRegionInfo Strategon::requestRegion(int64_t period) const {
    const ContextInfo& context = m_contextInfo;
    if (period != context.period_ms) return {quoter::TimeSeq::TIME_START2, quoter::TimeSeq::TIME_LASTED, kLargestCount};
    return {quoter::TimeSeq{context.request_start, 0}, quoter::TimeSeq{context.request_end, 0}, kLargestCount};
}

void Strategon::subscribeData(const std::string& market, const std::string& code, int metaId, int64_t period) {
    const quoter::TSMetaInfo meta{market, code, metaId, period};
    if (m_mapDataSubscriptions.count(meta) != 0) return;
    {
        boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
        // Counted before subscribing, so data arriving while the subscribe call still runs finds
        // the series already counted.
        countRequestedMeta(meta);
    }
    // The cache keeps the strategy alive as long as it holds the callback.
    std::shared_ptr<Strategon> self = shared_from_this();
    CacheDataCallback callback = [self, meta](int historyArrived, int dataBackType, const quoter::QuoterRecords& records) {
        self->onData(historyArrived, dataBackType, records, meta);
    };
    m_mapDataSubscriptions[meta] =
        m_pCacheData->subscribeData(meta, requestRegion(period), m_nDataDemand, std::move(callback), m_strRequestId);
}

// Queries one series on the calling thread, stores the result and passes it to doOnData before
// returning. The result is 0 for a duplicate as well. Without a subscriber the code is used as
// given and the run goes on with no records.
int64_t Strategon::sendRequestSync(std::string code, std::string market, int64_t period, std::string fieldText,
                                   quoter::DividType dividType, int metaId) {
    const std::shared_ptr<quoter::IQuoteSub> subscriber = getQuoteSubscriber();
    if (!subscriber)
        KD_LOG_ERROR(engineLogger(), "sendRequestSync without a quote subscriber, reqid = {}, code = {}.{}",
                     m_strRequestId, code, market);
    const std::string requestCode = subscriber ? subscriber->normalizeCode(market, code) : code;
    const quoter::TSFieldInfo field{market, requestCode, metaId, fieldText, period};
    const quoter::TSMetaInfo meta{field.m_strMarket, field.m_strCode, field.m_nMetaId, field.m_nPeriod};
    if (m_mapDataSubscriptions.count(meta) != 0) return 0;
    if (meta.m_nPeriod == m_contextInfo.period_ms) {
        boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
        countRequestedMeta(meta);
    }
    // Marked as synchronous: the stop releases it with removeSyncCallback, never as a cache sequence.
    m_mapDataSubscriptions[meta] = PythonCacheData::kSyncSequence;

    auto request = std::make_shared<quoter::TSMRequest>();
    request->m_meta = meta;
    request->m_bRequest = true;
    request->m_strRequestId = m_strRequestId;
    request->m_nDividType = dividType;
    request->m_fields.push_back(field);
    request->m_region = requestRegion(period);
    m_pCacheData->convertTSMRequestPtr(request);
    m_pCacheData->removeSyncCallback(meta);

    quoter::QuoterRecords records;
    if (subscriber) subscriber->queryData(meta, request->m_region, records, request->m_nDividType);
    int dataBackType = kBackHistory;
    if (records.empty()) {
        KD_LOG_INFO(engineLogger(), "data is empty, reqid = {}, meta = {}", m_strRequestId, meta.getKey());
        // An empty answer travels as realtime data, so doOnData skips the history merge and the
        // backtest bar refresh but still resumes the run.
        dataBackType = kBackRealtime;
    }
    {
        boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
        // Marked here because the realtime branch of doOnData, taken for an empty answer, does not
        // mark the series as arrived.
        m_pSyncCache->arrivedKeys.insert(metaKey(meta));
    }
    // Stored first, since doOnData may continue the run in place, before it returns.
    m_pCacheData->storeData(dataBackType, records, meta);
    // The 1 for historyArrived keeps doOnData from skipping the run in run mode 1.
    doOnData(1, dataBackType, records, meta);
    return 0;
}

// Entry for data from the cache subscriptions. It drops empty records, may turn a repeated
// realtime record into an update, and hands the batch to doOnData.
void Strategon::onData(int historyArrived, int dataBackType, const quoter::QuoterRecords& arrived,
                       const quoter::TSMetaInfo& meta) {
    if (m_nMainMetaId == kSecondMetaId && m_pBackTest) return;
    // The time line reads every record's time: records the source left empty are dropped here.
    quoter::QuoterRecords kept;
    const bool hasEmpty = std::any_of(arrived.begin(), arrived.end(), [](const auto& record) { return !record; });
    if (hasEmpty) std::copy_if(arrived.begin(), arrived.end(), std::back_inserter(kept), [](const auto& r) { return r; });
    // The batch is copied only if it holds an empty record; otherwise this refers to the caller's
    // own.
    const quoter::QuoterRecords& records = hasEmpty ? kept : arrived;

    int type = dataBackType;
    if (records.size() == 1 && dataBackType == kBackRealtime) {
        boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
        const int64_t time = records.front()->time;
        // emplace leaves an existing time untouched and reports that, which separates a first
        // record from a later one. Single realtime records with times 100, 100 and 160 go on as
        // types 2, 1 and 2. The test is for equality, so an earlier time also counts as new.
        const auto inserted = m_mapLastSingleTimes.emplace(metaKey(meta), time);
        if (!inserted.second) {
            if (inserted.first->second == time) {
                // The record only updates the bar already held.
                KD_LOG_INFO(engineLogger(), "convert datatype reqid: {},datatype: {} ,", m_strRequestId, kBackRealtime);
                type = kBackUpdate;
            } else {
                inserted.first->second = time;
            }
        }
    }
    KD_LOG_DEBUG(engineLogger(), "{}: data received, historyArrived={} databacktype:{} metadatas:{}",
                 "se::Strategon::onData", historyArrived, dataBackType, records.size());
    if (m_bStopped) return;
    // Tests the type as received, so a realtime record converted to an update is still logged.
    if (dataBackType != kBackUpdate)
        KD_LOG_INFO(engineLogger(), "data return, reqid: {}, meta: {}, data size: {},data type: {}, region: {}-{}",
                    m_strRequestId, meta.getKey(), records.size(), dataBackType, timeOf(records, false),
                    timeOf(records, true));
    doOnData(historyArrived, type, records, meta);
}

void Strategon::doOnData(int historyArrived, int dataBackType, const quoter::QuoterRecords& records,
                         const quoter::TSMetaInfo& meta) {
    if (m_bStopped) return;
    bool isMain = false;
    {
        // Covers the merge only and is released before the run continues, so this hold does not
        // span continueRun.
        boost::lock_guard<boost::recursive_mutex> lock(m_resultsLock);
        const bool main = meta == m_mainMeta;
        switch (dataBackType) {
            case kBackHistory: {
                m_pSyncCache->arrivedKeys.insert(metaKey(meta));
                // Keeps the newest records: with m_nHistoryKeep at 500, a main history of 800
                // loses its first 300. A value of 0 or less keeps them all.
                const bool trim = m_nHistoryKeep > 0 && records.size() > static_cast<size_t>(m_nHistoryKeep) &&
                                  meta.m_nPeriod == m_mainMeta.m_nPeriod;
                if (main) {
                    if (trim)
                        mergeHistory(quoter::QuoterRecords(records.end() - m_nHistoryKeep, records.end()));
                    else
                        mergeHistory(records);
                    isMain = true;
                    refreshBacktestBars();
                }
                break;
            }
            case kBackUpdate:
                if (!main) return;  // an update of another series resumes nothing
                isMain = true;
                break;
            case kBackRealtime:
                if (main) {
                    mergeRealtime(records);
                    isMain = true;
                }
                // Data of another series is not merged here, but it still resumes the run, with
                // isMain false.
                break;
            case kBackSupplement:
                if (main) {
                    mergeSupplement(records);
                    isMain = true;
                    refreshBacktestBars();
                }
                break;
            default:
                break;
        }
    }
    // Checked after the merge, so in run mode 1 data that comes before the history is complete
    // stays in the cache without resuming the run.
    if (m_nRunMode == 1 && historyArrived == 0) {
        kdStdLogNew(engineLogger(), utils::LOG_INFO, "Strategon::doOnData skip, historyArrived:%d, requestID:%s",
                    historyArrived, m_strRequestId.c_str());
        return;
    }
    if (m_bSyncRun) {
        // Runs on the calling thread, so the synchronous task, and the host waiting for it, ends
        // only after this step.
        continueRun(dataBackType, isMain);
        return;
    }
    std::shared_ptr<Strategon> self = shared_from_this();
    // Posted, so the data callback returns without waiting for the run.
    boost::asio::post(g_workLoop, [self, dataBackType, isMain] { self->continueRun(dataBackType, isMain); });
}

// Called with m_resultsLock held, after a merge of history or supplement data, because the
// backtest bars depend on the times in the cache.
void Strategon::refreshBacktestBars() {
    if (m_pBackTest) m_pBackTest->getBacktestStartEndBar(m_pSyncCache->times, m_nBacktestStartBar, m_nBacktestEndBar);
}

// Marks a refresh as due and arms the one-shot timer again, so each tick schedules the next. The
// handler goes through the strand, so timer ticks do not overlap.
void Strategon::onRefreshTick(const boost::system::error_code& error) {
    // A cancelled timer, or a stopped strategy: no further tick, and the strategy is let go.
    if (error || m_bStopped) return;
    m_bRefreshDue = true;
    // The interval is in seconds. Widening it before the multiplication avoids int overflow:
    // 3,000,000 seconds become 3,000,000,000 ms, beyond a 32-bit int.
    m_pRefreshTimer->expires_from_now(boost::posix_time::milliseconds(int64_t{m_nRefreshInterval} * 1000));
    std::shared_ptr<Strategon> self = shared_from_this();
    m_pRefreshTimer->async_wait(boost::asio::bind_executor(
        *m_pRefreshStrand, [self](const boost::system::error_code& tickError) { self->onRefreshTick(tickError); }));
}

}  // namespace se
