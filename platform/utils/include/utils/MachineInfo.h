#pragma once
// Facts about this machine that identify it: network adapters and addresses, disk, processor and
// firmware ids, user, operating system and program. Read from Linux (getifaddrs, sysfs, /proc,
// /etc/machine-id, uname, the password database); a fact Linux does not give is the empty text,
// or "NA" where a function below says so.
//
// The facts come from one replaceable source, so that tests can describe a machine of their own
// (ScopedMachineInfo). All functions are thread-safe.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace utils {

// One address of an adapter: (IPv4 text, MAC text "AA-BB-CC-DD-EE-FF", empty when it has none).
using IpMac = std::pair<std::string, std::string>;
// Adapter addresses by kind: "physical" (backed by a device) and "virtual" (bridges, tunnels,
// container links, loopback). A kind without addresses is absent.
using IpMacMap = std::map<std::string, std::vector<IpMac>>;

// The source of the facts. Every fact is the empty text when it is unknown.
class IMachineInfo {
public:
    virtual ~IMachineInfo() = default;
    // IPv4 addresses of the adapters, in the system's order, except that the adapter holding
    // `preferredIp` (when not empty) comes first within its kind. Only the adapter named
    // `adapterName` when that is not empty; loopback adapters left out when `skipLoopback`.
    virtual IpMacMap adapters(const std::string& preferredIp, const std::string& adapterName,
                              bool skipLoopback) const = 0;
    // The local IPv4 address the system would send from to reach the IPv4 address (with an
    // optional ":port") `target`; no packet is sent. Empty when `target` is not such an address
    // or there is no route.
    virtual std::string routeAddress(const std::string& target) const = 0;
    virtual std::string guid() const = 0;            // the machine id
    virtual std::string cpuModel() const = 0;        // the processor's model text
    virtual std::string cpuId() const = 0;           // processor signature and feature words, hex
    virtual std::string biosId() const = 0;          // the firmware's system uuid or board serial
    virtual std::string diskId() const = 0;          // serial of the disk holding the root file system
    virtual std::string volumeSerial() const = 0;    // id of the root file system, hex
    virtual std::string diskName() const = 0;        // model (or device name) of that disk
    virtual std::string diskInfo() const = 0;        // size of the root file system in bytes
    virtual std::string userName() const = 0;        // login name of the effective user
    virtual std::string systemVersion() const = 0;   // kernel name and release
    virtual std::string appName() const = 0;         // file name of the running program
};

// The source in use: this Linux machine unless one was set.
std::shared_ptr<IMachineInfo> machineInfo();
void setMachineInfo(std::shared_ptr<IMachineInfo> source);  // nullptr restores this machine

// Installs a source for its lifetime and restores the earlier one after.
class ScopedMachineInfo {
public:
    explicit ScopedMachineInfo(std::shared_ptr<IMachineInfo> source);
    ~ScopedMachineInfo();
    ScopedMachineInfo(const ScopedMachineInfo&) = delete;
    ScopedMachineInfo& operator=(const ScopedMachineInfo&) = delete;

private:
    std::shared_ptr<IMachineInfo> m_previous;
};

// The facts of the source in use, under the names the callers know.

// Adapter addresses; `serverAddress` (an IPv4 address, optionally with ":port") puts the adapter
// the server is reached through first. See IMachineInfo::adapters.
IpMacMap getLocalIpMacMap(const std::string& serverAddress, const std::string& adapterName, bool skipLoopback);
// The local address towards `target`, or `fallback` when there is none.
std::string getLocalIpTool(const std::string& target, const std::string& fallback);
std::string getGuid();
std::string getCpuIdEx();
// "NA" instead of the empty text when `naWhenUnknown`.
std::string getCpuId(bool naWhenUnknown);
std::string getBiosId(bool naWhenUnknown);
// "NA" when unknown.
std::string getSimpleDiskId();
std::string getDiskVolumeSerialNumber();
std::string getDiskName();
std::string getDiskInfo();
std::string getUserName();
std::string getSystemVersion();
std::string getAppName();

// The value with every occurrence of `separator` removed, so that it can stand between
// separators of a joined text without adding a field.
std::string convKeyword(const std::string& value, char separator);

}  // namespace utils
