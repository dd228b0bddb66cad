#include "utils/Process.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace {

TEST(Process, ParentAndGrandparent) {
    EXPECT_EQ(utils::getPid(), static_cast<int>(getpid()));
    EXPECT_EQ(utils::getPPid(utils::getPid(), 1), static_cast<int>(getppid()));
    EXPECT_EQ(utils::getPPid(utils::getPid(), 2), utils::getPPid(static_cast<int>(getppid()), 1));
    EXPECT_EQ(utils::getPPid(utils::getPid(), 0), utils::getPid());
}

// The command name in /proc/<id>/stat can hold blanks and parentheses; a thread's entry shows its
// own name and the process's parent, so a thread named that way tests the parsing.
TEST(Process, NameWithBlanksAndParentheses) {
    int parent = 0;
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), "a) (b 1 2 c)");
        parent = utils::getPPid(static_cast<int>(syscall(SYS_gettid)), 1);
    });
    worker.join();
    EXPECT_EQ(parent, static_cast<int>(getppid()));
}

TEST(Process, UnknownProcessGivesMinusOne) {
    EXPECT_EQ(utils::getPPid(999999999, 1), -1);
    EXPECT_EQ(utils::getPPid(-5, 1), -1);
    EXPECT_EQ(utils::getPPid(0, 1), -1);
}

}  // namespace
