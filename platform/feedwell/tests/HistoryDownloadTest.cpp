// The history downloader and the downloads of the data-source library over a fake source.
#include "FakeHistorySource.h"
#include "ThreadEndMark.h"
#include "feedwell/HistoryData.h"
#include "feedwell/HistoryDataDownloader.h"
#include "ledgerwire/RPCFinanceDataParam.h"
#include "utils/Singleton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using feedwell_test::FakeHistorySource;

// The progress reports of downloads, as "total finished text".
class Reports {
public:
    // The returned callback holds a bare pointer to this object, so the object has to outlive the
    // download. The tests see to that by waiting for the reports they expect before they return.
    se::HistoryProgress history() {
        return [this](int total, int finished, std::string text) { add(total, finished, text); };
    }
    // Joins code and message with a comma, so that both kinds of callback give the same form:
    // total 1, finished 1, code "000001.SZ" and message "done" become "1 1 000001.SZ,done".
    kolm::FinanceProgress finance() {
        return [this](int total, int finished, std::string code, std::string message) {
            add(total, finished, code + "," + message);
        };
    }
    // Returns the whole list, not just the first count entries, so a surplus report that is
    // already in fails the comparison too. After 20 seconds it returns what has come, and a lost
    // report shows as a mismatch instead of a hang.
    std::vector<std::string> waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        // The condition is tested before the first wait, so reports that came before this call
        // count as well.
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_reports.size() >= count; });
        return m_reports;
    }

private:
    // Runs on whichever thread delivers the report while the test thread may be reading, hence the
    // lock around the list.
    void add(int total, int finished, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_reports.push_back(std::to_string(total) + " " + std::to_string(finished) + " " + text);
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_reports;
};

// The downloader is one object for the whole process, so a job left over from one test would run
// into the next. Each test therefore installs its own source and leaves an empty queue behind.
class HistoryDownloadTest : public ::testing::Test {
protected:
    void SetUp() override { kolm::installHistorySource(m_source); }
    void TearDown() override {
        // Let go before the drain, because a fetch still held back would keep the queue from
        // emptying. The source is taken away last, when no job of this test needs it any more.
        m_source->release();
        feedwell_test::drainDownloader();
        kolm::installHistorySource(nullptr);
    }
    static se::HistoryDataDownloader& downloader() {
        return *utils::CSingletonT<se::HistoryDataDownloader>::instance();
    }
    // The entries of markets and codes belong together by position: codes[0] are the instruments
    // of markets[0]. The fixed fields come back in the expected fetches as the tail "3001 86400000
    // 5 9", where 86400000 is one day in milliseconds.
    static se::RPCHistoryDataParamD daily(std::vector<std::string> markets, std::vector<std::vector<std::string>> codes) {
        se::RPCHistoryDataParamD param;
        param.m_vtMarket = std::move(markets);
        param.m_vtCodes = std::move(codes);
        param.m_nMetaId = 3001;
        param.m_nPeriod = 86400000;
        param.m_nStartTime = 5;
        param.m_nEndTime = 9;
        return param;
    }

    // Made anew for each test, as gtest builds a fixture object per test, so the recorded fetches
    // start from none.
    const std::shared_ptr<FakeHistorySource> m_source = std::make_shared<FakeHistorySource>();
};

TEST_F(HistoryDownloadTest, FetchesEachInstrumentInTurnAndReportsEach) {
    m_source->failFor("000002");
    Reports reports;
    downloader().getHistoryDataAsync(daily({"SH", "SZ"}, {{"600000"}, {"000001", "000002"}}), reports.history());
    // The total is counted over both markets, 1 + 2 = 3. An instrument that fails counts as
    // finished too, so the last report still reaches 3 of 3.
    EXPECT_EQ(reports.waitFor(3), (std::vector<std::string>{"3 1 600000.SH,done", "3 2 000001.SZ,done",
                                                            "3 3 000002.SZ,the source has none"}));
    EXPECT_EQ(m_source->fetches(),
              (std::vector<std::string>{"SH 600000 3001 86400000 5 9", "SZ 000001 3001 86400000 5 9",
                                        "SZ 000002 3001 86400000 5 9"}));
}

TEST_F(HistoryDownloadTest, NamesThatAreNoPlainFileNameReachNoSource) {
    Reports reports;
    // The explicit length keeps the NUL in the string; built from the bare literal it would end
    // after "6" and test nothing special.
    const std::string withNul("6\0", 2);
    downloader().getHistoryDataAsync(daily({"SH", "a/b"}, {{"../600000", "..", withNul, "600000"}, {"000001"}}),
                                     reports.history());
    // Refused names are counted and reported in their turn, and do not end the job: the fourth is
    // still fetched. The odd "...SH" is the code ".." followed by ".SH".
    EXPECT_EQ(reports.waitFor(5), (std::vector<std::string>{"5 1 ../600000.SH,not a valid instrument",
                                                            "5 2 ...SH,not a valid instrument",
                                                            "5 3 " + withNul + ".SH,not a valid instrument",
                                                            "5 4 600000.SH,done",
                                                            "5 5 000001.a/b,not a valid instrument"}));
    EXPECT_EQ(m_source->fetches(), (std::vector<std::string>{"SH 600000 3001 86400000 5 9"}));
}

