// The history and financial-data downloads of the quote server: requests through the RPC layer,
// the data source's fetches (FakeHistorySource.h) and the progress pushes the client receives.
#include "ApiServerFixture.h"
#include "FakeHistorySource.h"
#include "IdleConnection.h"
#include "PushRecorder.h"
#include "SectorDataFixture.h"
#include "WorkingFolder.h"
#include "utils/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tickhub_test {
namespace {

using feedwell_test::FakeHistorySource;
using Texts = std::vector<std::string>;

// A sector backend whose refresh of all sector data waits until opened.
class GatedSectorBackend : public FakeSectorBackend {
public:
    // Tells the test that the refresh has begun, then holds it until open() or for 20 seconds. The
    // time limit means a test that never opens the gate is slowed down and not hung.
    void downAllSectorData() override {
        std::unique_lock<std::mutex> lock(m_gateLock);
        m_entered = true;
        // The refresh and the test wait on one condition variable with different predicates, so
        // each flag change wakes all waiters and lets them check their own flag.
        m_gateChanged.notify_all();
        m_gateChanged.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    }
    // True at once when the refresh has already begun, because m_entered is never reset; false
    // when none begins within 20 seconds.
    bool waitEntered() {
        std::unique_lock<std::mutex> lock(m_gateLock);
        return m_gateChanged.wait_for(lock, std::chrono::seconds(20), [this] { return m_entered; });
    }
    // May be called before a refresh starts and more than once: m_open stays true, so later
    // refreshes pass without waiting.
    void open() {
        std::lock_guard<std::mutex> lock(m_gateLock);
        m_open = true;
        m_gateChanged.notify_all();
    }

private:
    // Guards m_entered and m_open, which the refreshing thread and the test thread share.
    std::mutex m_gateLock;
    std::condition_variable m_gateChanged;
    bool m_entered = false;
    bool m_open = false;
};

// "finished total stockcode message" of a pushJobProgress push of the job, "" for another push.
std::string progressOf(const bson::BSONObj& push, long long jobId) {
    // The id is compared as a 64-bit number, so jobs above 2147483647 still match their pushes.
    if (push["method"].str() != "pushJobProgress" || push["params"].Obj()["jobID"].numberLong() != jobId) return "";
    const bson::BSONObj data = push["params"].Obj()["data"].Obj();
    // Empty texts keep their separators: finished 1, total 3, no stock code and the message
    // "stopped" give "1 3  stopped" with two spaces.
    return std::to_string(data["finished"].Int()) + " " + std::to_string(data["total"].Int()) + " " +
           data["stockcode"].str() + " " + data["message"].str();
}

// Keeps one text per push in arrival order. A push of another job becomes an empty text and is not
// dropped, so a stray push makes the comparison fail.
std::vector<std::string> progressOf(const std::vector<bson::BSONObj>& pushes, long long jobId) {
    std::vector<std::string> texts;
    for (const bson::BSONObj& push : pushes) texts.push_back(progressOf(push, jobId));
    return texts;
}

bson::BSONObj textList(const Texts& texts) {
    bson::BSONArrayBuilder list;
    for (const std::string& text : texts) list.append(text);
    return list.arr();
}

class Downloads : public ApiServerFixture {
protected:
    // The fake source and sector backend are installed and the push handler is set before the
    // server starts, so it meets neither a missing source nor a client that is not yet recording.
    // A fatal failure in the base set-up ends this one before client() is used.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ApiServerFixture::SetUp());
        kolm::installHistorySource(m_source);
        kolm::installSectorBackend(m_sectors);
        client().setPushHandler(m_pushes.handler());
        m_server = &startQuoteServer();
    }
    // The held fetch and the sector gate are opened first, so that no job is still blocked when
    // the server goes down. The downloader is drained before the fakes are uninstalled, because a
    // job still running may use them.
    void TearDown() override {
        m_source->release();
        m_sectors->open();
        ApiServerFixture::TearDown();
        feedwell_test::drainDownloader();
        kolm::installHistorySource(nullptr);
        kolm::installSectorBackend(nullptr);
    }

