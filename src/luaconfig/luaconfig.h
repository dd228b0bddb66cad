#pragma once
// Configuration text from a Lua script: the script is loaded once, then every question calls one of
// its global functions by name, with zero, one or two text arguments, and answers its one result as
// text. The callers read the text themselves; this reader knows nothing of its content.
#include <boost/thread/recursive_mutex.hpp>

#include <string>

struct lua_State;

namespace log4cxx {
namespace spi {
class LocationInfo;
}
}  // namespace log4cxx

namespace luabase {

// Writes the text unchanged as an ERROR line of g_KDStdLogger, whatever the script means by it.
// Scripts reach it as the global function printLog, with exactly one string argument.
void printLog(std::string text);

// Every failure (a missing or broken script, a name that is not a function, a Lua error, a result
// that is neither a string nor a number) writes one ERROR line to g_KDStdLogger and answers the
// empty text; nothing throws and the instance stays usable.
//
// Threads: any thread may call getConfig; every operation holds the instance's recursive lock, so
// calls on one instance run one after another, and a call reached again from the same thread does
// not deadlock. Separate instances share nothing.
class LuaConfig {
public:
    LuaConfig();
    ~LuaConfig();  // closes the Lua state
    LuaConfig(const LuaConfig&) = delete;
    LuaConfig& operator=(const LuaConfig&) = delete;

    // Makes the Lua state with the standard libraries and runs the script at the path. Only when
    // the script ran to its end is printLog registered, so the script's top level cannot call it.
    // A failed load leaves the globals the script defined before failing. Call once, before getConfig.
    void init(std::string path);

    // The answer of the global function of that name called with no argument.
    std::string getConfig(std::string function);
    // The same, called with one text argument.
    std::string getConfig(std::string function, std::string argument);
    // The same, called with the two texts in this order. Writes a DEBUG line with the function
    // name and the length of the answer, never the answer: it may hold broker credentials.
    std::string getConfig(std::string function, std::string first, std::string second);

private:
    // Calls the function with `count` arguments under the lock and sets the answer; false (and an
    // ERROR line with the caller's location) on a failure, the answer then empty.
    bool call(const std::string& function, const std::string* arguments, int count,
              const log4cxx::spi::LocationInfo& location, std::string& answer);

    lua_State* m_pState;
    boost::recursive_mutex m_mutex;
};

}  // namespace luabase
