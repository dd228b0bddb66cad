/*
 * Starts a program with its stdout and stderr on one pipe, reads that pipe to its end and then
 * collects the exit status.
 */
#include "ChildProcess.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tickhub_test {

ChildRun runChild(const std::vector<std::string>& argv) {
    ChildRun run;
    int out[2];
    if (pipe(out) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    // args[0] must be a path, since posix_spawn does not search PATH.
    const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // read reports the end only when every write end is closed; with this copy open the loop below
    // would never finish.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        run.output = "cannot start " + argv[0];
        return run;
    }
    char buffer[4096];
    // Reading comes before waitpid: a child that fills the pipe blocks until someone reads.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // A child killed by a signal keeps the status -1.
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace tickhub_test
