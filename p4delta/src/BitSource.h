#pragma once
#include <cstdint>
#include <cstring>

#include "BitLength.h"
#include "p4delta/LittleEndian.h"

namespace p4delta {

// Reads consecutive values of one stream of a bit string, starting at any bit offset. Never reads
// at or past `end`: bytes beyond it read as zero.
class BitSource {
public:
    BitSource(const uint8_t* base, const uint8_t* end, uint64_t bitOffset)
        : m_pBase(base), m_pEnd(end), m_nPos(bitOffset) {}

    // The next `width` bits (0..64) as a number.
    uint64_t read(uint32_t width) {
        const uint8_t* p = m_pBase + (m_nPos >> 3);
        const uint32_t r = static_cast<uint32_t>(m_nPos & 7);
        uint64_t v = loadWord(p) >> r;
        if (r + width > 64 && p + 8 < m_pEnd) {
            v |= uint64_t{p[8]} << (64 - r);
        }
        m_nPos += width;
        return v & lowMask<uint64_t>(width);
    }

private:
    uint64_t loadWord(const uint8_t* p) const {
        if (m_pEnd - p >= 8) {
            return loadLittle<uint64_t>(p);
        }
        uint8_t tail[8] = {};
        if (p < m_pEnd) {
            std::memcpy(tail, p, static_cast<size_t>(m_pEnd - p));
        }
        return loadLittle<uint64_t>(tail);
    }

    const uint8_t* m_pBase;
    const uint8_t* m_pEnd;
    uint64_t m_nPos;
};

}  // namespace p4delta
