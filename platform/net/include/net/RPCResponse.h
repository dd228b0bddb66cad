#pragma once
#include "net/NetConnection.h"

#include <bson/bson.hpp>

#include <boost/shared_ptr.hpp>

namespace net {

// The "status" of an answer document.
enum AnswerStatus : int {
    ANSWER_SUCCESS = 0,
    ANSWER_ERROR = 1,
};

// Sends {"status": 1, "params": error} when `error` holds any field, else {"status": 0, "params":
// result}, as a packet of `kind` (3 reply, 4 push) for `seq` with `flag`. False when the
// connection is empty or closed, or its send queue overflowed. Safe from any thread; a document
// too large to build raises the bson library's assertion.
bool sendRPCResponse(const bson::BSONObj& result, const bson::BSONObj& error, long long seq,
                     const boost::shared_ptr<NetConnection>& connection, int kind, unsigned char flag);

}  // namespace net
