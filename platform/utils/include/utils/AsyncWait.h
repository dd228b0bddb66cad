#pragma once
// A one-shot wait on a strand. Kept apart from the other headers of the library because Boost.Asio
// is slow to compile: include it only where a wait is armed.
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_service.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

namespace utils {

// Calls handler(const boost::system::error_code&) with the timer's result on the strand once ms
// milliseconds (0 for a negative value) have passed. The wait keeps its own timer alive and
// cannot be cancelled; when the event loop is destroyed first, the handler is destroyed uncalled.
template <class Handler>
void async_wait_milSeconds(boost::asio::io_service::strand& strand, int64_t ms, Handler handler) {
    auto timer = std::make_shared<boost::asio::steady_timer>(strand.context(),
                                                             std::chrono::milliseconds(ms < 0 ? 0 : ms));
    timer->async_wait(boost::asio::bind_executor(
        strand, [timer, handler = std::move(handler)](const boost::system::error_code& error) mutable {
            handler(error);
        }));
}

template <class Handler>
void async_wait_milSeconds(const boost::shared_ptr<boost::asio::io_service::strand>& strand, int64_t ms,
                           Handler handler) {
    async_wait_milSeconds(*strand, ms, std::move(handler));
}

}  // namespace utils
