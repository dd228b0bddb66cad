/*
 * Checks the names that utils::setThreadName and utils::getThreadName keep for threads, called on
 * the thread itself or with a thread id from outside. Each worker writes what it saw into captured
 * locals, which are checked only after join, so the reads do not race.
 */
#include "utils/ThreadName.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Linux keeps 16 bytes with the terminating null: of these 21 characters the system has the first
// 15.
TEST(ThreadName, FullNameKeptOsNameCutToFifteen) {
    std::string full, os;
    std::thread worker([&] {
        utils::setThreadName("python_cache_thread03");
        full = utils::getThreadName();
        char buffer[32] = {0};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        os = buffer;
    });
    worker.join();
    EXPECT_EQ(full, "python_cache_thread03");
    EXPECT_EQ(os, "python_cache_th");
}

TEST(ThreadName, NamedByIdFromAnotherThread) {
    boost::thread::id id;
    std::string seenInside;
    std::mutex m;
    std::condition_variable cv;
    bool named = false;
    boost::thread worker([&] {
        std::unique_lock<std::mutex> lock(m);
        // Holds the worker alive until it has been named; the predicate also covers a notify that
        // comes before the wait.
        cv.wait(lock, [&] { return named; });
        seenInside = utils::getThreadName();
    });
    id = worker.get_id();
    utils::setThreadName(id, "python_work_thread");
    EXPECT_EQ(utils::getThreadName(id), "python_work_thread");
    {
        std::lock_guard<std::mutex> lock(m);
        named = true;
    }
    cv.notify_one();
    worker.join();
    EXPECT_EQ(seenInside, "python_work_thread");
}

TEST(ThreadName, UnnamedThreadFallsBackToOsName) {
    std::string name;
    std::thread worker([&] {
        // Bypasses utils::setThreadName, so only the system can supply this name; its 13
        // characters fit uncut.
        pthread_setname_np(pthread_self(), "plain_os_name");
        name = utils::getThreadName();
    });
    worker.join();
    EXPECT_EQ(name, "plain_os_name");
}

// The system reuses the ids of ended threads (glibc hands the next thread the same one at once):
// a new thread must not inherit the name of an ended one.
TEST(ThreadName, EndedThreadsNameIsNotInherited) {
    // Reuse of an id is up to the system, so the sequence is tried three times and a failure tells
    // whether the id was the same.
    for (int i = 0; i < 3; ++i) {
        boost::thread::id endedId;
        std::thread named([&] {
            utils::setThreadName("ended_worker");
            endedId = boost::this_thread::get_id();
        });
        named.join();
        std::string inherited;
        boost::thread::id newId;
        std::thread next([&] {
            newId = boost::this_thread::get_id();
            inherited = utils::getThreadName();
        });
        next.join();
        EXPECT_NE(inherited, "ended_worker") << (newId == endedId ? "same id" : "new id");
    }
}

}  // namespace
