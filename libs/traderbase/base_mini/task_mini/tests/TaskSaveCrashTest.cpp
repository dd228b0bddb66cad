// A writer that saves tasks and orders through the task centre is killed with SIGKILL at random
// moments; after each kill a new process restores from the database and finds the last cycle the
// writer reported committed, every value readable and the file sound.
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Child {
    pid_t pid = -1;
    int output = -1;  // the read end of its standard output
};

Child start(const std::vector<std::string>& args) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(TASK_SAVE_WRITER, argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    return {pid, pipeEnds[0]};
}

// Appends what the child prints until the deadline or the end of its output; false at the end.
bool readUntil(const Child& child, std::chrono::steady_clock::time_point deadline, std::string& text) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd ready{child.output, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(child.output, buffer, sizeof buffer);
        if (got <= 0) return false;
        text.append(buffer, static_cast<size_t>(got));
    }
}

// The number on the last complete line; 0 without one.
int lastCycle(const std::string& text) {
    const size_t end = text.rfind('\n');
    if (end == std::string::npos) return 0;
    const size_t begin = text.rfind('\n', end - 1);
    return std::atoi(text.substr(begin == std::string::npos ? 0 : begin + 1, end).c_str());
}

int finish(Child& child, std::string& text) {
    while (readUntil(child, std::chrono::steady_clock::now() + std::chrono::seconds(30), text)) {
    }
    close(child.output);
    int status = 0;
    waitpid(child.pid, &status, 0);
    return status;
}

TEST(TaskSaveCrash, TheLastReportedCycleSurvivesAKill) {
    TempFolder folder;
    const std::string database = folder.path("persist.db");
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 120);
    int reported = 0;
    for (int round = 0; round < 8; ++round) {
        Child writer = start({"task_save_writer", "write", database, std::to_string(reported + 1)});
        ASSERT_GT(writer.pid, 0);
        std::string printed;
        // At least one cycle, then a random moment within the cycles that follow.
        const auto firstDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (printed.find('\n') == std::string::npos && std::chrono::steady_clock::now() < firstDeadline)
            if (!readUntil(writer, std::chrono::steady_clock::now() + std::chrono::milliseconds(10), printed)) break;
        readUntil(writer, std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs(random)), printed);
        kill(writer.pid, SIGKILL);
        const int status = finish(writer, printed);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << printed;
        ASSERT_GT(lastCycle(printed), reported) << "round " << round << ", seed " << seed;
        reported = lastCycle(printed);

        Child checker = start({"task_save_writer", "check", database, std::to_string(reported)});
        ASSERT_GT(checker.pid, 0);
        std::string findings;
        const int checked = finish(checker, findings);
        EXPECT_TRUE(WIFEXITED(checked) && WEXITSTATUS(checked) == 0)
            << "round " << round << ", cycle " << reported << ", seed " << seed << ":\n" << findings;
    }
}

}  // namespace
