#pragma once
// For tests: hostsim run as a process, by default from its own folder.
#include <string>
#include <vector>

struct HostsimRun {
    int status;          // the exit status; -1 when hostsim did not exit by itself
    std::string output;  // stdout and stderr together
};

// Where and how a run starts: from the folder (hostsim's own when empty), and hostsim itself or
// scripts/run.sh pointed at it (through KD_HOSTSIM, so that the script builds nothing); the
// program is the build's hostsim when empty, else another (a copy of the runtime's). `shellSetup`,
// shell commands, runs first in hostsim's shell: a file size limit ("ulimit -f"), an ignored signal.
struct HostsimStart {
    std::string folder;
    bool throughRunScript = false;
    std::string program;
    std::string shellSetup;
};

// Runs hostsim with the arguments (a shell word list) and waits for it.
HostsimRun runHostsim(const std::string& arguments, const HostsimStart& start = {});

// A hostsim run: its arguments, and the program when it is not the build's (a copy of the runtime's).
struct HostsimCall {
    std::string arguments;
    std::string program;
};

// Runs hostsim once for each argument list, up to `atOnce` of them at a time; the runs in order.
std::vector<HostsimRun> runHostsimEach(const std::vector<std::string>& argumentLists, size_t atOnce);
std::vector<HostsimRun> runHostsimEach(const std::vector<HostsimCall>& calls, size_t atOnce);

// The lines of the text that begin with the prefix, in order.
std::string linesBeginning(const std::string& text, const std::string& prefix);
