/*
 * Checks the machine facts in two ways: against the real Linux host, where expectations come from
 * system calls or loose bounds, and against a fixed machine installed for one scope, where answers
 * are exact. The free functions ask whichever machine is currently installed, then add their own
 * handling, such as "NA" for an empty fact or turning a server address into a local one. Address
 * results are maps from adapter kind to address pairs, which two helpers search and flatten.
 */
#include "utils/MachineInfo.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace {

bool holdsIp(const std::vector<utils::IpMac>& addresses, const std::string& ip) {
    return std::any_of(addresses.begin(), addresses.end(), [&](const utils::IpMac& a) { return a.first == ip; });
}

std::vector<utils::IpMac> allAddresses(const utils::IpMacMap& map) {
    std::vector<utils::IpMac> all;
    for (const auto& kind : map) all.insert(all.end(), kind.second.begin(), kind.second.end());
    return all;
}

// A machine that reports only what a test put into it.
class FixedMachine : public utils::IMachineInfo {
public:
    utils::IpMacMap adapters(const std::string& preferredIp, const std::string&, bool) const override {
        // Records what the free function passed down, so a test can see the address after its
        // translation; the empty map returned is of no interest.
        lastPreferredIp = preferredIp;
        return {};
    }
    // Knows a route to one target; the empty text stands for no route.
    std::string routeAddress(const std::string& target) const override { return target == "10.1.1.1" ? "10.0.0.7" : ""; }
    std::string guid() const override { return "guid-1"; }
    std::string cpuModel() const override { return ""; }
    std::string cpuId() const override { return ""; }
    std::string biosId() const override { return "bios-1"; }
    std::string diskId() const override { return ""; }
    std::string volumeSerial() const override { return ""; }
    std::string diskName() const override { return ""; }
    std::string diskInfo() const override { return ""; }
    std::string userName() const override { return ""; }
    std::string systemVersion() const override { return ""; }
    std::string appName() const override { return ""; }

    // Mutable because adapters() is const in the interface and still has to record its argument.
    mutable std::string lastPreferredIp;
};

TEST(MachineInfoTest, LinuxFactsOfTheRunningProcess) {
    // The expected text is the name of the test program itself, so renaming that executable breaks
    // this check and the last one in SourceIsReplaceableAndRestored.
    EXPECT_EQ(utils::getAppName(), "utils_tests");
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(utils::getUserName(), user->pw_name);
    EXPECT_EQ(utils::getSystemVersion().rfind("Linux ", 0), 0u) << utils::getSystemVersion();
    // stoull throws when the text does not begin with a number, so this also fails on empty text.
    EXPECT_GT(std::stoull(utils::getDiskInfo()), 0u);
    // Unknown where the machine does not say, never empty.
    EXPECT_FALSE(utils::getSimpleDiskId().empty());
    EXPECT_FALSE(utils::getCpuId(true).empty());
    EXPECT_FALSE(utils::getBiosId(true).empty());
}

TEST(MachineInfoTest, LoopbackAddressIsVirtualAndCanBeLeftOut) {
    const auto withLoopback = utils::getLocalIpMacMap("", "", false);
    // Asserted rather than expected, because at() on the next line would throw if the kind were
    // missing.
    ASSERT_TRUE(withLoopback.count("virtual"));
    EXPECT_TRUE(holdsIp(withLoopback.at("virtual"), "127.0.0.1"));
    EXPECT_FALSE(holdsIp(allAddresses(utils::getLocalIpMacMap("", "", true)), "127.0.0.1"));
    EXPECT_TRUE(allAddresses(utils::getLocalIpMacMap("", "no-such-adapter", false)).empty());
}

TEST(MachineInfoTest, RouteAddressTowardsLoopbackAndBadTargets) {
    EXPECT_EQ(utils::getLocalIpTool("127.0.0.1", ""), "127.0.0.1");
    EXPECT_EQ(utils::getLocalIpTool("127.0.0.1:8080", ""), "127.0.0.1");
    // These cover empty text, a host name, a missing port, port 0, a port above 65535, three
    // address parts and a port with a trailing letter. Each must give the caller's fallback.
    for (const char* bad : {"", "localhost", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:99999", "1.2.3", "127.0.0.1:8a"})
        EXPECT_EQ(utils::getLocalIpTool(bad, "fallback"), "fallback") << bad;
}

TEST(MachineInfoTest, SourceIsReplaceableAndRestored) {
    // The test keeps its own pointer to read lastPreferredIp after the calls.
    auto machine = std::make_shared<FixedMachine>();
    {
        utils::ScopedMachineInfo scoped(machine);
        EXPECT_EQ(utils::getGuid(), "guid-1");
        EXPECT_EQ(utils::getBiosId(false), "bios-1");
        // The flag selects how an empty fact is reported: true gives "NA", false leaves it empty.
        // A fact that is present, like the BIOS id above, comes back as it is.
        EXPECT_EQ(utils::getCpuId(true), "NA");
        EXPECT_EQ(utils::getCpuId(false), "");
        EXPECT_EQ(utils::getSimpleDiskId(), "NA");
        EXPECT_EQ(utils::getDiskVolumeSerialNumber(), "");
        EXPECT_EQ(utils::getLocalIpTool("10.1.1.1", "x"), "10.0.0.7");
        // The server address is turned into the local address that reaches it.
        utils::getLocalIpMacMap("10.1.1.1", "", true);
        EXPECT_EQ(machine->lastPreferredIp, "10.0.0.7");
        utils::getLocalIpMacMap("", "", true);
        EXPECT_EQ(machine->lastPreferredIp, "");
    }
    // FixedMachine would answer with empty text, so the program's name shows that leaving the
    // scope brought the real source back.
    EXPECT_EQ(utils::getAppName(), "utils_tests");
}

TEST(MachineInfoTest, ConvKeywordRemovesOnlyTheSeparator) {
    struct Case {
        std::string value;
        char separator;
        std::string expected;
    };
    // Neighbouring text closes up unchanged, so removing "@" leaves two blanks. The Chinese case
    // holds because an ASCII separator cannot occur inside a multi-byte UTF-8 character.
    const Case cases[] = {
        {"plain", '|', "plain"},
        {"a|b||c|", '|', "abc"},
        {"|", '|', ""},
        {"", '|', ""},
        {"Intel(R) Xeon(R) @ 2.20GHz", '@', "Intel(R) Xeon(R)  2.20GHz"},
        {"用户|名", '|', "用户名"},
    };
    for (const auto& c : cases) EXPECT_EQ(utils::convKeyword(c.value, c.separator), c.expected) << c.value;
}

}  // namespace
