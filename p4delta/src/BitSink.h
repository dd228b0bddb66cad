#pragma once
#include <cstdint>

#include "p4delta/BitWriter.h"

namespace p4delta {

// Appends values to one stream of a zeroed bit string, starting at any bit offset. Bits gather in
// a 64-bit word that is ORed into the string, byte-aligned, each time it fills; flush() writes the
// rest. Like writeBits it may touch up to 8 bytes past the last bit of the stream.
class BitSink {
public:
    BitSink(uint8_t* base, uint64_t bitOffset)
        : m_pBase(base),
          m_nWordBit(bitOffset & ~uint64_t{7}),
          m_nFill(static_cast<uint32_t>(bitOffset & 7)) {}

    // `value` < 2^width, width 0..64.
    void put(uint64_t value, uint32_t width) {
        m_nWord |= value << m_nFill;
        const uint32_t fill = m_nFill + width;
        if (fill >= 64) {
            writeBits(m_pBase, m_nWordBit, 64, m_nWord);
            m_nWordBit += 64;
            m_nWord = m_nFill == 0 ? 0 : value >> (64 - m_nFill);
            m_nFill = fill - 64;
        } else {
            m_nFill = fill;
        }
    }

    void flush() {
        if (m_nWord != 0) {
            writeBits(m_pBase, m_nWordBit, 64, m_nWord);
        }
    }

private:
    uint8_t* m_pBase;
    uint64_t m_nWordBit;  // bit offset of the gathering word, a multiple of 8
    uint32_t m_nFill;     // bits of the word in use, 0..63
    uint64_t m_nWord = 0;
};

}  // namespace p4delta
