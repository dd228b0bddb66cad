#include "utils/Compress.h"

#include <zlib.h>

#include "Adler32.h"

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

// Deflates into out after `prefix` bytes of room and leaves `suffix` bytes of room after the
// stream: out's size is prefix + the stream + suffix.
bool deflateAll(const void* data, size_t size, std::vector<char>& out, int level, int windowBits, size_t prefix,
                size_t suffix) {
    out.clear();
    if (level < -1 || level > 9 || (data == nullptr && size > 0)) return false;
    thread_local ThreadDeflater deflater;
    z_stream* const acquired = deflater.acquire(level, windowBits);
    if (acquired == nullptr) return false;
    z_stream& stream = *acquired;
    out.resize(prefix + deflateBound(&stream, static_cast<uLong>(size)) + suffix);
    // zlib counts in 32-bit units: feed and drain in pieces below that limit.
    constexpr size_t kPiece = std::numeric_limits<uInt>::max();
    const auto* in = static_cast<const Bytef*>(data);
    size_t inDone = 0;
    size_t outDone = prefix;
    int result = Z_OK;
    while (result == Z_OK) {
        if (outDone + suffix == out.size()) out.resize(out.size() * 2 + 64);
        stream.next_in = const_cast<Bytef*>(in + inDone);
        stream.avail_in = static_cast<uInt>(std::min(size - inDone, kPiece));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + outDone);
        stream.avail_out = static_cast<uInt>(std::min(out.size() - suffix - outDone, kPiece));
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
    out.resize(outDone + suffix);
    return true;
}

// The two header bytes zlib writes before a stream of window 2^15 at `level` with the default
// strategy and no dictionary: method and window, the level's class, and the check bits.
unsigned zlibHeader(int level) {
    const int effective = level == Z_DEFAULT_COMPRESSION ? 6 : level;
    const unsigned levelClass = effective < 2 ? 0 : effective < 6 ? 1 : effective == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + ((kZlibWindowBits - 8) << 4)) << 8 | levelClass << 6;
    return header + 31 - header % 31;
}

// A zlib stream as zlib writes it: the deflate stream itself raw, framed here by the header and
// the Adler-32 of the input, which is computed on vectors instead of by zlib's scalar loop.
bool zlibStream(const void* data, size_t size, std::vector<char>& out, int level) {
    constexpr size_t kHeader = 2;
    constexpr size_t kTrailer = 4;
    if (!deflateAll(data, size, out, level, -kZlibWindowBits, kHeader, kTrailer)) return false;
    const unsigned header = zlibHeader(level);
    out[0] = static_cast<char>(header >> 8);
    out[1] = static_cast<char>(header & 0xFF);
    const uint32_t check = adler::checksum(data, size);
    char* trailer = out.data() + out.size() - kTrailer;
    for (size_t i = 0; i < kTrailer; ++i) {
        trailer[i] = static_cast<char>(check >> (8 * (kTrailer - 1 - i)));
    }
    return true;
}

}  // namespace

bool compressData(const void* data, size_t size, std::vector<char>& out, int level, int type) {
    switch (type) {
        case COMPRESS_ZLIB:
            return zlibStream(data, size, out, level);
        case COMPRESS_GZIP:
            return deflateAll(data, size, out, level, kGzipWindowBits, 0, 0);
        default:
            out.clear();
            return false;
    }
}

bool zlibCompress(const void* data, size_t size, std::vector<char>& out, int level) {
    return compressData(data, size, out, level, COMPRESS_ZLIB);
}

}  // namespace utils