TEST_F(HistoryDownloadTest, StoppingOneJobLeavesTheOthersRunning) {
    m_source->hold("600000");
    Reports first, second;
    const long long stopped = downloader().getHistoryDataAsync(daily({"SH"}, {{"600000", "600001"}}), first.history());
    downloader().getHistoryDataAsync(daily({"SZ"}, {{"000001", "000002"}}), second.history());
    // Waits until the fetch of 600000 has begun, so that the stop meets a job in progress. Without
    // it the job could be stopped before its first fetch, and the expected "done" report would be
    // missing.
    m_source->waitFor(1);
    downloader().stopDownload(stopped);
    m_source->release();
    // The fetch under way is finished and reported. The closing report keeps the count at 1 of 2,
    // since 600001 was not fetched.
    EXPECT_EQ(first.waitFor(2), (std::vector<std::string>{"2 1 600000.SH,done", "2 1 stopped"}));
    EXPECT_EQ(second.waitFor(2), (std::vector<std::string>{"2 1 000001.SZ,done", "2 2 000002.SZ,done"}));
}

TEST_F(HistoryDownloadTest, StoppingAllEndsQueuedHistoryJobsButNotOtherDownloads) {
    m_source->hold("600000");
    Reports history, finance;
    downloader().getHistoryDataAsync(daily({"SH"}, {{"600000", "600001"}}), history.history());
    // The downloader reads the request until the job ends: the callback keeps it, as a caller must.
    auto param = std::make_shared<kdservice::RPCFinanceDataParam>();
    param->m_vtMarket = {"SZ"};
    param->m_vtCode = {"000001"};
    param->m_vtTableId = {24501};
    kolm::downFinanceData(param.get(), [param, report = finance.finance()](int total, int finished, std::string code,
                                                                           std::string message) {
        report(total, finished, code, message);
    });
    m_source->waitFor(1);
    // Without a job number the call stops the history jobs together; the finance download waiting
    // in the same queue has to survive it.
    downloader().stopDownload();
    m_source->release();
    EXPECT_EQ(history.waitFor(2), (std::vector<std::string>{"2 1 600000.SH,done", "2 1 stopped"}));
    EXPECT_EQ(finance.waitFor(1), (std::vector<std::string>{"1 1 000001.SZ,done"}));
    // The finance request comes last because it was queued behind the history job.
    EXPECT_EQ(m_source->fetches().back(), "SZ 000001 24501 0 0");
}

// The owner's stop: what is queued is finished (a stopped history job reports so), the thread has
// ended when the call returns, and a later job starts it anew.
TEST_F(HistoryDownloadTest, StopFinishesTheQueueAndJoinsTheThreadWhichALaterJobStartsAgain) {
    m_source->hold("600000");
    Reports stopped, later;
    ThreadEndMark mark;
    bool queuedRan = false;
    downloader().getHistoryDataAsync(daily({"SH"}, {{"600000", "600001"}}), stopped.history());
    // The job refers to locals of this test. That holds because stop() below does not return
    // before the queue has been worked off.
    downloader().queue([&] {
        mark.mark();
        queuedRan = true;
    });
    m_source->waitFor(1);
    downloader().stopDownload();
    m_source->release();
    downloader().stop();
    EXPECT_TRUE(mark.ended());
    // A plain bool is enough here: the thread that wrote it has been joined, so the write is
    // visible.
    EXPECT_TRUE(queuedRan);
    // A count of 0 is met at once. After stop() nothing is left to wait for, so both reports must
    // be there already.
    EXPECT_EQ(stopped.waitFor(0), (std::vector<std::string>{"2 1 600000.SH,done", "2 1 stopped"}));
    downloader().getHistoryDataAsync(daily({"SZ"}, {{"000001"}}), later.history());
    EXPECT_EQ(later.waitFor(1), (std::vector<std::string>{"1 1 000001.SZ,done"}));
}

TEST_F(HistoryDownloadTest, WithoutSourceEveryInstrumentFails) {
    // Replaces the source that SetUp installed. The job must still end with a report for its
    // instrument, or a caller waiting for it would wait in vain.
    kolm::installHistorySource(nullptr);
    Reports reports;
    downloader().getHistoryDataAsync(daily({"SH"}, {{"600000"}}), reports.history());
    EXPECT_EQ(reports.waitFor(1), (std::vector<std::string>{"1 1 600000.SH,no data source to download from"}));
}

}  // namespace
