/*
 * Checks how documents are built, both on the heap and in memory supplied by a BufAllocator. A
 * test allocator records each request and can refuse it, which shows when the builder asks for
 * memory, moves and gives it back. A builder is filled by appends and closed by done(), which
 * leaves the document readable in place, or by obj(), which gives an object that can be kept.
 * Embedded builders write into their parent and must end before the parent goes on. The other
 * tests cover element kinds, refused appends and array naming.
 */
#include "DocumentBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bsontest::bytesOf;

// Builds documents into a byte vector after a fixed header, the way a packet allocator does;
// counts its calls and can be told to refuse memory.
class PacketAllocator : public bson::BufAllocator {
public:
    // The document starts this many bytes into `packet`, so the pointer handed to the builder is
    // never the start of the vector.
    static constexpr std::size_t kHeader = 16;

    // The call is counted before it may be refused, so `allocations` includes failed requests.
    void* allocate(std::size_t size) override {
        ++allocations;
        if (refuseFirst) return nullptr;
        packet.resize(kHeader + size);
        return packet.data() + kHeader;
    }
    // resize() keeps the header and the bytes written so far but may move them. The builder has to
    // continue with the returned pointer, and the old one must be the last one handed out.
    void* reallocate(void* ptr, std::size_t size) override {
        EXPECT_EQ(ptr, packet.data() + kHeader);
        ++reallocations;
        if (refuseGrowth) return nullptr;
        packet.resize(kHeader + size);
        return packet.data() + kHeader;
    }
    // Counts the call and leaves the vector alone, so the packet can still be inspected after the
    // builder is gone.
    void free(void* ptr) override {
        EXPECT_EQ(ptr, packet.data() + kHeader);
        ++frees;
    }

    std::vector<unsigned char> packet;
    bool refuseFirst = false;
    bool refuseGrowth = false;
    int allocations = 0;
    int reallocations = 0;
    int frees = 0;
};

// Shared by the refused first allocation and the refused growth, which must look the same to a
// caller.
void expectOutOfMemory(const bson::assertion& e) {
    EXPECT_EQ(e.code(), 10000u);
    EXPECT_STREQ(e.what(), "out of memory BufBuilder");
}

TEST(BSONObjBuilder, BuildsInPlaceInTheAllocatorsMemory) {
    PacketAllocator packet;
    {
        // The memory is requested in the constructor, before the first append.
        bson::BSONObjBuilder reply(packet, 512);
        EXPECT_EQ(packet.allocations, 1);
        EXPECT_EQ(packet.packet.size(), PacketAllocator::kHeader + 512);
        reply.append("status", 0);
        {
            bson::BSONObjBuilder params(reply.subobjStart("params"));
            // Growth happens while the embedded builder is still open, so its place in the parent
            // must survive a move of the buffer.
            params.append("result", std::string(600, 'r'));  // more than the first 512 bytes
        }
        const bson::BSONObj document = reply.done();
        EXPECT_GE(packet.reallocations, 1);
        // The address is compared with the packet as it is now, after the growth. The casts are
        // needed because one side points to char and the other to unsigned char.
        EXPECT_EQ(static_cast<const void*>(document.objdata()), packet.packet.data() + PacketAllocator::kHeader);
        EXPECT_EQ(document["params"].Obj()["result"].String().size(), 600u);
        const bson::BSONObj kept = reply.obj();  // a copy: the packet memory is not the heap
        EXPECT_NE(kept.objdata(), document.objdata());
        EXPECT_EQ(kept, document);
        EXPECT_EQ(packet.frees, 0);
    }
    EXPECT_EQ(packet.frees, 1);  // the memory goes back once, when the builder ends
}

TEST(BSONObjBuilder, AllocatorWithoutMemoryRaisesOutOfMemory) {
    PacketAllocator none;
    none.refuseFirst = true;
    try {
        bson::BSONObjBuilder reply(none, 512);
        FAIL() << "a builder without memory must raise";
    } catch (const bson::assertion& e) {
        expectOutOfMemory(e);
    }
    // Nothing was handed out, so there must be no call to free().
    EXPECT_EQ(none.frees, 0);

    PacketAllocator noGrowth;
    noGrowth.refuseGrowth = true;
    // {"status":0} takes 17 bytes: 4 for the length, 1 type byte, 7 for the name with its NUL, 4
    // for the int32 and 1 closing NUL. It fits into 64, while the 100-byte text does not and
    // forces the refused growth.
    bson::BSONObjBuilder reply(noGrowth, 64);
    reply.append("status", 0);
    try {
        reply.append("text", std::string(100, 'x'));
        FAIL() << "growth without memory must raise";
    } catch (const bson::assertion& e) {
        expectOutOfMemory(e);
    }
    // The failed append left the document as it was.
    EXPECT_EQ(reply.done().jsonString(), R"({"status":0})");
}

// done() leaves the buffer with the builder and obj() passes the same buffer on, hence the equal
// addresses. Afterwards the builder has no document left, so a further done() raises.
TEST(BSONObjBuilder, HeapDocumentIsHandedOverWithoutACopy) {
    bson::BSONObjBuilder b;
    b.append("k", 1);
    const char* before = b.done().objdata();
    const bson::BSONObj obj = b.obj();
    EXPECT_EQ(obj.objdata(), before);
    EXPECT_TRUE(obj.isOwned());
    EXPECT_THROW(b.done(), bson::assertion);
}

