/*
 * Checks what a task does for its logic and its host: merged reports, timers, price queries and
 * subscriptions, status messages, completion and saving. A test makes a task, attaches logic where
 * the behaviour depends on it, and makes its calls directly or through onStrand(). Timers move by
 * hand: m_waits.fireAll() fires the armed waits, and drain() then lets the strand work off what
 * was posted. Quotes come from m_feed, where publishNext() is followed by waitUntilIdle() before a
 * result is read.
 */
#include "TaskFixture.h"

#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <chrono>
#include <climits>

namespace kdservice {
namespace {

using TaskServices = TaskFixture;

// A task whose dealt volumes can be set as the order pushes set them.
class VolumeTask : public TaskImp {
public:
    using TaskImp::TaskImp;
    // The volume is the order's total so far, not an increment: a second update for the same order
    // number replaces the first.
    void dealt(int64_t orderNumber, int64_t volume) { m_mapDealtVolume.update(orderNumber, volume); }
};

// Tag type 4 with another mode than 2 reports at most once a second, at the report timer's tick;
// mode 2, or another type, reports each time.
TEST_F(TaskServices, ReportTimerTurnsTenReportsIntoOne) {
    const struct {
        int tagType, tagMode;
        // Reports expected from ten calls: 4/0 and 4096/1 merge them into 1, while 4/2 and 0/0 let
        // all 10 through.
        size_t reports;
    } cases[] = {{4, 0, 1}, {4096, 1, 1}, {4, 2, 10}, {0, 0, 10}};
    for (const auto& c : cases) {
        m_reports.clear();
        // Waits left armed by the previous case are run off before this case's task arms its own.
        m_waits.fireAll();
        drain();
        const auto task = makeTask(TASK_STATUS_RUNNING, c.tagType, c.tagMode);
        attachLogic(task);
        onStrand([&] {
            for (int i = 0; i < 10; ++i) task->report();
        });
        m_waits.fireAll();  // one second later
        drain();
        EXPECT_EQ(c.reports, reports().size()) << c.tagType << "/" << c.tagMode;
    }
}

TEST_F(TaskServices, CompleteFlushesOneReportAndStopsTheReportTimer) {
    const auto task = makeTask(TASK_STATUS_STOPPED, 4, 0);
    attachLogic(task);
    EXPECT_EQ(std::vector<int64_t>{1000}, m_waits.armed());
    onStrand([&] { task->complete(); });
    // Nothing called report() before and no wait was fired, so this one report comes from
    // complete() itself.
    ASSERT_EQ(1u, reports().size());
    EXPECT_EQ(TASK_STATUS_STOPPED, reports()[0]->m_eStatus);
    EXPECT_FALSE(task->getTaskLogic());
    onStrand([&] { task->complete(); });  // again: the report mode is direct already
    m_waits.fireAll();
    drain();
    EXPECT_EQ(1u, reports().size());
    EXPECT_TRUE(m_waits.armed().empty()) << "the tick after complete does not re-arm";
}

TEST_F(TaskServices, CompleteWaitsForTheEndOfTheTask) {
    // Neither status counts as an end, so complete() leaves the logic attached, whereas the
    // STOPPED task above loses it.
    for (int status : {3, 9}) {
        const auto task = makeTask(status);
        attachLogic(task);
        onStrand([&] { task->complete(); });
        EXPECT_TRUE(task->getTaskLogic()) << status;
    }
}

TEST_F(TaskServices, TimersFireOnTheStrandUntilTheLogicIsGone) {
    const auto task = makeTask(TASK_STATUS_RUNNING);
    attachLogic(task);
    int once = 0;
    int repeated = 0;
    onStrand([&] {
        // The second argument decides between one tick and repetition: true fires once, false arms
        // again after each tick.
        task->startTimer(5000, true, [&] { ++once; });
        task->startTimer(200, false, [&] {
            EXPECT_TRUE(m_strand->running_in_this_thread());
            ++repeated;
        });
    });
    EXPECT_EQ((std::vector<int64_t>{5000, 200}), m_waits.armed());
    // fireAll() does not wait for the lengths to pass, so the first round fires both timers and
    // the next two only the repeated one: 1 and 3 calls.
    for (int i = 0; i < 3; ++i) {
        m_waits.fireAll();
        drain();
    }
    EXPECT_EQ(1, once);
    EXPECT_EQ(3, repeated);
    EXPECT_EQ(std::vector<int64_t>{200}, m_waits.armed());
    // The stop takes the logic away. The 200 ms wait still pending then fires without calling back
    // or arming again, so the count stays 3.
    task->dispatch(opRecord(TASK_OP_STOP, "u1"));
    drain();
    m_waits.fireAll();
    drain();
    EXPECT_EQ(3, repeated);
    EXPECT_TRUE(m_waits.armed().empty());
}

TEST_F(TaskServices, PriceOfAnInstrumentWithoutQuotesReturnsAfterTheLimit) {
    const auto task = makeTask(TASK_STATUS_RUNNING);
    utils::ScopedLogCapture log;
    const auto start = std::chrono::steady_clock::now();
    // Nothing was published, so the call holds its caller for the full 50 ms and then returns an
    // empty pointer.
    EXPECT_FALSE(task->getPrice(0, "SZ", "000001", 50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    const auto lines = log.matching("price 000001 invalid, 50 ms timeout");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(utils::LOG_ERROR, lines[0].level);
    EXPECT_EQ("[kdservice::TaskImp::getPrice] [task|3____7] price 000001 invalid, 50 ms timeout", lines[0].text);
}

// The limit is measured on the monotonic clock: a clock source that stands still (as tests and
// the feed hold it) must not keep the poll going.
TEST_F(TaskServices, PriceLimitEndsWhileTheClockSourceStandsStill) {
    utils::ScopedTestClock clock(1766100000000);
    const auto task = makeTask(TASK_STATUS_RUNNING);
    EXPECT_FALSE(task->getPrice(0, "SZ", "000001", 30));
    // A limit of 0 ends as well; it does not mean waiting without end.
    EXPECT_FALSE(task->getPrice(0, "SZ", "000001", 0));
}

TEST_F(TaskServices, PriceOfAQuotedInstrumentReturnsAtOnce) {
    m_feed->publishNext();
    m_feed->waitUntilIdle();
    const auto task = makeTask(TASK_STATUS_RUNNING);
    utils::ScopedLogCapture log;
    const auto start = std::chrono::steady_clock::now();
    const auto quote = task->getPrice(0, "SH", "600000", 50);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    ASSERT_TRUE(quote);
    EXPECT_DOUBLE_EQ(10.35, quote->m_dLastPrice);
    const auto lines = log.matching("price 600000 10.35 93100");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(utils::LOG_INFO, lines[0].level);
}

TEST_F(TaskServices, SubscriptionsDeliverOnTheStrand) {
    const auto task = makeTask(TASK_STATUS_RUNNING);
    std::vector<int> lasting, second, async;
    onStrand([&] {
        task->subscribePrice(0, "SH", "600000", {});  // an empty callback subscribes nothing
        task->subscribePrice(0, "SH", "600000", [&](boost::shared_ptr<CPriceData> q) { lasting.push_back(q->m_nTime); });
        task->subscribePrice(0, "SH", "600000", [&](boost::shared_ptr<CPriceData> q) { second.push_back(q->m_nTime); });
        // This request does not depend on the logic and stays in place after a quote: it receives
        // 93100 without logic and 93200 with it.
        task->getPrice_async(0, "SH", "600000", [&](boost::shared_ptr<CPriceData> q) {
            EXPECT_TRUE(m_strand->running_in_this_thread());
            async.push_back(q->m_nTime);
        });
    });
    m_feed->publishNext();
    m_feed->waitUntilIdle();
    drain();
    EXPECT_TRUE(lasting.empty()) << "no logic attached: lasting subscriptions drop the quotes";
    EXPECT_EQ(std::vector<int>{93100}, async);
    attachLogic(task);
    // The subscription made before the logic was attached is still in place and starts delivering
    // with this second quote, 93200; the first quote is not delivered late.
    m_feed->publishNext();
    m_feed->waitUntilIdle();
    drain();
    EXPECT_EQ(std::vector<int>{93200}, lasting);
    EXPECT_TRUE(second.empty()) << "the first subscriber of an instrument keeps it";
    EXPECT_EQ((std::vector<int>{93100, 93200}), async);
}

TEST_F(TaskServices, RunningStatusIsReportedOnlyWhileRunning) {
    const auto running = makeTask(TASK_STATUS_RUNNING);
    const auto paused = makeTask(TASK_STATUS_PAUSED);
    running->reportRunningStatus("600000 outside the window");
    // The same call on a paused task leaves neither message nor report, hence the single report
    // expected below.
    paused->reportRunningStatus("600000 outside the window");
    EXPECT_EQ("", running->getTaskDetail()->m_strMsg) << "posted, not run inline";
    drain();
    EXPECT_EQ("600000 outside the window", running->getTaskDetail()->m_strMsg);
    EXPECT_EQ("", paused->getTaskDetail()->m_strMsg);
    ASSERT_EQ(1u, reports().size());
    EXPECT_NE(running->getTaskDetail(), reports()[0]) << "a report carries a copy";
}

TEST_F(TaskServices, TaskInfoSetsStatusAndMessageAndCompletes) {
    const auto task = makeTask(TASK_STATUS_RUNNING);
    attachLogic(task);
    // CREATED is not taken over as the status, so this call changes the message alone and the task
    // goes on running.
    task->dispatchTaskInfo(TASK_STATUS_CREATED, "checking");
    drain();
    EXPECT_EQ(TASK_STATUS_RUNNING, task->status());
    EXPECT_EQ("checking", task->getTaskDetail()->m_strMsg);
    ASSERT_EQ(1u, reports().size());
    EXPECT_EQ(task->getTaskDetail(), reports()[0]) << "the detail itself";
    EXPECT_TRUE(task->getTaskLogic());
    // An empty message overwrites the old one instead of keeping it. The end of the task brings
    // one more report, two in all, and releases the logic.
    task->dispatchTaskInfo(TASK_STATUS_STOPPED, "");
    drain();
    EXPECT_EQ(TASK_STATUS_STOPPED, task->status());
    EXPECT_EQ("", task->getTaskDetail()->m_strMsg);
    EXPECT_EQ(2u, reports().size());
    EXPECT_FALSE(task->getTaskLogic());
}

// Dealt volumes are summed in 64 bits; the detail's 32-bit figure is held at the largest int.
TEST_F(TaskServices, DealtVolumeIsReportedSaturated) {
    auto detail = boost::make_shared<CTaskDetail>();
    const auto task = boost::make_shared<VolumeTask>(m_strand, detail);
    // Two orders of 1,500,000,000 add up to 3,000,000,000, above INT_MAX (2,147,483,647), so the
    // report shows INT_MAX.
    task->dealt(1, 1500000000);
    task->dealt(2, 1500000000);
    onStrand([&] { task->report(); });
    ASSERT_EQ(1u, reports().size());
    EXPECT_EQ(INT_MAX, reports()[0]->m_nBusinessNum);
    // Order 2 now stands at 100 and the sum is 1,500,000,100: the cap applies to the reported
    // figure and does not stick to the stored volumes.
    task->dealt(2, 100);
    onStrand([&] { task->report(); });
    EXPECT_EQ(1500000100, reports().back()->m_nBusinessNum);
}

TEST_F(TaskServices, SetCompletedDispatchesTheEndingRecord) {
    // The exception flag outranks the message. Without the flag, a message makes the ending a STOP
    // and an empty one a COMPLETE. A task already completed gets no further record.
    const struct {
        int status;
        bool exception;
        const char* message;
        int operation;  // of the record appended, 0 for none
    } cases[] = {
        {TASK_STATUS_RUNNING, true, "运行参数为空", TASK_OP_EXCEPTION_STOP},
        {TASK_STATUS_RUNNING, false, "no more slices", TASK_OP_STOP},
        {TASK_STATUS_RUNNING, false, "", TASK_OP_COMPLETE},
        {TASK_STATUS_COMPLETED, false, "", 0},
    };
    for (const auto& c : cases) {
        const auto task = makeTask(c.status);
        task->setCompleted(c.exception, c.message);
        drain();
        const auto& operations = task->getTaskDetail()->m_vOpRecords;
        if (c.operation == 0) {
            EXPECT_TRUE(operations.empty());
            continue;
        }
        ASSERT_EQ(1u, operations.size()) << c.message;
        EXPECT_EQ(c.operation, operations[0]->m_eOperator);
        EXPECT_EQ(SYSTEM_USER, operations[0]->m_strUser);
        EXPECT_EQ(c.message, operations[0]->m_strMsg);
    }
}

TEST_F(TaskServices, SaveQueuesTheTaskAtTheTaskCentre) {
    const auto task = makeTask();
    task->save();
    // There is no drain before this: save() has queued the very same task object by the time it
    // returns.
    ASSERT_EQ(1u, m_taskCenter->savedTasks().size());
    EXPECT_EQ(task, m_taskCenter->savedTasks()[0]);
}

}  // namespace
}  // namespace kdservice
