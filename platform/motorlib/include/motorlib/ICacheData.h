#pragma once
// The base of the strategy engine's market-data cache, as the host reaches it.
#include <boost/thread/recursive_mutex.hpp>

namespace se {

class ICacheData {
public:
    virtual ~ICacheData();

protected:
    // The cache lock: guards the cache's tables. Recursive, so code that holds it may call back
    // into the cache on the same thread.
    mutable boost::recursive_mutex m_cacheLock;
};

}  // namespace se
