#pragma once
// Threads whose owner goes away on the thread itself: a job that destroys the object running it
// cannot join its own thread, so the owner hands the thread over here, and it is joined later by
// another thread. The thread must be about to end (its owner has told it to stop); what it runs
// after the hand-over must not wait for anything the joiner holds.
#include <thread>

namespace utils {

// Keeps the thread until joinLeftThreads. Any thread, the handed one among them.
void joinLater(std::thread thread);

// Joins every thread handed over so far, except the calling one, which stays for a later call.
// shutdownLogging calls it first, and the process's exit once more, so a handed thread has ended
// before logging does and before the static objects made before its hand-over go.
void joinLeftThreads();

}  // namespace utils
