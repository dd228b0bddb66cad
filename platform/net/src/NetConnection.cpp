#include "net/NetConnection.h"

namespace net {

NetConnection::NetConnection(std::string remoteAddress, unsigned short remotePort)
    : m_strRemoteAddress(std::move(remoteAddress)), m_nRemotePort(remotePort) {}

NetConnection::~NetConnection() = default;

std::string NetConnection::peerAddress() const { return m_strRemoteAddress + ":" + std::to_string(m_nRemotePort); }

}  // namespace net
