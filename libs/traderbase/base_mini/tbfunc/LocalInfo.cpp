/*
 * Builds the identity text in three stages: it lists the network adapters, expands the configured
 * pattern with their addresses, then gathers the machine's values and joins everything in a fixed
 * order. The expanded pattern is needed before the local address is settled, because an address
 * already shown there is not repeated. Values are cleaned of the separator before the join, so a
 * reader can split the text by position.
 */
#include "tbfunc/LocalInfo.h"

#include "corerecs/CoreConstants.h"

#include "utils/Encoding.h"
#include "utils/Log.h"
#include "utils/MachineInfo.h"

#include <vector>

namespace kdservice {
namespace {

using Adapters = std::vector<utils::IpMac>;

// Returns a reference into the map, so the map must outlive the result; the static empty list
// gives a missing kind an equally lasting target.
const Adapters& adaptersOfKind(const utils::IpMacMap& map, const char* kind) {
    static const Adapters none;
    const auto found = map.find(kind);
    return found == map.end() ? none : found->second;
}

// The adapter that the k-th 'p' (or 'm') of a pattern stands for, or nullptr. The first letter
// takes the first physical adapter (the first virtual one when there is none); while virtual
// adapters exist, the later letters count the physical ones again from the first.
const utils::IpMac* patternAdapter(size_t k, const Adapters& physical, const Adapters& virtuals) {
    if (k == 0) {
        if (!physical.empty()) return &physical[0];
        return virtuals.empty() ? nullptr : &virtuals[0];
    }
    const size_t index = virtuals.empty() ? k : k - 1;
    return index < physical.size() ? &physical[index] : nullptr;
}

// Addresses and MACs have separate counters, so "pm" gives both values of the same adapter. A
// second 'P', or a letter with no adapter left, adds nothing to the text.
std::string expandPattern(const std::string& config, const std::string& serverAddress, const Adapters& physical,
                          const Adapters& virtuals) {
    std::string text;
    size_t servers = 0, ips = 0, macs = 0;
    for (const char c : config) {
        if (c == 'P') {
            if (servers++ == 0) text += serverAddress;
        } else if (c == 'p') {
            if (const auto* adapter = patternAdapter(ips++, physical, virtuals)) text += adapter->first;
        } else if (c == 'm') {
            if (const auto* adapter = patternAdapter(macs++, physical, virtuals)) text += adapter->second;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

std::string genLocalInfo(const std::string& serverAddress, const std::string& config, const std::string& ipProbeTarget,
                         const std::string& extraField) {
    // Only the first character of the splitter is removed from values, which already keeps a
    // longer splitter from occurring inside a field.
    const char separator = ORDER_LOCAL_INFO_SPLITTER.empty() ? '|' : ORDER_LOCAL_INFO_SPLITTER[0];
    const auto clean = [separator](const std::string& value) { return utils::convKeyword(value, separator); };

    const utils::IpMacMap adapters = utils::getLocalIpMacMap(serverAddress, "", true);
    const Adapters& physical = adaptersOfKind(adapters, "physical");
    const Adapters& virtuals = adaptersOfKind(adapters, "virtual");

    // Cleaning follows the expansion, so separators that come from the configuration or from an
    // inserted address go as well.
    const std::string pattern = clean(expandPattern(config, serverAddress, physical, virtuals));
    // The probe runs only when neither kind of adapter was found.
    std::string localIp = !physical.empty()  ? physical[0].first
                          : !virtuals.empty() ? virtuals[0].first
                                              : utils::getLocalIpTool(ipProbeTarget, "");
    if (pattern.find(localIp) != std::string::npos) localIp.clear();

    // "NA" marks a disk without an id; the volume serial number then takes its place.
    std::string diskId = utils::getSimpleDiskId();
    if (diskId == "NA") diskId = utils::getDiskVolumeSerialNumber();
    std::string userName = utils::getUserName();
    utils::safeGbk2Utf8(userName);
    const std::string appName = utils::getAppName();
    const std::string systemVersion = utils::getSystemVersion();
    const std::string diskInfo = utils::getDiskInfo();
    const std::string cpuId = utils::getCpuId(true);
    const std::string diskName = utils::getDiskName();
    const std::string biosId = utils::getBiosId(false);
    const std::string cpuIdEx = utils::getCpuIdEx();
    const std::string guid = utils::getGuid();

    const std::string fields[] = {pattern,         clean(guid),     clean(cpuIdEx),  clean(biosId),
                                  clean(diskId),   clean(diskName), clean(cpuId),    clean(userName),
                                  clean(diskInfo), clean(localIp),  clean(extraField), clean(systemVersion),
                                  clean(appName)};
    std::string result;
    // Comparing addresses, not contents, finds the first field, so empty or equal fields still get
    // their separator: thirteen fields, twelve separators.
    for (const std::string& field : fields) {
        if (&field != &fields[0]) result += ORDER_LOCAL_INFO_SPLITTER;
        result += field;
    }
    // The terminal's own log keeps the line at INFO: it is how support identifies the machine.
    KD_LOG_INFO(g_KDStdLogger, "[genLocalInfo]config:{0},result:{1}", config, result);
    return result;
}

}  // namespace kdservice
