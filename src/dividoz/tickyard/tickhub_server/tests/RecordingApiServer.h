#pragma once
// For tests: a quote server skeleton over a given RPC server that records what its operations
// receive and answers what the test sets. Operations it does not override keep the skeleton's
// refusal, so a bare instance is the skeleton itself.
#include "rpc_ipythonapi_server.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tickhub_test {

// The skeleton with nothing overridden, made public (and deletable through this type).
class BareApiServer : public kdservice::rpc_IPythonApi_server {
public:
    explicit BareApiServer(boost::shared_ptr<net::RPCServer> server) { m_pRPCServer = std::move(server); }
    virtual ~BareApiServer() = default;
};

class RecordingApiServer : public BareApiServer {
public:
    using BareApiServer::BareApiServer;

    // What the operations answer; set before the calls.
    bool m_bLogined = true;
    std::map<std::string, double> m_weights;
    std::vector<std::pair<long long, long long>> m_openClose;
    FinancialTable m_financial;

    // What they received, under the lock: the names of the operations called, in order, and
    // their inputs as a document of the request's keys.
    std::vector<std::string> calls();
    bson::BSONObj lastInputs();
    // The connections of "onConnected", in order.
    std::vector<kdservice::ConnectionPtr> connections();
    bool waitForConnections(std::size_t count);
    // The sequence number and connection of the latest requestFromCache, which answers later.
    bool waitForCacheRequest(long long& seq, kdservice::ConnectionPtr& conn);

    bool testConnection(std::string funcName, bson::BSONObj params, long long seq, kdservice::ConnectionPtr conn) override;
    void onConnected(const kdservice::ConnectionPtr& conn) override;
    bool authPid(int pid, bool& success, long long seq, kdservice::ConnectionPtr conn) override;
    bool addSector(std::string sectorName, const Texts& stockList, int opType, long long seq,
                   kdservice::ConnectionPtr conn) override;
    bool getTradingDatesByMarket(std::string marketCode, long long startTime, long long endTime, int count,
                                 std::vector<long long>& result, long long seq, kdservice::ConnectionPtr conn) override;
    bool checkVersion(std::string version, int& result, std::string& msg, long long seq,
                      kdservice::ConnectionPtr conn) override;
    bool getTag(bson::BSONObj& result, long long seq, kdservice::ConnectionPtr conn) override;
    bool getWeightInIndex(std::string indexCode, std::map<std::string, double>& result, long long seq,
                          kdservice::ConnectionPtr conn) override;
    bool getOpenCloseTime(std::string market, std::string stockCode,
                          std::vector<std::pair<long long, long long>>& result, long long seq,
                          kdservice::ConnectionPtr conn) override;
    bool getRawFinancialData(const Texts& fieldList, const Texts& stockList, std::string startDate,
                             std::string endDate, std::string reportType, FinancialTable& result, long long seq,
                             kdservice::ConnectionPtr conn) override;
    bool requestFromCache(std::string stockCode, long long period, int metaID, long long startTime, long long endTime,
                          int count, int drType, int method, bson::BSONObj& result, double& priceTick, long long seq,
                          kdservice::ConnectionPtr conn) override;

private:
    void record(const std::string& name, const bson::BSONObj& inputs);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    bson::BSONObj m_lastInputs;
    std::vector<kdservice::ConnectionPtr> m_connections;
    long long m_nCacheSeq = -1;
    kdservice::ConnectionPtr m_cacheConnection;
};

}  // namespace tickhub_test