TEST(BSONObjBuilder, ElementKindsRoundTrip) {
    const unsigned char blob[] = {0, 1, 2, 0xFF};
    bson::BSONObjBuilder source;
    source.append("keep", "me");
    const bson::BSONObj sourceObj = source.obj();

    bson::BSONObjBuilder b;
    b.appendBinData("bin", 4, bson::BinDataGeneral, blob);
    // A null pointer is accepted when the length is zero.
    b.appendBinData("none", 0, bson::bdtCustom, nullptr);
    b.appendNull("null");
    // Appending an element copies its name along with its value; appendAs() takes the value and
    // sets another name.
    b.append(sourceObj["keep"]);
    b.appendAs(sourceObj["keep"], "renamed");
    b.append("long", 5L);
    // The view covers two of the three letters, so the text must be cut by the view's size and not
    // by a NUL.
    b.append("view", std::string_view("abc", 2));
    // The method decides the type: an empty plain object is stored as Array here.
    b.appendArray("arr", bson::BSONObj());
    const bson::BSONObj obj = b.obj();

    int len = 0;
    const char* bytes = obj["bin"].binData(len);
    // The blob starts with a zero byte, so it has to be compared by length and not as a C string.
    EXPECT_EQ(std::string(bytes, len), std::string(reinterpret_cast<const char*>(blob), 4));
    EXPECT_EQ(obj["bin"].binDataType(), bson::BinDataGeneral);
    obj["none"].binData(len);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(obj["none"].binDataType(), bson::bdtCustom);
    EXPECT_TRUE(obj["null"].isNull());
    EXPECT_EQ(obj["keep"].String(), "me");
    EXPECT_EQ(obj["renamed"].String(), "me");
    EXPECT_EQ(obj["long"].type(), bson::NumberLong);
    EXPECT_EQ(obj["view"].String(), "ab");
    EXPECT_EQ(obj["arr"].type(), bson::Array);
    // The builder's bytes pass the same check as bytes from outside.
    const std::string copy = bytesOf(obj);
    EXPECT_EQ(bson::BSONObj(copy.data(), copy.size()), obj);
}

// Refused appends must leave the builder usable and empty, which the last line confirms after five
// of them.
TEST(BSONObjBuilder, MisuseRaises) {
    bson::BSONObjBuilder b;
    try {
        // A name is stored up to its NUL, so one with a NUL inside would be cut short and the rest
        // read as the value.
        b.append(std::string_view("a\0b", 3), 1);
        FAIL();
    } catch (const bson::assertion& e) {
        EXPECT_EQ(e.code(), 13549u);
    }
    EXPECT_THROW(b.append(bson::BSONElement()), bson::assertion);
    const char small[1] = {'x'};
    try {
        // The view claims the largest document size over a single real byte. The size must be
        // refused before any of the text is copied.
        b.append("huge", std::string_view(small, static_cast<std::size_t>(bson::kMaxObjectSize)));
        FAIL();
    } catch (const bson::assertion& e) {
        EXPECT_EQ(e.code(), 13548u);
    }
    EXPECT_THROW(b.appendBinData("negative", -1, bson::BinDataGeneral, small), bson::assertion);
    // done() closes the document to appends, but it may be called again and gives the same
    // document.
    b.done();
    try {
        b.append("late", 1);
        FAIL();
    } catch (const bson::assertion& e) {
        EXPECT_EQ(e.code(), 13550u);
    }
    EXPECT_TRUE(b.done().isEmpty());
}

// Twelve elements take the names past one digit, to "10" and "11".
TEST(BSONArrayBuilder, NamesAreConsecutiveIndexes) {
    bson::BSONArrayBuilder a;
    for (int i = 0; i < 12; ++i) a.append(i * 10);
    EXPECT_EQ(a.arrSize(), 12);
    const bson::BSONArray arr = a.arr();
    int expected = 0;
    // `expected` advances with the iterator, so it gives the wanted name and value and at the end
    // the number of elements seen.
    for (bson::BSONObjIterator it(arr); it.more(); ++expected) {
        const bson::BSONElement e = it.next();
        EXPECT_EQ(std::string(e.fieldName()), std::to_string(expected));
        EXPECT_EQ(e.Int(), expected * 10);
    }
    EXPECT_EQ(expected, 12);
    EXPECT_EQ(arr[11].Int(), 110);

    bson::BSONObjBuilder b;
    b.append("list", arr);
    {
        bson::BSONArrayBuilder pairs(b.subarrayStart("pairs"));
        // A temporary builder ends with its statement, which closes the inner array before the
        // next element is started.
        bson::BSONArrayBuilder(pairs.subarrayStart()).append(1LL).append(2LL);
        bson::BSONObjBuilder(pairs.subobjStart()).append("k", "v");
        pairs.appendNull();
    }
    const bson::BSONObj obj = b.obj();
    EXPECT_EQ(obj["list"].type(), bson::Array);
    // Obj() gives the array as a plain document, so the outer level prints its index names while
    // the nested array keeps its brackets.
    EXPECT_EQ(obj["pairs"].Obj().jsonString(), R"({"0":[1,2],"1":{"k":"v"},"2":null})");
    EXPECT_EQ(bson::BSONArrayBuilder().arr().jsonString(), "{}");
}

}  // namespace
