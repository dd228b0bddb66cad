#pragma once
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace net {

// One client connection as handlers and senders see it. Every operation is safe from any thread
// at once. The object stays usable after the connection is gone: sends then return false.
// A connection must not outlive the event loop it runs on.
class NetConnection {
public:
    virtual ~NetConnection();
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    // "address:port" of the peer, for log lines.
    std::string peerAddress() const;
    const std::string& remoteAddress() const { return m_strRemoteAddress; }
    unsigned short remotePort() const { return m_nRemotePort; }
    // This end of the connection: the address and port the server accepted it on (empty and 0
    // when unknown).
    const std::string& localAddress() const { return m_strLocalAddress; }
    unsigned short localPort() const { return m_nLocalPort; }

    // The one-byte mode: the flag of the latest request received on the connection.
    unsigned char mode() const { return m_nMode.load(std::memory_order_relaxed); }
    void setMode(unsigned char mode) { m_nMode.store(mode, std::memory_order_relaxed); }

    // Queues the first `length` bytes of a packet built by NetPackageAlloc::makeRequest. With
    // takeOver the connection takes the vector's storage instead of copying it and leaves the
    // vector empty. Packets queued by one thread go out in the order queued; writes are gathered.
    // False when the connection is closed, or when the send queue refuses the packet (SendQueue:
    // more than the largest frame, or the bytes behind the packet being written over the limit),
    // which closes the connection.
    virtual bool send(std::vector<unsigned char>& packet, std::size_t length, bool takeOver) = 0;

    // Closes the connection; queued bytes not yet written are dropped. The server's "onError"
    // follows once, on its event loop.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

protected:
    NetConnection(std::string remoteAddress, unsigned short remotePort, std::string localAddress = std::string(),
                  unsigned short localPort = 0);

private:
    const std::string m_strRemoteAddress;
    const unsigned short m_nRemotePort;
    const std::string m_strLocalAddress;
    const unsigned short m_nLocalPort;
    std::atomic<unsigned char> m_nMode{0};
};

}  // namespace net
