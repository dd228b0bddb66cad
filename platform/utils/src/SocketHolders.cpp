#include "utils/SocketHolders.h"

#include "utils/FileHelper.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

namespace utils {
namespace {

// An address in IPv6 form: IPv4 addresses as ::ffff:a.b.c.d, so both tables compare alike.
typedef std::array<unsigned char, 16> Address16;

struct Endpoint {
    Address16 address{};
    unsigned port = 0;
    bool operator==(const Endpoint& other) const { return address == other.address && port == other.port; }
};

Address16 mappedV4(const unsigned char* v4) {
    Address16 address{};
    address[10] = address[11] = 0xff;
    std::memcpy(address.data() + 12, v4, 4);
    return address;
}

bool parseAddressText(const std::string& text, Address16& address) {
    unsigned char v4[4];
    if (inet_pton(AF_INET, text.c_str(), v4) == 1) {
        address = mappedV4(v4);
        return true;
    }
    return inet_pton(AF_INET6, text.c_str(), address.data()) == 1;
}

bool hexDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// "0100007F:1F90" or 32 hex digits and a port. The kernel prints each 32-bit word of the address as
// this machine's native integer, so each word parsed back and stored natively gives its bytes.
bool parseTableEndpoint(const std::string& text, Endpoint& endpoint) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string hex = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    if ((hex.size() != 8 && hex.size() != 32) || !hexDigits(hex) || port.size() != 4 || !hexDigits(port)) return false;
    unsigned char bytes[16];
    for (size_t word = 0; word < hex.size() / 8; ++word) {
        const std::uint32_t value = static_cast<std::uint32_t>(std::strtoul(hex.substr(word * 8, 8).c_str(), nullptr, 16));
        std::memcpy(bytes + word * 4, &value, 4);
    }
    if (hex.size() == 8) {
        endpoint.address = mappedV4(bytes);
    } else {
        std::memcpy(endpoint.address.data(), bytes, 16);
    }
    endpoint.port = static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 16));
    return true;
}

// The inodes of the sockets of the table with those two ends (one normally; 0, a socket already
// closed and waiting, is skipped).
void findSocketInodes(const std::string& table, const Endpoint& own, const Endpoint& peer, std::set<std::string>& inodes) {
    std::string text;
    if (!FileHelper::open(table, text)) return;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        Endpoint localEnd, remoteEnd;
        if (!parseTableEndpoint(local, localEnd) || !parseTableEndpoint(remote, remoteEnd)) continue;
        if (localEnd == own && remoteEnd == peer && inode != "0") inodes.insert(inode);
    }
}

bool isNumber(const char* name) {
    if (*name == '\0') return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9') return false;
    return true;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
typedef std::unique_ptr<DIR, DirCloser> Dir;

// Whether one of the process's descriptors is one of the sockets ("socket:[<inode>]").
bool holdsSocket(const std::string& pid, const std::set<std::string>& links) {
    const std::string folder = "/proc/" + pid + "/fd";
    const Dir descriptors(opendir(folder.c_str()));
    if (!descriptors) return false;
    char target[64];
    while (const dirent* entry = readdir(descriptors.get())) {
        if (!isNumber(entry->d_name)) continue;
        const ssize_t n = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (n > 0 && links.count(std::string(target, static_cast<size_t>(n)))) return true;
    }
    return false;
}

}  // namespace

std::vector<int> getSocketHolderPids(const std::string& ownAddress, unsigned short ownPort,
                                     const std::string& peerAddress, unsigned short peerPort) {
    Endpoint own, peer;
    own.port = ownPort;
    peer.port = peerPort;
    if (!parseAddressText(ownAddress, own.address) || !parseAddressText(peerAddress, peer.address)) return {};
    std::set<std::string> inodes;
    findSocketInodes("/proc/net/tcp", own, peer, inodes);
    findSocketInodes("/proc/net/tcp6", own, peer, inodes);
    if (inodes.empty()) return {};
    std::set<std::string> links;
    for (const std::string& inode : inodes) links.insert("socket:[" + inode + "]");

    std::set<int> holders;
    const Dir processes(opendir("/proc"));
    if (!processes) return {};
    while (const dirent* entry = readdir(processes.get()))
        if (isNumber(entry->d_name) && holdsSocket(entry->d_name, links)) holders.insert(std::atoi(entry->d_name));
    return std::vector<int>(holders.begin(), holders.end());
}

}  // namespace utils
