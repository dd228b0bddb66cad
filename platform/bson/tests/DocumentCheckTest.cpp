/*
 * Checks that bytes are validated before a BSONObj is made from them. Each bad case starts from a
 * sound document, damages one property and names the reason expected in the message. The same
 * cases go through the constructor and through borrow(), which must refuse them alike. Sound
 * documents, including some at the edge of the rules, must be accepted. The offsets used for the
 * damage depend on the exact layout of the two small documents built here.
 */
#include "DocumentBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using bsontest::bytesOf;
using bsontest::putInt32;

// {"s": "abc", "n": 1}: length 0..3, string element at 4 (its length at 7), int32 element at 15,
// closing NUL at 22.
std::string sampleBytes() {
    bson::BSONObjBuilder b;
    b.append("s", "abc").append("n", 1);
    return bytesOf(b.obj());
}

// A document nested `levels` deep below the top: {"a": {"a": ... {} ...}}.
std::string nested(int levels) {
    // Starts from an empty document and wraps it once per round, so nested(0) is just {} and
    // nested(2) is {"a":{"a":{}}}.
    bson::BSONObj inner;
    for (int i = 0; i < levels; ++i) {
        bson::BSONObjBuilder b;
        b.append("a", inner);
        inner = b.obj();
    }
    return bytesOf(inner);
}

// One damaged document and how its refusal must read.
struct BadBytes {
    const char* what;
    std::string bytes;
    // Kept apart from bytes.size() so that a sound document can be shown only in part, such as 10
    // of its 23 bytes.
    std::size_t bufferSize;  // how many of the bytes the reader may see
    const char* reason;      // part of the message after "Invalid BSONObj size:"
};

std::vector<BadBytes> badCases() {
    const std::string good = sampleBytes();
    std::vector<BadBytes> cases;
    cases.push_back({"truncated", good, 10, "only 10 bytes given"});
    cases.push_back({"fewer than four bytes", good, 3, "only 3 bytes given, fewer than 5"});
    std::string longer = good;
    // The document claims 24 bytes while 23 are given.
    putInt32(longer, 0, static_cast<int>(good.size()) + 1);
    cases.push_back({"length larger than the buffer", longer, good.size(), "only 23 bytes given"});
    std::string small = good;
    putInt32(small, 0, 4);
    cases.push_back({"length below five", small, good.size(), "between 5 and 134348800"});
    std::string negative = good;
    // The message shows a bad length both as a signed number and as its 32 bits in hex.
    putInt32(negative, 0, -1);
    cases.push_back({"negative length", negative, good.size(), "-1 (0xFFFFFFFF)"});
    std::string huge = good;
    // One more than the largest size, 134348800.
    putInt32(huge, 0, 134348801);
    cases.push_back({"length above the largest document", huge, good.size(), "between 5 and 134348800"});
    std::string terminator = good;
    terminator.back() = 'x';
    cases.push_back({"wrong terminator", terminator, good.size(), "does not end with a NUL"});
    std::string stringPastEnd = good;
    // The length at 7 belongs to the string value; 100 reaches far beyond the 23 bytes.
    putInt32(stringPastEnd, 7, 100);
    cases.push_back({"string length past the end", stringPastEnd, good.size(), "malformed element"});
    std::string emptyString = good;
    // A string length includes the closing NUL, so "abc" stores 4 and even an empty string stores
    // 1. Zero is therefore malformed.
    putInt32(emptyString, 7, 0);
    cases.push_back({"string length zero", emptyString, good.size(), "malformed element"});
    std::string unknownType = good;
    unknownType[15] = 0x20;
    cases.push_back({"unknown element type", unknownType, good.size(), "malformed element"});
    std::string shortLength = good;
    // With length 20 the document ends at offset 19, inside the int32 value at 18..21. Byte 19 is
    // set to NUL so that the terminator check passes and the element check has to find the fault.
    putInt32(shortLength, 0, 20);  // cuts the int32 element short
    shortLength[19] = 0;
    cases.push_back({"element cut by the length", shortLength, good.size(), "malformed element"});
    // One level more than allowed; the other test accepts nested(100).
    cases.push_back({"nested too deep", nested(101), nested(101).size(), "nested deeper than 100 levels"});

    // {"o": {"k": 1}}: inner length at 7, inner closing NUL at 18, outer at 19.
    bson::BSONObjBuilder outer;
    // The temporary builder closes "o" at the end of the statement, so outer.obj() sees it
    // complete. The inner document is 12 bytes long, 7..18.
    bson::BSONObjBuilder(outer.subobjStart("o")).append("k", 1);
    const std::string embedded = bytesOf(outer.obj());
    std::string innerTerminator = embedded;
    innerTerminator[18] = 'x';
    cases.push_back({"embedded document without its NUL", innerTerminator, embedded.size(), "malformed element"});
    std::string innerPastEnd = embedded;
    putInt32(innerPastEnd, 7, 100);
    cases.push_back({"embedded length past the end", innerPastEnd, embedded.size(), "malformed element"});
    std::string innerIntoOuter = embedded;
    // A length of 13 covers 7..19 and takes the outer NUL as the inner document's own end. Byte 18
    // is made non-zero so that it no longer ends the inner elements.
    putInt32(innerIntoOuter, 7, 13);
    innerIntoOuter[18] = 1;
    cases.push_back({"embedded length over the outer NUL", innerIntoOuter, embedded.size(), "malformed element"});
    return cases;
}

