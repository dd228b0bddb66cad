/*
 * Compresses generated inputs with utils and inflates them twice, once with plain zlib as an
 * independent judge and once with utils::inflateData. The inputs come from fixed seeds, so a
 * failing case can be repeated. Beyond the round trips, the tests pin the zlib header, the meaning
 * of level -1, and the refusals of bad arguments and damaged streams. Output vectors often start
 * with a stray 'x', which shows that a call replaces what was there, or clears it on refusal.
 */
#include "utils/Compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Inflates a zlib or gzip stream (window bits 15 or 31) back to the original bytes with zlib, as a
// peer does.
std::string zlibInflated(const std::vector<char>& data, int windowBits) {
    // Zeroed because inflateInit2 reads the allocator and input fields, and null allocators select
    // zlib's own.
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, windowBits), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buffer[4096];
    int result = Z_OK;
    // A truncated stream cannot loop forever: once the input is used up and no progress is
    // possible, inflate returns Z_BUF_ERROR, which ends the loop and fails the check for
    // Z_STREAM_END.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

// Mixes a repeated phrase, taken for about one step in four, with single pseudo-random bytes, so
// that the text compresses well but not trivially. The choice uses higher bits of x because the
// low bits of such a generator repeat after short periods. The last phrase may be cut to reach the
// exact size.
std::string sample(size_t size) {
    std::string text;
    uint32_t x = 12345;
    while (text.size() < size) {
        x = x * 1103515245 + 12345;
        text += (x >> 16) % 4 == 0 ? std::string("price 10.01 volume 300 ") : std::string(1, char(x >> 24));
    }
    text.resize(size);
    return text;
}

