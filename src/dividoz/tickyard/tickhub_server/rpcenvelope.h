#pragma once
// The envelope of the quote server's RPC messages and how they are sent: a reply {"status": int32,
// "params": {...}} as a packet of kind 3 under the request's sequence number, a push {"method",
// "params": {...}} as a packet of kind 4 with sequence number 0 and flag 1. Each document is built
// straight into the packet's memory (512 bytes at first) and handed to the connection without a
// copy. A message for an empty connection is neither built nor sent.
#include "net/NetConnection.h"
#include "net/NetPackageAlloc.h"
#include "net/WireFormat.h"

#include <bson/bson.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace kdservice {

typedef boost::shared_ptr<net::NetConnection> ConnectionPtr;

// The flag of a reply on the connection: its one-byte mode when that is 2 or 4, else handlerFlag.
unsigned char replyFlag(const net::NetConnection& conn, unsigned char handlerFlag);

// Builds the document with build(bson::BSONObjBuilder&) and sends it as one packet.
template <typename Build>
void sendPacket(const ConnectionPtr& conn, long long seq, int kind, unsigned char flag, const Build& build) {
    if (!conn) return;
    std::vector<unsigned char> packet;
    net::NetPackageAlloc alloc(packet);
    bson::BSONObjBuilder builder(alloc, 512);
    build(builder);
    builder.done();
    std::vector<unsigned char>& bytes = alloc.makeRequest(seq, kind, conn, flag);
    conn->send(bytes, bytes.size(), true);
}

// Sends the reply to request seq: status, then params filled by fillParams(bson::BSONObjBuilder&).
template <typename Fill>
void sendReply(const ConnectionPtr& conn, long long seq, unsigned char handlerFlag, int status,
               const Fill& fillParams) {
    if (!conn) return;
    sendPacket(conn, seq, net::FRAME_REPLY, replyFlag(*conn, handlerFlag), [&](bson::BSONObjBuilder& reply) {
        reply.append("status", status);
        bson::BSONObjBuilder params(reply.subobjStart("params"));
        fillParams(params);
    });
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
