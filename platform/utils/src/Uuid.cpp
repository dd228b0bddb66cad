/*
 * Counts up from 1 atomically, so concurrent callers get distinct ids.
 */
#include "utils/Uuid.h"

#include <atomic>

namespace utils {

int64_t genUUID() {
    static std::atomic<int64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace utils
