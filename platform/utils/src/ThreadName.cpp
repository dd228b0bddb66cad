#include "utils/ThreadName.h"

#include <pthread.h>

#include <map>
#include <shared_mutex>

namespace utils {
namespace {

constexpr size_t kOsNameLimit = 15;

std::shared_mutex& namesMutex() {
    static std::shared_mutex m;
    return m;
}

std::map<boost::thread::id, std::string>& names() {
    static std::map<boost::thread::id, std::string> table;
    return table;
}

}  // namespace

void setThreadName(boost::thread::id id, const std::string& name) {
    {
        std::unique_lock<std::shared_mutex> lock(namesMutex());
        names()[id] = name;
    }
    if (id == boost::this_thread::get_id()) {
        pthread_setname_np(pthread_self(), name.substr(0, kOsNameLimit).c_str());
    }
}

void setThreadName(const std::string& name) { setThreadName(boost::this_thread::get_id(), name); }

std::string getThreadName(boost::thread::id id) {
    {
        std::shared_lock<std::shared_mutex> lock(namesMutex());
        auto it = names().find(id);
        if (it != names().end()) return it->second;
    }
    if (id != boost::this_thread::get_id()) return std::string();
    char buffer[kOsNameLimit + 1] = {0};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return buffer;
}

std::string getThreadName() { return getThreadName(boost::this_thread::get_id()); }

}  // namespace utils
