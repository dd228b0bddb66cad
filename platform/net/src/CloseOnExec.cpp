#include "CloseOnExec.h"

#include <boost/asio/error.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace net {
namespace {

boost::system::error_code lastSystemError() {
    return boost::system::error_code(errno, boost::asio::error::get_system_category());
}

// Hands the descriptor to the asio object, or closes it when that fails.
template <typename Socket>
bool adopt(Socket& socket, const boost::asio::ip::tcp& protocol, int descriptor, boost::system::error_code& error) {
    if (descriptor < 0) {
        error = lastSystemError();
        return false;
    }
    if (socket.assign(protocol, descriptor, error)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

template <typename Socket>
bool openSocket(Socket& socket, const boost::asio::ip::tcp& protocol, boost::system::error_code& error) {
    return adopt(socket, protocol, ::socket(protocol.family(), protocol.type() | SOCK_CLOEXEC, protocol.protocol()),
                 error);
}

}  // namespace

bool openCloseOnExec(boost::asio::ip::tcp::socket& socket, const boost::asio::ip::tcp& protocol,
                     boost::system::error_code& error) {
    return openSocket(socket, protocol, error);
}

bool openCloseOnExec(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::tcp& protocol,
                     boost::system::error_code& error) {
    return openSocket(acceptor, protocol, error);
}

bool acceptCloseOnExec(boost::asio::ip::tcp::acceptor& acceptor, boost::asio::ip::tcp::socket& socket,
                       boost::system::error_code& error) {
    const boost::asio::ip::tcp protocol = acceptor.local_endpoint(error).protocol();
    if (error) return false;
    return adopt(socket, protocol, ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC), error);
}

}  // namespace net
