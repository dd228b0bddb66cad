#pragma once
// Sending one document as one packet: the document is built straight into the packet's memory
// (512 bytes at first) by NetPackageAlloc and handed to the connection without a copy. Nothing is
// built or sent for an empty connection.
#include "net/NetConnection.h"
#include "net/NetPackageAlloc.h"
#include "net/WireFormat.h"

#include <bson/bson.hpp>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace net {

// Builds the document with build(bson::BSONObjBuilder&) and sends it as a packet of `kind` for seq.
template <typename Build>
void sendPacket(const boost::shared_ptr<NetConnection>& conn, long long seq, int kind, unsigned char flag,
                const Build& build) {
    if (!conn) return;
    std::vector<unsigned char> packet;
    NetPackageAlloc alloc(packet);
    bson::BSONObjBuilder builder(alloc, 512);
    build(builder);
    builder.done();
    std::vector<unsigned char>& bytes = alloc.makeRequest(seq, kind, conn, flag);
    conn->send(bytes, bytes.size(), true);
}

// Sends the reply {"status": status, "params": {...}} to request seq, the params filled by
// fillParams(bson::BSONObjBuilder&).
template <typename Fill>
void sendReplyPacket(const boost::shared_ptr<NetConnection>& conn, long long seq, unsigned char flag, int status,
                     const Fill& fillParams) {
    sendPacket(conn, seq, FRAME_REPLY, flag, [&](bson::BSONObjBuilder& reply) {
        reply.append("status", status);
        bson::BSONObjBuilder params(reply.subobjStart("params"));
        fillParams(params);
    });
}

}  // namespace net