    static bson::BSONObj history2Params(const Texts& stocks, const std::string& period, const std::string& start,
                                        const std::string& end, long long jobId, const bson::BSONObj& boParam) {
        bson::BSONObjBuilder params;
        params.appendArray("stockList", textList(stocks));
        params.append("period", period);
        params.append("startTime", start);
        params.append("endTime", end);
        params.append("jobID", jobId);
        params.append("boParam", boParam);
        return params.obj();
    }
    // The answer's result of supplyHistoryData2 from the client (or another one).
    bool history2(const Texts& stocks, const std::string& period, long long jobId,
                  const bson::BSONObj& boParam = bson::BSONObj(), const std::string& start = "",
                  const std::string& end = "", net::RPCClient* from = nullptr) {
        const bson::BSONObj params = history2Params(stocks, period, start, end, jobId, boParam);
        const bson::BSONObj reply = from ? from->call("supplyHistoryData2", params, kCallMs)
                                         : call("supplyHistoryData2", params);
        return reply["params"].Obj()["result"].Bool();
    }
    bool finance(const Texts& stocks, const Texts& tables, long long jobId, const std::string& start,
                 const std::string& end) {
        bson::BSONObjBuilder params;
        params.appendArray("stockCode", textList(stocks));
        params.appendArray("tableList", textList(tables));
        params.append("jobID", jobId);
        params.append("startTime", start);
        params.append("endTime", end);
        return call("supplyFinanceDataWithRegion", params.obj())["params"].Obj()["result"].Bool();
    }
    // Nothing reached the data source within a moment.
    void expectNothingFetched() {
        // The absence of a fetch cannot be waited for, so the test gives the downloader 200 ms to
        // do something wrong. A fetch that came later would go unnoticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(m_source->fetches().empty());
    }

    WorkingFolder m_folder{"[rpc]\nauth=0\n"};
    const std::shared_ptr<FakeHistorySource> m_source = std::make_shared<FakeHistorySource>();
    const std::shared_ptr<GatedSectorBackend> m_sectors = std::make_shared<GatedSectorBackend>();
    PushRecorder m_pushes;
    // Set by SetUp; lets a test call the server directly with a connection of its own instead of
    // going through the client's session.
    se::IPythonApiServer* m_server = nullptr;
};

// The tail of a fetch text when the request gives no dates: start 0 and end 9223372036854775807.
const std::string kAll = "0 " + std::to_string(std::numeric_limits<int64_t>::max());

TEST_F(Downloads, OneJobGroupsTheListByMarketInByteOrder) {
    m_sectors->open();
    // "600519" has no market and is left out, so the total is 3 and not 4. SH goes before SZ
    // although the list starts with an SZ stock.
    EXPECT_TRUE(history2({"000001.SZ", "600000.SH", "000002.SZ", "600519"}, "1d", 7));
    EXPECT_EQ(progressOf(m_pushes.waitFor(3), 7),
              (Texts{"1 3 600000.SH done", "2 3 000001.SZ done", "3 3 000002.SZ done"}));
    // No wait is needed here: the third "done" push has arrived, so all three fetches have been
    // recorded.
    EXPECT_EQ(m_source->fetches(), (Texts{"SH 600000 3001 86400000 " + kAll, "SZ 000001 3001 86400000 " + kAll,
                                          "SZ 000002 3001 86400000 " + kAll}));
}

TEST_F(Downloads, BoParamWithMetaIdAndPeriodWinsOverThePeriodText) {
    // The period text alone would be refused. The job is accepted because boParam carries both
    // values, and its 60000 shows up in the fetch in place of 86400000.
    EXPECT_TRUE(history2({"600000.SH"}, "no such period", 7, bson::fromjson(R"({"metaid": 3001, "period": 60000})")));
    EXPECT_EQ(m_source->waitFor(1), (Texts{"SH 600000 3001 60000 " + kAll}));
}

TEST_F(Downloads, DatesGiveTheWholeDaysOfUtc8) {
    EXPECT_TRUE(history2({"600000.SH"}, "1D", 7, bson::BSONObj(), "20240101", "20240131"));
    const long long start = utils::timeToMilliseconds(2024, 1, 1, 0, 0, 0);
    // The end is the last millisecond of 31 January: 23:59:59 plus 999 ms. Without it the data of
    // the final day would be cut short.
    const long long end = utils::timeToMilliseconds(2024, 1, 31, 23, 59, 59) + 999;
    EXPECT_EQ(m_source->waitFor(1),
              (Texts{"SH 600000 3001 86400000 " + std::to_string(start) + " " + std::to_string(end)}));
}

