/*
 * Wraps a status and a document into one reply packet and hands it to the connection.
 * sendRPCResponse only chooses between result and error; sendAnswer does the building and sending
 * for it.
 */
#include "net/RPCResponse.h"

#include "Answer.h"
#include "net/NetPackageAlloc.h"
#include "net/WireFormat.h"

namespace net {

bool sendAnswer(AnswerStatus status, const bson::BSONObj& document, long long seq,
                const boost::shared_ptr<NetConnection>& connection, int kind, unsigned char flag) {
    if (!connection) return false;
    std::vector<unsigned char> packet;
    NetPackageAlloc alloc(packet);
    bson::BSONObjBuilder builder(alloc, 512);
    builder.append("status", static_cast<int>(status));
    builder.append("params", document);
    builder.done();
    // Comes after done(), since the document must be complete before it is framed.
    std::vector<unsigned char>& bytes = alloc.makeRequest(seq, kind, connection, flag);
    // The packet is local, so the connection may take its storage over instead of copying it.
    return connection->send(bytes, bytes.size(), true);
}

bool sendRPCResponse(const bson::BSONObj& result, const bson::BSONObj& error, long long seq,
                     const boost::shared_ptr<NetConnection>& connection, int kind, unsigned char flag) {
    // A non-empty error wins and the result is dropped; two empty documents count as success.
    const bool failed = !error.isEmpty();
    return sendAnswer(failed ? ANSWER_ERROR : ANSWER_SUCCESS, failed ? error : result, seq, connection, kind, flag);
}

}  // namespace net
