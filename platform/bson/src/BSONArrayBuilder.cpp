/*
 * Names array elements by position, "0", "1" and so on, in a member buffer that the next call
 * overwrites.
 */
#include "bson/BSONArrayBuilder.h"

#include <charconv>

namespace bson {

std::string_view BSONArrayBuilder::nextName() {
    const auto result = std::to_chars(m_name, m_name + sizeof m_name, m_count++);
    return std::string_view(m_name, static_cast<std::size_t>(result.ptr - m_name));
}

}  // namespace bson
