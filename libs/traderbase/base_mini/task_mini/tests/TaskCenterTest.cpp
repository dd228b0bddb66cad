/*
 * Exercises the task registry through the fixture's create, which sends a task into m_centre, and
 * then through the lookups by id, group and account. The tests cover how ids are handed out, which
 * creations are refused, how the record tags follow the trading day and what clear leaves behind.
 * Tasks run on a strand of their own, so a test that depends on a task's state has to let that
 * strand catch up before it reads. The id counter, the indexes and the prompted errors belong to
 * one centre, and clear resets them while the trading day stays.
 */
#include "TaskCenterFixture.h"

#include "calgorithmtrade/CAlgorithmTrade.h"

#include "recbag/RecordKey.h"
#include "setbook/ConfigMiniCollector.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>
#include <vector>

namespace kdservice {
namespace {

using TaskCentre = TaskCenterFixture;

// Tasks are found by their own pair of ids: group 0 task 1000 and group 1 task 0 are two tasks.
TEST_F(TaskCentre, TasksAreFoundByGroupAndTaskId) {
    // The arguments are group, order type and task id, so this is task 5 of group 2. A single
    // combined number such as group * 1000 + id would give 0/1000 and 1/0 the same key, which is
    // why both are created here.
    const auto first = create(2, 0, 5);
    const auto thousandth = create(0, 0, 1000);
    const auto next = create(1, 0, 0);
    ASSERT_TRUE(first && thousandth && next);
    EXPECT_EQ(first, m_centre->getTaskById(2, 5));
    EXPECT_EQ(thousandth, m_centre->getTaskById(0, 1000));
    EXPECT_EQ(next, m_centre->getTaskById(1, 0));
    EXPECT_FALSE(m_centre->getTaskById(2, 6));
    EXPECT_EQ(3u, m_centre->getTasks().size());
}

// Every sliced order type (algorithmic, random-volume, time-weighted) gets the driver, so that a
// restore resumes its slices; an ordinary task gets none.
TEST_F(TaskCentre, ASlicedTagGetsTheDriver) {
    // The driver is recognised by its dynamic type: the cast gives null for a trade of another
    // class as well as for a missing trade, so either fails the check.
    for (const int orderType : {ORDER_TYPE_ALGORITHM, ORDER_TYPE_RANDOM, ORDER_TYPE_TWAP}) {
        const auto sliced = create(3, orderType);
        ASSERT_TRUE(sliced) << orderType;
        EXPECT_TRUE(boost::dynamic_pointer_cast<CAlgorithmTrade>(sliced->getTaskLogic()->getTrade())) << orderType;
        ASSERT_EQ(1u, sliced->getTaskLogic()->getParamList().m_params.size());
    }
    const auto plain = create(3, 0);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->getTaskLogic()->getTrade());
}

// The counter keeps the highest id it was told of and hands out the next one. After 7, the lower 4
// changes nothing, so the ids run 8, 9 and then 10 for the task created without an id. That id is
// written to both the detail and its order tag, which must agree. A tag that brings its own id, 42
// here, keeps it and sets m_bTaskIdFromTag; the counter goes on with 11, not 43.
TEST_F(TaskCentre, IdsComeFromOneCounter) {
    m_centre->updateMaxTaskId(7);
    m_centre->updateMaxTaskId(4);
    EXPECT_EQ(8, m_centre->getAlgoTaskId());
    EXPECT_EQ(9, m_centre->getAlgoTaskId());
    const auto automatic = create(3, 0);
    ASSERT_TRUE(automatic);
    EXPECT_EQ(10, automatic->getTaskDetail()->m_nTaskId);
    EXPECT_EQ(10, automatic->getTaskDetail()->m_pOrderTag->m_nTaskId);
    const auto tagged = create(3, 0, 42);
    ASSERT_TRUE(tagged);
    EXPECT_EQ(42, tagged->getTaskDetail()->m_nTaskId);
    EXPECT_TRUE(tagged->getTaskDetail()->m_bTaskIdFromTag);
    EXPECT_EQ(11, m_centre->getAlgoTaskId()) << "a tag's id leaves the counter";
}

// A refused creation returns null, logs its reason and registers nothing. The missing tag gives
// one message; a parameter whose account was reset and an empty parameter list share the other,
// hence its count of two.
TEST_F(TaskCentre, ACreationWithoutTagOrAccountIsRefused) {
    utils::ScopedLogCapture log;
    auto params = paramsOf("sample_account");
    EXPECT_FALSE(m_centre->createTask("", nullptr, params, ESCRIPT_RUN_TYPE(0), false));
    auto noAccount = paramsOf("sample_account");
    noAccount.m_params.front()->m_accountInfo.reset();
    EXPECT_FALSE(m_centre->createTask("", tagOf(3, 0), noAccount, ESCRIPT_RUN_TYPE(0), false));
    CCodeOrderParamList empty;
    EXPECT_FALSE(m_centre->createTask("", tagOf(3, 0), empty, ESCRIPT_RUN_TYPE(0), false));
    EXPECT_EQ(1u, log.matching("no order tag").size());
    EXPECT_EQ(2u, log.matching("no parameter with an account").size());
    EXPECT_TRUE(m_centre->getTasks().empty());
}

// Creating a task already registers it, so the explicit saveTask is a second save of the same
// task. It must not add another entry to the list, the group or the account.
TEST_F(TaskCentre, SavingTwiceIndexesOnceAndGroupsAppend) {
    const auto first = create(2, 0);
    const auto second = create(2, 0);
    m_centre->saveTask(first);
    EXPECT_EQ(2u, m_centre->getTasks().size());
    // The vector starts with three entries to show that getTasksByGroupId appends: 3 + 2 gives 5,
    // with the group's tasks at positions 3 and 4 in order of creation. A caller that reuses a
    // vector has to empty it first. An unknown group such as 9 leaves it as it was.
    std::vector<boost::shared_ptr<TaskImp>> held(3, first);
    m_centre->getTasksByGroupId(2, held);
    ASSERT_EQ(5u, held.size());
    EXPECT_EQ(first, held[3]);
    EXPECT_EQ(second, held[4]);
    m_centre->getTasksByGroupId(9, held);
    EXPECT_EQ(5u, held.size());
    EXPECT_EQ(2u, m_centre->getTaskByAccount(sampleAccount()->getKey()).size());
    EXPECT_EQ(2u, m_centre->getAccountTasks(sampleAccount()).size());
    EXPECT_TRUE(m_centre->getTaskByAccount("nobody").empty());
}

// Eight threads create ten tasks each in one group, so 80 distinct ids are expected. A duplicate
// id would shrink the set, and an entry lost from an index would show in the group's size or in
// the lookup by id.
TEST_F(TaskCentre, TasksCreatedFromEightThreadsGetDistinctIds) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 10; ++i) create(4, 0);
        });
    // Joining first means that the registry is read after the last creation has finished.
    for (auto& thread : threads) thread.join();
    std::set<int> ids;
    for (const auto& task : m_centre->getTasks()) ids.insert(task->getTaskDetail()->m_nTaskId);
    EXPECT_EQ(80u, ids.size());
    std::vector<boost::shared_ptr<TaskImp>> group;
    m_centre->getTasksByGroupId(4, group);
    EXPECT_EQ(80u, group.size());
    for (const int id : ids) EXPECT_TRUE(m_centre->getTaskById(4, id)) << id;
}

