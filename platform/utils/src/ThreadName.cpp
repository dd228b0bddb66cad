#include "utils/ThreadName.h"

#include <pthread.h>

#include <map>
#include <shared_mutex>

namespace utils {
namespace {

constexpr size_t kOsNameLimit = 15;

// Never destroyed: threads that start or end while the process exits still name themselves.
std::shared_mutex& namesMutex() {
    static auto* m = new std::shared_mutex();
    return *m;
}

std::map<boost::thread::id, std::string>& names() {
    static auto* table = new std::map<boost::thread::id, std::string>();
    return *table;
}

// Forgets the calling thread's name when the thread ends: the system hands a finished thread's id
// to the next thread it starts, which must not inherit the name. Armed by the thread's own first
// call of setThreadName or getThreadName.
struct ForgetNameAtExit {
    ~ForgetNameAtExit() {
        std::unique_lock<std::shared_mutex> lock(namesMutex());
        names().erase(boost::this_thread::get_id());
    }
};

void forgetNameAtExit() { thread_local ForgetNameAtExit guard; }

}  // namespace

void setThreadName(boost::thread::id id, const std::string& name) {
    {
        std::unique_lock<std::shared_mutex> lock(namesMutex());
        names()[id] = name;
    }
    if (id == boost::this_thread::get_id()) {
        forgetNameAtExit();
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

std::string getThreadName() {
    forgetNameAtExit();
    return getThreadName(boost::this_thread::get_id());
}

}  // namespace utils
