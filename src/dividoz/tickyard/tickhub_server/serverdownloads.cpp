// The history downloads of the quote server: one series at once, many instruments as a job of
// the download loop with progress pushes, the refresh of all sector data with one push at its
// end, and the stop of the caller's history jobs.
#include "ipythonapiserver.h"

#include "codetext.h"
#include "downloadjobs.h"
#include "feedwell/HistoryData.h"
#include "feedwell/SectorData.h"
#include "periodtable.h"
#include "quoter/TimeSeq.h"
#include "utils/Singleton.h"
#include "utils/StringHelper.h"

#include <boost/shared_ptr.hpp>

#include <limits>
#include <map>

namespace se {
namespace {

constexpr int kSectorDataMetaId = 2009;

se::HistoryDataDownloader& downloader() { return *utils::CSingletonT<se::HistoryDataDownloader>::instance(); }

}  // namespace

// Every path returns true, so the outcome is told by result alone: it stays false for a malformed
// code, an unknown period or a bad range, and turns true once the request has gone to
// getHistoryData.
bool IPythonApiServer::supplyHistoryData(std::string stkCode, std::string period, std::string startTime,
                                         std::string endTime, bool& result, long long, kdservice::ConnectionPtr) {
    result = false;
    quoter::TSMetaInfo key;
    if (!splitCodeMarket(stkCode, key.m_strMarket, key.m_strCode)) return true;
    long long periodMs = 0;
    if (!lookupPeriod(period, periodMs, key.m_nMetaId)) return true;
    key.m_nPeriod = periodMs;
    kolm::HistoryRange range;
    // The largest int as count leaves the time range as the only limit on the request.
    range.m_nCount = std::numeric_limits<int>::max();
    if (!downloadRange(startTime, endTime, quoter::TimeSeq::TIME_START2.m_nTime, range.m_nStartTime, range.m_nEndTime))
        return true;
    kolm::getHistoryData(key, range);
    result = true;
    return true;
}

// A true result means that the work was queued, not that it is done; what happens afterwards
// reaches the client only through pushes carrying jobID.
bool IPythonApiServer::supplyHistoryData2(const Texts& stockList, std::string period, std::string startTime,
                                          std::string endTime, long long jobID, const bson::BSONObj& boParam,
                                          bool& result, long long, kdservice::ConnectionPtr conn) {
    result = false;
    long long periodMs = 0;
    int metaId = 0;
    // The raw ids count only as a pair: with "metaid" alone, boParam is ignored and the period
    // text is looked up instead.
    if (!boParam.isEmpty() && boParam.hasField("metaid") && boParam.hasField("period")) {
        metaId = boParam["metaid"].numberInt();
        periodMs = boParam["period"].numberLong();
    } else if (!lookupPeriod(period, periodMs, metaId)) {
        return true;
    }
    int64_t start = 0, end = 0;
    if (!downloadRange(startTime, endTime, quoter::TimeSeq::TIME_START2.m_nTime, start, end)) return true;
    // Looked up before anything is queued, because without a session there would be nobody to push
    // progress to.
    const std::shared_ptr<IPythonApiServerSession> session = findSession(conn);
    if (!session) return true;

    // Sector data is fetched as a whole, so stockList and the range go unused here, although the
    // range must already have passed downloadRange.
    if (metaId == kSectorDataMetaId) {
        // The session is held until its one push has gone, even when the client leaves meanwhile.
        m_downloadLoop.post([this, jobID, session] { runSectorDownloadJob(jobID, session); });
        result = true;
        return true;
    }

    auto job = boost::shared_ptr<DownloadDataJob>(new DownloadDataJob(jobID, session, m_pRunningDownloads));
    std::map<std::string, std::vector<std::string>> codesByMarket;  // markets in ascending byte order
    for (const std::string& entry : stockList) {
        // The last dot separates code and market, so "A.B.SH" gives code "A.B" and market "SH"; an
        // entry without a dot is dropped silently.
        const size_t dot = entry.rfind('.');
        if (dot == std::string::npos) continue;
        codesByMarket[entry.substr(dot + 1)].push_back(entry.substr(0, dot));
    }
    // The two vectors run in parallel, one index per market: 600000.SH, 000001.SZ and 600001.SH
    // give markets SH, SZ and codes {600000, 600001}, {000001}.
    for (auto& market : codesByMarket) {
        job->m_param.m_vtMarket.push_back(market.first);
        job->m_param.m_vtCodes.push_back(std::move(market.second));
    }
    job->m_param.m_nPeriod = periodMs;
    job->m_param.m_nMetaId = metaId;
    job->m_param.m_nStartTime = start;
    job->m_param.m_nEndTime = end;
    m_downloadLoop.post([this, job] { runHistoryDownloadJob(job); });
    result = true;
    return true;
}

// Answers true even when the connection has no session or nothing is running.
bool IPythonApiServer::stopSupplyHistoryData2(long long, bool& result, long long, kdservice::ConnectionPtr conn) {
    if (const auto session = findSession(conn))
        m_pRunningDownloads->stopAll(session->m_nSessionId,
                                     [](long long handle) { downloader().stopDownload(handle); });
    result = true;
    return true;
}

void IPythonApiServer::runHistoryDownloadJob(const boost::shared_ptr<DownloadDataJob>& job) {
    // The downloader may report after this server is gone: the callback holds it weakly.
    const boost::weak_ptr<IPythonApiServer> server = weak_from_this();
    // Holding the job by shared pointer keeps its parameters and counters alive for as long as the
    // downloader keeps the callback.
    se::HistoryProgress progress = [server, job](int total, int finished, std::string text) {
        if (const auto alive = server.lock()) alive->reportHistoryProgress(job, total, finished, text);
    };
    // The request lambda captures locals by reference and moves progress away, so start must call
    // it before returning and at most once.
    const bool started = m_pRunningDownloads->start(
        *job, [&] { return downloader().getHistoryDataAsync(job->m_param, std::move(progress)); });
    if (started) return;
    // Stopped while it waited on the download loop: the client hears so, as from the downloader.
    int total = 0;
    for (const auto& codes : job->m_param.m_vtCodes) total += static_cast<int>(codes.size());
    // The text has no comma, so it is pushed whole as the message, with an empty stockcode.
    reportHistoryProgress(job, total, 0, "stopped");
}

// Splits a "code,message" text: "600000.SH,done" is pushed as stockcode "600000.SH" and message
// "done", and anything after a second comma is lost.
void IPythonApiServer::reportHistoryProgress(const boost::shared_ptr<DownloadDataJob>& job, int total, int finished,
                                             const std::string& text) {
    // The job does not keep its session alive; once the client is gone the report is dropped, but
    // the download itself is not stopped here.
    const auto session = std::dynamic_pointer_cast<IPythonApiServerSession>(job->m_pSession.lock());
    if (!session) return;
    std::vector<std::string> parts;
    utils::split(parts, text, ",");
    bson::BSONObjBuilder data;
    data.append("finished", finished);
    data.append("total", total);
    data.append("stockcode", parts.size() < 2 ? std::string() : parts[0]);
    data.append("message", parts.size() < 2 ? text : parts[1]);
    pushJobProgress(job->m_nJobId, data.obj(), session->m_pConnection);
}

void IPythonApiServer::runSectorDownloadJob(long long jobID, const std::shared_ptr<IPythonApiServerSession>& session) {
    // Has to come before the push, which reports 1 of 1 and so tells the client that the refresh
    // is over.
    kolm::downAllSectorData();
    bson::BSONObjBuilder data;
    data.append("finished", 1);
    data.append("total", 1);
    pushJobProgress(jobID, data.obj(), session->m_pConnection);
}

}  // namespace se
