#pragma once
// The number of a task's order: the 64-bit integer of its tag's m_strOrderNumber text (sign and
// leading digits as strtoll reads them, 0 when there are none), kept as its unsigned value. The
// task's order book, its pushes and its restore all find orders by it.
#include "corerecs/OrderTags.h"
#include "orderrecs/OrderInfo.h"

#include <cstdint>
#include <cstdlib>

namespace kdservice {

inline uint64_t orderNumberOfTag(const CZuOrderTag& tag) {
    return static_cast<uint64_t>(std::strtoll(tag.m_strOrderNumber.c_str(), nullptr, 10));
}

// 0 for an order without its tag. The caller holds the order's lock.
inline uint64_t orderNumberLocked(const COrderInfo& order) {
    return order.m_zuTag ? orderNumberOfTag(*order.m_zuTag) : 0;
}

}  // namespace kdservice
