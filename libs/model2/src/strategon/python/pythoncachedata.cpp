#include "python/pythoncachedata.h"

namespace se {

PythonCacheData* PythonCacheData::instance() {
    static auto* cache = new PythonCacheData();  // never destroyed: strategies may use it during exit
    return cache;
}

namespace {

// Makes the instance during the library's static initialisation, before any entry point is called.
[[maybe_unused]] PythonCacheData* const g_loadTimeInstance = PythonCacheData::instance();

}  // namespace
}  // namespace se
