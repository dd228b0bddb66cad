#pragma once
// The envelope of the quote server's RPC messages and how they are sent: a reply {"status": int32,
// "params": {...}} as a packet of kind 3 under the request's sequence number, a push {"method",
// "params": {...}} as a packet of kind 4 with sequence number 0 and flag 1. Each document is built
// straight into the packet's memory (512 bytes at first) and handed to the connection without a
// copy. A message for an empty connection is neither built nor sent.
#include "net/NetConnection.h"
#include "net/SendPacket.h"
#include "net/WireFormat.h"

#include <bson/bson.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace kdservice {

typedef boost::shared_ptr<net::NetConnection> ConnectionPtr;

// The flag of a reply on the connection: its one-byte mode when that is 2 or 4, else handlerFlag.
unsigned char replyFlag(const net::NetConnection& conn, unsigned char handlerFlag);

using net::sendPacket;

// Sends the reply to request seq: status, then params filled by fillParams(bson::BSONObjBuilder&).
template <typename Fill>
void sendReply(const ConnectionPtr& conn, long long seq, unsigned char handlerFlag, int status,
               const Fill& fillParams) {
    if (!conn) return;
    net::sendReplyPacket(conn, seq, replyFlag(*conn, handlerFlag), status, fillParams);
}

// Sends the push `method` with params filled by fillParams(bson::BSONObjBuilder&).
template <typename Fill>
void sendPush(const ConnectionPtr& conn, const char* method, const Fill& fillParams) {
    sendPacket(conn, 0, net::FRAME_PUSH, 1, [&](bson::BSONObjBuilder& push) {
        push.append("method", method);
        bson::BSONObjBuilder params(push.subobjStart("params"));
        fillParams(params);
    });
}

}  // namespace kdservice
