#pragma once
// The output buffer of one strategy. While the strategy's script runs, Python's sys.stdout and
// sys.stderr write here (through PythonIOWrapper); the text is delivered in blocks to the
// callback, at the latest 16 ms after the first write of a block, on "python_output_thread".
// Always owned by boost::shared_ptr: pending flushes hold only a weak reference, so they never
// keep a redirect alive.
#include <boost/asio/deadline_timer.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/shared_mutex.hpp>

#include <sstream>
#include <string>

namespace se {

class PythonStdIoRedirect : public boost::enable_shared_from_this<PythonStdIoRedirect> {
public:
    // Makes the flush timer on g_outputLoop.
    PythonStdIoRedirect();
    ~PythonStdIoRedirect();
    PythonStdIoRedirect(const PythonStdIoRedirect&) = delete;
    PythonStdIoRedirect& operator=(const PythonStdIoRedirect&) = delete;

    // Replaces the receiver of flushed text (under the buffer lock, so never during a flush); an
    // empty one makes flushes drop the text. Any thread.
    void setCallback(boost::function<void(const std::string&)> callback);
    // Drops the callback without waiting: when a flush is delivering at this moment (perhaps on
    // this very thread, from inside the callback) it is left to go with the redirect.
    void releaseCallback();

    // Appends text and, when no flush is due yet, schedules one 16 ms from now. Waits while a
    // flush delivers. Any thread; Python writes on "python_work_thread".
    void write(const std::string& text);

    // Delivers the buffer now when the buffer lock is free at once (nobody writes or delivers);
    // otherwise does nothing. The callback runs on the calling thread.
    void tryFlush();

private:
    // With m_bufferLock held: hands the text written since the last flush to the callback.
    void flush();
    // Sets the timer to 16 ms from now and waits on it; on "python_output_thread" only, which
    // alone touches the timer.
    void armTimer();
    // The timer's handler, on "python_output_thread": flushes, or, while a writer holds the
    // buffer, tries again 16 ms later. A wait cancelled because a new one replaced it does
    // nothing: the new wait delivers.
    void onFlushTimer();

    boost::function<void(const std::string&)> m_callback;
    boost::shared_mutex m_bufferLock;  // only ever taken exclusively
    std::stringstream m_buffer;
    bool m_bHasData = false;
    boost::shared_ptr<boost::asio::deadline_timer> m_pTimer;
    bool m_bTimerArmed = false;  // a flush is scheduled
};

}  // namespace se
