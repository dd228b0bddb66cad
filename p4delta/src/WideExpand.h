#pragma once
#include <cstdint>

#include "WideTarget.h"

#ifdef KD_P4DELTA_AVX512
#include "p4delta/LittleEndian.h"

// Merging sixteen int32 (eight int64) entries per step where the build machine has AVX-512: the
// flag bits of the entries, gathered into lane masks, expand the next normal and the next exception
// values into their lanes.
namespace p4delta {
namespace wide {

// The lanes' flag bits (F per entry: normal, then sign) as the mask of the normal lanes and the
// mask of the negative ones (a clear sign bit marks a negative value).
template <uint32_t F>
struct LaneMasks {
    uint32_t normal;
    uint32_t negative;
};

template <uint32_t F, typename U>
P4DELTA_WIDE LaneMasks<F> laneMasks(uint32_t bits) {
    constexpr uint32_t kAll = (1u << kLanes<U>) - 1;  // kLanes is at most 16
    if constexpr (F == 2) {
        return {_pext_u32(bits, 0x55555555u), ~_pext_u32(bits, 0xAAAAAAAAu) & kAll};
    } else {
        return {bits, 0};
    }
}

// 64 bytes from p in a register. The expansions below take their source from a register: some
// machines run the expansion from memory, which the compiler would otherwise fold the load into, as
// a slow microcoded sequence.
P4DELTA_WIDE __m512i loadVector(const void* p) {
    __m512i v = _mm512_loadu_si512(p);
    asm("" : "+v"(v));
    return v;
}

// Lane 0 of v.
template <typename U>
P4DELTA_WIDE U firstLane(__m512i v) {
    alignas(64) U lanes[kLanes<U>];
    _mm512_store_si512(lanes, v);
    return lanes[0];
}

P4DELTA_WIDE __m512i broadcast(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
P4DELTA_WIDE __m512i broadcast(uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }

// The lane operations of laneValues for 32- and 64-bit entries.
P4DELTA_WIDE __m512i expandLanes(__m512i into, uint32_t lanes, __m512i v, uint32_t) {
    return _mm512_mask_expand_epi32(into, static_cast<__mmask16>(lanes), v);
}
P4DELTA_WIDE __m512i expandLanes(__m512i into, uint32_t lanes, __m512i v, uint64_t) {
    return _mm512_mask_expand_epi64(into, static_cast<__mmask8>(lanes), v);
}
P4DELTA_WIDE __m512i negateLanes(__m512i v, uint32_t lanes, uint32_t) {
    return _mm512_mask_sub_epi32(v, static_cast<__mmask16>(lanes), _mm512_setzero_si512(), v);
}
P4DELTA_WIDE __m512i negateLanes(__m512i v, uint32_t lanes, uint64_t) {
    return _mm512_mask_sub_epi64(v, static_cast<__mmask8>(lanes), _mm512_setzero_si512(), v);
}

// The signed (not yet summed) values of one vector of entries; advances the normal and exception
// cursors past the values taken. Each cursor may read one vector (64 bytes) past it.
template <uint32_t F, typename U>
P4DELTA_WIDE __m512i laneValues(LaneMasks<F> m, const U*& normals, const U*& exceptions) {
    constexpr uint32_t kAll = (1u << kLanes<U>) - 1;
    __m512i v = expandLanes(_mm512_setzero_si512(), m.normal, loadVector(normals), U{});
    v = expandLanes(v, ~m.normal & kAll, loadVector(exceptions), U{});
    const auto taken = static_cast<uint32_t>(_mm_popcnt_u32(m.normal));
    normals += taken;
    exceptions += kLanes<U> - taken;
    return F == 2 ? negateLanes(v, m.negative, U{}) : v;
}

// Each lane plus the lanes below it and `carry` (the previous sum in every lane); `carry` becomes
// the last lane's sum in every lane. The carry's chain from one vector to the next is one addition.
P4DELTA_WIDE __m512i runningSum(__m512i v, __m512i& carry, uint32_t) {
    // The sums within each 128-bit lane by byte shifts (cheap, in-lane), then the lanes below
    // added by two cross-lane permutes: first the lane just below, then the two below that.
    v = _mm512_add_epi32(v, _mm512_bslli_epi128(v, 4));
    v = _mm512_add_epi32(v, _mm512_bslli_epi128(v, 8));
    const __m512i below = _mm512_set_epi32(11, 11, 11, 11, 7, 7, 7, 7, 3, 3, 3, 3, 0, 0, 0, 0);
    v = _mm512_add_epi32(v, _mm512_maskz_permutexvar_epi32(0xfff0, below, v));
    const __m512i twoBelow = _mm512_set_epi32(7, 7, 7, 7, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0);
    v = _mm512_add_epi32(v, _mm512_maskz_permutexvar_epi32(0xff00, twoBelow, v));
    const __m512i total = _mm512_maskz_permutexvar_epi32(0xffff, _mm512_set1_epi32(15), v);
    v = _mm512_add_epi32(v, carry);
    carry = _mm512_add_epi32(carry, total);
    return v;
}

P4DELTA_WIDE __m512i runningSum(__m512i v, __m512i& carry, uint64_t) {
    const __m512i zero = _mm512_setzero_si512();
    v = _mm512_add_epi64(v, _mm512_maskz_alignr_epi64(0xff, v, zero, 7));
    v = _mm512_add_epi64(v, _mm512_maskz_alignr_epi64(0xff, v, zero, 6));
    v = _mm512_add_epi64(v, _mm512_maskz_alignr_epi64(0xff, v, zero, 4));
    const __m512i total = _mm512_maskz_permutexvar_epi64(0xff, _mm512_set1_epi64(7), v);
    v = _mm512_add_epi64(v, carry);
    carry = _mm512_add_epi64(carry, total);
    return v;
}

// Unpacks values of width 1 (the commonest normal width of price ticks) from bit `bitOffset` of
// [base, end) into out, 64 per step from one load, each 16 set in one masked move; returns how many
// of the `count` values it unpacked (the rest, near the end of the string, is the caller's).
P4DELTA_WIDE_TARGET inline uint64_t unpackWidth1(const uint8_t* base, const uint8_t* end, uint64_t bitOffset,
                                                 uint64_t count, uint32_t* out) {
    const __m512i one = _mm512_set1_epi32(1);
    uint64_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const uint8_t* p = base + (bitOffset + i) / 8;
        if (end - p < 9) {
            break;
        }
        const auto r = static_cast<uint32_t>((bitOffset + i) & 7);
        const uint64_t bits = loadLittle<uint64_t>(p) >> r | (uint64_t{p[8]} << 1) << (63 - r);
        for (uint32_t k = 0; k < 4; ++k) {
            _mm512_storeu_si512(out + i + 16 * k, _mm512_maskz_mov_epi32(static_cast<__mmask16>(bits >> 16 * k), one));
        }
    }
    return i;
}

// Replaces `count` values (a multiple of the lanes) by their running sum from `carry` on.
template <typename U>
P4DELTA_WIDE void runningSums(U* values, uint64_t count, __m512i& carry) {
    for (uint64_t i = 0; i < count; i += kLanes<U>) {
        _mm512_storeu_si512(values + i, runningSum(_mm512_loadu_si512(values + i), carry, U{}));
    }
}

}  // namespace wide
}  // namespace p4delta
#endif
