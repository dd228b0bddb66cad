// The files no script reaches under the restrictive modes, whichever path leads to them: the memory
// of a process or of the machine (a write there rewrites the running process, a read shows any of
// its data), and, for writing, the kernel's interface files (settings such as the crash handler the
// kernel itself starts, switches, a process's own files) and the files the process runs as code (a
// library's unwritten pages are the file's own pages).
//
// A file that exists is known by itself, not by its path: the file system it lies on, its device
// numbers, its identity (device and inode), as the guard found them when it checked the path and
// again on the descriptor an open returned. A path that does not exist is known by where it lies.
#include "python/scriptguard_detail.h"

#include <link.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace pyguard {
namespace detail {
namespace {

// The kernel's interface file systems, wherever they are mounted. A process's memory files lie on
// procfs.
bool kernelInterface(long type) {
    switch (type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
        case BINFMTFS_MAGIC:
            return true;
        default:
            return false;
    }
}

// The memory devices: /dev/mem, /dev/kmem and /dev/port, under any name a device node has.
bool memoryDevice(const struct stat& status) {
    if (!S_ISCHR(status.st_mode) || major(status.st_rdev) != 1) return false;
    const unsigned minorNumber = minor(status.st_rdev);
    return minorNumber == 1 || minorNumber == 2 || minorNumber == 4;
}

// A file named "mem": on procfs, a process's or a thread's memory.
bool memoryName(const std::string& path) {
    static const std::string name = "/mem";
    return path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0;
}

// The files mapped as code, rebuilt when the dynamic loader has loaded or unloaded an object since
// (its counters, which every object's entry carries). Each file is known by the identity its
// mapping names and by the one its path gives now (they differ on an overlay file system).
struct RunningCode {
    std::set<FileIdentity> files;
    unsigned long long adds = ~0ull;
    unsigned long long subs = ~0ull;
};
RunningCode g_code;

int loaderCounts(struct dl_phdr_info* info, size_t size, void* data) {
    auto* counts = static_cast<std::pair<unsigned long long, unsigned long long>*>(data);
    if (size >= offsetof(struct dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs))
        *counts = {info->dlpi_adds, info->dlpi_subs};
    return 1;  // the first object carries them
}

void readCodeMappings(std::set<FileIdentity>& files) {
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        char permissions[8] = {};
        unsigned deviceMajor = 0, deviceMinor = 0;
        unsigned long long inode = 0;
        int pathAt = 0;
        if (std::sscanf(line, "%*x-%*x %7s %*x %x:%x %llu %n", permissions, &deviceMajor, &deviceMinor,
                        &inode, &pathAt) < 4 ||
            permissions[2] != 'x' || inode == 0)
            continue;
        files.insert({makedev(deviceMajor, deviceMinor), static_cast<ino_t>(inode)});
        std::string path = line + pathAt;
        while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
        struct stat status {};
        if (!path.empty() && path[0] == '/' && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            files.insert(fileIdentity(status));
    }
    std::fclose(maps);
}

bool runningCode(const struct stat& status) {
    if (!S_ISREG(status.st_mode)) return false;
    std::pair<unsigned long long, unsigned long long> counts{0, 0};
    dl_iterate_phdr(loaderCounts, &counts);
    if (counts.first != g_code.adds || counts.second != g_code.subs) {
        g_code.files.clear();
        readCodeMappings(g_code.files);
        g_code.adds = counts.first;
        g_code.subs = counts.second;
    }
    return g_code.files.count(fileIdentity(status)) != 0;
}

}  // namespace

bool systemFileRefused(const CheckedPath& checked, FileUse use, int descriptor) {
    const std::string& path = checked.path;
    const bool write = writesFile(use);
    const bool memory = memoryName(path);
    if (checked.exists) {
        const struct stat& status = checked.status;
        if (memoryDevice(status)) return true;
        // The kernel's file systems have no device of their own: only a file on such a one is asked
        // for its file system (one that cannot be asked is refused).
        if (major(status.st_dev) == 0 && (write || memory)) {
            struct statfs fileSystem {};
            const int asked = descriptor >= 0 ? fstatfs(descriptor, &fileSystem) : statfs(path.c_str(), &fileSystem);
            if (asked != 0) return true;
            if (fileSystem.f_type == PROC_SUPER_MAGIC && memory) return true;
            if (write && kernelInterface(fileSystem.f_type)) return true;
        }
        return write && runningCode(status);
    }
    if (path == "/dev/mem" || path == "/dev/kmem" || path == "/dev/port") return true;
    return (inFolder(path, "/proc") || inFolder(path, "/sys")) && (write || memory);
}

}  // namespace detail
}  // namespace pyguard
