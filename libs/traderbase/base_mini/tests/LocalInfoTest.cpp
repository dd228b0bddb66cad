/*
 * Checks the identity text that genLocalInfo builds from a server, a pattern, a probe target, an
 * extra text and facts about the machine. A fake machine is installed for the length of each test,
 * and tests change its facts before asking for the text. The text is then split into its thirteen
 * fields and single fields are compared, so their order matters throughout. One test also follows
 * the text into the log.
 */
#include "tbfunc/LocalInfo.h"

#include "corerecs/CoreConstants.h"

#include "utils/Log.h"
#include "utils/LogCapture.h"
#include "utils/MachineInfo.h"
#include "utils/StringHelper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kdservice {
namespace {

// A machine described by the test; every fact has a text of its own.
class FixtureMachine : public utils::IMachineInfo {
public:
    // Keyed by "physical" and "virtual"; a key may be absent or hold an empty list. The members
    // are public and hold defaults, so a test changes just the fact it is about.
    utils::IpMacMap adapterMap;
    std::string probedAddress = "192.168.9.9";
    std::string disk = "DISK-1";
    std::string volume = "ABCD1234";
    std::string user = "trader";
    std::string system = "Linux 6.1";
    std::string app = "terminal";

    utils::IpMacMap adapters(const std::string&, const std::string&, bool) const override { return adapterMap; }
    // Answers for one target, the one identity() passes. The probed address can therefore appear
    // in a result only if that target was handed on unchanged.
    std::string routeAddress(const std::string& target) const override {
        return target == "10.9.9.9" ? probedAddress : "";
    }
    std::string guid() const override { return "GUID"; }
    std::string cpuModel() const override { return "CPUMODEL"; }
    std::string cpuId() const override { return "CPUID"; }
    std::string biosId() const override { return "BIOS"; }
    std::string diskId() const override { return disk; }
    std::string volumeSerial() const override { return volume; }
    std::string diskName() const override { return "DISKNAME"; }
    std::string diskInfo() const override { return "1000"; }
    std::string userName() const override { return user; }
    std::string systemVersion() const override { return system; }
    std::string appName() const override { return app; }
};

// Every address and MAC is distinct, so the output tells which adapter was picked and which of its
// two values was used.
const utils::IpMac kPhysical0{"10.0.0.1", "AA-00"};
const utils::IpMac kPhysical1{"10.0.0.2", "AA-01"};
const utils::IpMac kVirtual0{"172.17.0.1", "BB-00"};

// Empty fields have to survive the split: a pattern "p" leaves field 10 empty, and thirteen fields
// are still expected.
std::vector<std::string> fieldsOf(const std::string& text) {
    std::vector<std::string> fields;
    utils::split(fields, text, ORDER_LOCAL_INFO_SPLITTER);
    return fields;
}

class LocalInfoTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so m_machine has to stay declared
    // before m_scoped, which is built from it. Keeping the shared pointer lets a test alter the
    // machine after it is installed.
    LocalInfoTest() : m_machine(std::make_shared<FixtureMachine>()), m_scoped(m_machine) {}

    std::string identity(const std::string& config, const std::string& extra = "EXTRA") {
        return genLocalInfo("srv:7000", config, "10.9.9.9", extra);
    }
    // Field 1 (the pattern) and field 10 (the local address) for a pattern.
    std::pair<std::string, std::string> patternAndAddress(const std::string& config) {
        // EXPECT_EQ does not end the function, so the size is tested again before indexing. A
        // wrong count then gives two empty texts instead of a read past the end.
        const auto fields = fieldsOf(identity(config));
        EXPECT_EQ(fields.size(), 13u);
        return fields.size() == 13 ? std::make_pair(fields[0], fields[9]) : std::make_pair(std::string(), std::string());
    }

    std::shared_ptr<FixtureMachine> m_machine;
    utils::ScopedMachineInfo m_scoped;
};

TEST_F(LocalInfoTest, ThirteenFieldsInTheirOrder) {
    m_machine->adapterMap = {{"physical", {kPhysical0}}};
    // The pattern "X" holds none of the letters P, p or m and is copied as it stands.
    EXPECT_EQ(identity("X"),
              "X|GUID|CPUMODEL|BIOS|DISK-1|DISKNAME|CPUID|trader|1000|10.0.0.1|EXTRA|Linux 6.1|terminal");
    // An empty pattern gives an empty first field.
    EXPECT_EQ(identity("").rfind("|GUID|", 0), 0u);
}

