#pragma once
// The quote server for the Python client: the one object a host makes to serve it. The host makes
// a net::RPCServer, constructs the server with it inside a boost::shared_ptr, calls init once with
// its edition and hands it the quote source; from then on the RPC layer calls the handlers on its
// own threads. The server does its slower work on three pools of its own: the response pool (one
// thread per processor; every session's strand, so all subscription callbacks and pushes), the
// download pool (one thread; history downloads one after another) and the request pool (one
// thread per processor; the cached-series reads).
//
// The server must outlive the dispatching of its RPC server: the host stops that server (and waits
// until its connections are lost) before it releases the quote server.
#include "downloadjobs.h"
#include "ipythonapiserversession.h"
#include "rpc_ipythonapi_server.h"
#include "sessionregistry.h"

#include <boost/asio/io_service.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace quoter {
class IQuoteSub;
class QuoterAllData;
class QuoterBase;
}

namespace se {

struct CacheRead;

class IPythonApiServer : public kdservice::rpc_IPythonApi_server,
                         public boost::enable_shared_from_this<IPythonApiServer> {
public:
    // Keeps the RPC server (it may be empty: then init registers nothing); starts no thread.
    explicit IPythonApiServer(boost::shared_ptr<net::RPCServer> server);
    // Ends every subscription at the data source (even of a session still held elsewhere) and
    // releases the sessions, then the work guards, and waits until every pool thread has left its
    // loop; work still queued on a loop runs first, so deliveries queued before are drained. Not
    // from a pool thread (it would wait for itself).
    virtual ~IPythonApiServer();

    // Stores the edition, reads the authentication switch from the deployment's settings
    // (serversettings.h), starts the three pools and registers the functions and the connection
    // events with the RPC server. Called once, by the host's thread. Throws
    // boost::thread_resource_error when a thread cannot be started (nothing is registered then).
    void init(const std::string& edition);

    // Replaces the quote source; safe while requests run.
    void setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> source);
    // The quote source, empty until set.
    std::shared_ptr<quoter::IQuoteSub> quoteSubscriber() const;

    // Connection events and the process-id login.
    void onConnected(const kdservice::ConnectionPtr& conn) override;
    void onError(const kdservice::ConnectionPtr& conn) override;
    // success: with the switch on, whether the client holding the connection's peer socket is the
    // process `pid` and that process is a child, a sibling or the parent of this one.
    bool authPid(int pid, bool& success, long long seq, kdservice::ConnectionPtr conn) override;
    // With the switch on, refuses every request but "authPid" from a connection whose session has
    // not logged in by throwing {"error": "not authenticated"}; never returns false.
    bool testConnection(std::string funcName, bson::BSONObj params, long long seq,
                        kdservice::ConnectionPtr conn) override;

    // Sector data (serversectors.cpp, servercustomsectors.cpp, serverindexweights.cpp,
    // serverhistorycontracts.cpp; files in sectordata.h). Nothing is kept between calls: every call
    // reads the files again. addSector throws utils::KDError 300000 "[qalvo]..." for a name or code
    // holding a line end, ";", "," or NUL and for a list file that cannot be read or written (left
    // unchanged); downHistoryContracts for a folder or file it cannot write, naming it.
    bool getSectorList(Texts& result, long long seq, kdservice::ConnectionPtr conn) override;
    bool getStockListInSector(std::string sectorName, int realtime, Texts& result, long long seq,
                              kdservice::ConnectionPtr conn) override;
    bool getIndustry(std::string industryName, Texts& result, long long seq, kdservice::ConnectionPtr conn) override;
    bool downAllSectorData(long long seq, kdservice::ConnectionPtr conn) override;
    bool addSector(std::string sectorName, const Texts& stockList, int opType, long long seq,
                   kdservice::ConnectionPtr conn) override;
    bool getWeightInIndex(std::string indexCode, std::map<std::string, double>& result, long long seq,
                          kdservice::ConnectionPtr conn) override;
    bool downIndexWeight(long long seq, kdservice::ConnectionPtr conn) override;
    bool downHistoryContracts(long long seq, kdservice::ConnectionPtr conn) override;

    // History and financial-data downloads (serverdownloads.cpp, serverfinancedownloads.cpp; jobs
    // in downloadjobs.h). A refused request answers result false with nothing started. History
    // jobs and the sector refresh (record kind 2009) run one after another on the download loop;
    // progress pushes leave from the data source's downloader thread, directly on the connection.
    // stopSupplyHistoryData2 stops only the history jobs of the caller's session.
    bool supplyHistoryData(std::string stkCode, std::string period, std::string startTime, std::string endTime,
                           bool& result, long long seq, kdservice::ConnectionPtr conn) override;
    bool supplyHistoryData2(const Texts& stockList, std::string period, std::string startTime, std::string endTime,
                            long long jobID, const bson::BSONObj& boParam, bool& result, long long seq,
                            kdservice::ConnectionPtr conn) override;
    bool stopSupplyHistoryData2(long long jobID, bool& result, long long seq, kdservice::ConnectionPtr conn) override;
    bool supplyFinanceData(const Texts& stockCode, const Texts& tableList, long long jobID, bool& result, long long seq,
                           kdservice::ConnectionPtr conn) override;
    bool supplyFinanceDataWithRegion(const Texts& stockCode, const Texts& tableList, long long jobID,
                                     std::string startTime, std::string endTime, bool& result, long long seq,
                                     kdservice::ConnectionPtr conn) override;

