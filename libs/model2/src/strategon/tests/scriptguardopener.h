#pragma once

// For the suites that install the process's script guard with their own policy and module lists
// (once per process, by its first strategy): called when such a suite ends, it lets every module,
// call and file access through again, as under the host's "allow all", so that the suites after it
// in the same process run as they would alone. The kernel's refusal of processes on
// "python_work_thread" cannot be lifted: no suite starts processes there. Runs on that thread.
void openScriptGuard();
