/*
 * Keeps the remote and local endpoints given at construction and joins the remote pair as address,
 * colon and port when asked for the peer.
 */
#include "net/NetConnection.h"

namespace net {

NetConnection::NetConnection(std::string remoteAddress, unsigned short remotePort, std::string localAddress,
                             unsigned short localPort)
    : m_strRemoteAddress(std::move(remoteAddress)),
      m_nRemotePort(remotePort),
      m_strLocalAddress(std::move(localAddress)),
      m_nLocalPort(localPort) {}

NetConnection::~NetConnection() = default;

std::string NetConnection::peerAddress() const { return m_strRemoteAddress + ":" + std::to_string(m_nRemotePort); }

}  // namespace net