TEST_F(LocalInfoTest, PatternLettersPickAdapters) {
    struct Case {
        const char* why;
        utils::IpMacMap adapters;
        std::string config;
        std::string pattern;
    };
    const Case cases[] = {
        {"only the first P inserts the server", {}, "P-P", "srv:7000-"},
        {"with a virtual adapter the second letter repeats the first physical one",
         {{"physical", {kPhysical0, kPhysical1}}, {"virtual", {kVirtual0}}}, "p,p,p", "10.0.0.1,10.0.0.1,10.0.0.2"},
        {"the same selection for MACs", {{"physical", {kPhysical0, kPhysical1}}, {"virtual", {kVirtual0}}},
         "m,m,m", "AA-00,AA-00,AA-01"},
        {"without virtual adapters the letters walk the physical ones",
         {{"physical", {kPhysical0, kPhysical1}}}, "p,p,p", "10.0.0.1,10.0.0.2,"},
        {"the first letter falls back to a virtual adapter", {{"virtual", {kVirtual0}}}, "p,m,p", "172.17.0.1,BB-00,"},
        {"no adapters: letters add nothing", {}, "[p][m]", "[][]"},
        {"an empty kind counts as none", {{"physical", {}}, {"virtual", {kVirtual0}}}, "p", "172.17.0.1"},
        {"letters count separately", {{"physical", {kPhysical0, kPhysical1}}}, "pmpm", "10.0.0.1AA-0010.0.0.2AA-01"},
    };
    for (const auto& c : cases) {
        m_machine->adapterMap = c.adapters;
        EXPECT_EQ(patternAndAddress(c.config).first, c.pattern) << c.why;
    }
}

TEST_F(LocalInfoTest, LocalAddressIsNotRepeated) {
    struct Case {
        const char* why;
        utils::IpMacMap adapters;
        std::string config;
        std::string address;
    };
    // Physical adapters come before virtual ones, and the probe is used when there are neither.
    // The field is emptied when the pattern already shows the same address; a MAC in the pattern,
    // as with "Pm", does not empty it.
    const Case cases[] = {
        {"first physical adapter", {{"physical", {kPhysical0}}, {"virtual", {kVirtual0}}}, "P", "10.0.0.1"},
        {"first virtual adapter without physical ones", {{"virtual", {kVirtual0}}}, "P", "172.17.0.1"},
        {"the probe without adapters", {}, "P", "192.168.9.9"},
        {"shown by the pattern already", {{"physical", {kPhysical0}}}, "p", ""},
        {"the pattern shows another adapter", {{"physical", {kPhysical0, kPhysical1}}}, "Pm", "10.0.0.1"},
    };
    for (const auto& c : cases) {
        m_machine->adapterMap = c.adapters;
        EXPECT_EQ(patternAndAddress(c.config).second, c.address) << c.why;
    }
}

TEST_F(LocalInfoTest, DiskWithoutIdTakesTheVolumeId) {
    // An empty id and the text "NA" both count as no id. The last step shows that a real id wins
    // over the volume.
    m_machine->disk = "";
    EXPECT_EQ(fieldsOf(identity("P"))[4], "ABCD1234");
    m_machine->disk = "NA";
    EXPECT_EQ(fieldsOf(identity("P"))[4], "ABCD1234");
    m_machine->disk = "DISK-2";
    EXPECT_EQ(fieldsOf(identity("P"))[4], "DISK-2");
}

TEST_F(LocalInfoTest, SeparatorsInsideFactsKeepThirteenFields) {
    m_machine->adapterMap = {{"physical", {kPhysical0}}};
    m_machine->user = "a|b";
    m_machine->system = "Linux|6";
    m_machine->app = "|app|";
    m_machine->disk = "D|1";
    // The separator is removed from the pattern, the extra text and the facts, not escaped. "P|p"
    // thus becomes the server followed directly by the address, and "|app|" becomes "app". A
    // separator left in would shift every later field.
    const auto fields = fieldsOf(identity("P|p", "e|x"));
    // ASSERT stops the test here, since the lines below index up to field 12.
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(fields[0], "srv:700010.0.0.1");
    EXPECT_EQ(fields[4], "D1");
    EXPECT_EQ(fields[7], "ab");
    EXPECT_EQ(fields[10], "ex");
    EXPECT_EQ(fields[11], "Linux6");
    EXPECT_EQ(fields[12], "app");
}

TEST_F(LocalInfoTest, UserNameInGbkBecomesUtf8) {
    // Two characters of two bytes each in GBK; the result has to hold the same two as UTF-8.
    m_machine->user = "\xD3\xC3\xBB\xA7";  // "用户" in GBK
    EXPECT_EQ(fieldsOf(identity("P"))[7], "用户");
}

TEST_F(LocalInfoTest, IdentityIsLoggedAtInfo) {
    utils::ScopedLogCapture capture(g_KDStdLogger);
    g_KDStdLogger->setLevel(log4cxx::Level::getInfo());
    const std::string result = identity("P");
    const auto lines = capture.matching("[genLocalInfo]");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, utils::LOG_INFO);
    // The logged result has to equal the returned text exactly.
    EXPECT_EQ(lines[0].text, "[genLocalInfo]config:P,result:" + result);

    // Without clearing, the line from the first call would still match and hide whether the second
    // call wrote one.
    capture.clear();
    g_KDStdLogger->setLevel(log4cxx::Level::getWarn());
    identity("P");
    EXPECT_TRUE(capture.matching("[genLocalInfo]").empty());
}

}  // namespace
}  // namespace kdservice
