#include "utils/Compress.h"

#include <libdeflate.h>

#include <algorithm>

namespace utils {
namespace {

constexpr int kDefaultLevel = 6;  // the level zlib reads -1 as

// The compressor of the calling thread, made for one level and kept while the thread asks for it:
// libdeflate's match finder and its tables are allocated once per thread and level, not once per
// document.
class ThreadCompressor {
public:
    ThreadCompressor() = default;
    ThreadCompressor(const ThreadCompressor&) = delete;
    ThreadCompressor& operator=(const ThreadCompressor&) = delete;
    ~ThreadCompressor() { libdeflate_free_compressor(m_compressor); }

    // The compressor of level (0 to 9); null when libdeflate cannot make one.
    libdeflate_compressor* acquire(int level) {
        if (m_compressor == nullptr || m_nLevel != level) {
            libdeflate_free_compressor(m_compressor);
            m_compressor = libdeflate_alloc_compressor(level);
            m_nLevel = level;
        }
        return m_compressor;
    }

private:
    libdeflate_compressor* m_compressor = nullptr;
    int m_nLevel = 0;
};

// The decompressor of the calling thread; null when libdeflate cannot make one.
libdeflate_decompressor* threadDecompressor() {
    struct Owner {
        Owner() : decompressor(libdeflate_alloc_decompressor()) {}
        Owner(const Owner&) = delete;
        Owner& operator=(const Owner&) = delete;
        ~Owner() { libdeflate_free_decompressor(decompressor); }
        libdeflate_decompressor* const decompressor;
    };
    thread_local Owner owner;
    return owner.decompressor;
}

bool compressWhole(const void* data, size_t size, std::vector<char>& out, int level, bool gzip) {
    if (level < -1 || level > 9 || (data == nullptr && size > 0)) {
        out.clear();
        return false;
    }
    thread_local ThreadCompressor compressor;
    libdeflate_compressor* const c = compressor.acquire(level == -1 ? kDefaultLevel : level);
    if (c == nullptr) {
        out.clear();
        return false;
    }
    const char empty = 0;
    const void* const in = size == 0 ? &empty : data;
    // Grown from its present size, so a buffer kept between documents is not filled again.
    out.resize(gzip ? libdeflate_gzip_compress_bound(c, size) : libdeflate_zlib_compress_bound(c, size));
    const size_t written = gzip ? libdeflate_gzip_compress(c, in, size, out.data(), out.size())
                                : libdeflate_zlib_compress(c, in, size, out.data(), out.size());
    out.resize(written);
    return written > 0;
}

bool isGzip(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

}  // namespace

bool compressData(const void* data, size_t size, std::vector<char>& out, int level, int type) {
    switch (type) {
        case COMPRESS_ZLIB:
            return compressWhole(data, size, out, level, false);
        case COMPRESS_GZIP:
            return compressWhole(data, size, out, level, true);
        default:
            out.clear();
            return false;
    }
}

bool zlibCompress(const void* data, size_t size, std::vector<char>& out, int level) {
    return compressData(data, size, out, level, COMPRESS_ZLIB);
}

EInflateResult inflateData(const void* data, size_t size, std::vector<char>& out, size_t maxSize) {
    out.clear();
    libdeflate_decompressor* const d = threadDecompressor();
    if (d == nullptr || (data == nullptr && size > 0)) return EInflateResult::Malformed;
    const bool gzip = isGzip(data, size);
    // libdeflate inflates into a buffer of a size given beforehand: start at four times the
    // stream and grow fourfold up to maxSize while the stream holds more.
    constexpr size_t kFirstRoom = 64 * 1024;
    size_t room = std::min(maxSize, std::max(kFirstRoom, size * 4));
    for (;;) {
        out.resize(room);
        size_t written = 0;
        const libdeflate_result result =
            gzip ? libdeflate_gzip_decompress(d, data, size, out.data(), room, &written)
                 : libdeflate_zlib_decompress(d, data, size, out.data(), room, &written);
        if (result == LIBDEFLATE_SUCCESS) {
            out.resize(written);
            return EInflateResult::Done;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room == maxSize) {
            out.clear();
            return result == LIBDEFLATE_INSUFFICIENT_SPACE ? EInflateResult::TooLarge : EInflateResult::Malformed;
        }
        room = room > maxSize / 4 ? maxSize : room * 4;
    }
}

}  // namespace utils
