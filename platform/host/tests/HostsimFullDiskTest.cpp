// hostsim on a disk that is full: its log folder full from the start (log files that are links to
// /dev/full), its store folder filling during a run (a file size limit, SIGXFSZ ignored, as a small
// file system would refuse), and several hosts at once on the one runtime tree's key store. No
// mount is needed, so the cases run wherever the suite runs.
#include "HostsimRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The runtime tree's folders as hostsim sees them from its own folder.
fs::path runtimeFolder(const std::string& name) { return fs::path(KD_HOSTSIM).parent_path() / ".." / name; }

const std::string kDropping = "log lines are being dropped";

size_t occurrences(const std::string& text, const std::string& fragment) {
    size_t count = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + fragment.size()))
        ++count;
    return count;
}

// What a sanitizer build says of a fault in the child.
bool sanitizerReport(const std::string& output) {
    return output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos;
}

// The runtime tree's log folder, set aside while this lives; in its place a folder whose log files
// fail every write with "no space left on device".
class FullLogFolder {
public:
    FullLogFolder() : m_logs(runtimeFolder("logs")), m_kept(runtimeFolder("logs.kept_by_full_disk_test")) {
        std::error_code ignored;
        fs::remove_all(m_kept, ignored);
        if (fs::exists(m_logs)) fs::rename(m_logs, m_kept);
        fs::create_directories(m_logs);
        for (const char* name : {"terminal.log", "formula_output.log"}) fs::create_symlink("/dev/full", m_logs / name);
    }
    ~FullLogFolder() {
        std::error_code ignored;
        fs::remove_all(m_logs, ignored);
        if (fs::exists(m_kept)) fs::rename(m_kept, m_logs, ignored);
    }
    FullLogFolder(const FullLogFolder&) = delete;
    FullLogFolder& operator=(const FullLogFolder&) = delete;

private:
    const fs::path m_logs;
    const fs::path m_kept;
};

// Each road runs to its documented end with the log folder full, and standard error says once that
// log lines are dropped.
TEST(HostsimFullDisk, EveryRoadRunsToItsEndWithTheLogFolderFull) {
    const FullLogFolder full;
    const struct {
        const char* arguments;
        std::vector<std::string> lines;
    } cases[] = {
        {"--python 3.12", {"sample strategy: deal 1 of order 1\n", "sample strategy: stop\n",
                           "hostsim: the strategy stopped and was released\n"}},
        {"--task", {"task road: task 1 final status completed, dealt 10000 of 10000 in 5 order(s)\n",
                    "task road: task 2 final status completed, dealt 3000 of 3000 in 5 order(s)\n"}},
        {"--quote-server < /dev/null", {"hostsim: the quote server stopped\n"}},
    };
    for (const auto& c : cases) {
        const HostsimRun run = runHostsim(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.output;
        for (const auto& line : c.lines) EXPECT_EQ(occurrences(run.output, line), 1u) << c.arguments << " " << line;
        EXPECT_EQ(occurrences(run.output, kDropping), 1u) << c.arguments << "\n" << run.output;
        EXPECT_FALSE(sanitizerReport(run.output)) << c.arguments << "\n" << run.output;
    }
}

// A store folder that fills during the task road: the road ends with status 1 and the store's
// reason, by itself and cleanly; with space again, --restore goes on with the day from what was
// saved and completes every task. The counter's book fills first and refuses slices: neither they
// nor a slice the task store kept and the counter did not count as ordered then.
TEST(HostsimFullDisk, ATaskStoreThatFillsEndsTheRoadWithStatusOneAndRestoreGoesOnWithTheDay) {
    std::error_code ignored;
    for (const char* file : {"persist.db", "persist.db-wal", "persist.db-shm", "counter_book.db",
                             "counter_book.db-journal", "counter_book.db-wal"})
        fs::remove(runtimeFolder("users") / file, ignored);
    // No file of the process may grow past 96 KB: the log file is past it already, the stores reach
    // it part-way through the day.
    HostsimStart limited;
    limited.shellSetup = "trap '' XFSZ; ulimit -f 192";
    const HostsimRun filled = runHostsim("--task", limited);
    EXPECT_EQ(filled.status, 1) << filled.output;
    EXPECT_NE(filled.output.find("task road: the tasks could not be saved in "), std::string::npos) << filled.output;
    EXPECT_TRUE(std::regex_search(filled.output, std::regex("\ntask road: [1-9][0-9]* records of the task store could "
                                                            "not be saved: commit on [^\n]*persist.db failed: ")))
        << filled.output;
    EXPECT_EQ(filled.output.find("final status completed"), std::string::npos) << filled.output;
    EXPECT_FALSE(sanitizerReport(filled.output)) << filled.output;

    // The day goes on from what was saved and completes: each task orders the rest of its volume.
    const HostsimRun restored = runHostsim("--task --restore");
    EXPECT_EQ(restored.status, 0) << restored.output;
    EXPECT_NE(restored.output.find("task road: 2 task(s) of 20251219 restored\n"), std::string::npos) << restored.output;
    for (const char* completed :
         {"task 1 final status completed, dealt 10000 of 10000", "task 2 final status completed, dealt 3000 of 3000"})
        EXPECT_TRUE(std::regex_search(restored.output,
                                      std::regex("\ntask road: " + std::string(completed) + " in [1-9][0-9]* order\\(s\\)\n")))
            << completed << "\n" << restored.output;
    EXPECT_NE(restored.output.find("task road: 2 task(s) of 20251219 saved in "), std::string::npos) << restored.output;
    EXPECT_FALSE(sanitizerReport(restored.output)) << restored.output;
}

// Four hosts at once on the runtime tree's one key store, each saving and reading back keys of its
// own: every save and read waits for the others' locks, none fails.
TEST(HostsimFullDisk, FourHostsAtOnceKeepEveryKeyOfTheSharedKeyStore) {
    TempFolder folder;
    const std::string script = folder.write("many_keys.py",
                                            "import os\n"
                                            "\n"
                                            "\n"
                                            "def init(C):\n"
                                            "    prefix = 'host%d_' % os.getpid()\n"
                                            "    failures = []\n"
                                            "    for i in range(2000):\n"
                                            "        code, message = save_py_key(prefix + str(i), str(i))\n"
                                            "        if code != 0:\n"
                                            "            failures.append(message)\n"
                                            "    for i in range(2000):\n"
                                            "        value, code, message = get_py_key(prefix + str(i))\n"
                                            "        if code != 0 or value != str(i):\n"
                                            "            failures.append(message or value)\n"
                                            "    print('many keys: %d failures %s' % (len(failures), failures[:1]))\n"
                                            "\n"
                                            "\n"
                                            "def handlebar(C):\n"
                                            "    pass\n");
    const std::vector<std::string> hosts(4, "--python 3.12 --strategy " + script);
    for (const HostsimRun& run : runHostsimEach(hosts, hosts.size())) {
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(linesBeginning(run.output, "many keys: "), "many keys: 0 failures []\n") << run.output;
    }
}

}  // namespace
