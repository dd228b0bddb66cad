#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace p4delta {

// The working arrays of the block encoders: the magnitudes of a block, its sign bits, and its
// values split into normals and exceptions. They grow to the largest block served and are kept,
// so the blocks of a series allocate once. One thread at a time.
class BlockScratch {
public:
    // Entries past the count of each array: the split stores a vector of up to sixteen values at a time.
    static constexpr size_t kSpare = 16;

    // Arrays 0 (magnitudes), 1 (normals) and 2 (exceptions) of at least count + kSpare entries.
    template <typename U>
    U* values(int which, size_t count) {
        std::vector<U>& array = arrays<U>()[which];
        if (array.size() < count + kSpare) {
            array.resize(count + kSpare);
        }
        return array.data();
    }
    // One word of sign bits per 64 values, zeroed.
    uint64_t* signWords(size_t count) {
        m_signWords.assign(count / 64 + 1, 0);
        return m_signWords.data();
    }

private:
    template <typename U>
    std::vector<U>* arrays();

    std::vector<uint32_t> m_arrays32[3];
    std::vector<uint64_t> m_arrays64[3];
    std::vector<uint64_t> m_signWords;
};

template <>
inline std::vector<uint32_t>* BlockScratch::arrays<uint32_t>() {
    return m_arrays32;
}
template <>
inline std::vector<uint64_t>* BlockScratch::arrays<uint64_t>() {
    return m_arrays64;
}

}  // namespace p4delta
