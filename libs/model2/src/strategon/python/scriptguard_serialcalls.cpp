// Guarded path operations run one at a time. A check resolves a path's links and folders and the
// call then resolves them again: were another thread of the script free to switch a link or rename
// a folder on the path in between, the call would reach a file the check never saw. Every path
// change a script can make is itself a guarded call (open, rename, replace, link, symbolic link,
// removal, new folder, working-folder change), so holding one lock from the check to the end of the
// call leaves no thread of the script a moment to change the names.
#include "python/scriptguard_detail.h"

#include <mutex>

namespace pyguard {
namespace detail {
namespace {

std::recursive_mutex g_guardedCalls;
thread_local int t_depth = 0;

}  // namespace

GuardedCallScope::GuardedCallScope(bool wanted) {
    if (!wanted || !fileGuardOn()) return;
    // The thread that holds the lock may need the interpreter lock to finish its call.
    if (!g_guardedCalls.try_lock()) {
        Py_BEGIN_ALLOW_THREADS g_guardedCalls.lock();
        Py_END_ALLOW_THREADS
    }
    m_held = true;
    ++t_depth;
}

GuardedCallScope::~GuardedCallScope() {
    if (!m_held) return;
    --t_depth;
    g_guardedCalls.unlock();
}

bool insideGuardedCall() { return t_depth > 0; }

}  // namespace detail
}  // namespace pyguard
