#pragma once
// One running Python strategy. The host obtains it from createStrategon and drives it only through
// the operations of se::IFormula, from threads of its own; everything that touches the script runs
// on "python_work_thread". The object is always owned by std::shared_ptr, and every task it posts
// to another thread holds a strong reference (shared_from_this). The host may drop its last
// reference on any thread: the destructor never waits for the work thread, and the Python objects
// the strategy holds are released there.
#include "motorlib/BackTest.h"
#include "motorlib/CSmartAlgoParam.h"
#include "motorlib/IFormula.h"
#include "motorlib/RPCFormulaParam.h"
#include "motorlib/TradeCommander.h"
#include "python/contextinfo.h"
#include "python/formulalock.h"
#include "python/orderaccount.h"
#include "python/orderarguments.h"
#include "python/pytimer.h"
#include "python/pythonstdioredirect.h"
#include "python/pythonsynccache.h"
#include "python/subscription.h"
#include "python/v2_pytimer.h"
#include "python/workthreadobject.h"
#include "quoter/QuoterAllData.h"
#include "quoter/QuoterBase.h"
#include "quoter/DividType.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSMetaInfo.h"

#include <pybind11/pybind11.h>

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/io_context_strand.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace se {

class PythonCacheData;
struct QuickSendTexts;  // the log texts of one kind of immediate send

class Strategon : public IFormula, public std::enable_shared_from_this<Strategon> {
public:
    // The host message code of a failure of script code.
    static constexpr int kScriptErrorMessage = 23;
    using TradingRecords = std::vector<std::shared_ptr<PassorderArguments>>;

    // On "python_work_thread", holding the interpreter lock. The first strategy of the process
    // imports sys, traceback and __main__ and keeps them for the process; a failed import leaves
    // the constructor with pybind11::error_already_set.
    explicit Strategon(const RPCFormulaParam& param);
    // Any thread; never throws and never waits for the work thread.
    ~Strategon() override;
    Strategon(const Strategon&) = delete;
    Strategon& operator=(const Strategon&) = delete;

    // se::IFormula, in slot order.
    bool runFormula(quoter::TimeSeq start, quoter::TimeSeq end, int, std::string) override;
    bool runFormulaSync(quoter::TimeSeq start, quoter::TimeSeq end, int, std::string) override;
    // The last full output; an empty record before the first. Under m_resultsLock.
    std::shared_ptr<RPCFormulaMetaResult> getMetaResult() override;
    std::shared_ptr<RPCFormulaResult> getResult() override;
    // Marks the strategy stopped; nothing of it reaches the script any more.
    void unsubscribe() override;
    // The time of bar n: the first bar for n < 0, the last for n at or past the count, 0 without
    // bars. Under m_resultsLock, which the bar loop holds while it extends the bars.
    int64_t getTimetag(int n) override;
    int64_t reserved7() override { return 0; }
    bool reserved8() override { return false; }
    int64_t reserved9() override { return 0; }
    int64_t reserved10() override { return 0; }
    std::vector<int64_t> reserved11() override { return {}; }
    std::string reserved12() override { return {}; }
    std::shared_ptr<void> reserved13() override { return {}; }
    // Connects the callback to the trading-record reports and at once hands it every record sent
    // so far (also none); a report sent meanwhile may reach it twice. Ids count from 0. An empty
    // callback is refused: -1, nothing connected.
    int subscribeTradingRecoder(TradingRecordCallback callback) override;
    void reserved15(std::shared_ptr<void>) override {}
    void reserved16() override {}
    // In a back test the back-test object's; otherwise one per bar of the last full output (an
    // empty record for a bar without one). Under m_resultsLock.
    std::vector<std::shared_ptr<RPCGroupResult>> getGroupResult() override;
    // total: the number of bars; position: -1 after a failure, total once stopped, else the
    // number of bars run so far.
    void getProgress(int& position, int& total) override;
    // Ids count from 1 and are never reused.
    int subscribeResult(FullResultCallback onFull, InstantResultCallback onInstant) override;
    void unsubscribeResult(int id) override;
    std::string reserved21() override { return {}; }
    std::string getMarket() override { return m_contextInfo.market; }
    std::string getStockCode() override { return m_contextInfo.stockcode; }
    std::string getRequestId() override { return m_strRequestId; }
    std::string reserved25() override { return {}; }
    int getPeriodInt() override { return static_cast<int>(m_mainMeta.m_nPeriod); }
    int64_t getPeriod() override { return m_mainMeta.m_nPeriod; }
    void enableTradeFunc() override;
    void disableTradeFunc() override;
    // Order sending is enabled and the strategy is not stopped.
    bool isRequested() override { return m_bTradeFuncEnabled.load() && !m_bStopped.load(); }
    // Hands the subscriber to the context, the cache and, in a back test, the back-test object.
    void setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> subscriber) override;
    std::shared_ptr<quoter::IQuoteSub> getQuoteSubscriber() override;
    std::vector<quoter::TimeSeq> getTimetags() override;
    // Passes a text straight to the host's output callback, logging it on "KDFormulaOutputFile";
    // nothing at all before the host registered one.
    void sendOutputInfo(const std::string& text, EStdDataInfoLevel level) override;
    int getCurrentBar() override { return m_contextInfo.current_bar.get(); }
    int getDividendType() override { return m_nDividendType; }
    int getMetaId() override { return m_nMainMetaId; }
    int getDataInfoLevel() override;
    // From now on the script's output (level 0, in blocks) and the context's notices reach the
    // callback, each logged on "KDFormulaOutputFile".
    void registerStdIOCallback(StdIOCallback callback) override;
    int64_t periodToMilliseconds(const std::string& periodName) override {
        return m_contextInfo.periodToMilliseconds(periodName);
    }
    int dividendTypeCode(const std::string& name) override { return m_contextInfo.dividendTypeCode(name); }

    // Attaches the back-test object of a back-test run: the context becomes a back test, the
    // object's parameters reach the context and the cache knows it under the request id. On
    // "python_work_thread", before the run starts.
    void setBackTest(std::shared_ptr<BackTest> backTest);
    // The attached back-test object; empty outside a back test.
    std::shared_ptr<BackTest> getBackTest() const { return m_pBackTest; }
    // The context handed to the script; "python_work_thread".
    ContextInfo& getContextInfo() { return m_contextInfo; }
    // The formula name: the script's file name without its folder and ".py"; empty before loading.
    const std::string& getFormulaName() const { return m_strScriptName; }
    // The script's context object around the context; empty before loading. "python_work_thread".
    const WorkThreadObject& getPyContext() const { return m_pyContext; }
    // The strategy's output buffer, where the script's output goes while the shared Python output
    // points at it (PythonIOWrapper::setTarget).
    boost::weak_ptr<PythonStdIoRedirect> outputTarget() const { return m_pStdIoRedirect; }

    // Orders of the module functions, queued for the next bar run. All run on "python_work_thread"
    // inside a script call and take no lock. The live kinds queue only on the last bar (otherwise
    // an INFO skip line) and split the account text first: a "#" after its "@" raises
    // std::out_of_range with the queue unchanged. A key already queued keeps its record, whose
    // fields the call overwrites (the algorithm text stays the first call's; the smart-algorithm
    // parameter is the last call's).
    void setPassorderArguments(const std::string& key, int opType, int orderType, const std::string& accountText,
                               const std::string& orderCode, int prType, double modelPrice, double modelVolume,
                               int64_t extraId, const std::string& strategyName);
    void setAlgoPassorderArguments(const std::string& key, int opType, int orderType, const std::string& accountText,
                                   const std::string& orderCode, int prType, double modelPrice, double modelVolume,
                                   const std::string& strategyName, const std::string& algoParam);
    void setSmartAlgoPassorderArguments(const std::string& key, int opType, int orderType,
                                        const std::string& accountText, const std::string& orderCode, int prType,
                                        double modelPrice, double modelVolume, const std::string& strategyName,
                                        boost::shared_ptr<CSmartAlgoParam> smartParam);
    // Back tests: on every bar, the account text kept whole, no extra fields; sent after handlebar.
    void setBacktestPassorderArguments(const std::string& key, int opType, int orderType, const std::string& accountID,
                                       const std::string& orderCode, int prType, double modelPrice,
                                       double modelVolume, const std::string& strategyName);
    // Place orders of the module function order, on every bar.
    void setOrderArguments(const std::string& key, int opType, int orderType, const std::string& orderCode,
                           const std::string& orderParam);
    // Hands the order at once to the back-test object (which must exist): no record, no report.
    void passorderToBacktest(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                             int prType, double modelPrice, double modelVolume, const std::string& strategyName);

    // Stock-option combination requests: each makes a record of its own kind (1091 make, with the
    // legs' bare codes joined by "/"; 1092 release), sends the request to the host's commander
    // while isRequested (sentFlag 1 then, with or without a commander) and reports the record
    // whatever happened. 1 / true when the request reached a commander, else 0 / false. The
    // caller's thread; takes m_tradingRecordsLock for the history.
    int makeOptionCombination(const int combType, std::vector<std::pair<std::string, int>> legs, double volume,
                              const std::string& accountID, const std::string& strategyName,
                              const std::string& extraText);
    bool releaseOptionCombination(const std::string& accountID, const std::string& accountType,
                                  const std::string& comId, int count, const std::string& strategyName,
                                  const std::string& extraText);

    // do_order: after the script's handlebar of this bar the condition-order step runs.
    // "python_work_thread", inside a script call.
    void armConditionOrder() { m_bConditionOrder = true; }

    // Immediate sends: with checkLastBar off the last bar, an INFO line and nothing else; otherwise
    // the account text is split (a "#" after its "@" raises std::out_of_range, nothing posted), a
    // new record is built and its send posted to "python_trade_thread", where it goes to the host's
    // commander (never to a back test) unless the strategy stopped meanwhile, and is reported.
    // "python_work_thread", inside a script call.
    void setQuickPassorderArguments(const std::string& key, int opType, int orderType, const std::string& accountText,
                                    const std::string& orderCode, int prType, double modelPrice, double modelVolume,
                                    int64_t extraId, const std::string& strategyName, bool checkLastBar);
    void setQuickAlgoPassorderArguments(const std::string& key, int opType, int orderType,
                                        const std::string& accountText, const std::string& orderCode, int prType,
                                        double modelPrice, double modelVolume, const std::string& strategyName,
                                        const std::string& algoParam, bool checkLastBar);
    void setQuickSmartAlgoPassorderArguments(const std::string& key, int opType, int orderType,
                                             const std::string& accountText, const std::string& orderCode, int prType,
                                             double modelPrice, double modelVolume, const std::string& strategyName,
                                             bool checkLastBar, boost::shared_ptr<CSmartAlgoParam> smartParam);

    // Reads the script at path (UTF-8), passes it through the data-source library's decryption
    // with key, and executes it as a module of its own whose namespace holds the engine's names and
    // the formula arguments; then makes the script's context object and keeps the script functions
    // before_init, init, after_init, handlebar and stop that it defines (one the script lacks keeps
    // its earlier value). 0 when the module is ready; -544 when the file cannot be read (nothing
    // else changes); -1 when a loading step failed: the strategy is finished, the error went to
    // the host as message 23 (unless it has no text) and to the output at level 2.
    // "python_work_thread"; takes m_formulaLock after reading the file.
    int loadFile(const std::string& path, const std::string& key);
    // The load step of a run: loadFile of the run's script. A script that cannot be read also
    // finishes the strategy and goes to the host as message 23 and to the output at level 2, as
    // the other load failures do. True when the module is ready. "python_work_thread".
    bool loadRunScript(const std::string& key);
    // The text of a Python error; the text and the Python stack trace also go to the strategy's
    // output at level 2 and to the log. The flag has no effect. "python_work_thread".
    std::string fetchError(const pybind11::error_already_set& error, bool);

    // The script's rhythm after a load, all on "python_work_thread" with the interpreter lock.
    // init calls before_init and init (the context marked as in init meanwhile) and prepares the
    // run: run position 0, the main instrument as the universe when the script set none. 0 when
    // done; 1 when a step raised: the strategy is finished and the error logged (a Python error's
    // text and trace also go to the output; another error's text goes to the host as message 23
    // and to the output at level 2).
    int init();
    // Calls after_init. 0 when done; 1 when it raised: the strategy is finished, the error went to
    // the host as message 23 and to the output at level 2.
    int afterInit();
    // Resumes the bar loop after an arrival of data of a data back type (0 history, 1 update of
    // the current bar, 2 realtime records, 3 supplementary batch): extends the context's bars from
    // the time line and runs the bars not run yet. Takes m_resultsLock for the whole call.
    void continueRun(int dataType, bool isMain);
    // Runs the bars from beginPos to the end of the context's bars with a real data type (0
    // history, 1 realtime, 2 update), then moves the time line's cursor to pos. Ends before the
    // next bar once the strategy is stopped. A failure outside the bars finishes the strategy and
    // goes to the host as message 23.
    void run(int beginPos, int realDataType, int pos);
    // One bar: the context's bar book-keeping, the orders queued by the previous bar, the
    // script's handlebar, then the back-test orders. 1 when the bar ran; after a failure the
    // strategy is finished and -1262 (Python error, message 23), -1269 (other exception, message
    // 23) or -1275 (anything else). Makes the strategy's buffer the output target first.
    int runBar(int index);
    // Calls the script's stop function (a failure goes to the host as message 23 and to the output
    // at level 2) and releases every reference to the script; no script code runs afterwards.
    void stop();
    // Paints back-test curves into the context's output series, cut at the number of bars.
    void paintBackTestIndex(std::map<std::string, std::vector<double>>& curves);

    // The day timers of the context's run_time registrations, made by init: each registration
    // whose function the module holds gets one timer, started at once; one whose function is
    // missing is logged at ERROR "startPollingTimer error:{}" and skipped. A registration the timer
    // refuses (a count below 1, a start with fewer than 12 digits) throws its
    // std::invalid_argument, which fails init, and leaves no timer. The timers of an earlier init
    // are cancelled first. "python_work_thread".
    void startPollingTimer();
    // Cancels the day timers and empties their list.
    void dropPollingTimers();
    // A scheduled run: made, wired to runPythonTimer and registered under a key no other run of
    // the strategy has; the caller then calls init and startTimer. "python_work_thread".
    std::shared_ptr<v2::PyTimer> createPyTimer();
    // Cancel the scheduled run of the key, or every one of the name, and forget it; true when
    // there was one. Under m_formulaLock. "python_work_thread".
    bool cancelPyTimer(int timerId);
    bool cancelPyTimer(const std::string& name);

    // The host's trade pushes (handlers run on the thread bindTradeCallBackFunc chose): nothing
    // once stopped; otherwise the push is cached (cache mode) or handed to the script's callback
    // on "python_work_thread" (callback mode, the mode in force when the push is handled). Orders
    // and deals write an audit line; a position that brings no change is dropped.
    void onSubscribeLoginStatus(const int& status);
    void onSubscribeAccount(boost::shared_ptr<CAccountDetail> account);
    void onSubscribeTask(boost::shared_ptr<CTaskDetail> task);
    void onSubscribeOrder(boost::shared_ptr<COrderDetail> order);
    void onSubscribeDeal(boost::shared_ptr<CDealDetail> deal);
    void onSubscribePosition(boost::shared_ptr<CPositionDetail> position);
    void onSubscribeOrderError(std::shared_ptr<PassorderArguments> arguments, const int& code, const std::string& message);

    // Takes the script's trade callbacks from its module and subscribes the pushes of every
    // (account, type) of the context at the host's trade commander: in callback mode on
    // "python_work_thread", the kinds whose callback is not None; in cache mode all seven on
    // "python_callback_thread". Nothing without a trade commander. Called by init.
    void bindTradeCallBackFunc();
    // true: callback mode, false: cache mode. Any thread.
    void setAutoTradeCallback(bool enable) { m_bAutoTradeCallback = enable; }
    // The drains of the caches, on "python_work_thread": append a copy of every entry to out (in
    // key order, or arrival order for deals and order errors) and empty the cache; false, out
    // untouched, for an empty cache.
    bool getOrderDetailCallbackCache(pybind11::list& out);
    bool getDealDetailCallbackCache(pybind11::list& out);
    bool getPositionDetailCallbackCache(pybind11::list& out);
    bool getAccountDetailCallbackCache(pybind11::list& out);
    bool getOrderErrorCallbackCache(pybind11::list& out);
    bool getCreditAccountCallbackCache(pybind11::list& out);
    bool getCreditOpVolumeCache(pybind11::list& out);
    // The credit queries: the reply comes later, handled on the thread of the mode in force now,
    // and reaches credit_account_callback / credit_opvolume_callback or the reply caches. Nothing
    // without a trade commander. "python_work_thread".
    void queryCreditAccount(std::string accountID, int64_t seq);
    void queryCreditOpVolume(const std::string& accountID, const std::vector<std::string>& codes, int opType,
                             int prType, const std::vector<double>& prices, int64_t seq);
    void onCreditAccount(boost::shared_ptr<CCreditDetail> detail, int64_t seq, const std::string& text);
    void onCreditOpVolume(const std::map<std::string, int64_t>& volumes, int64_t seq, const std::string& text, int value);

    // What of the strategy's script code the stop's interrupt may break into: the run, until the
    // clean-up begins; nothing during the clean-up's own steps; the stop callback, but only for an
    // unsubscribe made while the callback runs (the way out of a stop that never returns).
    enum class StopPhase { Running, CleaningUp, InStopCallback };
    // Whether an interrupt requested in the phase may be raised now: the strategy is still in
    // that phase and its script runs (m_formulaLock is held). Called with the interpreter lock
    // held, which the running script needs to go on, so the answer holds while the caller keeps
    // that lock.
    bool isInterruptible(StopPhase requestedIn) const {
        return requestedIn != StopPhase::CleaningUp && m_eStopPhase == requestedIn && m_formulaLock.isHeld();
    }

    // The product group result of a bar time: in a back test the back-test object's, otherwise the
    // one loaded for the product; empty without one.
    std::shared_ptr<RPCGroupResult> getGroupResult(int64_t barTime);
    // Net value of the product strategy per bar time.
    const std::map<int64_t, double>& getProductNetValues() const { return m_mapProductNetValues; }

    // The data requests of a run, on "python_work_thread". requestData subscribes every universe
    // instrument and then the main one at the cache (the data arrives later on the cache's
    // threads); requestDataSync reads them synchronously through the quote subscriber and runs the
    // bars on the calling thread. Both return at once, doing nothing, once the strategy is
    // stopped. A failure goes to the host as message 23 and to the output at level 2, and the
    // requests not made yet are skipped.
    bool requestData(const std::string& code, const std::string& market, quoter::TimeSeq start, quoter::TimeSeq end);
    bool requestDataSync(const std::string& code, const std::string& market, quoter::TimeSeq start,
                         quoter::TimeSeq end, quoter::DividType dividType, int metaId);
    // One arrival of a series (historyArrived, data back type, records in ascending time); on a
    // cache delivery thread, or nested in a synchronous request on "python_work_thread".
    void onData(int historyArrived, int dataBackType, const quoter::QuoterRecords& records, const quoter::TSMetaInfo& meta);

    // The script's quote subscriptions (ContextInfo.subscribe_quote, subscribe_whole_quote and
    // unsubscribe_quote), held in m_mapSubscriptions until unsubscribeQuote or the stop. On
    // "python_work_thread", from script code.
    // subscribeQuote: the series at the process's quote subscriber (ticks through subscribeTick),
    // from the market's last trading day on; batches of back types 1 to 3 reach callback as a
    // column dict. The subscription id; -1 for a kind without converter or a refusal.
    int64_t subscribeQuote(const quoter::TSMetaInfo& meta, int dividendType, pybind11::object callback);
    // codes: markets (texts without ".") and instruments ("code.market"). One host subscription
    // per market, in ascending market order; batches reach callback as a dict from "code.market"
    // to the quote. The subscription id; -1 without the host's subscribe hook.
    int64_t subscribeWholeQuote(const std::vector<std::string>& codes, pybind11::object callback);
    // True when the id was in the table: the subscription is ended at its source and dropped.
    bool unsubscribeQuote(int64_t id);
    // The subscriptions' data callbacks, on "python_work_thread": the series callback finds its
    // strategy by request id, the whole-market one holds it weakly. Nothing once the subscription
    // is gone.
    static void onSubscribedQuote(const std::string& requestId, const boost::weak_ptr<Subscription>& subscription,
                                  int historyArrived, int dataBackType, const quoter::QuoterRecords& records);
    void onWholeQuote(const std::vector<std::string>& codes,
                      const std::vector<std::shared_ptr<quoter::QuoterAllData>>& records,
                      const boost::weak_ptr<Subscription>& subscription, const std::string& market);

private:
    friend class StrategonTestAccess;
    // The answer of a broker-service request (brokerservicecall.h): reads the stop flag, waits on
    // the formula lock, redirects the output.
    friend void deliverServiceAnswer(const std::shared_ptr<Strategon>& strategy, const char* name, bool waitForScript,
                                     const WorkThreadObject& callback,
                                     const std::function<pybind11::tuple()>& arguments);

    // The per-bar senders, run by the bar loop on "python_work_thread" under the formula lock before
    // the script's handlebar: each hands what its queue holds to the host's trade commander.
    // doPassorder and doSmartAlgoPassorder run when the bar's data is realtime (arrived data type
    // 1); doOrder only on the last bar as well. The records of the passorder family are sent only
    // while isRequested (sentFlag 1), yet all of them are reported to the trading-record
    // subscribers and kept in m_vecTradingRecords; a stopped strategy logs a skip line instead.
    void doPassorder();
    void doOrder();
    void doSmartAlgoPassorder();
    // Before the senders: keeps copies of the queued passorders of the last bar for the condition
    // orders (a realtime run, or a history run off the last bar, starts the snapshot afresh).
    void keepLastBarPassorders();
    // After the script's handlebar when it called do_order: on the last bar, sends and reports the
    // snapshot as passorders and empties it; a stopped strategy logs a skip line and keeps it.
    void doConditionOrder();
    // Run after the script's handlebar: hands the back-test queue to the back-test object and
    // empties it.
    void doBacktestPassorder();

    // Copies the back-test parameters into the context (costs, benchmark, capital).
    void applyBackTestParam(std::shared_ptr<BackTestParam> param);
    // The order code as the host receives it: futures orders name the main contract.
    std::string orderCodeToSend(const PassorderArguments& record) const;
    // Decides sentFlag, hands the record to the commander through send when sending is enabled
    // and a commander exists, and keeps the record in m_vecTradingRecords with currentTime set to
    // reportTime.
    template <class Send>
    void dispatchRecord(const std::shared_ptr<PassorderArguments>& record, int64_t reportTime, Send send);
    // Sends a combination request through send while isRequested and a host commander exists,
    // then keeps and reports the record; true when it was sent. operation names it in log lines.
    bool sendCombinationRecord(const std::shared_ptr<PassorderArguments>& record, const char* operation,
                               const std::function<void(TradeCommander&)>& send);
    // Emits the trading-record signal for a non-empty batch; false for an empty one.
    bool reportTradingRecords(const TradingRecords& batch);
    // utils::getTime in whole milliseconds, the time stamp of order records.
    static int64_t nowMilliseconds();
    // The host's trade commander; empty in a back test, whose orders never reach the host.
    std::shared_ptr<TradeCommander> hostCommander() const;
    // Sets sentFlag 1 and hands the record with its converted code to send when sending is enabled
    // (send only with a host commander); true when send was called.
    using HostSend = std::function<void(TradeCommander& commander, const std::string& code)>;
    bool sendToHost(PassorderArguments& record, const HostSend& send);
    // Empties the five order queues; the bar run does so after the senders, also when one threw.
    void clearOrderQueues();
    // The live queueing: false, after the skip line of kind, off the last bar.
    bool queueableOnLastBar(const char* kind) const;
    // Writes the fields every queued or immediate record takes from a call, formulaName and
    // currentTime (now) included.
    void fillRecord(PassorderArguments& record, int opType, int orderType, const std::string& accountID,
                    const std::string& orderCode, int prType, double modelPrice, double modelVolume,
                    const std::string& strategyName) const;
    // The steps an immediate send of each kind shares: the bar check and the new record (null off
    // the last bar), then on "python_trade_thread" the guards, the send and the report.
    std::shared_ptr<PassorderArguments> prepareQuickRecord(const QuickSendTexts& texts, const std::string& key,
                                                           int opType, int orderType, const std::string& accountText,
                                                           const std::string& orderCode, int prType, double modelPrice,
                                                           double modelVolume, const std::string& strategyName,
                                                           bool checkLastBar, OrderAccount& account);
    template <class Send>
    void sendQuick(const QuickSendTexts& texts, const std::shared_ptr<PassorderArguments>& record, Send send);
    void doPassorderQuick(std::shared_ptr<PassorderArguments> record);
    void doAlgoPassorderQuick(std::shared_ptr<PassorderArguments> record, const std::string& algoParam);
    void doSmartPassorderQuick(std::shared_ptr<PassorderArguments> record, boost::shared_ptr<CSmartAlgoParam> smartParam);

    // Sets the formula arguments, the run's own and then the host's defaults the run does not
    // give, as attributes of m_pyModule; nothing without a module. "python_work_thread".
    void loadArgvs();
    // One formula argument as a module attribute: a whole number in the int64 range becomes an
    // int and a decimal number with a "." a float; anything else, and a value without "." for
    // "account" or "strategyRemark", stays a str. A Python error leaves as error_already_set.
    void setModuleArg(const std::string& name, const std::string& value);

    // Calls a script function with the context object, dropping its result; "python_work_thread".
    void callScriptFunction(const WorkThreadObject& function);
    // runBar with the output target already set, as run sets it once for all its bars.
    int runBarOnTarget(int index);
    // Inside a catch block: reports the failure being handled to the host as message 23 (when it
    // has a text) and to the output at level 2 ("Unknown error" without a text). The failure's
    // text: a Python error's, another exception's what(), or "Unknown error".
    std::string reportScriptFailure();
    // Takes the module that the import check of this thread refused last, if any, out of
    // sys.modules (purgeModule), and forgets it.
    static void purgeRefusedModule();

    // Subscribes one series at the cache, once per meta; the callback holds a strong reference.
    void subscribeData(const std::string& market, const std::string& code, int metaId, int64_t period);
    // Reads one series synchronously and processes it as an arrival; once per meta. Always 0.
    int64_t sendRequestSync(std::string code, std::string market, int64_t period, std::string fieldText,
                            quoter::DividType dividType, int metaId);
    // Merges an arrival into the time line and resumes the bar loop: at once in a synchronous run,
    // otherwise posted to "python_work_thread".
    void doOnData(int historyArrived, int dataBackType, const quoter::QuoterRecords& records,
                  const quoter::TSMetaInfo& meta);
    // The region of a request: the run's own range for the main period, all of the data otherwise.
    quoter::TRegionInfo requestRegion(int64_t period) const;
    // One tick of the refresh ticker: marks the bars due and arms the next tick, until the timer
    // is cancelled or the strategy stopped.
    void onRefreshTick(const boost::system::error_code& error);
    // The load, init and request steps of a run, on "python_work_thread": runFormula's with the
    // script key it computed; runFormulaSync's, which wakes the waiting host on every path.
    void runFormulaTask(const std::string& key, quoter::TimeSeq start, quoter::TimeSeq end);
    void runFormulaSyncTask(quoter::TimeSeq start, quoter::TimeSeq end);
    // The common start of both requests: the run mode shown, the context's request range where
    // the script left it unset, the main meta and period written. False once stopped.
    bool beginRequest(const std::string& code, const std::string& market, quoter::TimeSeq start, quoter::TimeSeq end);
    // Calls request with (market, code) of every universe stock but the main one, in list order;
    // texts without a market part are skipped.
    void forEachUniverseStock(const std::function<void(const std::string&, const std::string&)>& request);
    // The back test's bar range over the time line's bars; callers hold m_resultsLock.
    void refreshBacktestBars();
    // Interrupts the script when another thread runs it at the moment (an exception raised in the
    // work thread at its next step of Python code); nothing when it is idle or the caller runs it.
    void interruptRunningScript();
    // Moves to the phase on "python_work_thread", with the interpreter lock; an interrupt already
    // set for the work thread but not yet raised is dropped, as it was meant for the phase left.
    void enterStopPhase(StopPhase phase);
    // The clean-up after unsubscribe, on "python_work_thread": the script's stop, the strategy's
    // entries at the cache and its data subscriptions there, the output flushed.
    void runStopCleanup();
    // The slots of the day timers and scheduled runs, on "python_work_thread" inside the timer's
    // handler: under m_formulaLock, the script function of the timer called with the context
    // object; nothing once the strategy is stopped. A failure goes to the host as message 23
    // (and, for a scheduled run, to the output at level 2); the timer goes on.
    void runPollingTimer(std::string funcName);
    void runPythonTimer(int timerId);
    // Calls the script's trade callback in the slot on "python_work_thread" (handed over when called
    // on another thread), under m_formulaLock, unless the slot is empty or the strategy stopped;
    // call makes the call from the function and the context object. A failure goes to the output
    // at level 2 as name + " error:" and its text.
    void callTradeCallback(const std::string& name, WorkThreadObject Strategon::*slot,
                           std::function<void(const pybind11::object&, const pybind11::object&)> call);
    // The position filter: false for a push that brings no change (the same content as the last
    // push of its account and instrument, or the same volume and usable volume as the position
    // last let through).
    bool positionChanged(const CPositionDetail& position);
    // Cancels every day timer and scheduled run; the entries stay until the clean-up. Any thread.
    void cancelTimers();
    // The key the data-source library decrypts the script with.
    std::string scriptKey() const;

    // Calls a subscription's script function with the argument that build makes, under
    // m_formulaLock with the script's output redirected; nothing when build makes no object or the
    // function is empty. A failure, in build as in the call, goes to the host as message 23 (a
    // Python error with its traceback), and the caller goes on. "python_work_thread".
    void deliverToScript(const WorkThreadObject& callback, const std::function<pybind11::object()>& build);

    // The results of the run for the host (full and instant), on "python_work_thread" unless said.
    // After a run of bars from firstBar with a real data type: the full result after the first
    // history run, otherwise one instant result per bar up to the current bar (built only when an
    // instant subscriber or an INFO line of a series' value needs it).
    void sendFormulaResult(int firstBar, int dataType);
    // Rebuilds m_pMetaResult and m_pResult from the context's output series; under m_resultsLock.
    void buildResults();
    // The values of one bar of every output series.
    void genRealtimeResult(std::shared_ptr<RPCFormulaInstantResult>& record, int bar);
    // m_vecSeriesOrder: the performance figures first in a back test, then the series by name.
    void orderSeries();
    // Synchronises the back-test parameters with the script's context (costs, capital, range,
    // benchmark) and adds the benchmark to the universe; nothing outside a back test.
    void syncBackTestParam();
    // The product group results of the strategy's instrument or product, and their net values.
    void loadProductGroupResults();
    void computeProductNetValues();
    void filterGroupResults(const std::string& code);
    // The per-style column builders of buildResults, under m_resultsLock: each appends a series'
    // description and its columns to m_pMetaResult and m_pResult. A further grouped series joins
    // the group's description at index groupEntry (-1 until the group has one).
    void appendValueSeries(const std::string& name);
    void appendGroupedSeries(const std::string& name, int& groupEntry);
    void appendTextSeries(const std::string& name);
    void appendDrawingSeries(const std::string& name, int style);
    // One more value list: the series' value at every bar, NaN where it has none.
    void appendValueList(const std::string& name);
    // The attributes "capital", "start", "end" and "benchmark" that the script set on its context
    // object, copied into the context; one the script did not set keeps the context's value.
    void readScriptBackTestSettings();

    // The key of a meta inside the process: market, code, meta id and period hash-combined.
    static uint64_t metaKey(const quoter::TSMetaInfo& meta);

    // The data time line (m_pSyncCache); callers hold m_resultsLock. Records are in ascending time.
    // Counts the meta as requested once, however often it is asked for.
    void countRequestedMeta(const quoter::TSMetaInfo& meta);
    // A history batch of the main meta: appends the times later than the last bar (tick-like
    // metas drop those before the start time) and makes the bar loop start over.
    void mergeHistory(const quoter::QuoterRecords& records);
    // Realtime records of the main meta: the last record's time is a new bar, or reruns the last
    // bar when it has that time and the loop stands on it.
    void mergeRealtime(const quoter::QuoterRecords& records);
    // A supplementary batch of the main meta: replaces the bar times it overlaps, or appends the
    // times later than the last bar.
    void mergeSupplement(const quoter::QuoterRecords& records);
    // Widens the main meta's region by the records' range (the last record's time as its end).
    void widenMainRegion(const quoter::QuoterRecords& records);
    // The main meta's bar count: the bars up to and including its region's last time.
    void updateBarCount();

    // Writes the run mode to the strategy's output and the log, at the start of each data request.
    void showRunMode();
    // Takes the module and its submodules (name, then name followed by ".") out of sys.modules, so
    // that the next import loads and checks them afresh. "python_work_thread".
    static void purgeModule(const std::string& name);

    // Installs the script guard of the process once: the import check (against the host's module
    // lists, when it has any), the function blocks of the restrictive file-I/O policies and the
    // file-access guard. True once it is in place; false, with the reason logged at ERROR and in
    // `failure`, when a piece cannot be installed, and the next call tries again.
    // "python_work_thread", holding the interpreter lock.
    static bool importHook(std::string& failure);
    // The name of the host's file-I/O policy as it stands now.
    static std::string fileIOPolicyName();
    // The receiver of one strategy's output: logs the text on "KDFormulaOutputFile" and hands it
    // to the host callback held since registration (when set).
    static void forwardOutput(const std::string& requestId, const std::string& filePath, const StdIOCallback& host,
                              const std::string& text, EStdDataInfoLevel level);

    PythonCacheData* m_pCacheData;  // the process-wide cache, not owned
    std::shared_ptr<BackTestParam> m_pBackTestParam;
    FormulaLock m_formulaLock;  // held by every operation that runs script code
    boost::signals2::signal<void(const std::string&, const TradingRecords&), boost::signals2::optional_last_value<void>, int>
        m_tradingRecordSignal;
    // The script module and its callbacks, found when the script is loaded.
    std::string m_strModuleName;  // "_M_" + script name + "_" + last "_"-part of the request id
    WorkThreadObject m_pyModule;
    WorkThreadObject m_pyBeforeInit;
    WorkThreadObject m_pyInit;
    WorkThreadObject m_pyAfterInit;
    WorkThreadObject m_pyHandlebar;
    WorkThreadObject m_pyResumeContextInfo;
    WorkThreadObject m_pyStop;
    WorkThreadObject m_loginCallback;
    WorkThreadObject m_accountCallback;
    WorkThreadObject m_taskCallback;
    WorkThreadObject m_orderCallback;
    WorkThreadObject m_dealCallback;
    WorkThreadObject m_positionCallback;
    WorkThreadObject m_creditAccountCallback;
    WorkThreadObject m_creditOpVolumeCallback;
    WorkThreadObject m_orderErrorCallback;
    ContextInfo m_contextInfo;
    std::shared_ptr<BackTest> m_pBackTest;
    WorkThreadObject m_pyContext;  // the script's context object around m_contextInfo
    std::string m_strFilePath;
    std::string m_strRequestId;
    std::string m_strFileIOPolicy;  // the host's file-I/O policy at construction
    int m_nDividendType;
    int m_nDataDemand;
    quoter::TSMetaInfo m_mainMeta;  // main instrument, meta id and period
    std::atomic<bool> m_bStopped{false};
    std::atomic<StopPhase> m_eStopPhase{StopPhase::Running};  // set on "python_work_thread" only
    boost::shared_ptr<PythonStdIoRedirect> m_pStdIoRedirect;  // the script's output buffer
    std::mutex m_stdIOCallbackLock;  // m_stdIOCallback: the host registers on its thread, the engine reads on others
    StdIOCallback m_stdIOCallback;   // the host's output callback
    std::shared_ptr<RPCFormulaMetaResult> m_pMetaResult;
    std::shared_ptr<RPCFormulaResult> m_pResult;
    std::atomic<bool> m_bTradeFuncEnabled;
    std::map<std::string, std::string> m_mapFormulaArgs;
    std::string m_strScriptName;  // the script's file name without folder and ".py"
    boost::recursive_mutex m_resultsLock;  // results, the bar list and the bar loop
    boost::shared_mutex m_tradingRecordsLock;  // m_vecTradingRecords
    std::atomic<bool> m_bFinished{false};  // the run ended or failed; read by host threads
    std::string m_strProductCode;
    // The orders of the current bar by order key; sent in key order by the next bar run. Touched
    // on "python_work_thread" only.
    std::map<std::string, std::shared_ptr<PassorderArguments>> m_mapPassorderArgs;
    std::map<std::string, std::pair<std::string, std::shared_ptr<PassorderArguments>>> m_mapAlgoPassorderArgs;
    std::map<std::string, std::pair<boost::shared_ptr<CSmartAlgoParam>, std::shared_ptr<PassorderArguments>>>
        m_mapSmartAlgoPassorderArgs;
    std::map<std::string, std::shared_ptr<OrderArguments>> m_mapOrderArgs;
    std::map<std::string, std::shared_ptr<PassorderArguments>> m_mapBacktestPassorderArgs;
    std::map<std::string, std::shared_ptr<PassorderArguments>> m_mapLastBarPassorderArgs;  // own copies
    bool m_bConditionOrder = false;  // do_order ran in the current bar's handlebar
    boost::signals2::signal<void(std::string, const std::shared_ptr<RPCFormulaMetaResult>&,
                                 const std::shared_ptr<RPCFormulaResult>&),
                            boost::signals2::optional_last_value<void>, int>
        m_resultSignal;
    boost::signals2::signal<void(std::string, int, const std::shared_ptr<RPCFormulaInstantResult>&),
                            boost::signals2::optional_last_value<void>, int>
        m_instantSignal;
    TradingRecords m_vecTradingRecords;  // every record sent so far, in sending order
    std::atomic<int> m_nTradingRecordSubscriptionCount{0};  // the next trading-record subscription id
    std::atomic<int> m_nResultSubscriptionCount{0};
    boost::shared_ptr<CPythonSyncCache> m_pSyncCache;  // the data time line of the run
    int m_nMainMetaId;
    int m_nMainTickLike;  // 1 for the tick-like meta ids 3000 and 1803
    std::shared_ptr<quoter::IQuoteSub> m_pQuoteSubscriber;  // std::atomic_load / atomic_store only
    std::shared_ptr<boost::asio::io_context::strand> m_pRefreshStrand;
    boost::shared_ptr<boost::asio::deadline_timer> m_pRefreshTimer;
    bool m_bRefreshDue = true;
    int m_nRefreshInterval;  // seconds
    int m_nHistoryKeep;
    int m_nRunMode;  // 0 quote mode, other values trade mode
    std::map<int64_t, std::shared_ptr<RPCGroupResult>> m_mapGroupResults;  // product group results by bar time
    std::vector<quoter::TimeSeq> m_vecTimetagCache;  // the bar times last handed to the host
    std::atomic<bool> m_bSyncRun{false};  // the current run is synchronous
    std::mutex m_syncLock;  // the handshake of runFormulaSync
    std::condition_variable m_syncDone;
    bool m_bSyncTaskDone = false;  // the synchronous task has ended; under m_syncLock
    // Every series this strategy subscribed or requested, with the cache's sequence number
    // (PythonCacheData::kSyncSequence for a synchronous request). "python_work_thread" only.
    std::map<quoter::TSMetaInfo, int64_t> m_mapDataSubscriptions;
    std::map<uint64_t, int64_t> m_mapLastSingleTimes;  // time of the last single realtime record per meta key
    std::atomic<bool> m_bFirstResultSent{false};  // the first full result has been sent; read by host threads
    std::vector<std::string> m_vecSeriesOrder;  // output series in result order
    std::map<int64_t, double> m_mapProductNetValues;  // product net value by bar time
    // The day timers in registration order, their script functions by name, and the scheduled
    // runs by key. The work thread changes the containers under m_timersLock, which the host's
    // stop takes to cancel the timers.
    std::mutex m_timersLock;
    std::vector<std::shared_ptr<PyTimer>> m_vecPollingTimers;
    std::map<std::string, WorkThreadObject> m_mapPollingFuncs;  // "python_work_thread" only
    std::map<int, std::shared_ptr<v2::PyTimer>> m_mapPyTimers;
    // The strategy's quote subscriptions by id, under m_subscriptionsLock.
    boost::shared_mutex m_subscriptionsLock;
    std::map<int64_t, boost::shared_ptr<Subscription>> m_mapSubscriptions;
    // Trade pushes and credit replies. Each cache has its own lock, taken exclusively by the
    // handler that stores and by its drain; the cache keys are utils::hash values of texts.
    std::atomic<bool> m_bAutoTradeCallback{true};  // callback mode; read by host and engine threads
    boost::shared_mutex m_orderPushLock;
    std::map<uint64_t, boost::shared_ptr<COrderDetail>> m_orderPushCache;  // by hash of the order key
    boost::shared_mutex m_dealPushLock;
    std::vector<boost::shared_ptr<CDealDetail>> m_dealPushCache;
    boost::shared_mutex m_positionPushLock;
    std::map<uint64_t, boost::shared_ptr<CPositionDetail>> m_positionPushCache;  // by hash of exchange + instrument
    boost::shared_mutex m_accountPushLock;
    std::map<uint64_t, boost::shared_ptr<CAccountDetail>> m_accountPushCache;  // by hash of the account key
    boost::shared_mutex m_orderErrorPushLock;
    std::vector<std::pair<std::shared_ptr<PassorderArguments>, std::string>> m_orderErrorPushCache;
    boost::shared_mutex m_creditAccountLock;
    std::map<int64_t, boost::shared_ptr<CCreditDetail>> m_creditAccountReplies;  // by the script's sequence number
    boost::shared_mutex m_creditOpVolumeLock;
    std::map<int64_t, std::map<std::string, int64_t>> m_creditOpVolumeReplies;  // by the script's sequence number
    // The position filter, touched only by the position handler (one thread): the content last
    // pushed per account and instrument, and per account and instrument the position last let
    // through, of which only the volume and the usable volume are kept up to date.
    std::map<std::string, CPositionDetail> m_lastPositionPush;
    boost::shared_mutex m_positionSnapshotLock;
    std::map<std::string, std::map<std::string, boost::shared_ptr<CPositionDetail>>> m_positionSnapshot;
    // The holders of the push subscriptions per (account, type) and kind; "python_work_thread".
    std::map<std::pair<std::string, std::string>, std::map<std::string, boost::shared_ptr<TradeCommander::PushDataHolder>>>
        m_tradePushHolders;
    // The back test's first and last bar index, from the history that arrived; bars outside are
    // not run. All bars until the history has come.
    int m_nBacktestStartBar = 0;
    int m_nBacktestEndBar = std::numeric_limits<int>::max();
};

}  // namespace se
