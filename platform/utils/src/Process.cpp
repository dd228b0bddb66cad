#include "utils/Process.h"

#include "utils/FileHelper.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace utils {
namespace {

// The parent of the process from /proc/<pid>/stat: "pid (comm) state ppid ...". The command name
// may hold blanks and parentheses itself, so the fields are read after its last ')'.
int parentOf(int pid) {
    if (pid <= 0) return -1;
    std::string stat;
    if (!FileHelper::open("/proc/" + std::to_string(pid) + "/stat", stat)) return -1;
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) return -1;
    // After ") " come the state (one character), a blank and the parent's id.
    const char* fields = stat.c_str() + close + 1;
    char* end = nullptr;
    if (fields[0] != ' ' || fields[1] == '\0' || fields[2] != ' ') return -1;
    const long parent = std::strtol(fields + 3, &end, 10);
    if (end == fields + 3 || parent < 0) return -1;
    return static_cast<int>(parent);
}

}  // namespace

int getPid() { return static_cast<int>(::getpid()); }

int getPPid(int pid, int generations) {
    for (int i = 0; i < generations && pid != -1; ++i) pid = parentOf(pid);
    return pid;
}

}  // namespace utils
