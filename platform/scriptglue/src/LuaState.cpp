#include "scriptglue/LuaState.h"

#include "utils/Log.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace scriptglue {
namespace {

// Every block starts 8 bytes past a 16-byte boundary. A userdata's payload follows its 40-byte
// header inside the block, so it lands on a 16-byte boundary.
constexpr size_t kBlockOffset = 8;
constexpr size_t kBlockAlignment = 16;

void* alignedAllocate(void*, void* block, size_t oldSize, size_t newSize) {
    char* base = block ? static_cast<char*>(block) - kBlockOffset : nullptr;
    if (newSize == 0) {
        std::free(base);
        return nullptr;
    }
    // Lua relies on shrinking never failing: a shrunk block keeps its memory.
    if (block && newSize <= oldSize) return block;
    void* fresh = nullptr;
    if (posix_memalign(&fresh, kBlockAlignment, newSize + kBlockOffset) != 0) return nullptr;
    char* moved = static_cast<char*>(fresh) + kBlockOffset;
    if (block) {
        std::memcpy(moved, block, std::min(oldSize, newSize));
        std::free(base);
    }
    return moved;
}

int logPanic(lua_State* state) {
    const char* message = lua_tostring(state, -1);
    utils::writeLog(g_KDStdLogger, utils::LOG_ERROR,
                    std::string("[lua] unprotected error: ") + (message ? message : "(no text)"));
    return 0;
}

}  // namespace

lua_State* newLuabindState() {
    lua_State* state = lua_newstate(&alignedAllocate, nullptr);
    if (state) lua_atpanic(state, &logPanic);
    return state;
}

}  // namespace scriptglue
