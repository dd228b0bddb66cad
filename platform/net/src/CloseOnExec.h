#pragma once
// Sockets made close-on-exec from the start, so that a process the program starts (from any
// thread, at any time) inherits none of them. Boost.Asio's own open and accept leave the flag
// unset, and setting it afterwards leaves a window in which a fork would take the socket along.
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace net {

// Opens the socket or acceptor for the protocol; false, with the error, when the system refuses.
bool openCloseOnExec(boost::asio::ip::tcp::socket& socket, const boost::asio::ip::tcp& protocol,
                     boost::system::error_code& error);
bool openCloseOnExec(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::tcp& protocol,
                     boost::system::error_code& error);

// Takes one waiting connection of a non-blocking acceptor into `socket` (closed before); false,
// with the error (would_block when none waits), otherwise.
bool acceptCloseOnExec(boost::asio::ip::tcp::acceptor& acceptor, boost::asio::ip::tcp::socket& socket,
                       boost::system::error_code& error);

}  // namespace net
