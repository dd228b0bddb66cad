#pragma once
// Compression over libdeflate. Formats by type of compressData:
//   COMPRESS_ZLIB (0): a zlib stream (RFC 1950), the same bytes as zlibCompress;
//   COMPRESS_GZIP (1): a gzip member (RFC 1952);
// any other type is refused. Both decode with the zlib library of any language (Python:
// zlib.decompress(data) and zlib.decompress(data, 31)). Each thread keeps one compressor and one
// decompressor for all its calls; the same input at the same level gives the same bytes.
#include <cstddef>
#include <vector>

namespace utils {

enum ECompressType : int {
    COMPRESS_ZLIB = 0,
    COMPRESS_GZIP = 1,
};

// Compresses size bytes at data into out (replacing its contents) at the zlib level (-1 for zlib's
// default, 6; 0 to 9). False, with out empty, for an unknown type or level or when the compressor
// fails.
bool compressData(const void* data, size_t size, std::vector<char>& out, int level, int type);

// compressData with COMPRESS_ZLIB.
bool zlibCompress(const void* data, size_t size, std::vector<char>& out, int level);

enum class EInflateResult {
    Done,
    TooLarge,   // the stream holds more than maxSize bytes
    Malformed,  // no whole zlib stream or gzip member, or its checksum is wrong
};

// Inflates the zlib stream or gzip member (told apart by the gzip magic bytes) at the start of
// size bytes at data into out (replacing its contents); bytes after its end are ignored. out is
// empty unless the result is Done.
EInflateResult inflateData(const void* data, size_t size, std::vector<char>& out, size_t maxSize);

}  // namespace utils