TEST(DocumentCheck, BadBytesRaiseInvalidSize) {
    for (const BadBytes& c : badCases()) {
        // The borrowed form reads the caller's bytes in place, so it needs the same check as the
        // constructor.
        for (bool borrowed : {false, true}) {
            try {
                if (borrowed)
                    bson::BSONObj::borrow(c.bytes.data(), c.bufferSize);
                else
                    bson::BSONObj(c.bytes.data(), c.bufferSize);
                // Reached when nothing was raised. ADD_FAILURE() does not leave the test, so the
                // remaining cases still run.
                ADD_FAILURE() << c.what << " was accepted";
            } catch (const bson::assertion& e) {
                const std::string message = e.what();
                EXPECT_EQ(e.code(), 10334u) << c.what;
                // Searching backwards from position 0 can match at the start alone, so this tests
                // for a prefix.
                EXPECT_EQ(message.rfind("Invalid BSONObj size:", 0), 0u) << c.what << ": " << message;
                EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
            }
        }
    }
}

TEST(DocumentCheck, SoundBytesAreAccepted) {
    const std::string good = sampleBytes();
    EXPECT_EQ(bson::BSONObj(good.data(), good.size())["s"].String(), "abc");
    // Bytes after the document's own length are not part of it.
    const std::string padded = good + "trailing bytes";
    // 37 bytes are given, but the document's own length says 23 and decides objsize().
    const bson::BSONObj fromPadded(padded.data(), padded.size());
    EXPECT_EQ(fromPadded.objsize(), static_cast<int>(good.size()));
    const std::string empty("\x05\x00\x00\x00\x00", 5);
    EXPECT_TRUE(bson::BSONObj(empty.data(), empty.size()).isEmpty());
    // Texts and names are not required to be UTF-8 (GBK travels as it is).
    bson::BSONObjBuilder gbk;
    // The same non-UTF-8 bytes are used as a value and as a name, since both must pass unchanged.
    gbk.append("name", "\xC9\xCF\xBA\xA3").append("\xC9\xCF\xBA\xA3", 1);
    const std::string gbkBytes = bytesOf(gbk.obj());
    const bson::BSONObj gbkObj(gbkBytes.data(), gbkBytes.size());
    EXPECT_EQ(gbkObj["name"].String(), "\xC9\xCF\xBA\xA3");
    EXPECT_EQ(gbkObj["\xC9\xCF\xBA\xA3"].Int(), 1);
    // The deepest nesting allowed.
    const std::string deepest = nested(100);
    EXPECT_NO_THROW(bson::BSONObj(deepest.data(), deepest.size()));
}

}  // namespace
