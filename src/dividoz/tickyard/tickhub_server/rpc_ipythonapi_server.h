#pragma once
// The RPC skeleton of the quote server for the Python client. It declares the 47 functions of the
// protocol as virtual operations, whose default bodies refuse the call, and carries one request
// handler per function: the handler runs the per-call check, reads the request's keys (an absent
// key leaves its starting value, rpcvalues.h), calls the operation and, when the operation returns
// true, replies {"status": 0, "params": {<outputs>}} on the request's connection. An operation that
// returns false answers later by itself, or not at all. Handlers catch nothing: what they throw
// is answered by the networking library's request processor.
//
// Operations take their inputs (texts by value, lists and documents by constant reference,
// numbers by value), then their outputs by reference, then the request's sequence number and the
// connection. The table and the connection events hold a plain pointer to the skeleton, so the
// server object must outlive the dispatching of its RPC server.
#include "net/RPCRequestProcessor.h"
#include "rpcenvelope.h"
#include "utils/KDError.h"

#include <bson/bson.hpp>

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

// The 47 functions in registration order (the order of the virtual operations), each with its
// request keys (the inputs, in parameter order) and its reply keys (the outputs, in parameter order).
#define KD_PYTHONAPI_FUNCTIONS(F)                                                                        \
    F(authPid, ("pid"), ("success"))                                                                     \
    F(getIndustry, ("industryName"), ("result"))                                                         \
    F(getStockListInSector, ("sectorName", "realtime"), ("result"))                                      \
    F(getWeightInIndex, ("indexCode"), ("result"))                                                       \
    F(getRawFinancialData, ("fieldList", "stockList", "startDate", "endDate", "reportType"), ("result"))  \
    F(getFinancialData, ("stockList", "tableList", "startDate", "endDate", "reportType"), ("result"))    \
    F(getDividFactors, ("stockCode", "startTime", "endTime"), ("result"))                                \
    F(getMainContract, ("codeMarket"), ("result"))                                                       \
    F(getTradingDatesByMarket, ("marketCode", "startTime", "endTime", "count"), ("result"))              \
    F(getFullTick, ("stockMarkets"), ("result"))                                                         \
    F(getSectorList, (), ("result"))                                                                     \
    F(addSector, ("sectorName", "stockList", "opType"), ())                                              \
    F(getInstrumentDetail, ("stockCode"), ("result"))                                                    \
    F(downIndexWeight, (), ())                                                                           \
    F(downHistoryContracts, (), ())                                                                      \
    F(downAllSectorData, (), ())                                                                         \
    F(getEtfInfo, ("stockCode"), ("result"))                                                             \
    F(downChangeBondData, (), ())                                                                        \
    F(getChangeBondInfo, ("stockCode"), ("result"))                                                      \
    F(getMarketLastTradeDate, ("marketCode"), ("result"))                                                \
    F(subscribeQuote, ("meta", "region", "count"), ("seq", "error"))                                     \
    F(subscribeWholeQuote, ("codes"), ("seq", "error"))                                                  \
    F(getAllSubscribeQuote, (), ("result"))                                                              \
    F(unsubscribeQuote, ("seq"), ())                                                                     \
    F(supplyHistoryData, ("stkCode", "period", "startTime", "endTime"), ("result"))                      \
    F(supplyHistoryData2, ("stockList", "period", "startTime", "endTime", "jobID", "boParam"), ("result")) \
    F(stopSupplyHistoryData2, ("jobID"), ("result"))                                                     \
    F(supplyFinanceData, ("stockCode", "tableList", "jobID"), ("result"))                                \
    F(supplyFinanceDataWithRegion, ("stockCode", "tableList", "jobID", "startTime", "endTime"), ("result")) \
    F(requestFromCache,                                                                                  \
      ("stockCode", "period", "metaID", "startTime", "endTime", "count", "drType", "method"),            \
      ("result", "priceTick"))                                                                           \
    F(requestFromCacheWithoutCompress, ("param"), ("result"))                                            \
    F(getOpenTimeList, ("market"), ("result"))                                                           \
    F(getStockType, ("marketCode"), ("result"))                                                          \
    F(isStockType, ("marketCode", "tag"), ("result"))                                                    \
    F(getAppBinDir, (), ("result"))                                                                      \
    F(getDataDir, (), ("result"))                                                                        \
    F(getTag, (), ("result"))                                                                            \
    F(checkVersion, ("version"), ("result", "msg"))                                                      \
    F(getOpenCloseTime, ("market", "stockCode"), ("result"))                                             \
    F(getHolidays, (), ("result"))                                                                       \
    F(createView, ("viewID", "param"), ())                                                               \
    F(destoryView, ("viewID"), ())                                                                       \
    F(createFormula, ("formulaID", "param"), ())                                                         \
    F(destoryFormula, ("formulaID"), ())                                                                 \
    F(bindViewFormula, ("viewID", "formulaID"), ())                                                      \
    F(callFormula, ("formulaID", "type", "datas"), ("result"))                                           \
    F(commonControl, ("cmd", "data"), ("result"))

namespace net {
class RPCServer;
}

