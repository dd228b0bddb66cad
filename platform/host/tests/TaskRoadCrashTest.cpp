// The task road survives a crash of hostsim: a run of a task file is killed with SIGKILL at an
// awkward moment and started again with --restore, which must bring every task to its end without
// sending any order twice, while the simulated broker counter's book holds every fill of both runs.
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

extern char** environ;

namespace {

// The volumes of the test's tasks: slices of a quarter, one each half second.
constexpr int kBuyVolume = 4000;
constexpr int kBuySlice = 1000;
constexpr int kSellVolume = 1200;
constexpr int kSellSlice = 300;
constexpr int kSamplePosition = 5000;  // of 600000.SH in the counter sample
constexpr double kFunds = 2000000;     // the task file's

const char* const kTaskFile =
    "account sample_account funds 2000000\n"
    "task algorithmic buy SH 600000 4000 price=10.50 rate=0.25 interval=0.5\n"
    "task twap sell SH 600000 1200 price=10.00 orders=4 rate=0 interval=0.5\n";

struct HostsimRun {
    int status = -1;  // the exit status; -1 when killed
    std::string output;
};

// Runs hostsim with the arguments; when stop says so of the output so far (checked at each line),
// kills it with SIGKILL and keeps what it had printed.
HostsimRun runHostsim(const std::vector<std::string>& arguments, const std::function<bool(const std::string&)>& stop = {}) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Programs run from their bin folder, where their relative paths start.
    const std::string bin = std::filesystem::path(KD_HOSTSIM).parent_path().string();
    posix_spawn_file_actions_addchdir_np(&actions, bin.c_str());
    std::vector<std::string> words{KD_HOSTSIM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The child's leak report would only speak of its killed or ending process.
    std::vector<std::string> environment{"ASAN_OPTIONS=detect_leaks=0"};
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("ASAN_OPTIONS=", 0) != 0) environment.push_back(*variable);
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, KD_HOSTSIM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    HostsimRun run;
    if (spawned != 0) {
        close(out[0]);
        run.output = "spawn failed";
        return run;
    }
    bool killed = false;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        run.output.append(buffer, size_t(n));
        if (!killed && stop && stop(run.output)) {
            kill(pid, SIGKILL);
            killed = true;  // what it wrote before the kill is still read
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

size_t count(const std::string& text, const std::string& fragment) {
    size_t n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
    return n;
}

// A fill as the road prints it and as the counter's book holds it.
using Fill = std::tuple<std::string, long long, std::string>;  // order sys id, volume, price

std::multiset<Fill> printedFills(const std::string& output) {
    std::multiset<Fill> fills;
    const std::regex line("task \\d+ fill: order (\\d+) (\\d+) at (\\d+\\.\\d\\d)");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        fills.emplace((*it)[1], std::stoll((*it)[2]), (*it)[3]);
    return fills;
}

// The volume of the fills printed for the task.
long long printedVolume(const std::string& output, int task) {
    long long volume = 0;
    const std::regex line("task " + std::to_string(task) + " fill: order \\d+ (\\d+) at ");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) volume += std::stoll((*it)[1]);
    return volume;
}

// What the counter's book holds at the end.
struct Book {
    std::multiset<Fill> fills;
    long long position = 0;  // of 600000.SH
    long long bought = 0, sold = 0;
    double funds = 0, paid = 0, received = 0;
    size_t orders = 0, working = 0;
    std::set<std::string> references;
    size_t repeatedReferences = 0;
};

Book readBook(const std::string& path) {
    Book book;
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr)) << path;
    const auto each = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql, -1, &statement, nullptr)) << sql;
        while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
        sqlite3_finalize(statement);
    };
    const auto text = [](sqlite3_stmt* statement, int column) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
    };
    each("SELECT t.sys_id, t.volume, t.price, o.side FROM trades t JOIN orders o ON o.sys_id = t.sys_id",
         [&](sqlite3_stmt* row) {
             char price[32];
             std::snprintf(price, sizeof price, "%.2f", sqlite3_column_double(row, 2));
             const long long volume = sqlite3_column_int64(row, 1);
             book.fills.emplace(text(row, 0), volume, price);
             const bool buy = sqlite3_column_int64(row, 3) == 0;
             (buy ? book.bought : book.sold) += volume;
             (buy ? book.paid : book.received) += sqlite3_column_double(row, 2) * double(volume);
         });
    each("SELECT funds FROM accounts WHERE id = 'sample_account'",
         [&](sqlite3_stmt* row) { book.funds = sqlite3_column_double(row, 0); });
    each("SELECT volume FROM positions WHERE account = 'sample_account' AND instrument = '600000'",
         [&](sqlite3_stmt* row) { book.position = sqlite3_column_int64(row, 0); });
    each("SELECT order_ref, state FROM orders", [&](sqlite3_stmt* row) {
        ++book.orders;
        if (sqlite3_column_int64(row, 1) == 0) ++book.working;
        if (!book.references.insert(text(row, 0)).second) ++book.repeatedReferences;
    });
    sqlite3_close(db);
    return book;
}