    // Server information.
    bool getAppBinDir(std::string& result, long long seq, kdservice::ConnectionPtr conn) override;
    bool getDataDir(std::string& result, long long seq, kdservice::ConnectionPtr conn) override;
    bool getTag(bson::BSONObj& result, long long seq, kdservice::ConnectionPtr conn) override;
    bool checkVersion(std::string version, int& result, std::string& msg, long long seq,
                      kdservice::ConnectionPtr conn) override;

    // Quote subscriptions of the client's session (serverquotes.cpp, serverwholequotes.cpp). Their
    // deliveries come on the data source's threads and run on the session's strand, where they
    // become pushes. subscribeQuote throws utils::KDError 300000 "[qalvo]..." for a request it
    // refuses and waits up to 10 s for the series' history before it answers; a connection without
    // a session gets seq -1 (subscribeWholeQuote: no seq written) and nothing subscribed.
    bool subscribeQuote(const bson::BSONObj& meta, const bson::BSONObj& region, int count, long long& subSeq,
                        utils::KDError& error, long long seq, kdservice::ConnectionPtr conn) override;
    // One id for the whole list; one member per market at the data source. Throws utils::KDError
    // 300000 when the data source refuses every market of a non-empty list.
    bool subscribeWholeQuote(const Texts& codes, long long& subSeq, utils::KDError& error, long long seq,
                             kdservice::ConnectionPtr conn) override;
    // The ids of both kinds, ascending, narrowed to int32.
    bool getAllSubscribeQuote(std::vector<int>& result, long long seq, kdservice::ConnectionPtr conn) override;
    // Ends the subscription of either kind at the data source; an unknown id changes nothing.
    bool unsubscribeQuote(long long subSeq, long long seq, kdservice::ConnectionPtr conn) override;

    // Cached series (servercache.cpp). A stock code that is not "code.market" is answered at once
    // with the starting result and price tick, nothing read. Otherwise the read is queued on the
    // request pool and false returned: a "tickhub_req_" thread reads the series from the quote
    // source and sends the one late reply itself (replyRequestFromCache, price tick 0.0), with
    // status 1 and {"error", "code"} when the read or the encoding fails or no quote source is set.
    bool requestFromCache(std::string stockCode, long long period, int metaID, long long startTime, long long endTime,
                          int count, int drType, int method, bson::BSONObj& result, double& priceTick, long long seq,
                          kdservice::ConnectionPtr conn) override;
    // The latest full tick of instruments ("600000.SH") and whole markets ("SH") from the quote
    // source, one document per tick under the source's key (serverfulltick.cpp); {} with a WARN
    // line without a quote source.
    bool getFullTick(const Texts& stockMarkets, bson::BSONObj& result, long long seq,
                     kdservice::ConnectionPtr conn) override;

    // Trading calendar (servercalendar.cpp). The trading dates d of the data source's quote source
    // with startTime <= d <= endTime, the last count of them (none for a negative count).
    bool getTradingDatesByMarket(std::string marketCode, long long startTime, long long endTime, int count,
                                 std::vector<long long>& result, long long seq, kdservice::ConnectionPtr conn) override;
    bool getMarketLastTradeDate(std::string marketCode, long long& result, long long seq,
                                kdservice::ConnectionPtr conn) override;
    // The market's sessions from the data source, start -> end.
    bool getOpenTimeList(std::string market, std::map<long long, long long>& result, long long seq,
                         kdservice::ConnectionPtr conn) override;
    // The instrument's sessions from the server's quote source; [] with a WARN line without one.
    bool getOpenCloseTime(std::string market, std::string stockCode,
                          std::vector<std::pair<long long, long long>>& result, long long seq,
                          kdservice::ConnectionPtr conn) override;
    // No holidays are kept: always [].
    bool getHolidays(std::vector<int>& result, long long seq, kdservice::ConnectionPtr conn) override;

    // Instrument queries (serverinstruments.cpp). An instrument the sources do not know, or a
    // code that is not "code.market", gives {}, "" or false. Without a quote source
    // getMainContract answers "" and getStockType {}, each with a WARN line.
    bool getInstrumentDetail(std::string stockCode, bson::BSONObj& result, long long seq,
                             kdservice::ConnectionPtr conn) override;
    bool getMainContract(std::string codeMarket, std::string& result, long long seq,
                         kdservice::ConnectionPtr conn) override;
    // {"index", "stock", "fund", "etf"} of the classifier, for an instrument the quote source knows.
    bool getStockType(std::string marketCode, bson::BSONObj& result, long long seq,
                      kdservice::ConnectionPtr conn) override;
    // The data source's answer whether the instrument is of the type tag.
    bool isStockType(std::string marketCode, int tag, bool& result, long long seq,
                     kdservice::ConnectionPtr conn) override;

