#pragma once
// The engine's four event loops, each run by one thread of its own:
//   g_workLoop     "python_work_thread"     every piece of Python code; this thread initialises the
//                                           interpreter and holds its lock from then on
//   g_tradeLoop    "python_trade_thread"    the immediate order sends of quick trading
//   g_callbackLoop "python_callback_thread" trade pushes and credit replies before they reach Python
//   g_outputLoop   "python_output_thread"   the flush timers of script output
// With one thread per loop, the work posted to a loop runs one item at a time in posting order.
// The loops exist from the library's load on and keep running (a work guard each) until the
// process exits: then they stop, their threads end after the task each is running and are joined
// (LoopThreads, loopthreads.h), and what is still queued is never run.
#include <boost/asio/io_service.hpp>
#include <boost/asio/post.hpp>

#include <functional>
#include <future>
#include <memory>
#include <string>

extern boost::asio::io_service& g_workLoop;
extern boost::asio::io_service& g_tradeLoop;
extern boost::asio::io_service& g_callbackLoop;
extern boost::asio::io_service& g_outputLoop;

// Python's thread ident of "python_work_thread", the thread that the stop path interrupts;
// 0 until startEngineThreads has run.
extern unsigned long g_workThreadId;

namespace se {

// Starts the four threads in the order work, trade, callback, output. Each names itself with
// utils::setThreadName before it runs its loop, and the call returns only when all four carry their
// names and g_workThreadId is set. A thread that cannot be started ends the call with
// boost::thread_resource_error; the threads started before keep running. The threads run until the
// process exits; the exit stops the loops and joins their threads, waiting up to 2 seconds for the
// tasks they are running, before it destroys the static objects made before this call (log4cxx's
// among them). Call once per process.
void startEngineThreads();

// Runs task on a new thread named `name`, one of the engine's threads that the exit joins as it
// joins the loops' (with the same bounded wait); a task thread that has ended is joined at a later
// call. Any thread. Throws boost::thread_resource_error when the thread cannot be started.
void startEngineTask(const char* name, std::function<void()> task);

// Runs the loop on the calling thread until it stops. A handler that throws does not end the
// thread: its exception is logged at ERROR with the thread's name and the next handler runs.
// Python errors are described, so only the work thread may meet one here.
void runLoopKeepingOn(boost::asio::io_service& loop, const std::string& name);

// Runs task on the loop's thread and returns its result, or rethrows what it threw; the loop's
// thread survives either way. Blocks the caller until then. On the loop's own thread the task runs
// at once, since waiting there would never end.
template <class T>
T runOnLoop(boost::asio::io_service& loop, std::function<T()> task) {
    if (loop.get_executor().running_in_this_thread()) return task();
    auto packaged = std::make_shared<std::packaged_task<T()>>(std::move(task));
    std::future<T> result = packaged->get_future();
    boost::asio::post(loop, [packaged] { (*packaged)(); });
    return result.get();
}

}  // namespace se