long long dealtOf(const std::string& output, int task, int volume) {
    std::smatch match;
    const std::regex line("task road: task " + std::to_string(task) + " final status completed, dealt (\\d+) of " +
                          std::to_string(volume) + " in \\d+ order\\(s\\)");
    return std::regex_search(output, match, line) ? std::stoll(match[1]) : -1;
}

struct Moment {
    const char* name;
    std::function<bool(const std::string&)> reached;
};

// Each moment kills the first run; the restart must end both tasks completed, each with its volume
// and at most one slice more (a slice the counter accepted after its task's last save is cancelled
// at the restart and its task orders that volume again), with no order sent twice and the counter's
// position and funds the sample's plus every fill of both runs.
TEST(TaskRoadCrash, ARestartRunsEveryUnfinishedTaskToItsEnd) {
    const Moment moments[] = {
        {"the first slice sent, before any periodic save", [](const std::string& out) { return count(out, " slice sent: ") >= 1; }},
        {"a slice working at the counter", [](const std::string& out) { return count(out, " slice sent: ") >= 4; }},
        {"between slices, after a fill", [](const std::string& out) { return count(out, " fill: ") >= 3; }},
        {"late in the run", [](const std::string& out) { return count(out, " fill: ") >= 6; }},
    };
    TempFolder folder;
    const std::string tasks = folder.write("tasks.txt", kTaskFile);
    const std::string bookFile =
        (std::filesystem::path(KD_HOSTSIM).parent_path() / ".." / "users" / "counter_book.db").lexically_normal();
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        const HostsimRun first = runHostsim({"--task", tasks}, moment.reached);
        ASSERT_EQ(-1, first.status) << "the run ended before the moment came\n" << first.output;
        const HostsimRun restart = runHostsim({"--task", tasks, "--restore"});
        const std::string both = first.output + restart.output;
        ASSERT_EQ(0, restart.status) << first.output << "\n----- restart\n" << restart.output;
        EXPECT_EQ(1u, count(restart.output, "task road: 2 task(s) of 20251219 restored\n")) << restart.output;
        EXPECT_EQ(0u, count(restart.output, " is the ")) << "the restart makes no task of the file again";
        const long long bought = dealtOf(restart.output, 1, kBuyVolume);
        const long long sold = dealtOf(restart.output, 2, kSellVolume);
        EXPECT_GE(bought, kBuyVolume) << restart.output;
        EXPECT_LE(bought, kBuyVolume + kBuySlice) << restart.output;
        EXPECT_GE(sold, kSellVolume) << restart.output;
        EXPECT_LE(sold, kSellVolume + kSellSlice) << restart.output;

        const Book book = readBook(bookFile);
        EXPECT_EQ(0u, book.repeatedReferences) << "an order was sent twice";
        EXPECT_EQ(0u, book.working) << "every order has ended";
        EXPECT_EQ(kSamplePosition + book.bought - book.sold, book.position);
        EXPECT_NEAR(kFunds - book.paid + book.received, book.funds, 0.005);  // to the cent
        // Every printed fill is in the book; the book may hold a fill of the bar the kill cut short
        // that the first run had no time to print.
        const std::multiset<Fill> printed = printedFills(both);
        std::multiset<Fill> unprinted = book.fills;
        for (const auto& fill : printed) {
            const auto found = unprinted.find(fill);
            ASSERT_NE(found, unprinted.end()) << "printed, not in the book: order " << std::get<0>(fill) << "\n" << both;
            unprinted.erase(found);
        }
        EXPECT_LE(unprinted.size(), 2u) << both;
        if (unprinted.empty()) {
            EXPECT_EQ(kSamplePosition + printedVolume(both, 1) - printedVolume(both, 2), book.position) << both;
        }
    }
}

}  // namespace
