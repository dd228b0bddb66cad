#pragma once
#include <exception>
#include <string>

namespace bson {

// Error codes this layer raises. The first three are fixed by what the callers test for.
enum ErrorCode : unsigned {
    kOutOfMemory = 10000,        // "out of memory BufBuilder": the allocator gave no memory
    kNotAnObject = 10065,        // "invalid parameter: expected an object (<name>)"
    kInvalidObject = 10334,      // "Invalid BSONObj size: ...": bytes that are not one sound document
    kWrongType = 13111,          // a strict read of an element of another type, or of a missing one
    kBufferTooLarge = 13548,     // a builder asked to grow past the largest document size
    kBadFieldName = 13549,       // a field name holding a NUL byte
    kBuilderDone = 13550,        // an append to a builder whose document is already finished
    kInvalidJson = 16619,        // fromjson of a text that is not one JSON object
};

// Every error of this layer: a code from ErrorCode and a text for people.
class assertion : public std::exception {
public:
    assertion(unsigned code, std::string message) : m_code(code), m_message(std::move(message)) {}

    unsigned code() const noexcept { return m_code; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    unsigned m_code;
    std::string m_message;
};

}  // namespace bson