// One pseudo-random byte per step leaves deflate hardly a repetition to shorten.
std::string randomBytes(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 99;
    for (char& c : bytes) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

std::vector<char> compressed(const std::string& input, int level, int type) {
    std::vector<char> out;
    EXPECT_TRUE(utils::compressData(input.data(), input.size(), out, level, type));
    return out;
}

// Every stream of either type, at every level, reads back whole with zlib and here: text,
// incompressible bytes and long runs, from empty to beyond a window.
TEST(Compress, EveryStreamInflatesWithZlibAndHere) {
    const struct {
        int type;
        int windowBits;
    } types[] = {{utils::COMPRESS_ZLIB, 15}, {utils::COMPRESS_GZIP, 31}};
    const struct {
        const char* name;
        std::string bytes;
    } inputs[] = {{"text", sample(300000)}, {"random", randomBytes(300000)}, {"0xFF", std::string(300000, '\xFF')},
                  {"zeros", std::string(300000, '\0')}};
    for (const auto& t : types) {
        for (const auto& input : inputs) {
            // Sizes 65536 and 300000 exceed deflate's 32 KB window, so old data has to slide out
            // of it. Size 0 must still give a complete stream.
            for (size_t size : {0, 1, 31, 1000, 65536, 300000}) {
                for (int level = -1; level <= 9; ++level) {
                    SCOPED_TRACE(std::string(input.name) + ", type " + std::to_string(t.type) + ", " +
                                 std::to_string(size) + " bytes, level " + std::to_string(level));
                    const std::string bytes = input.bytes.substr(0, size);
                    std::vector<char> out{'x'};
                    ASSERT_TRUE(utils::compressData(bytes.data(), bytes.size(), out, level, t.type));
                    EXPECT_EQ(zlibInflated(out, t.windowBits), bytes);
                    std::vector<char> inflated{'x'};
                    // The limit equals the original size exactly, so output that just fills it
                    // must be accepted, down to a limit of 0 for the empty input.
                    ASSERT_EQ(utils::inflateData(out.data(), out.size(), inflated, bytes.size()),
                              utils::EInflateResult::Done);
                    EXPECT_EQ(std::string(inflated.begin(), inflated.end()), bytes);
                }
            }
        }
    }
}

TEST(Compress, ZlibTypeIsAZlibStreamOfWindowTwoToTheFifteen) {
    const std::vector<char> out = compressed(sample(5000), -1, utils::COMPRESS_ZLIB);
    // Two header bytes and the four of the Adler-32 are the least around the data. Asserted first
    // because the next lines index into out.
    ASSERT_GE(out.size(), 6u);
    // Through unsigned char, since a plain char may be signed and a byte such as 0x9C would then
    // spread its sign bit into the shifted sum below.
    const auto first = static_cast<unsigned char>(out[0]);
    const auto second = static_cast<unsigned char>(out[1]);
    EXPECT_EQ(first, 0x78) << "deflate with a 32 KB window";
    // The two bytes read as one big-endian number must divide by 31: 0x78 0x9C, for example, is
    // 30876 = 31 * 996.
    EXPECT_EQ((first << 8 | second) % 31, 0) << "header check bits";
    EXPECT_EQ(second & 0x20, 0) << "no preset dictionary";
}

TEST(Compress, ZlibCompressIsTypeZero) {
    const std::string input = sample(5000);
    std::vector<char> a, b;
    ASSERT_TRUE(utils::zlibCompress(input.data(), input.size(), a, -1));
    ASSERT_TRUE(utils::compressData(input.data(), input.size(), b, -1, utils::COMPRESS_ZLIB));
    EXPECT_EQ(a, b);
    EXPECT_LT(a.size(), input.size());
}

// -1 is level 6, as zlib reads it; a document compresses to the same bytes whatever the thread and
// whatever level the thread compressed at before.
TEST(Compress, MinusOneIsLevelSixOnEveryThread) {
    const std::string input = sample(100000);
    for (int type : {utils::COMPRESS_ZLIB, utils::COMPRESS_GZIP}) {
        const std::vector<char> six = compressed(input, 6, type);
        EXPECT_EQ(compressed(input, -1, type), six) << type;
        EXPECT_NE(compressed(input, 1, type), six) << type;
        // Repeated after level 1 on purpose: a compressor kept by the thread must not carry that
        // level over.
        EXPECT_EQ(compressed(input, -1, type), six) << type << " after level 1";
        std::vector<char> elsewhere;
        // The new thread has compressed nothing before. Joining it makes elsewhere ready to read.
        std::thread([&] { elsewhere = compressed(input, -1, type); }).join();
        EXPECT_EQ(elsewhere, six) << type;
    }
}

TEST(Compress, RefusalsLeaveOutEmpty) {
    const std::string input = "abc";
    // The pairs are level and type: two unknown types with a valid level, then two levels outside
    // -1 to 9 with a valid type.
    for (auto args : {std::pair<int, int>{-1, 2}, {-1, -1}, {10, 0}, {-2, 1}}) {
        std::vector<char> out{'x'};
        EXPECT_FALSE(utils::compressData(input.data(), input.size(), out, args.first, args.second));
        EXPECT_TRUE(out.empty());
    }
    std::vector<char> out{'x'};
    // A null pointer with a nonzero size is refused, not read.
    EXPECT_FALSE(utils::compressData(nullptr, 5, out, -1, 0));
    EXPECT_TRUE(out.empty());
}

// What inflates, what is refused and why, and that a refusal leaves nothing in out.
TEST(Compress, InflateTakesOneWholeStreamWithinTheLimit) {
    const std::string input = sample(200000);
    const std::vector<char> zlib = compressed(input, -1, utils::COMPRESS_ZLIB);
    const std::vector<char> gzip = compressed(input, -1, utils::COMPRESS_GZIP);
    // compress2 takes the capacity in peerSize and returns the written length there, so the buffer
    // starts at the worst-case bound and is shrunk afterwards.
    std::vector<char> peer(compressBound(static_cast<uLong>(input.size())));
    uLongf peerSize = static_cast<uLongf>(peer.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(peer.data()), &peerSize,
                        reinterpret_cast<const Bytef*>(input.data()), static_cast<uLong>(input.size()), 9),
              Z_OK);
    peer.resize(peerSize);
    const auto changed = [](std::vector<char> bytes, size_t at) {
        // Flipping one bit guarantees a different byte, whatever was there. The vector is passed
        // by value, so the good stream stays intact for other cases.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    const auto cut = [](std::vector<char> bytes, size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    std::vector<char> trailed = zlib;
    trailed.insert(trailed.end(), {'t', 'a', 'i', 'l'});
    using R = utils::EInflateResult;
    // A stream cut short may inflate a little past its end before it is found out: the refusals
    // have room to spare, so that they are for what is wrong with the stream.
    const size_t room = 2 * input.size();
    // Offsets follow the formats. Cutting 5 bytes from the zlib stream removes its 4-byte Adler-32
    // and one byte more. A gzip stream ends with a 4-byte CRC-32 and a 4-byte length, so size - 6
    // falls inside the CRC. Changing byte 1 of the zlib header breaks its divisibility by 31.
    // Bytes after a complete stream are accepted, and a limit one byte below the real size already
    // gives TooLarge.
    const struct {
        const char* name;
        std::vector<char> bytes;
        size_t maxSize;
        R result;
    } cases[] = {
        {"zlib", zlib, input.size(), R::Done},
        {"gzip", gzip, input.size(), R::Done},
        {"zlib's own compress2", peer, input.size(), R::Done},
        {"bytes after the stream", trailed, input.size(), R::Done},
        {"past the limit", zlib, input.size() - 1, R::TooLarge},
        {"gzip past the limit", gzip, 1000, R::TooLarge},
        {"nothing", {}, room, R::Malformed},
        {"cut short", cut(zlib, zlib.size() - 5), room, R::Malformed},
        {"gzip cut short", cut(gzip, gzip.size() / 2), room, R::Malformed},
        {"wrong Adler-32", changed(zlib, zlib.size() - 1), room, R::Malformed},
        {"wrong CRC-32", changed(gzip, gzip.size() - 6), room, R::Malformed},
        {"wrong header", changed(zlib, 1), room, R::Malformed},
        {"no stream at all", std::vector<char>(input.begin(), input.begin() + 1000), room, R::Malformed},
    };
    for (const auto& c : cases) {
        std::vector<char> out{'x'};
        EXPECT_EQ(utils::inflateData(c.bytes.data(), c.bytes.size(), out, c.maxSize), c.result) << c.name;
        if (c.result == R::Done) {
            EXPECT_EQ(std::string(out.begin(), out.end()), input) << c.name;
        } else {
            EXPECT_TRUE(out.empty()) << c.name;
        }
    }
}

}  // namespace
