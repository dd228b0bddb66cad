/*
 * Builds one shell command for each hostsim process, starts it with popen, reads the pipe to its
 * end and turns the close status into a HostsimRun. Starting and finishing are separate steps so
 * that a batch can start several processes before it waits for the first. Results follow the order
 * of the calls, not the order in which processes end.
 */
#include "HostsimRun.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

namespace {

FILE* startHostsim(const std::string& arguments, const HostsimStart& start) {
    // The engine's interpreter lives until the process exits, so its objects read as leaks there.
    const std::string hostsim = start.program.empty() ? std::string(KD_HOSTSIM) : start.program;
    const std::string folder = start.folder.empty() ? hostsim.substr(0, hostsim.rfind('/')) : start.folder;
    const std::string program =
        start.throughRunScript ? "KD_HOSTSIM='" + hostsim + "' bash '" + KD_RUN_SCRIPT + "'" : "'" + hostsim + "'";
    // The setup shares the shell with hostsim, so limits it sets are inherited. ASAN_OPTIONS of
    // "a=1" becomes "a=1:detect_leaks=0"; unset, it becomes "detect_leaks=0". The arguments stay
    // unquoted, so a redirection in them works.
    const std::string command = (start.shellSetup.empty() ? std::string() : start.shellSetup + "; ") + "cd '" +
                                folder + "' && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " +
                                program + " " + arguments + " 2>&1";
    return popen(command.c_str(), "r");
}

HostsimRun finishHostsim(FILE* pipe) {
    if (pipe == nullptr) return {-1, "popen failed"};
    HostsimRun run{-1, std::string()};
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    // Called after end of file, since pclose closes the pipe before it waits, and a process still
    // writing would lose its reader.
    const int status = pclose(pipe);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace

HostsimRun runHostsim(const std::string& arguments, const HostsimStart& start) {
    return finishHostsim(startHostsim(arguments, start));
}

std::vector<HostsimRun> runHostsimEach(const std::vector<std::string>& argumentLists, size_t atOnce) {
    std::vector<HostsimCall> calls;
    for (const std::string& arguments : argumentLists) calls.push_back({arguments, std::string()});
    return runHostsimEach(calls, atOnce);
}

std::vector<HostsimRun> runHostsimEach(const std::vector<HostsimCall>& calls, size_t atOnce) {
    std::vector<HostsimRun> runs;
    // Ten calls with atOnce 6 run as 0-5, then 6-9 once all six have finished. Zero counts as 1,
    // or the loop would not advance.
    for (size_t first = 0; first < calls.size(); first += std::max<size_t>(atOnce, 1)) {
        const size_t end = std::min(calls.size(), first + std::max<size_t>(atOnce, 1));
        std::vector<FILE*> started;
        for (size_t i = first; i < end; ++i) {
            HostsimStart start;
            start.program = calls[i].program;
            started.push_back(startHostsim(calls[i].arguments, start));
        }
        // A run's output waits in its pipe while an earlier one is read.
        for (FILE* pipe : started) runs.push_back(finishHostsim(pipe));
    }
    return runs;
}

std::string linesBeginning(const std::string& text, const std::string& prefix) {
    std::string found;
    for (size_t start = 0; start < text.size();) {
        // Without a final newline, find gives npos and the text's size ends the line; the copy
        // still gets a newline.
        const size_t end = std::min(text.find('\n', start), text.size());
        if (text.compare(start, prefix.size(), prefix) == 0) found += text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return found;
}
