// The financial-data downloads of the quote server: the tables of SH and SZ instruments, one
// progress push per instrument.
#include "ipythonapiserver.h"

#include "codetext.h"
#include "downloadjobs.h"
#include "feedwell/HistoryData.h"
#include "quoter/TimeSeq.h"
#include "utils/StringHelper.h"

#include <boost/make_shared.hpp>

#include <map>

namespace se {
namespace {

// Upper-case table name -> the data source's table id.
const std::map<std::string, int>& financeTableIds() {
    // The keys are matched exactly, so callers must convert a name to upper case before looking it
    // up.
    static const std::map<std::string, int> ids = {
        {"BALANCE", 24501},          {"INCOME", 24502},      {"CASHFLOW", 24503},    {"PERSHAREINDEX", 24504},
        {"CAPITALSTRUCTURE", 24506}, {"TOP10FLOWHOLDER", 24508}, {"TOP10HOLDER", 24509}, {"HOLDERNUM", 24510},
    };
    return ids;
}

}  // namespace

// Passes empty range texts, leaving downloadRange to choose both ends.
bool IPythonApiServer::supplyFinanceData(const Texts& stockList, const Texts& tableList, long long jobID, bool& result,
                                         long long seq, kdservice::ConnectionPtr conn) {
    return supplyFinanceDataWithRegion(stockList, tableList, jobID, std::string(), std::string(), result, seq, conn);
}

// As with the history downloads, the return value is true on every path and result tells whether
// the download was requested.
bool IPythonApiServer::supplyFinanceDataWithRegion(const Texts& stockList, const Texts& tableList, long long jobID,
                                                   std::string startTime, std::string endTime, bool& result,
                                                   long long, kdservice::ConnectionPtr conn) {
    result = false;
    auto job = boost::make_shared<FinDataJob>();
    kdservice::RPCFinanceDataParam& request = job->m_param;
    for (const std::string& name : tableList) {
        // "Balance" becomes "BALANCE" and adds 24501; a name not in the map is skipped without an
        // error.
        const auto found = financeTableIds().find(utils::toUpper(name));
        if (found != financeTableIds().end()) request.m_vtTableId.push_back(found->second);
    }
    for (const std::string& entry : stockList) {
        std::string market, code;
        // The market is compared exactly, so "sh" is dropped like any other market. Market and
        // code are appended together, which keeps the two vectors aligned by index.
        if (!splitCodeMarket(entry, market, code) || (market != "SH" && market != "SZ")) continue;
        request.m_vtMarket.push_back(market);
        request.m_vtCode.push_back(code);
    }
    if (!downloadRange(startTime, endTime, quoter::TimeSeq::TIME_START.m_nTime, request.m_nStartTime,
                       request.m_nEndTime))
        return true;
    const std::shared_ptr<IPythonApiServerSession> session = findSession(conn);
    if (!session) return true;
    job->m_nJobId = jobID;
    // Counts the accepted instruments, not the requested ones: 600000.SH, 000001.SZ and an entry
    // of another market give a total of 2.
    job->m_nTotal = static_cast<int>(request.m_vtCode.size());
    job->m_pSession = session;
    // The data source reads the job's request while it downloads: the callback keeps it alive.
    const boost::weak_ptr<IPythonApiServer> server = weak_from_this();
    // The job must be completely filled in by now, since the callback reads its id, total and
    // session.
    kolm::downFinanceData(&job->m_param, [server, job](int total, int finished, std::string code, std::string message) {
        if (const auto alive = server.lock()) alive->reportFinanceProgress(job, total, finished, code, message);
    });
    result = true;
    return true;
}

// Ignores the counts of the data source and uses the job's own, so two instruments are pushed as 1
// of 2 and 2 of 2, in the order their reports arrive.
void IPythonApiServer::reportFinanceProgress(const boost::shared_ptr<FinDataJob>& job, int, int,
                                             const std::string& stockCode, const std::string& message) {
    // Counted before the session check, so a report that cannot be delivered still advances the
    // number.
    const int finished = ++job->m_nFinished;
    const auto session = std::dynamic_pointer_cast<IPythonApiServerSession>(job->m_pSession.lock());
    // Without a session there is no connection to push to, and the report is dropped.
    if (!session) return;
    bson::BSONObjBuilder data;
    data.append("finished", finished);
    data.append("total", job->m_nTotal);
    data.append("stockcode", stockCode);
    data.append("message", message);
    pushJobProgress(job->m_nJobId, data.obj(), session->m_pConnection);
}

}  // namespace se
