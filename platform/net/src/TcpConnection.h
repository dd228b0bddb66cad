#pragma once
#include "ConnectionHandler.h"
#include "net/FrameReader.h"
#include "net/NetConnection.h"
#include "net/NetSettings.h"
#include "net/SendQueue.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/enable_shared_from_this.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace net {

// A framed TCP connection. Every call on the socket (a read or a write, closing) is made under
// m_mutex, so senders on any thread write themselves: a send to an idle connection is one write
// of the sender's bytes, with no thread hop, and while a write is in flight later sends only join
// the queue, to be gathered into the next write. Reads run as one chain of completions on the event loop, which hands each checked frame
// to the handler inline, so one connection's frames are handled in order. Each pending operation
// holds the connection alive; the connection holds its handler.
class TcpConnection final : public NetConnection, public boost::enable_shared_from_this<TcpConnection> {
public:
    // acceptedKinds: the frame kinds this end takes (FrameReader).
    static boost::shared_ptr<TcpConnection> create(boost::asio::ip::tcp::socket socket, const NetSettings& settings,
                                                   unsigned acceptedKinds,
                                                   boost::shared_ptr<ConnectionHandler> handler);

    // Reports onOpened, then starts reading. Called once.
    void start();

    bool send(std::vector<unsigned char>& packet, std::size_t length, bool takeOver) override;
    void close() override;
    bool isOpen() const override { return m_bOpen.load(std::memory_order_acquire); }

    // Closes with the reason that onClosed receives; with warn, also a WARN line giving the peer.
    void closeBecause(const std::string& reason, bool warn);

    // The steady time (utils clock) of the latest bytes received or written, or of the start. A
    // write counts when it completes: a reply that goes out as fast as the peer reads keeps the
    // connection busy, a write that a peer reading nothing stalls does not.
    std::int64_t lastActivityMs() const { return m_nLastActivityMs.load(std::memory_order_relaxed); }

private:
    TcpConnection(boost::asio::ip::tcp::socket socket, const boost::asio::ip::tcp::endpoint& peer,
                  const boost::asio::ip::tcp::endpoint& local, const NetSettings& settings, unsigned acceptedKinds,
                  boost::shared_ptr<ConnectionHandler> handler);

    // The gathered buffers of the write in flight, as asio's buffer sequence.
    struct GatherView {
        typedef boost::asio::const_buffer value_type;
        typedef const boost::asio::const_buffer* const_iterator;
        const_iterator m_pBegin;
        std::size_t m_nCount;
        const_iterator begin() const { return m_pBegin; }
        const_iterator end() const { return m_pBegin + m_nCount; }
    };

    void readLocked();
    void onRead(const boost::system::error_code& error, std::size_t received);
    void finishReading(const std::string& reason);
    void writeLocked();
    void onWritten(const boost::system::error_code& error, std::size_t written);
    void closeLocked(const std::string& reason);
    void markActive();  // restarts the idle clock

    static constexpr std::size_t kMaxGather = 64;

    boost::asio::ip::tcp::socket m_socket;
    const boost::shared_ptr<ConnectionHandler> m_handler;
    FrameReader m_reader;  // read chain only

    mutable std::mutex m_mutex;  // guards the socket calls and everything below
    SendQueue m_queue;
    bool m_bWriting = false;
    std::array<boost::asio::const_buffer, kMaxGather> m_gather;
    std::string m_strCloseReason;

    std::atomic<bool> m_bOpen{true};
    std::atomic<std::int64_t> m_nLastActivityMs;
};

}  // namespace net
