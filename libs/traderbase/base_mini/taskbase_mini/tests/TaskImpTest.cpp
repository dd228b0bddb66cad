/*
 * Exercises one task object apart from its orders: the market names, the lookup of parameters, the
 * status queries and the control calls it passes to its logic. makeTask gives each task group 3
 * and id 7, hence the key 3____7 in the log line, and attachLogic adds a logic that counts the
 * calls it gets. run() starts that logic by a post to the strand, so a test has to drain() before
 * the start shows.
 */
#include "TaskFixture.h"

#include "utils/Hash.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"
#include "utils/StockKey.h"

namespace kdservice {
namespace {

using TaskObject = TaskFixture;

// The numbers have gaps, and a number in a gap, below 0 or past the end gives empty text. 70 and
// 76 both give BJ, so a name does not always lead back to one number.
TEST(MarketNameOfType, GivesTheTableNameOrNothing) {
    const std::pair<int, const char*> cases[] = {
        {0, "SH"},  {1, "SZ"},   {2, "IF"},  {3, "SF"},    {4, "DF"},  {5, "ZF"},  {6, "INE"},
        {7, "SHO"}, {8, "HGT"},  {11, "SGT"}, {18, "HK"},   {67, "SZO"}, {68, "BKZS"}, {70, "BJ"},
        {73, "QRVN"}, {74, "VIX"}, {75, "GF"}, {76, "BJ"},  {9, ""},    {-1, ""},   {69, ""},
        {77, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, marketNameOfType(c.first)) << c.first;
}

// A miss is not remembered: the second lookup of the same key searches and logs again, hence two
// lines.
TEST_F(TaskObject, UnknownInstrumentIsLoggedOnEveryLookup) {
    const auto task = makeTask(TASK_STATUS_RUNNING, 0, 0, {orderParam("SH", "600000")});
    utils::ScopedLogCapture log;
    EXPECT_FALSE(task->getParam(utils::zuStockKey("SZ", "000001")));
    EXPECT_FALSE(task->getParam(utils::zuStockKey("SZ", "000001")));
    const auto lines = log.matching("cannot find orderparam key");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(utils::LOG_ERROR, lines[0].level);
    EXPECT_EQ("[kdservice::TaskImp::getOrderParamIndex] [task|3____7] cannot find orderparam key", lines[0].text);
    EXPECT_EQ("600000", task->getParam(utils::zuStockKey("SH", "600000"))->m_strCode);
}

// Tag type 4 indexes every parameter at construction, the later of two of one instrument
// winning; other tags find the first on the first lookup.
TEST_F(TaskObject, ParameterIndexOfTagTypeFourHoldsTheLaterDuplicate) {
    const auto first = orderParam("SH", "600000", 100);
    const auto second = orderParam("SH", "600000", 200);
    const auto key = utils::zuStockKey("SH", "600000");
    // Pointers are compared, so each expectation tells which of the two objects was found.
    EXPECT_EQ(second, makeTask(TASK_STATUS_RUNNING, 4, 0, {first, second})->getParam(key));
    EXPECT_EQ(first, makeTask(TASK_STATUS_RUNNING, 0, 0, {first, second})->getParam(key));
}

TEST_F(TaskObject, ParamInfoTakesTheTextFirstAndTheKeySecond) {
    // Three calls leave two entries, because the second text for p1 replaces the first.
    const auto task = makeTask();
    task->appendParamInfo("half dealt", "p1");
    task->appendParamInfo("all dealt", "p1");
    task->appendParamInfo("waiting", "p2");
    const TStringMap expected{{"p1", "all dealt"}, {"p2", "waiting"}};
    EXPECT_EQ(expected, task->getTaskDetail()->m_mapParamInfo);
}

TEST_F(TaskObject, StatusQueriesFollowTheStatus) {
    // The queries do not nest simply: 5 is complete-or-cancel but not yet finished, while 9 and 12
    // are finished without being completed.
    const struct {
        int status;
        bool finished, completeOrCancel, paused, completed;
    } cases[] = {
        {0, false, false, false, false}, {3, false, false, false, false}, {4, false, false, true, false},
        {5, false, true, false, false},  {7, true, true, false, true},   {8, true, true, false, true},
        {9, true, true, false, false},   {10, true, true, false, true},  {11, true, true, false, true},
        {12, true, true, false, false},
    };
    for (const auto& c : cases) {
        const auto task = makeTask(c.status);
        EXPECT_EQ(c.status, int(task->status()));
        EXPECT_EQ(c.finished, task->isFinished()) << c.status;
        EXPECT_EQ(c.completeOrCancel, task->isCompleteOrCancel()) << c.status;
        EXPECT_EQ(c.paused, task->isPaused()) << c.status;
        EXPECT_EQ(c.completed, task->isCompleted()) << c.status;
    }
}

TEST_F(TaskObject, ControlGoesToTheLogicOnlyWhileItIsNotRunning) {
    const auto task = makeTask(TASK_STATUS_RUNNING);
    std::string out;
    EXPECT_FALSE(task->update(TASK_STATUS_RUNNING, "a", "b", out));
    task->run();  // no logic: nothing
    EXPECT_TRUE(task->isWaitingRun());

    const auto logic = attachLogic(task);
    // A task waits to run both without a logic and with one that has not been started.
    EXPECT_TRUE(task->isWaitingRun());
    task->run();
    EXPECT_EQ(1, logic->runs);
    EXPECT_EQ(0, logic->starts) << "run starts the logic by way of the strand";
    drain();
    EXPECT_EQ(1, logic->starts);
    EXPECT_FALSE(task->isWaitingRun());
    // The running flag was set by the first run, so none of these three calls raises a counter.
    task->run();
    task->runInstantly();
    task->resume();
    EXPECT_EQ(1, logic->runs);
    EXPECT_EQ(0, logic->instantRuns);
    EXPECT_TRUE(task->update(TASK_STATUS_RUNNING, "a", "b", out));
    EXPECT_EQ("updated", out);

    task->tryRun();  // the detail does not keep the tag's task id
    // Now the logic is idle, and the detail's flag alone holds tryRun back; once that is set as
    // well, the second run goes through.
    logic->stop();
    task->tryRun();
    EXPECT_EQ(1, logic->runs);
    task->getTaskDetail()->m_bTaskIdFromTag = true;
    task->tryRun();
    EXPECT_EQ(2, logic->runs);
}

TEST_F(TaskObject, AnEmptyAutoPriceParameterKeepsTheEarlierOne) {
    const auto task = makeTask();
    const auto param = boost::make_shared<CAutoPriceParam>();
    task->setAutoPriceParam(param);
    // Null is ignored, so this setter cannot clear a parameter once it is set.
    task->setAutoPriceParam(nullptr);
    EXPECT_EQ(param, task->getAutoPriceParam());
}

TEST_F(TaskObject, NoOrdersBeforeAnyIsPlaced) {
    const auto task = makeTask();
    EXPECT_TRUE(task->getOrders().empty());
    EXPECT_FALSE(task->getOrderInfo("1"));
    EXPECT_EQ("3____7", task->getKey());
}

// The constructor itself throws when the primitive is missing, so the wiring in the fixture's
// SetUp has to come before makeTask.
TEST_F(TaskObject, ATaskNeedsTheHostWiredFirst) {
    TraderCenter::instance()->setPrimitive(nullptr);
    EXPECT_THROW(makeTask(), utils::KDError);
}

}  // namespace
}  // namespace kdservice