namespace kdservice {

// The code and text of the refusal of an operation the server does not implement.
constexpr int kFunctionNotRealized = 300000;
constexpr const char* kFunctionNotRealizedText = "function not realize";

class rpc_IPythonApi_server {
public:
    typedef std::vector<std::string> Texts;
    typedef std::map<std::string, std::map<std::string, std::map<long long, double>>> FinancialTable;

    rpc_IPythonApi_server(const rpc_IPythonApi_server&) = delete;
    rpc_IPythonApi_server& operator=(const rpc_IPythonApi_server&) = delete;

    // The 47 operations. Default body: throws utils::KDError 300000 "function not realize".
    virtual bool authPid(int pid, bool& success, long long seq, ConnectionPtr conn);
    virtual bool getIndustry(std::string industryName, Texts& result, long long seq, ConnectionPtr conn);
    virtual bool getStockListInSector(std::string sectorName, int realtime, Texts& result, long long seq,
                                      ConnectionPtr conn);
    virtual bool getWeightInIndex(std::string indexCode, std::map<std::string, double>& result, long long seq,
                                  ConnectionPtr conn);
    // Keyed by stock entry first and field entry second; the values by time.
    virtual bool getRawFinancialData(const Texts& fieldList, const Texts& stockList, std::string startDate,
                                     std::string endDate, std::string reportType, FinancialTable& result,
                                     long long seq, ConnectionPtr conn);
    virtual bool getFinancialData(const Texts& stockList, const Texts& tableList, std::string startDate,
                                  std::string endDate, std::string reportType, bson::BSONObj& result, long long seq,
                                  ConnectionPtr conn);
    virtual bool getDividFactors(std::string stockCode, std::string startTime, std::string endTime,
                                 bson::BSONObj& result, long long seq, ConnectionPtr conn);
    virtual bool getMainContract(std::string codeMarket, std::string& result, long long seq, ConnectionPtr conn);
    virtual bool getTradingDatesByMarket(std::string marketCode, long long startTime, long long endTime, int count,
                                         std::vector<long long>& result, long long seq, ConnectionPtr conn);
    virtual bool getFullTick(const Texts& stockMarkets, bson::BSONObj& result, long long seq, ConnectionPtr conn);
    virtual bool getSectorList(Texts& result, long long seq, ConnectionPtr conn);
    virtual bool addSector(std::string sectorName, const Texts& stockList, int opType, long long seq,
                           ConnectionPtr conn);
    virtual bool getInstrumentDetail(std::string stockCode, bson::BSONObj& result, long long seq, ConnectionPtr conn);
    virtual bool downIndexWeight(long long seq, ConnectionPtr conn);
    virtual bool downHistoryContracts(long long seq, ConnectionPtr conn);
    virtual bool downAllSectorData(long long seq, ConnectionPtr conn);
    virtual bool getEtfInfo(std::string stockCode, bson::BSONObj& result, long long seq, ConnectionPtr conn);
    virtual bool downChangeBondData(long long seq, ConnectionPtr conn);
    virtual bool getChangeBondInfo(std::string stockCode, bson::BSONObj& result, long long seq, ConnectionPtr conn);
    virtual bool getMarketLastTradeDate(std::string marketCode, long long& result, long long seq, ConnectionPtr conn);
    // subSeq is the subscription id the reply's "seq" carries.
    virtual bool subscribeQuote(const bson::BSONObj& meta, const bson::BSONObj& region, int count, long long& subSeq,
                                utils::KDError& error, long long seq, ConnectionPtr conn);
    virtual bool subscribeWholeQuote(const Texts& codes, long long& subSeq, utils::KDError& error, long long seq,
                                     ConnectionPtr conn);
    virtual bool getAllSubscribeQuote(std::vector<int>& result, long long seq, ConnectionPtr conn);
    virtual bool unsubscribeQuote(long long subSeq, long long seq, ConnectionPtr conn);
    virtual bool supplyHistoryData(std::string stkCode, std::string period, std::string startTime,
                                   std::string endTime, bool& result, long long seq, ConnectionPtr conn);
    virtual bool supplyHistoryData2(const Texts& stockList, std::string period, std::string startTime,
                                    std::string endTime, long long jobID, const bson::BSONObj& boParam, bool& result,
                                    long long seq, ConnectionPtr conn);
    virtual bool stopSupplyHistoryData2(long long jobID, bool& result, long long seq, ConnectionPtr conn);
    virtual bool supplyFinanceData(const Texts& stockCode, const Texts& tableList, long long jobID, bool& result,
                                   long long seq, ConnectionPtr conn);
    virtual bool supplyFinanceDataWithRegion(const Texts& stockCode, const Texts& tableList, long long jobID,
                                             std::string startTime, std::string endTime, bool& result, long long seq,
                                             ConnectionPtr conn);
    // Returns false when it answers later through replyRequestFromCache.
    virtual bool requestFromCache(std::string stockCode, long long period, int metaID, long long startTime,
                                  long long endTime, int count, int drType, int method, bson::BSONObj& result,
                                  double& priceTick, long long seq, ConnectionPtr conn);
    virtual bool requestFromCacheWithoutCompress(const bson::BSONObj& param, bson::BSONObj& result, long long seq,
                                                 ConnectionPtr conn);
    virtual bool getOpenTimeList(std::string market, std::map<long long, long long>& result, long long seq,
                                 ConnectionPtr conn);
    virtual bool getStockType(std::string marketCode, bson::BSONObj& result, long long seq, ConnectionPtr conn);
    virtual bool isStockType(std::string marketCode, int tag, bool& result, long long seq, ConnectionPtr conn);
    virtual bool getAppBinDir(std::string& result, long long seq, ConnectionPtr conn);
    virtual bool getDataDir(std::string& result, long long seq, ConnectionPtr conn);
    virtual bool getTag(bson::BSONObj& result, long long seq, ConnectionPtr conn);
    virtual bool checkVersion(std::string version, int& result, std::string& msg, long long seq, ConnectionPtr conn);
    virtual bool getOpenCloseTime(std::string market, std::string stockCode,
                                  std::vector<std::pair<long long, long long>>& result, long long seq,
                                  ConnectionPtr conn);
    virtual bool getHolidays(std::vector<int>& result, long long seq, ConnectionPtr conn);
    virtual bool createView(std::string viewID, const bson::BSONObj& param, long long seq, ConnectionPtr conn);
    virtual bool destoryView(std::string viewID, long long seq, ConnectionPtr conn);
    virtual bool createFormula(std::string formulaID, const bson::BSONObj& param, long long seq, ConnectionPtr conn);
    virtual bool destoryFormula(std::string formulaID, long long seq, ConnectionPtr conn);
    virtual bool bindViewFormula(std::string viewID, std::string formulaID, long long seq, ConnectionPtr conn);
    virtual bool callFormula(std::string formulaID, std::string type, const bson::BSONObj& datas,
                             bson::BSONObj& result, long long seq, ConnectionPtr conn);
    virtual bool commonControl(std::string cmd, const bson::BSONObj& data, bson::BSONObj& result, long long seq,
                               ConnectionPtr conn);