    // ETF and convertible-bond information (serveretfs.cpp): the ETF's list from the data source,
    // {} for one it does not list; the convertible-bond functions answer empty.
    bool getEtfInfo(std::string stockCode, bson::BSONObj& result, long long seq,
                    kdservice::ConnectionPtr conn) override;
    bool getChangeBondInfo(std::string stockCode, bson::BSONObj& result, long long seq,
                           kdservice::ConnectionPtr conn) override;
    bool downChangeBondData(long long seq, kdservice::ConnectionPtr conn) override;

    // Financial data (serverfinancial.cpp). Every request is answered: a request refused, or one
    // without a quote source (WARN line), gets an empty result.
    bool getFinancialData(const Texts& stockList, const Texts& tableList, std::string startDate,
                          std::string endDate, std::string reportType, bson::BSONObj& result, long long seq,
                          kdservice::ConnectionPtr conn) override;
    bool getRawFinancialData(const Texts& fieldList, const Texts& stockList, std::string startDate,
                             std::string endDate, std::string reportType, FinancialTable& result, long long seq,
                             kdservice::ConnectionPtr conn) override;
    bool getDividFactors(std::string stockCode, std::string startTime, std::string endTime, bson::BSONObj& result,
                         long long seq, kdservice::ConnectionPtr conn) override;

    // For the handlers: the server session of the connection (empty when it has none, or only a
    // plain session), the registry, the loops and what init set.
    std::shared_ptr<IPythonApiServerSession> findSession(const kdservice::ConnectionPtr& conn) const;
    SessionRegistry& sessions() { return m_sessions; }
    boost::asio::io_service& responseLoop() { return m_responseLoop; }
    boost::asio::io_service& downloadLoop() { return m_downloadLoop; }
    boost::asio::io_service& requestLoop() { return m_requestLoop; }
    bool authEnabled() const { return m_bRpcAuth; }
    const std::string& edition() const { return m_strEdition; }

private:
    // The download jobs: the history job's body on the download thread, which hands it to the
    // downloader; the progress callbacks, on the downloader's thread (a report of a session that
    // is gone is dropped); the sector refresh on the download thread, then its one push.
    void runHistoryDownloadJob(const boost::shared_ptr<DownloadDataJob>& job);
    void reportHistoryProgress(const boost::shared_ptr<DownloadDataJob>& job, int total, int finished,
                               const std::string& text);
    void reportFinanceProgress(const boost::shared_ptr<FinDataJob>& job, int total, int finished,
                               const std::string& stockCode, const std::string& message);
    void runSectorDownloadJob(long long jobID, const std::shared_ptr<IPythonApiServerSession>& session);

    // The deliveries, on the session's strand; each drops what finds its subscription or session gone.
    void onQuoteData(int historyArrived, int dataBackType, const std::vector<std::shared_ptr<quoter::QuoterBase>>& records,
                     std::weak_ptr<Session> session, std::weak_ptr<Subscription> subscription);
    void onWholeQuoteData(const std::vector<std::string>& first, const std::vector<std::string>& codes,
                          const std::vector<std::shared_ptr<quoter::QuoterAllData>>& records,
                          std::weak_ptr<Session> session, std::weak_ptr<Subscription> subscription);

    // The read job of requestFromCache, on a request thread: reads, encodes and replies.
    void runRequestFromCache(const CacheRead& read);

    // Starts `count` threads running the loop in the group, named prefix + index.
    static void startPool(boost::asio::io_service& loop, boost::thread_group& threads, const std::string& prefix,
                          unsigned count);
    // Whether the connection's peer socket is held by the process pid (WARN lines when not).
    static bool holdsPeerSocket(int pid, const kdservice::ConnectionPtr& conn);

    bool m_bRpcAuth = true;
    std::shared_ptr<quoter::IQuoteSub> m_pQuoteSource;  // read and written with the atomic functions
    SessionRegistry m_sessions;
    boost::asio::io_service m_responseLoop;
    boost::thread_group m_responseThreads;
    boost::shared_ptr<boost::asio::io_service::work> m_responseWork;
    boost::asio::io_service m_downloadLoop;
    boost::thread_group m_downloadThreads;
    boost::shared_ptr<boost::asio::io_service::work> m_downloadWork;
    boost::asio::io_service m_requestLoop;
    boost::thread_group m_requestThreads;
    boost::shared_ptr<boost::asio::io_service::work> m_requestWork;
    std::string m_strEdition;
    // The history jobs not yet ended, by session; the jobs hold it weakly.
    const std::shared_ptr<RunningDownloads> m_pRunningDownloads = std::make_shared<RunningDownloads>();
};

}  // namespace se