// Each case spoils one part of an otherwise valid request. The last case has a metaid but no
// period, so boParam does not count and the unknown text "2d" decides.
TEST_F(Downloads, RefusedRequestsQueueNothing) {
    struct Case {
        const char* why;
        std::string period, start, end;
        bson::BSONObj boParam;
    };
    const Case cases[] = {
        {"a period name not in the table", "2d", "", "", bson::BSONObj()},
        {"a start that is no date", "1d", "2024-01-01", "", bson::BSONObj()},
        {"an end of four digits", "1d", "", "2024", bson::BSONObj()},
        {"boParam without period falls back to the text", "2d", "", "", bson::fromjson(R"({"metaid": 3001})")},
    };
    for (const Case& c : cases) EXPECT_FALSE(history2({"600000.SH"}, c.period, 7, c.boParam, c.start, c.end)) << c.why;
    // Starts as true so that the false checked below must have been written by the call. The call
    // itself returns true even though the request is refused.
    bool result = true;
    EXPECT_TRUE(m_server->supplyHistoryData2({"600000.SH"}, "1d", "", "", 7, bson::BSONObj(), result, 1,
                                             newConnection()));
    EXPECT_FALSE(result) << "a connection without session";
    expectNothingFetched();
}

// This form downloads within the call: the fetch is read back right after it, with no wait. It
// takes exactly one code and one market, so both "600000" and "600000.SH.X" are refused.
TEST_F(Downloads, OneSeriesIsFetchedBeforeTheAnswer) {
    bool result = false;
    EXPECT_TRUE(m_server->supplyHistoryData("600000.SH", "1D", "", "", result, 1, newConnection()));
    EXPECT_TRUE(result);
    EXPECT_EQ(m_source->fetches(), (Texts{"SH 600000 3001 86400000 " + kAll}));
    for (const char* refused : {"600000", "600000.SH.X"}) {
        EXPECT_TRUE(m_server->supplyHistoryData(refused, "1d", "", "", result, 1, newConnection()));
        EXPECT_FALSE(result) << refused;
    }
    EXPECT_TRUE(m_server->supplyHistoryData("600000.SH", "2d", "", "", result, 1, newConnection()));
    EXPECT_FALSE(result);
    // Still the one fetch of the accepted request, so none of the three refused ones reached the
    // source.
    EXPECT_EQ(m_source->fetches().size(), 1u);
}

// A progress text is split at its comma into stock code and message; a text without a comma
// becomes the message and leaves the stock code empty. The job id is above 2147483647, so a 32-bit
// id on the way would lose the match in progressOf.
TEST_F(Downloads, ProgressTextsSplitAtTheCommaAndKeepLargeJobIds) {
    m_source->failFor("000001");
    m_source->hold("600000");
    const long long jobId = 3000000000LL;
    EXPECT_TRUE(history2({"600000.SH", "000001.SZ", "000002.SZ"}, "1d", jobId));
    // The stop must arrive while 600000 is being fetched. Without this wait it could come before
    // the first fetch, and the "1 3 600000.SH done" push would be missing.
    m_source->waitFor(1);
    // The id sent is 1 and not the job's own, yet the job stops: the stop goes by the calling
    // session.
    call("stopSupplyHistoryData2", bson::fromjson(R"({"jobID": 1})"));
    m_source->release();
    // The stop comes before 000001 is fetched; the downloader's "stopped" has no comma.
    EXPECT_EQ(progressOf(m_pushes.waitFor(2), jobId), (Texts{"1 3 600000.SH done", "1 3  stopped"}));
}

TEST_F(Downloads, FailuresReachTheClientAsTheirText) {
    m_source->failFor("000001");
    EXPECT_TRUE(history2({"000001.SZ"}, "1d", 9));
    // A failed instrument counts as finished too, hence 1 of 1, and the source's error text takes
    // the place of "done".
    EXPECT_EQ(progressOf(m_pushes.waitFor(1), 9), (Texts{"1 1 000001.SZ the source has none"}));
}

