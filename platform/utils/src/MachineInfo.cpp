#include "utils/MachineInfo.h"

#include "utils/FileHelper.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace utils {
namespace {

namespace fs = std::filesystem;

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The file's content without surrounding white space; empty when it cannot be read.
std::string readFact(const std::string& path) {
    std::string content;
    if (!FileHelper::open(path, content)) return "";
    return trimmed(content);
}

std::string firstReadable(std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
        std::string value = readFact(path);
        if (!value.empty()) return value;
    }
    return "";
}

// "a.b.c.d" or "a.b.c.d:port" as a socket address; false for any other text (no name lookup).
bool parseIpv4Target(const std::string& target, sockaddr_in& address) {
    std::string host = target;
    int port = 9;  // any port will do: the route does not depend on it
    const auto colon = target.find(':');
    if (colon != std::string::npos) {
        host = target.substr(0, colon);
        const std::string portText = target.substr(colon + 1);
        if (portText.empty() || portText.size() > 5 ||
            !std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        port = std::atoi(portText.c_str());
        if (port < 1 || port > 65535) return false;
    }
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    return inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1;
}

std::string ipv4Text(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &address, text, sizeof text) ? text : "";
}

std::string macText(const sockaddr_ll& link) {
    if (link.sll_halen != 6) return "";
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", link.sll_addr[0], link.sll_addr[1],
                  link.sll_addr[2], link.sll_addr[3], link.sll_addr[4], link.sll_addr[5]);
    return text;
}

// The sysfs folder of the whole disk that holds the root file system; empty when the root is
// not on a block device (a container's overlay, a network file system).
fs::path rootDiskFolder() {
    struct stat root {};
    if (::stat("/", &root) != 0 || major(root.st_dev) == 0) return {};
    std::error_code error;
    fs::path device = fs::canonical(
        "/sys/dev/block/" + std::to_string(major(root.st_dev)) + ":" + std::to_string(minor(root.st_dev)), error);
    if (error) return {};
    if (fs::exists(device / "partition", error)) device = device.parent_path();
    return device;
}

class LinuxMachineInfo : public IMachineInfo {
public:
    IpMacMap adapters(const std::string& preferredIp, const std::string& adapterName,
                      bool skipLoopback) const override {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) return {};
        std::map<std::string, std::string> macs;
        for (ifaddrs* entry = list; entry; entry = entry->ifa_next)
            if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_PACKET)
                macs[entry->ifa_name] = macText(*reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr));
        IpMacMap result;
        for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
            const std::string name = entry->ifa_name;
            if (!adapterName.empty() && name != adapterName) continue;
            if (skipLoopback && (entry->ifa_flags & IFF_LOOPBACK)) continue;
            std::error_code error;
            const bool physical = fs::exists("/sys/class/net/" + name + "/device", error);
            auto& addresses = result[physical ? "physical" : "virtual"];
            IpMac address{ipv4Text(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr), macs[name]};
            if (!preferredIp.empty() && address.first == preferredIp)
                addresses.insert(addresses.begin(), std::move(address));
            else
                addresses.push_back(std::move(address));
        }
        freeifaddrs(list);
        return result;
    }

    std::string routeAddress(const std::string& target) const override {
        sockaddr_in remote{};
        if (!parseIpv4Target(target, remote)) return "";
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return "";
        std::string local;
        sockaddr_in own{};
        socklen_t length = sizeof own;
        // Connecting a datagram socket only picks the route and the source address.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) == 0)
            local = ipv4Text(own.sin_addr);
        ::close(fd);
        return local;
    }

    std::string guid() const override { return firstReadable({"/etc/machine-id", "/var/lib/dbus/machine-id"}); }

    std::string cpuModel() const override {
        std::string content;
        if (!FileHelper::open("/proc/cpuinfo", content)) return "";
        const auto key = content.find("model name");
        if (key == std::string::npos) return "";
        const auto colon = content.find(':', key);
        const auto end = content.find('\n', key);
        if (colon == std::string::npos || colon > end) return "";
        return trimmed(content.substr(colon + 1, end - colon - 1));
    }

    std::string cpuId() const override {
#if defined(__x86_64__) || defined(__i386__)
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return "";
        char text[17];
        std::snprintf(text, sizeof text, "%08X%08X", edx, eax);
        return text;
#else
        return "";
#endif
    }

    std::string biosId() const override {
        return firstReadable({"/sys/class/dmi/id/product_uuid", "/sys/class/dmi/id/board_serial",
                              "/sys/class/dmi/id/product_serial"});
    }

    std::string diskId() const override {
        const fs::path disk = rootDiskFolder();
        if (disk.empty()) return "";
        for (const char* name : {"serial", "device/serial", "wwid", "device/wwid"}) {
            std::string value = readFact((disk / name).string());
            if (!value.empty()) return value;
        }
        return "";
    }

    std::string volumeSerial() const override {
        struct statvfs root {};
        if (::statvfs("/", &root) != 0 || root.f_fsid == 0) return "";
        char text[24];
        std::snprintf(text, sizeof text, "%lX", static_cast<unsigned long>(root.f_fsid));
        return text;
    }

    std::string diskName() const override {
        const fs::path disk = rootDiskFolder();
        if (disk.empty()) return "";
        std::string model = readFact((disk / "device/model").string());
        return model.empty() ? disk.filename().string() : model;
    }

    std::string diskInfo() const override {
        struct statvfs root {};
        if (::statvfs("/", &root) != 0) return "";
        return std::to_string(static_cast<unsigned long long>(root.f_blocks) * root.f_frsize);
    }

    std::string userName() const override {
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return "";
        return found->pw_name;
    }

    std::string systemVersion() const override {
        utsname names{};
        if (uname(&names) != 0) return "";
        return std::string(names.sysname) + " " + names.release;
    }

    std::string appName() const override {
        std::error_code error;
        const fs::path program = fs::read_symlink("/proc/self/exe", error);
        return error ? "" : program.filename().string();
    }
};

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<IMachineInfo>& currentSource() {
    static std::shared_ptr<IMachineInfo> source = std::make_shared<LinuxMachineInfo>();
    return source;
}

