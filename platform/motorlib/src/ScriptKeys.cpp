/*
 * Stores one key per script name in a process-wide table, with a mutex around each access.
 */
#include "motorlib/ScriptKeys.h"

#include <map>
#include <mutex>

namespace se {
namespace {

struct KeyTable {
    std::mutex mutex;
    std::map<std::string, std::string> keys;
};

KeyTable& table() {
    static auto* t = new KeyTable();  // never destroyed: scripts may load during exit
    return *t;
}

}  // namespace

std::string getPassword(const std::string& scriptName) {
    std::lock_guard<std::mutex> lock(table().mutex);
    auto it = table().keys.find(scriptName);
    // An unknown script gives an empty string, the same as a stored empty key. The copy is made
    // before the lock is released.
    return it == table().keys.end() ? std::string() : it->second;
}

void setPassword(const std::string& scriptName, const std::string& key) {
    std::lock_guard<std::mutex> lock(table().mutex);
    table().keys[scriptName] = key;
}

}  // namespace se