// The sector refresh occupies the download loop, so the history job accepted after it may neither
// fetch nor push until the gate opens. The period text "whatever" does no harm because boParam
// gives metaid and period.
TEST_F(Downloads, SectorJobPushesOnceAfterTheRefreshAndHistoryWaitsBehindIt) {
    EXPECT_TRUE(history2({"600000.SH"}, "whatever", 5, bson::fromjson(R"({"metaid": 2009, "period": 0})")));
    ASSERT_TRUE(m_sectors->waitEntered());
    EXPECT_TRUE(history2({"600000.SH"}, "1d", 6));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(m_pushes.pushes().empty());
    EXPECT_TRUE(m_source->fetches().empty()) << "the history job ran beside the sector refresh";
    m_sectors->open();
    const std::vector<bson::BSONObj> pushes = m_pushes.waitFor(2);
    // Fatal on purpose: the pushes are read by index below.
    ASSERT_EQ(pushes.size(), 2u);
    bson::BSONObjBuilder expected;
    expected.append("method", "pushJobProgress");
    {
        // The inner scope ends the params builder, which closes the sub-object before
        // expected.obj() finishes the whole document.
        bson::BSONObjBuilder params(expected.subobjStart("params"));
        params.append("jobID", 5LL);
        params.append("data", bson::fromjson(R"({"finished": 1, "total": 1})"));
    }
    // Compared byte for byte, so field order and number types count as well: a 64-bit job id,
    // 32-bit counts, and no stockcode or message field.
    EXPECT_TRUE(sameBytes(pushes[0], expected.obj()));
    EXPECT_EQ(progressOf(pushes[1], 6), "1 1 600000.SH done");
}

TEST_F(Downloads, AStopEndsOnlyTheCallersJobs) {
    // Declared before the client so that it is destroyed after it; the client's handler records
    // into it.
    PushRecorder otherPushes;
    net::RPCClient other;
    other.setPushHandler(otherPushes.handler());
    other.connect("127.0.0.1", rpcServer()->getPort());
    // Holding 600000 keeps the first job in its first fetch while the second client's job is
    // queued and the stop is sent.
    m_source->hold("600000");
    EXPECT_TRUE(history2({"600000.SH", "600001.SH", "600002.SH"}, "1d", 1));
    EXPECT_TRUE(history2({"000001.SZ", "000002.SZ"}, "1d", 2, bson::BSONObj(), "", "", &other));
    m_source->waitFor(1);
    // Names job 2, which belongs to the other client. What ends is the caller's own job 1, while
    // job 2 runs to its end.
    const bson::BSONObj stopped = call("stopSupplyHistoryData2", bson::fromjson(R"({"jobID": 2})"));
    EXPECT_TRUE(stopped["params"].Obj()["result"].Bool());
    m_source->release();
    EXPECT_EQ(progressOf(otherPushes.waitFor(2), 2), (Texts{"1 2 000001.SZ done", "2 2 000002.SZ done"}));
    EXPECT_EQ(progressOf(m_pushes.waitFor(2), 1), (Texts{"1 3 600000.SH done", "1 3  stopped"}));
    // 600000, 000001 and 000002; the stopped job never got to 600001 and 600002.
    EXPECT_EQ(m_source->fetches().size(), 3u);
}

// "foo" is not a known table, "00700.HK" is of another market and "600000" has none, so all three
// are dropped without refusing the request. The total is therefore 2, and each instrument is
// fetched once with both table numbers joined by a bar.
TEST_F(Downloads, FinanceKeepsKnownTablesAndShSzInstruments) {
    EXPECT_TRUE(finance({"600000.SH", "000001.SZ", "00700.HK", "600000"}, {"balance", "Income", "foo"}, 4, "", ""));
    EXPECT_EQ(m_source->waitFor(2), (Texts{"SH 600000 24501|24502 " + kAll, "SZ 000001 24501|24502 " + kAll}));
    EXPECT_EQ(progressOf(m_pushes.waitFor(2), 4), (Texts{"1 2 600000.SH done", "2 2 000001.SZ done"}));
}

TEST_F(Downloads, FinanceCountsEveryReportAndKeepsLargeJobIds) {
    m_source->failFor("000002");
    const long long jobId = 4000000000LL;
    EXPECT_TRUE(finance({"600000.SH", "000001.SZ", "000002.SZ"}, {"HOLDERNUM"}, jobId, "20230101", "20231231"));
    // The failed third report still raises the count to 3 of 3, so a client can tell the end of
    // the job by finished equal to total.
    EXPECT_EQ(progressOf(m_pushes.waitFor(3), jobId),
              (Texts{"1 3 600000.SH done", "2 3 000001.SZ done", "3 3 000002.SZ the source has none"}));
}

