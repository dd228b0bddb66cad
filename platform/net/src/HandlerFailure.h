#pragma once
#include <bson/bson.hpp>

#include <string>

namespace net {

// What a handler threw, as the params of an error reply and as text for a log line.
struct HandlerFailure {
    bson::BSONObj document;
    std::string text;
};

// The exception being handled: a thrown bson::BSONObj is the document itself; a utils::KDError
// gives {"error": message, "code": id}; a standard exception {"error": what()}; anything else
// {"error": "unknown exception"}. Call only inside a catch block.
HandlerFailure currentHandlerFailure();

// {"error": text}
bson::BSONObj errorDocument(const std::string& text);

}  // namespace net
