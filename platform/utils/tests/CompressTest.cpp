#include "utils/Compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Inflates a zlib or gzip stream (window bits 15 or 31) back to the original bytes.
std::string inflateAll(const std::vector<char>& data, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, windowBits), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buffer[4096];
    int result = Z_OK;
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

TEST(Compress, EachTypeDecodesToTheInput) {
    const struct {
        int type;
        int windowBits;
    } types[] = {{utils::COMPRESS_ZLIB, 15}, {utils::COMPRESS_GZIP, 31}};
    for (const auto& t : types) {
        for (size_t size : {size_t{0}, size_t{1}, size_t{1000}, size_t{200000}}) {
            for (int level : {-1, 0, 1, 9}) {
                const std::string input = sample(size);
                std::vector<char> out{'x'};
                ASSERT_TRUE(utils::compressData(input.data(), input.size(), out, level, t.type));
                EXPECT_EQ(inflateAll(out, t.windowBits), input) << t.type << " " << size << " " << level;
            }
        }
    }
}

TEST(Compress, ZlibCompressIsTypeZero) {
    const std::string input = sample(5000);
    std::vector<char> a, b;
    ASSERT_TRUE(utils::zlibCompress(input.data(), input.size(), a, -1));
    ASSERT_TRUE(utils::compressData(input.data(), input.size(), b, -1, utils::COMPRESS_ZLIB));
    EXPECT_EQ(a, b);
    EXPECT_LT(a.size(), input.size());
}

// The zlib type is the very stream zlib's compress2 writes (window 2^15, memory level 8, default
// strategy): header, body and the Adler-32 trailer, also for inputs whose checksum sums run
// longest before a reduction (all 0xFF) and lengths around the checksum's 32-byte steps and its
// 5,536-byte reductions.
TEST(Compress, ZlibTypeIsTheStreamOfCompress2) {
    std::string random(300000, '\0');
    uint32_t x = 99;
    for (char& c : random) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    const struct {
        const char* name;
        std::string bytes;
    } inputs[] = {{"text", sample(300000)}, {"random", random}, {"0xFF", std::string(300000, '\xFF')},
                  {"zeros", std::string(300000, '\0')}};
    for (const auto& input : inputs) {
        for (size_t size : {0, 1, 31, 32, 33, 5535, 5536, 5537, 5552, 11073, 65536, 300000}) {
            for (int level = -1; level <= 9; ++level) {
                uLongf expectedSize = compressBound(static_cast<uLong>(size));
                std::vector<char> expected(expectedSize);
                ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(expected.data()), &expectedSize,
                                    reinterpret_cast<const Bytef*>(input.bytes.data()), static_cast<uLong>(size), level),
                          Z_OK);
                expected.resize(expectedSize);
                std::vector<char> out;
                ASSERT_TRUE(utils::compressData(input.bytes.data(), size, out, level, utils::COMPRESS_ZLIB));
                EXPECT_EQ(out, expected) << input.name << ", " << size << " bytes, level " << level;
            }
        }
    }
}

TEST(Compress, RefusalsLeaveOutEmpty) {
    const std::string input = "abc";
    for (auto args : {std::pair<int, int>{-1, 2}, {-1, -1}, {10, 0}, {-2, 1}}) {
        std::vector<char> out{'x'};
        EXPECT_FALSE(utils::compressData(input.data(), input.size(), out, args.first, args.second));
        EXPECT_TRUE(out.empty());
    }
    std::vector<char> out{'x'};
    EXPECT_FALSE(utils::compressData(nullptr, 5, out, -1, 0));
    EXPECT_TRUE(out.empty());
}

}  // namespace
