#pragma once
// The crash handler of the gateway programs. Installed first at start-up, it catches SIGSEGV,
// SIGBUS, SIGILL, SIGFPE and SIGABRT (on an alternate stack of the installing thread, so a stack
// overflow there still gets its report) and std::terminate (uncaught exceptions, pure virtual
// calls). It writes one small text report into the folder - the signal, the pid, the time (UTC)
// and the backtrace - and then lets the default action end the process, so the exit status still
// names the signal. Inside the signal handler only async-signal-safe calls are made; the first
// fault of the process writes the report, one that follows on another thread waits for the end.
#include <string>

namespace broker {

// Creates the folder (relative to the working directory) and installs the handlers; the folder is
// resolved now, so a later change of directory does not move the reports. Call once, on the main
// thread, before other threads start. The handlers are never removed.
void installCrashHandler(const std::string& folder);

}  // namespace broker
