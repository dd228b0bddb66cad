// The kernel's part of the guard: a seccomp filter on the thread that runs scripts refuses every
// system call that starts a program or a process, and those that change the process's view of the
// file system, reach into other processes or the kernel, or set the machine's clock, with EPERM
// (which Python raises as PermissionError). Whatever a script reaches in the interpreter, a real function, a copy of a
// module, native code, the kernel refuses the call. Threads are still made: clone with
// CLONE_THREAD passes, and clone3, whose flags a filter cannot read, answers ENOSYS so that the C
// library falls back to clone. The filter stays on the thread for its life and passes to every
// thread it starts afterwards, as the kernel does with every filter.
#include "python/scriptguard_detail.h"

#include <seccomp.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace pyguard {
namespace detail {
namespace {

std::atomic<bool> g_forbidden{false};  // the guard refuses processes (set on the thread that runs scripts)

// What no script needs: the file-system view (chroot, namespaces, mounts), other processes' memory
// and tracing, the kernel's modules, programs, keys and events, file handles, page-fault handling,
// the machine's power and swap, and its clock. A call this architecture lacks is left out.
const char* const kRefusedCalls[] = {
    "chroot",         "unshare",        "setns",          "mount",           "umount2",         "pivot_root",
    "ptrace",         "process_vm_readv", "process_vm_writev", "init_module", "finit_module",    "delete_module",
    "kexec_load",     "kexec_file_load", "bpf",           "perf_event_open", "add_key",         "request_key",
    "keyctl",         "open_by_handle_at", "userfaultfd", "reboot",          "swapon",          "swapoff",
    "clock_settime",  "clock_adjtime",  "settimeofday",   "adjtimex",        "stime",
};

// Loads the filter on the calling thread; false with the reason.
bool loadFilter(std::string& failure) {
    const std::unique_ptr<void, decltype(&seccomp_release)> filter(seccomp_init(SCMP_ACT_ALLOW), &seccomp_release);
    if (!filter) {
        failure = "the process filter cannot be made";
        return false;
    }
    const int refused = SCMP_ACT_ERRNO(EPERM);
    // Calls of another architecture's numbering (a 32-bit execve) are refused as well.
    int result = seccomp_attr_set(filter.get(), SCMP_FLTATR_ACT_BADARCH, refused);
    for (const int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork)})
        if (result == 0) result = seccomp_rule_add(filter.get(), refused, call, 0);
    if (result == 0)
        result = seccomp_rule_add(filter.get(), refused, SCMP_SYS(clone), 1,
                                  SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    if (result == 0) result = seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    for (const char* name : kRefusedCalls) {
        const int call = seccomp_syscall_resolve_name(name);
        if (result == 0 && call >= 0) result = seccomp_rule_add(filter.get(), refused, call, 0);
    }
    if (result == 0) result = seccomp_load(filter.get());
    if (result == 0) return true;
    failure = std::string("the process filter cannot be loaded: ") + std::strerror(-result);
    return false;
}

}  // namespace

bool forbidProcessCreation(std::string& failure) {
    if (g_forbidden) return true;
    g_forbidden = loadFilter(failure);
    return g_forbidden;
}

}  // namespace detail

void forbidProcessesOnThisThread() {
    std::string failure;
    if (detail::g_forbidden) detail::loadFilter(failure);
}

}  // namespace pyguard
