#pragma once
// The Adler-32 checksum of a zlib stream's trailer (RFC 1950), with 32 bytes a step on vectors
// where the machine has SSSE3; zlib's own adler32 elsewhere. Same value either way.
#include <zlib.h>

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace utils {
namespace adler {

constexpr uint32_t kBase = 65521;
// The most bytes between two reductions modulo kBase for which the sums cannot pass 32 bits
// (zlib's NMAX), in whole 32-byte steps.
constexpr size_t kStepsPerReduction = 5552 / 32;

#if defined(__x86_64__) || defined(__i386__)
// Per 32-byte step starting with sum a: b grows by 32 a plus each byte times 32 - its position,
// and a by the bytes' sum. The a of every step is summed apart and multiplied by 32 at the end.
__attribute__((target("ssse3"))) inline uint32_t checksumVectors(const uint8_t* p, size_t n, uint32_t adler) {
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    const __m128i weightsFirst = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i weightsSecond = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    while (n >= 32) {
        size_t steps = n / 32 < kStepsPerReduction ? n / 32 : kStepsPerReduction;
        n -= 32 * steps;
        __m128i startSums = _mm_cvtsi32_si128(static_cast<int>(a * static_cast<uint32_t>(steps)));
        __m128i bytesSum = zero;
        __m128i weighted = _mm_cvtsi32_si128(static_cast<int>(b));
        do {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            startSums = _mm_add_epi32(startSums, bytesSum);
            bytesSum = _mm_add_epi32(bytesSum, _mm_add_epi32(_mm_sad_epu8(first, zero), _mm_sad_epu8(second, zero)));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(first, weightsFirst), ones));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(second, weightsSecond), ones));
            p += 32;
        } while (--steps != 0);
        weighted = _mm_add_epi32(weighted, _mm_slli_epi32(startSums, 5));
        // Horizontal sums of the four 32-bit lanes.
        bytesSum = _mm_add_epi32(bytesSum, _mm_shuffle_epi32(bytesSum, _MM_SHUFFLE(1, 0, 3, 2)));
        bytesSum = _mm_add_epi32(bytesSum, _mm_shuffle_epi32(bytesSum, _MM_SHUFFLE(2, 3, 0, 1)));
        weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, _MM_SHUFFLE(1, 0, 3, 2)));
        weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, _MM_SHUFFLE(2, 3, 0, 1)));
        a = (a + static_cast<uint32_t>(_mm_cvtsi128_si32(bytesSum))) % kBase;
        b = static_cast<uint32_t>(_mm_cvtsi128_si32(weighted)) % kBase;
    }
    for (; n > 0; --n) {
        a += *p++;
        b += a;
    }
    return (b % kBase) << 16 | (a % kBase);
}
#endif

// The checksum of n bytes at p continuing from `adler` (1 for a stream's start).
inline uint32_t checksum(const void* p, size_t n, uint32_t adler = 1) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool vectors = __builtin_cpu_supports("ssse3");
    if (vectors) {
        return checksumVectors(static_cast<const uint8_t*>(p), n, adler);
    }
#endif
    return static_cast<uint32_t>(adler32_z(adler, static_cast<const Bytef*>(p), n));
}

}  // namespace adler
}  // namespace utils