// With no day set the tag starts with the bare splitter. The day only moves forward: 20251218
// after 20251219 is ignored.
TEST_F(TaskCentre, TagsFollowTheLatestTradingDay) {
    EXPECT_EQ(KEY_SPLITTER + "tasks", m_centre->getTaskTag());
    m_centre->setMaxTradingDay("20251219");
    m_centre->setMaxTradingDay("20251218");
    EXPECT_EQ("20251219" + KEY_SPLITTER + "tasks", m_centre->getTaskTag());
    EXPECT_EQ("20251219" + KEY_SPLITTER + "ordersinfo_only", m_centre->getTaskOrdersTag());
    const std::string prefix = ConfigMiniCollector::instance()->getLocalDiskPathHash() + "|ip|";
    EXPECT_EQ(prefix + "20251219", m_centre->getAlgoTaskTag());
    // The tag was already asked for under the earlier day, so this shows that it is built from the
    // current day and not kept from the first call.
    m_centre->setMaxTradingDay("20251222");
    EXPECT_EQ(prefix + "20251222", m_centre->getAlgoTaskTag());
}

// Asking does not mark the key as prompted; insertPromptErrorTask does, and for that key alone, so
// 78 is still open. A clear forgets the keys.
TEST_F(TaskCentre, APromptIsAskedOnceUntilTheRegistryIsCleared) {
    EXPECT_TRUE(m_centre->shouldPromptErrorTask(77));
    m_centre->insertPromptErrorTask(77);
    EXPECT_FALSE(m_centre->shouldPromptErrorTask(77));
    EXPECT_TRUE(m_centre->shouldPromptErrorTask(78));
    m_centre->clear();
    EXPECT_TRUE(m_centre->shouldPromptErrorTask(77));
}

TEST_F(TaskCentre, ClearPausesTheTasksAndEmptiesTheRegistry) {
    m_centre->setMaxTradingDay("20251219");
    const auto task = create(3, 0);
    ASSERT_TRUE(task);
    operate(task, TASK_OP_RUN, TASK_STATUS_RUNNING);
    // The strand waits while the registry is looked at: the paused task saves itself afterwards.
    std::promise<void> release;
    // A shared future can be copied, so the lambda that holds it can be copied too when it is
    // posted.
    auto released = release.get_future().share();
    m_tasks->post([released] { released.wait(); });
    // The strand is blocked at this point, so clear has to return without waiting for the task to
    // pause. The checks below then see the registry before the paused task's own save can run.
    m_centre->clear();
    EXPECT_TRUE(m_centre->getTasks().empty());
    EXPECT_FALSE(m_centre->getTaskById(3, task->getTaskDetail()->m_nTaskId));
    std::vector<boost::shared_ptr<TaskImp>> group;
    m_centre->getTasksByGroupId(3, group);
    EXPECT_TRUE(group.empty());
    EXPECT_TRUE(m_centre->getTaskByAccount(sampleAccount()->getKey()).empty());
    EXPECT_EQ(1, m_centre->getAlgoTaskId()) << "the counter restarts";
    EXPECT_EQ("20251219" + KEY_SPLITTER + "tasks", m_centre->getTaskTag()) << "the day stays";
    release.set_value();
    // The status turns before the text is written: the pause has ended once the strand has passed it.
    settle();
    EXPECT_EQ(TASK_STATUS_PAUSED, task->status());
    EXPECT_EQ("重新加载暂停任务", task->getTaskDetail()->m_strMsg);
}

// The exchange check is off in a new centre, and initLua gives a null pointer.
TEST_F(TaskCentre, SwitchesAreKept) {
    EXPECT_FALSE(m_centre->isCheckExchange());
    m_centre->setCheckExchange(true);
    EXPECT_TRUE(m_centre->isCheckExchange());
    EXPECT_EQ(nullptr, m_centre->initLua());
}

}  // namespace
}  // namespace kdservice