    // Connection events; the defaults do nothing.
    virtual void onConnected(const ConnectionPtr& conn);
    virtual void onError(const ConnectionPtr& conn);
    // The per-call check every handler runs first with its function's name; false refuses the
    // call with {"error": "not logined"} before anything is read. The default lets every call pass.
    virtual bool testConnection(std::string funcName, bson::BSONObj params, long long seq, ConnectionPtr conn);
    // The handlers of the events "onConnected" and "onError": call onConnected / onError and return
    // the empty document.
    virtual bson::BSONObj do_onConnected(const bson::BSONObj& params, long long seq, const ConnectionPtr& conn);
    virtual bson::BSONObj do_onError(const bson::BSONObj& params, long long seq, const ConnectionPtr& conn);

    // The request handlers, do_<function>; each returns the empty document, having replied itself.
#define KD_DECLARE_PYTHONAPI_HANDLER(name, inputs, outputs) \
    bson::BSONObj do_##name(const bson::BSONObj& params, long long seq, const ConnectionPtr& conn, unsigned char flag);
    KD_PYTHONAPI_FUNCTIONS(KD_DECLARE_PYTHONAPI_HANDLER)
#undef KD_DECLARE_PYTHONAPI_HANDLER

    // The 47 function names, each bound to its handler with the reply flag 0 (the table's fourth
    // argument is not passed on).
    net::RPCFuncTable getFuncTable();
    // Hands the table and the two connection events to the server's request processor; nothing
    // while the server is empty.
    void registerFuncs();

    // The pushes, to the connection of a subscribing client; nothing is sent on an empty connection.
    // {"method": "pushQuote", "params": {"seq", "historyArrived", "dataBackType", "period", "metaId",
    // "quoteData"}}
    static void pushQuote(long long seq, int historyArrived, int dataBackType, long long period, int metaId,
                          const bson::BSONObj& quoteData, const ConnectionPtr& conn);
    // {"method": "pushWholeQuote", "params": {"seq", "datas"}}
    static void pushWholeQuote(long long seq, const bson::BSONObj& datas, const ConnectionPtr& conn);
    // {"method": "pushJobProgress", "params": {"jobID", "data"}}
    static void pushJobProgress(long long jobID, const bson::BSONObj& data, const ConnectionPtr& conn);

    // The late reply of requestFromCache to request seq: {"status": 1, "params": error} when the error
    // document holds any element, else {"status": 0, "params": {"result", "priceTick"}}. Nothing is
    // sent on an empty connection.
    static void replyRequestFromCache(const bson::BSONObj& result, double priceTick, bson::BSONObj error, long long seq,
                                      ConnectionPtr conn);

protected:
    rpc_IPythonApi_server();
    // Not virtual: a server object is destroyed through its own type, so deleting one through
    // the skeleton must not compile.
    ~rpc_IPythonApi_server();

    // Set by the derived server's constructor; empty until then.
    boost::shared_ptr<net::RPCServer> m_pRPCServer;
};

}  // namespace kdservice
