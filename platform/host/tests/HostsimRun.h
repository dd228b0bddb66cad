#pragma once
// For tests: hostsim run as a process from the runtime bin folder, as scripts/run.sh runs it.
#include <string>
#include <vector>

struct HostsimRun {
    int status;          // the exit status; -1 when hostsim did not exit by itself
    std::string output;  // stdout and stderr together
};

// Runs hostsim with the arguments (a shell word list) and waits for it. `shellSetup`, shell
// commands, runs first in hostsim's shell: a file size limit ("ulimit -f"), an ignored signal.
HostsimRun runHostsim(const std::string& arguments, const std::string& shellSetup = std::string());

// Runs hostsim once for each argument list, up to `atOnce` of them at a time; the runs in order.
std::vector<HostsimRun> runHostsimEach(const std::vector<std::string>& argumentLists, size_t atOnce);

// The lines of the text that begin with the prefix, in order.
std::string linesBeginning(const std::string& text, const std::string& prefix);
