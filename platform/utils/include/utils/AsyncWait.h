#pragma once
// A one-shot wait on a strand. Kept apart from the other headers of the library because Boost.Asio
// is slow to compile: include it only where a wait is armed.
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/io_service.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace utils {

// For tests: while one lives, async_wait_milSeconds arms no timer but records each wait, and the
// test fires the recorded waits when it chooses, so waits of seconds are checked without sleeping.
// Firing posts the handler with a success result onto the wait's strand. Waits still recorded
// when the recorder ends are dropped, their handlers destroyed uncalled. One recorder at a time;
// thread-safe.
class ScopedWaitRecorder {
public:
    ScopedWaitRecorder();
    ~ScopedWaitRecorder();
    ScopedWaitRecorder(const ScopedWaitRecorder&) = delete;
    ScopedWaitRecorder& operator=(const ScopedWaitRecorder&) = delete;

    // The milliseconds of the waits recorded and not yet fired, in the order they were armed.
    std::vector<int64_t> armed() const;
    // Fires every wait recorded before the call (waits their handlers arm stay recorded) and
    // returns how many.
    size_t fireAll();

    // Used by async_wait_milSeconds: records the wait when a recorder lives, else false.
    static bool record(int64_t ms, std::function<void()> fire);

private:
    struct Wait {
        int64_t ms;
        std::function<void()> fire;
    };
    mutable std::mutex m_mutex;
    std::vector<Wait> m_waits;
};

// Calls handler(const boost::system::error_code&) with the timer's result on the strand once ms
// milliseconds (0 for a negative value) have passed. The wait keeps its own timer alive and
// cannot be cancelled; when the event loop is destroyed first, the handler is destroyed uncalled.
// While a ScopedWaitRecorder lives the wait is recorded instead.
template <class Handler>
void async_wait_milSeconds(boost::asio::io_service::strand& strand, int64_t ms, Handler handler) {
    if (ms < 0) ms = 0;
    auto shared = std::make_shared<Handler>(std::move(handler));
    if (ScopedWaitRecorder::record(ms, [strand, shared] {
            boost::asio::post(strand, [shared] { (*shared)(boost::system::error_code()); });
        }))
        return;
    auto timer = std::make_shared<boost::asio::steady_timer>(strand.context(), std::chrono::milliseconds(ms));
    timer->async_wait(boost::asio::bind_executor(
        strand, [timer, shared](const boost::system::error_code& error) { (*shared)(error); }));
}

template <class Handler>
void async_wait_milSeconds(const boost::shared_ptr<boost::asio::io_service::strand>& strand, int64_t ms,
                           Handler handler) {
    async_wait_milSeconds(*strand, ms, std::move(handler));
}

}  // namespace utils
