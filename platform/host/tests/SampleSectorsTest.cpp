// The sector samples and the data-source sector data the host stand-in makes of them.
#include "SampleSectorBackend.h"
#include "SampleSectors.h"
#include "SampleSeries.h"
#include "TempFolder.h"
#include "corerecs/InstrumentDetail.h"
#include "utils/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Lists = std::map<std::string, std::vector<std::string>>;

const char* const kContractsHeader = "sector,exchange,instrument,uniCode\n";

// Rows are grouped by their first field, and a group keeps the order of its rows: B is read before
// and after A and ends as 600000.SH, 000002.SZ.
TEST(SampleSectors, NamedMembersInFileOrder) {
    TempFolder folder;
    // Mixes both line endings and a blank line, so neither a carriage return nor an empty row may
    // reach the lists.
    const std::string path = folder.write("members.csv", "sector,code\r\nB,600000.SH\n\nA,000001.SZ\nB,000002.SZ\n");
    Lists lists;
    std::string error;
    ASSERT_TRUE(readNamedMembers(path, "sector,code", lists, error)) << error;
    EXPECT_EQ(lists, (Lists{{"A", {"000001.SZ"}}, {"B", {"600000.SH", "000002.SZ"}}}));
}

TEST(SampleSectors, MalformedFilesAreReportedWithTheirLineAndChangeNothing) {
    TempFolder folder;
    const struct {
        const char* content;
        const char* error;
    } cases[] = {
        {"industry,code\nA,SH600000\n", " line 1: the header must be \"sector,code\""},
        {"sector,code\nA,600000.SH,extra\n", " line 2: 2 fields expected, 3 found"},
        {"sector,code\nA,600000.SH\n,000001.SZ\n", " line 3: field 1 is empty"},
        {"sector,code\nA,\n", " line 2: field 2 is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string path = folder.write("bad.csv", c.content);
        // Filled beforehand with an entry no file contains, so that clearing, replacing or adding
        // to the lists on failure would show.
        Lists lists{{"kept", {"1"}}};
        std::string error;
        EXPECT_FALSE(readNamedMembers(path, "sector,code", lists, error));
        EXPECT_EQ(error, path + c.error);
        EXPECT_EQ(lists, (Lists{{"kept", {"1"}}}));
    }
}

TEST(SampleSectors, HistoryContractsMayLackOnlyTheUnifiedCode) {
    TempFolder folder;
    std::vector<SampleHistoryContract> contracts;
    std::string error;
    const std::string good = folder.write("good.csv", std::string(kContractsHeader) + "S,SHFE,ag2012,\nT,CZCE,SR101,SR2101\n");
    ASSERT_TRUE(readHistoryContracts(good, contracts, error)) << error;
    ASSERT_EQ(contracts.size(), 2u);
    EXPECT_EQ((std::vector<std::string>{contracts[1].sector, contracts[1].exchange, contracts[1].instrument,
                                        contracts[1].uniCode}),
              (std::vector<std::string>{"T", "CZCE", "SR101", "SR2101"}));
    EXPECT_EQ(contracts[0].uniCode, "");
    // Both the instrument and the unified code are empty here; only field 3 is reported, because
    // field 4 may be empty.
    const std::string bad = folder.write("bad.csv", std::string(kContractsHeader) + "S,SHFE,,\n");
    EXPECT_FALSE(readHistoryContracts(bad, contracts, error));
    EXPECT_EQ(error, bad + " line 2: field 3 is empty");
    // Still the two contracts of the good file: the failed read neither clears the vector nor
    // appends to it.
    EXPECT_EQ(contracts.size(), 2u);
}

// A bad file costs only its own list: the contracts stay empty and add one error, while the
// members and industries beside them are still read.
TEST(SampleSectors, TheSamplesFolderReadsItsSectorsFolder) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path("sectors"));
    folder.write("sectors/members.csv", "sector,code\nA,600000.SH\n");
    folder.write("sectors/industries.csv", "industry,code\n银行,SH600000\n");
    const std::string bad = folder.write("sectors/historycontracts.csv", "wrong header\n");
    const SampleFolder read = readSampleFolder(folder.path());
    EXPECT_EQ(read.sectors.members, (Lists{{"A", {"600000.SH"}}}));
    EXPECT_EQ(read.sectors.industries, (Lists{{"银行", {"SH600000"}}}));
    EXPECT_THAT(read.sectors.historyContracts, IsEmpty());
    EXPECT_THAT(read.errors, ElementsAre(bad + " line 1: the header must be \"sector,exchange,instrument,uniCode\""));
}

