#pragma once
#include "net/RPCResponse.h"

namespace net {

// Sends {"status": status, "params": document} as a packet of `kind` for `seq`; the common part of
// sendRPCResponse, RPCServer::sendData and the processor's error replies.
bool sendAnswer(AnswerStatus status, const bson::BSONObj& document, long long seq,
                const boost::shared_ptr<NetConnection>& connection, int kind, unsigned char flag);

}  // namespace net
