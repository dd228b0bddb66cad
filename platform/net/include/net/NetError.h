#pragma once

namespace net {

// Codes of the utils::KDError values this layer throws.
enum ENetError : int {
    NET_BAD_ADDRESS = 210001,  // a host, port or tag that is not an address
    NET_BIND_FAILED,           // nothing could be bound
    NET_CONNECT_FAILED,        // the client could not connect
    NET_NOT_CONNECTED,         // the client's connection is closed
    NET_TIMEOUT,               // no reply within the call's time
    NET_BAD_PACKET,            // makeRequest without a finished document, or of an unknown kind
};

}  // namespace net