// Flattens a record to instrument.exchange/unified code, so one string comparison covers three
// fields. Without a unified code the text ends in the slash, as in "600000.SH/".
std::vector<std::string> entriesOf(const kolm::InstrumentList& list) {
    std::vector<std::string> entries;
    for (const auto& record : list) entries.push_back(record->InstrumentID + "." + record->ExchangeID + "/" + record->UniCode);
    return entries;
}

// S1 has two contracts with one of S2 between them, so sorting into sectors must gather entries
// that are not neighbours.
SampleSectorBackend backendOfSamples() {
    SampleSectors sectors;
    sectors.members = {{"A", {"600000.SH", "000001.SZ"}}};
    sectors.historyContracts = {{"S1", "SHFE", "ag2012", ""}, {"S2", "CZCE", "SR101", "SR2101"}, {"S1", "INE", "sc2012", ""}};
    return SampleSectorBackend("/data", {{"SH", {{"600000", {"600000", 100, 0.01}}, {"600004", {"600004", 100, 0.01}}}}},
                               sectors);
}

TEST(SampleSectorBackend, MarketsAndSectorsOfTheSamples) {
    SampleSectorBackend backend = backendOfSamples();
    kolm::InstrumentList instruments;
    backend.getStockListByMarket("SH", instruments);
    EXPECT_THAT(entriesOf(instruments), ElementsAre("600000.SH/", "600004.SH/"));
    EXPECT_EQ(instruments[0]->VolumeMultiple, 100);
    // Emptied so that the next check sees only what the second call adds.
    instruments.clear();
    // A is a sector of the samples and not a market, so the lookup must find nothing.
    backend.getStockListByMarket("A", instruments);
    EXPECT_THAT(instruments, IsEmpty());
    std::vector<std::string> codes;
    backend.getSectorStockList("A", codes, true);
    EXPECT_THAT(codes, ElementsAre("600000.SH", "000001.SZ"));
    EXPECT_EQ(backend.getAppDataDir(), "/data");
}

// The contract list depends on earlier calls: it is empty at first, stays empty after a download
// under another name, and is filled once HISC is downloaded.
TEST(SampleSectorBackend, ExpiredContractsAreListedOnceDownloadedAndSortedIntoTheirSectors) {
    SampleSectorBackend backend = backendOfSamples();
    kolm::InstrumentList contracts;
    backend.getAllHistoryContractsList(contracts);
    EXPECT_THAT(contracts, IsEmpty());
    // Has to exist before the download call, whose message it is to catch.
    utils::ScopedLogCapture log;
    backend.downloadHistoryContracts("OTHER");
    EXPECT_EQ(log.matching("no contract list OTHER").size(), 1u);
    backend.getAllHistoryContractsList(contracts);
    EXPECT_THAT(contracts, IsEmpty());

    backend.downloadHistoryContracts("HISC");
    backend.getAllHistoryContractsList(contracts);
    EXPECT_THAT(entriesOf(contracts), ElementsAre("ag2012.SHFE/", "SR101.CZCE/SR2101", "sc2012.INE/"));
    // A contract the samples do not know, so no sector can be derived for it.
    auto unknown = std::make_shared<kdservice::CInstrumentDetail>();
    unknown->ExchangeID = "DCE";
    unknown->InstrumentID = "m2101";
    contracts.push_back(unknown);
    // S2 already holds the unknown contract. The call must keep it there, append SR101 behind it
    // and create S1, which gives two sectors and none made up for m2101.
    kolm::HistorySectors sectors{{"S2", {unknown}}};
    backend.incrementGenerateHistorySectorList(contracts, sectors);
    ASSERT_EQ(sectors.size(), 2u);
    EXPECT_THAT(entriesOf(sectors["S1"]), ElementsAre("ag2012.SHFE/", "sc2012.INE/"));
    EXPECT_THAT(entriesOf(sectors["S2"]), ElementsAre("m2101.DCE/", "SR101.CZCE/SR2101"));
}

}  // namespace
}  // namespace host