std::string orNA(std::string value, bool naWhenUnknown) {
    return value.empty() && naWhenUnknown ? "NA" : value;
}

}  // namespace

std::shared_ptr<IMachineInfo> machineInfo() {
    std::lock_guard<std::mutex> lock(sourceMutex());
    return currentSource();
}

void setMachineInfo(std::shared_ptr<IMachineInfo> source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    currentSource() = source ? std::move(source) : std::make_shared<LinuxMachineInfo>();
}

ScopedMachineInfo::ScopedMachineInfo(std::shared_ptr<IMachineInfo> source) : m_previous(machineInfo()) {
    setMachineInfo(std::move(source));
}

ScopedMachineInfo::~ScopedMachineInfo() { setMachineInfo(m_previous); }

IpMacMap getLocalIpMacMap(const std::string& serverAddress, const std::string& adapterName, bool skipLoopback) {
    const auto source = machineInfo();
    return source->adapters(serverAddress.empty() ? "" : source->routeAddress(serverAddress), adapterName,
                            skipLoopback);
}

std::string getLocalIpTool(const std::string& target, const std::string& fallback) {
    std::string local = machineInfo()->routeAddress(target);
    return local.empty() ? fallback : local;
}

std::string getGuid() { return machineInfo()->guid(); }
std::string getCpuIdEx() { return machineInfo()->cpuModel(); }
std::string getCpuId(bool naWhenUnknown) { return orNA(machineInfo()->cpuId(), naWhenUnknown); }
std::string getBiosId(bool naWhenUnknown) { return orNA(machineInfo()->biosId(), naWhenUnknown); }
std::string getSimpleDiskId() { return orNA(machineInfo()->diskId(), true); }
std::string getDiskVolumeSerialNumber() { return machineInfo()->volumeSerial(); }
std::string getDiskName() { return machineInfo()->diskName(); }
std::string getDiskInfo() { return machineInfo()->diskInfo(); }
std::string getUserName() { return machineInfo()->userName(); }
std::string getSystemVersion() { return machineInfo()->systemVersion(); }
std::string getAppName() { return machineInfo()->appName(); }

std::string convKeyword(const std::string& value, char separator) {
    std::string cleaned = value;
    cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), separator), cleaned.end());
    return cleaned;
}

}  // namespace utils
