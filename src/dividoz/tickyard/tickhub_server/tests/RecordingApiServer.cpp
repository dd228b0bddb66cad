/*
 * Answers RPC operations with preset values and keeps a log of what they were asked. An operation
 * packs its inputs into a BSON document and passes it to record, which stores it under m_mutex and
 * signals m_changed; test threads then read copies or block in one of the wait methods. The answer
 * fields are read without the lock, so a test sets them before it makes calls. requestFromCache is
 * the exception to the immediate answer: it parks its sequence number and connection for the test
 * to reply with later.
 */
#include "RecordingApiServer.h"

#include "rpcvalues.h"

#include <chrono>

namespace tickhub_test {
namespace {

// Upper bound of a wait, 20 seconds; a wait returns as soon as its condition holds, so only a
// failing test spends the full time.
constexpr int kWaitMs = 20000;

}  // namespace

// Takes m_mutex itself, and std::mutex is not recursive, so a caller must not hold it. The name is
// appended but the inputs replace those of the previous call.
void RecordingApiServer::record(const std::string& name, const bson::BSONObj& inputs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(name);
    m_lastInputs = inputs;
    m_changed.notify_all();
}

std::vector<std::string> RecordingApiServer::calls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

bson::BSONObj RecordingApiServer::lastInputs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastInputs;
}

std::vector<kdservice::ConnectionPtr> RecordingApiServer::connections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

// Connections that arrived before the wait count too, since the predicate is checked first.
// Returns false after the timeout.
bool RecordingApiServer::waitForConnections(std::size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_connections.size() >= count; });
}

// Hands a parked request out once: the reset empties the slot, so the next wait needs a new
// request. On timeout seq and conn keep their old values.
bool RecordingApiServer::waitForCacheRequest(long long& seq, kdservice::ConnectionPtr& conn) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return m_cacheConnection != nullptr; }))
        return false;
    seq = m_nCacheSeq;
    conn = m_cacheConnection;
    m_cacheConnection.reset();
    return true;
}

// Decides whether a call may go on to its operation. It records nothing, so a refused call leaves
// calls() unchanged.
bool RecordingApiServer::testConnection(std::string, bson::BSONObj, long long, kdservice::ConnectionPtr) {
    return m_bLogined;
}

void RecordingApiServer::onConnected(const kdservice::ConnectionPtr& conn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections.push_back(conn);
    m_changed.notify_all();
}

// The success output is left untouched, so the reply shows the value the skeleton started it with.
bool RecordingApiServer::authPid(int pid, bool&, long long, kdservice::ConnectionPtr) {
    bson::BSONObjBuilder inputs;
    inputs.append("pid", pid);
    record("authPid", inputs.obj());
    return true;
}

bool RecordingApiServer::addSector(std::string sectorName, const Texts& stockList, int opType, long long,
                                   kdservice::ConnectionPtr) {
    bson::BSONObjBuilder inputs;
    inputs.append("sectorName", sectorName);
    kdservice::writeArray(inputs, "stockList", stockList);
    inputs.append("opType", opType);
    record("addSector", inputs.obj());
    return true;
}

bool RecordingApiServer::getTradingDatesByMarket(std::string marketCode, long long startTime, long long endTime,
                                                 int count, std::vector<long long>&, long long,
                                                 kdservice::ConnectionPtr) {
    bson::BSONObjBuilder inputs;
    inputs.append("marketCode", marketCode);
    inputs.append("startTime", startTime);
    inputs.append("endTime", endTime);
    inputs.append("count", count);
    record("getTradingDatesByMarket", inputs.obj());
    return true;
}

bool RecordingApiServer::checkVersion(std::string version, int&, std::string&, long long, kdservice::ConnectionPtr) {
    bson::BSONObjBuilder inputs;
    inputs.append("version", version);
    record("checkVersion", inputs.obj());
    return true;
}

bool RecordingApiServer::getTag(bson::BSONObj& result, long long, kdservice::ConnectionPtr) {
    record("getTag", bson::BSONObj());
    bson::BSONObjBuilder tag;
    tag.append("tag", "ra3");
    tag.append("version", "1.0");
    result = tag.obj();
    return true;
}

bool RecordingApiServer::getWeightInIndex(std::string indexCode, std::map<std::string, double>& result, long long,
                                          kdservice::ConnectionPtr) {
    bson::BSONObjBuilder inputs;
    inputs.append("indexCode", indexCode);
    record("getWeightInIndex", inputs.obj());
    result = m_weights;
    return true;
}

bool RecordingApiServer::getOpenCloseTime(std::string, std::string, std::vector<std::pair<long long, long long>>& result,
                                          long long, kdservice::ConnectionPtr) {
    // The market and stock code are not logged; lastInputs() becomes an empty document.
    record("getOpenCloseTime", bson::BSONObj());
    result = m_openClose;
    return true;
}

bool RecordingApiServer::getRawFinancialData(const Texts& fieldList, const Texts& stockList, std::string, std::string,
                                             std::string, FinancialTable& result, long long,
                                             kdservice::ConnectionPtr) {
    bson::BSONObjBuilder inputs;
    kdservice::writeArray(inputs, "fieldList", fieldList);
    kdservice::writeArray(inputs, "stockList", stockList);
    record("getRawFinancialData", inputs.obj());
    result = m_financial;
    return true;
}

bool RecordingApiServer::requestFromCache(std::string stockCode, long long, int, long long, long long, int, int, int,
                                          bson::BSONObj&, double&, long long seq, kdservice::ConnectionPtr conn) {
    bson::BSONObjBuilder inputs;
    inputs.append("stockCode", stockCode);
    record("requestFromCache", inputs.obj());
    // Locked only now because record has taken and released the same mutex. The name is therefore
    // visible in calls() slightly before the connection is parked, so waiting for the connection
    // is the reliable signal. A newer request overwrites one not yet fetched.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nCacheSeq = seq;
    m_cacheConnection = conn;
    m_changed.notify_all();
    // False means no reply is sent now; the test sends it through replyRequestFromCache.
    return false;
}

}  // namespace tickhub_test
