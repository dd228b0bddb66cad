#pragma once
// Compression over zlib. Formats by type of compressData:
//   COMPRESS_ZLIB (0): a zlib stream (RFC 1950), the same bytes as zlibCompress;
//   COMPRESS_GZIP (1): a gzip member (RFC 1952);
// any other type is refused. Both decode with the zlib library of any language (Python:
// zlib.decompress(data) and zlib.decompress(data, 31)).
#include <cstddef>
#include <vector>

namespace utils {

enum ECompressType : int {
    COMPRESS_ZLIB = 0,
    COMPRESS_GZIP = 1,
};

// Compresses size bytes at data into out (replacing its contents) at the zlib level (-1 for zlib's
// default, 0 to 9). False, with out empty, for an unknown type or level or when zlib fails.
bool compressData(const void* data, size_t size, std::vector<char>& out, int level, int type);

// compressData with COMPRESS_ZLIB.
bool zlibCompress(const void* data, size_t size, std::vector<char>& out, int level);

}  // namespace utils
