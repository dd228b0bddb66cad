#pragma once
#include <boost/thread/thread.hpp>

#include <string>

namespace utils {

// Names a thread. The full name is kept in the process for logs and look-ups; the OS (which keeps
// at most 15 characters on Linux) gets the first 15 characters, and only for the calling thread,
// since an id alone gives no handle to another thread. A thread's name is forgotten when it ends,
// once the thread itself has named itself or asked for its name (ids of ended threads are reused).
void setThreadName(const std::string& name);
void setThreadName(boost::thread::id id, const std::string& name);

// The full name of the calling thread: the one given to setThreadName, else the OS name.
std::string getThreadName();
std::string getThreadName(boost::thread::id id);

}  // namespace utils