// A four-digit start or an end with dashes refuses the whole request, as does a connection without
// a session.
TEST_F(Downloads, FinanceRefusalsDownloadNothing) {
    EXPECT_FALSE(finance({"600000.SH"}, {"balance"}, 4, "2023", ""));
    EXPECT_FALSE(finance({"600000.SH"}, {"balance"}, 4, "", "2023-12-31"));
    bool result = true;
    EXPECT_TRUE(m_server->supplyFinanceDataWithRegion({"600000.SH"}, {"balance"}, 4, "", "", result, 1,
                                                      newConnection()));
    EXPECT_FALSE(result);
    expectNothingFetched();
}

TEST_F(Downloads, FinanceWithoutRangeIsTheRegionFormWithEmptyTimes) {
    bson::BSONObjBuilder params;
    params.appendArray("stockCode", textList({"600000.SH"}));
    params.appendArray("tableList", textList({"cashflow"}));
    params.append("jobID", 3LL);
    EXPECT_TRUE(call("supplyFinanceData", params.obj())["params"].Obj()["result"].Bool());
    // The request carries no times at all, and the fetch has the same open range as one with empty
    // times.
    EXPECT_EQ(m_source->waitFor(1), (Texts{"SH 600000 24503 " + kAll}));
    EXPECT_EQ(progressOf(m_pushes.waitFor(1), 3), (Texts{"1 1 600000.SH done"}));
}

// Four jobs cover the states a stop can meet: ended (handle 11), started (12), built but not
// started, and started by another session (14). Stopping session 4 must pass on handle 12 alone
// and leave session 5 untouched.
TEST(RunningDownloads, AStopMarksTheSessionsJobsAndStopsTheStartedOnesOnly) {
    auto running = std::make_shared<se::RunningDownloads>();
    auto mine = std::make_shared<se::Session>(), theirs = std::make_shared<se::Session>();
    mine->m_nSessionId = 4;
    theirs->m_nSessionId = 5;
    // Held by pointer so that the test can destroy it before the stop; the destructor takes the
    // job off the running list.
    auto ended = std::make_unique<se::DownloadDataJob>(1, mine, running);
    se::DownloadDataJob started(2, mine, running), waiting(3, mine, running), other(4, theirs, running);
    EXPECT_TRUE(running->start(*ended, [] { return 11LL; }));
    EXPECT_TRUE(running->start(started, [] { return 12LL; }));
    EXPECT_TRUE(running->start(other, [] { return 14LL; }));
    ended.reset();
    std::vector<long long> stopped;
    running->stopAll(4, [&](long long handle) { stopped.push_back(handle); });
    EXPECT_EQ(stopped, (std::vector<long long>{12})) << "the ended job left the list";
    // The job was waiting when its session was stopped. Were it allowed to start now, the stop
    // would have had no effect on it.
    EXPECT_FALSE(running->start(waiting, [] { return 13LL; })) << "a stopped job that waited never starts";
    EXPECT_FALSE(other.m_bStopped);
}

// The sector job blocks the loop, so the stop reaches job 6 while it is still queued. Once the
// gate opens, the job reports its end without having started a download.
TEST_F(Downloads, AJobStoppedBeforeItLeavesTheDownloadLoopNeverStarts) {
    EXPECT_TRUE(history2({"600000.SH"}, "whatever", 5, bson::fromjson(R"({"metaid": 2009, "period": 0})")));
    ASSERT_TRUE(m_sectors->waitEntered());
    EXPECT_TRUE(history2({"600000.SH", "000001.SZ"}, "1d", 6));
    EXPECT_TRUE(call("stopSupplyHistoryData2", bson::fromjson(R"({"jobID": 6})"))["params"].Obj()["result"].Bool());
    m_sectors->open();
    const std::vector<bson::BSONObj> pushes = m_pushes.waitFor(2);
    ASSERT_EQ(pushes.size(), 2u);
    // Zero of two finished, with no stock code: the client still learns that its job is over.
    // Index 0 is left to the sector job's push.
    EXPECT_EQ(progressOf(pushes[1], 6), "0 2  stopped");
    expectNothingFetched();
}

}  // namespace
}  // namespace tickhub_test
