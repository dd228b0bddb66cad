#pragma once
#include <string>
#include <vector>

namespace utils {

// The processes that hold the TCP socket of this machine whose own end is ownAddress:ownPort and
// whose peer is peerAddress:peerPort, for telling who is at the other end of a loopback connection:
// a server passes its connection's peer end as ownAddress:ownPort and its own end as the peer.
// Addresses are IPv4 or IPv6 texts; an IPv4 end also matches its IPv4-mapped IPv6 form. The socket
// is looked up in /proc/net/tcp and /proc/net/tcp6, its holders among the descriptors of
// /proc/<pid>/fd (a process inherits its parent's descriptors, so several may hold one socket).
// Ascending process ids; empty when the socket is not found, an address does not parse, or no
// process whose descriptors this process may read holds it.
std::vector<int> getSocketHolderPids(const std::string& ownAddress, unsigned short ownPort,
                                     const std::string& peerAddress, unsigned short peerPort);

}  // namespace utils
