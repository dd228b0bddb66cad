#include "TcpConnection.h"

#include "NetLog.h"
#include "utils/Clock.h"
#include "utils/Log.h"

#include <boost/asio/error.hpp>
#include <boost/make_shared.hpp>

namespace net {
namespace {

std::int64_t steadyNowMs() { return utils::clockSource()->steadyMs(); }

}  // namespace

boost::shared_ptr<TcpConnection> TcpConnection::create(boost::asio::ip::tcp::socket socket, const NetSettings& settings,
                                                       unsigned acceptedKinds,
                                                       boost::shared_ptr<ConnectionHandler> handler) {
    boost::system::error_code error;
    const boost::asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
    const boost::asio::ip::tcp::endpoint local = socket.local_endpoint(error);
    socket.set_option(boost::asio::ip::tcp::no_delay(true), error);  // replies are small and awaited
    socket.non_blocking(true, error);  // a send writes what the socket takes now and queues the rest
    return boost::shared_ptr<TcpConnection>(new TcpConnection(std::move(socket), peer, local, settings, acceptedKinds,
                                                              std::move(handler)));
}

TcpConnection::TcpConnection(boost::asio::ip::tcp::socket socket, const boost::asio::ip::tcp::endpoint& peer,
                             const boost::asio::ip::tcp::endpoint& local, const NetSettings& settings,
                             unsigned acceptedKinds, boost::shared_ptr<ConnectionHandler> handler)
    : NetConnection(peer.address().to_string(), peer.port(), local.address().to_string(), local.port()),
      m_socket(std::move(socket)),
      m_handler(std::move(handler)),
      m_reader(settings.m_nMaxFrameBytes, acceptedKinds),
      m_queue(settings.m_nSendQueueBytes),
      m_nLastActivityMs(steadyNowMs()) {}

void TcpConnection::start() {
    const boost::shared_ptr<NetConnection> self = shared_from_this();
    m_handler->onOpened(self);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (isOpen()) {
        readLocked();
        return;
    }
    const std::string reason = m_strCloseReason;
    lock.unlock();
    m_handler->onClosed(self, reason);
}

void TcpConnection::readLocked() {
    const FrameReader::Space space = m_reader.prepare();
    m_socket.async_read_some(boost::asio::buffer(space.data, space.size),
                             [self = shared_from_this()](const boost::system::error_code& error, std::size_t received) {
                                 self->onRead(error, received);
                             });
}

void TcpConnection::onRead(const boost::system::error_code& error, std::size_t received) {
    if (error) {
        finishReading(error == boost::asio::error::eof ? "closed by peer" : error.message());
        return;
    }
    markActive();
    m_reader.commit(received);
    const boost::shared_ptr<NetConnection> self = shared_from_this();
    Frame frame;
    FrameStatus status;
    while ((status = m_reader.next(frame)) == FRAME_READY && isOpen()) m_handler->onFrame(self, frame);
    if (status != FRAME_READY && status != FRAME_NEED_MORE) closeBecause(describeFrameStatus(status), true);

    std::unique_lock<std::mutex> lock(m_mutex);
    if (isOpen()) {
        readLocked();
        return;
    }
    lock.unlock();
    finishReading(std::string());
}

void TcpConnection::finishReading(const std::string& reason) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (isOpen()) closeLocked(reason);
    const std::string closeReason = m_strCloseReason;
    lock.unlock();
    m_handler->onClosed(shared_from_this(), closeReason);
}

bool TcpConnection::send(std::vector<unsigned char>& packet, std::size_t length, bool takeOver) {
    if (length > packet.size()) length = packet.size();
    if (length == 0) return isOpen();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!isOpen()) return false;
    // With nothing queued and no write in flight the packet goes straight to the socket from the
    // sender's buffer: no copy, no allocation, no completion to wait for. Only what the socket
    // does not take now is kept, and written by the event loop.
    std::size_t written = 0;
    if (!m_bWriting && m_queue.empty()) {
        boost::system::error_code error;
        written = m_socket.write_some(boost::asio::buffer(packet.data(), length), error);
        if (error == boost::asio::error::would_block || error == boost::asio::error::try_again) {
            written = 0;
        } else if (error) {
            closeLocked(error.message());
            return false;
        }
        if (written > 0) markActive();
        if (written == length) return true;
    }
    SharedPacket rest;
    if (takeOver && written == 0) {
        packet.resize(length);
        rest = boost::make_shared<const std::vector<unsigned char>>(std::move(packet));
        packet.clear();
    } else {
        rest = boost::make_shared<const std::vector<unsigned char>>(packet.begin() + static_cast<std::ptrdiff_t>(written),
                                                                    packet.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // A partly written packet is the whole of a queue that was empty: the queue takes it whatever
    // the limit.
    if (m_queue.push(std::move(rest))) {
        if (!m_bWriting) writeLocked();
        return true;
    }
    lock.unlock();
    closeBecause("send queue overflow", true);
    return false;
}

void TcpConnection::writeLocked() {
    const std::size_t count = m_queue.gather(m_gather.data(), m_gather.size());
    m_bWriting = true;
    m_socket.async_write_some(GatherView{m_gather.data(), count},
                              [self = shared_from_this()](const boost::system::error_code& error, std::size_t written) {
                                  self->onWritten(error, written);
                              });
}

void TcpConnection::onWritten(const boost::system::error_code& error, std::size_t written) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_bWriting = false;
    if (!isOpen()) {
        m_queue.clear();  // the write that used these buffers has ended
        return;
    }
    if (error) {
        closeLocked(error.message());
        return;
    }
    markActive();  // the socket took part of the queue: its peer is reading
    m_queue.consume(written);
    if (!m_queue.empty()) writeLocked();
}

void TcpConnection::markActive() { m_nLastActivityMs.store(steadyNowMs(), std::memory_order_relaxed); }

void TcpConnection::close() { closeBecause("closed", false); }

void TcpConnection::closeBecause(const std::string& reason, bool warn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!isOpen()) return;
    // Written under the lock, which the read chain takes before it reports the close: the line
    // comes before "onError". Faults are rare, so the lock is not held long often.
    if (warn) KD_LOG_WARN(netLogger(), "connection {0} closed: {1}", peerAddress(), reason);
    closeLocked(reason);
}

void TcpConnection::closeLocked(const std::string& reason) {
    m_bOpen.store(false, std::memory_order_release);
    m_strCloseReason = reason;
    boost::system::error_code ignored;
    m_socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
    if (!m_bWriting) m_queue.clear();  // else the write's completion lets the buffers go
}

}  // namespace net
