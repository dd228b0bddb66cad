#include "utils/Compress.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace utils {
namespace {

constexpr int kZlibWindowBits = 15;
constexpr int kGzipWindowBits = 15 + 16;  // zlib writes a gzip header and trailer for these

// The deflate state of the calling thread, made for one level and window and reset between
// documents: zlib's window and hash tables (some 270 KB) are allocated once per thread, not once
// per document. A reset stream writes the bytes a fresh one writes.
class ThreadDeflater {
public:
    ~ThreadDeflater() { end(); }
    // The stream for level and windowBits, reset; null when zlib cannot make one.
    z_stream* acquire(int level, int windowBits) {
        if (m_bReady && m_nLevel == level && m_nWindowBits == windowBits) {
            if (deflateReset(&m_stream) == Z_OK) return &m_stream;
        }
        end();
        m_stream = z_stream{};
        if (deflateInit2(&m_stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
        m_bReady = true;
        m_nLevel = level;
        m_nWindowBits = windowBits;
        return &m_stream;
    }

private:
    void end() {
        if (m_bReady) deflateEnd(&m_stream);
        m_bReady = false;
    }

    z_stream m_stream{};
    bool m_bReady = false;
    int m_nLevel = 0;
    int m_nWindowBits = 0;
};

bool deflateAll(const void* data, size_t size, std::vector<char>& out, int level, int windowBits) {
    out.clear();
    if (level < -1 || level > 9 || (data == nullptr && size > 0)) return false;
    thread_local ThreadDeflater deflater;
    z_stream* const acquired = deflater.acquire(level, windowBits);
    if (acquired == nullptr) return false;
    z_stream& stream = *acquired;
    out.resize(deflateBound(&stream, static_cast<uLong>(size)));
    // zlib counts in 32-bit units: feed and drain in pieces below that limit.
    constexpr size_t kPiece = std::numeric_limits<uInt>::max();
    const auto* in = static_cast<const Bytef*>(data);
    size_t inDone = 0;
    size_t outDone = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        if (outDone == out.size()) out.resize(out.size() * 2 + 64);
        stream.next_in = const_cast<Bytef*>(in + inDone);
        stream.avail_in = static_cast<uInt>(std::min(size - inDone, kPiece));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + outDone);
        stream.avail_out = static_cast<uInt>(std::min(out.size() - outDone, kPiece));
        const uInt inOffered = stream.avail_in;
        const uInt outOffered = stream.avail_out;
        const bool lastPiece = size - inDone == inOffered;
        result = deflate(&stream, lastPiece ? Z_FINISH : Z_NO_FLUSH);
        inDone += inOffered - stream.avail_in;
        outDone += outOffered - stream.avail_out;
    }
    if (result != Z_STREAM_END) {
        out.clear();
        return false;
    }
    out.resize(outDone);
    return true;
}

}  // namespace

bool compressData(const void* data, size_t size, std::vector<char>& out, int level, int type) {
    switch (type) {
        case COMPRESS_ZLIB:
            return deflateAll(data, size, out, level, kZlibWindowBits);
        case COMPRESS_GZIP:
            return deflateAll(data, size, out, level, kGzipWindowBits);
        default:
            out.clear();
            return false;
    }
}

bool zlibCompress(const void* data, size_t size, std::vector<char>& out, int level) {
    return compressData(data, size, out, level, COMPRESS_ZLIB);
}

}  // namespace utils
