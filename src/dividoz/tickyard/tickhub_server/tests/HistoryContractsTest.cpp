// The history contract sectors: one file per sector the data source sorts the expired contracts
// into, read back as sectors.
#include "SectorDataFixture.h"
#include "corerecs/InstrumentDetail.h"
#include "utils/KDError.h"
#include "utils/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace tickhub_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Relative to root() and ending in a slash, so a sector name can be appended directly. Its first
// part has to match the data folder set in SetUp.
constexpr const char* kHistoryFolder = "datadir/Sector/Temple/系统/";

class HistoryContracts : public SectorDataFixture {
protected:
    // Points the backend's data folder below the test's own root, so that the files the server
    // writes can be read back with the fixture's helpers.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SectorDataFixture::SetUp());
        m_backend->m_dataDir = root() + "/datadir";
        m_backend->m_historyContracts = {contract("SHFE", "ag2012")};
    }

    void download() { EXPECT_TRUE(m_server->downHistoryContracts(1, kdservice::ConnectionPtr())); }
    // Runs a download that has to fail and gives back its error text. If nothing is thrown the
    // test is marked as failed, and the empty string keeps the caller's matcher from passing.
    std::string failure() {
        try {
            m_server->downHistoryContracts(1, kdservice::ConnectionPtr());
        } catch (const utils::KDError& e) {
            EXPECT_EQ(e.errorID(), 300000);
            return e.errorMsg();
        }
        ADD_FAILURE() << "downHistoryContracts did not fail";
        return std::string();
    }
};

TEST_F(HistoryContracts, EachSectorIsAFileOfItsContracts) {
    // The first sector covers the market names: SHFE becomes SF, DCE DF, CZCE ZF, CFFEX IF, GFEX
    // GF and HKEX HKIF, while INE stays as it is. The lower-case shfe also stays, so the match is
    // case-sensitive. The null contract in "Codes" must leave no stray comma.
    m_backend->m_historySectors = {
        {"Exchanges", {contract("SHFE", "ag2012"), contract("DCE", "m2101"), contract("CZCE", "SR101"),
                       contract("CFFEX", "IF2012"), contract("GFEX", "si2401"), contract("HKEX", "HSI2012"),
                       contract("INE", "sc2012"), contract("shfe", "cu2012")}},
        {"Codes", {contract("CZCE", "SR101", "SR2101"), contract("SHFE", "ag2012", "ag2012"), nullptr}},
        {"Abc", {contract("X", "a"), contract("X", "b"), contract("X", "c")}},
        {"Empty", {}},
    };
    download();
    // The order is part of the check: the download comes first, then the contract list is fetched,
    // and the sectors are generated last.
    EXPECT_THAT(m_backend->calls(), ElementsAre("downloadHistoryContracts HISC", "getAllHistoryContractsList",
                                                "incrementGenerateHistorySectorList 1"));
    EXPECT_EQ(read(std::string(kHistoryFolder) + "Exchanges"),
              "ag2012.SF,m2101.DF,SR101.ZF,IF2012.IF,si2401.GF,HSI2012.HKIF,sc2012.INE,cu2012.shfe");
    // The unified code when it differs from the instrument id.
    EXPECT_EQ(read(std::string(kHistoryFolder) + "Codes"), "SR2101.ZF,ag2012.SF");
    EXPECT_EQ(read(std::string(kHistoryFolder) + "Abc"), "a.X,b.X,c.X");
    EXPECT_EQ(read(std::string(kHistoryFolder) + "Empty"), "");
    // Read back as sectors.
    EXPECT_THAT(stockList("Abc"), ElementsAre("a.X", "b.X", "c.X"));
    // An empty text alone would not prove that the file of "Empty" exists; its name in the sector
    // list does.
    EXPECT_THAT(sectorList(), ::testing::UnorderedElementsAre("Abc", "Codes", "Empty", "Exchanges"));
}

TEST_F(HistoryContracts, AWrittenFileIsReplacedAndOtherFilesAreKept) {
    // The old text is longer than the new "a.X", so a file overwritten without being cut would
    // show a leftover tail.
    write(std::string(kHistoryFolder) + "Abc", "old.X,older.X,oldest.X");
    write(std::string(kHistoryFolder) + "Kept", "k.X");
    m_backend->m_historySectors = {{"Abc", {contract("X", "a")}}};
    download();
    EXPECT_EQ(read(std::string(kHistoryFolder) + "Abc"), "a.X");
    EXPECT_EQ(read(std::string(kHistoryFolder) + "Kept"), "k.X");
}

TEST_F(HistoryContracts, ASectorNameThatIsNoPlainFileNameIsSkipped) {
    // From the history folder, "../../Escaped" would lead to datadir/Sector/Escaped, the path read
    // below. The name ".." is refused even though its sector has no contracts, which makes two log
    // lines.
    m_backend->m_historySectors = {{"../../Escaped", {contract("X", "a")}}, {"..", {}}, {"Fine", {contract("X", "f")}}};
    utils::ScopedLogCapture log;
    download();
    EXPECT_EQ(read("datadir/Sector/Escaped"), "");
    EXPECT_EQ(read(std::string(kHistoryFolder) + "Fine"), "f.X");
    EXPECT_EQ(log.matching("is not a plain file name, skipped").size(), 2u);
}

TEST_F(HistoryContracts, WhatCannotBeWrittenIsNamedInTheErrorReply) {
    m_backend->m_historySectors = {{"Blocked", {contract("X", "a")}}, {"Fine", {contract("X", "f")}}};
    // Writing a file below "Blocked" turns that name into a folder, so the sector file of the same
    // name cannot be written.
    write(std::string(kHistoryFolder) + "Blocked/inside", "a folder where the file should be");
    utils::ScopedLogCapture log;
    EXPECT_THAT(failure(), HasSubstr("[qalvo]downHistoryContracts: cannot write " + root() + "/" + kHistoryFolder +
                                     "Blocked"));
    // The sector after the blocked one is still written, so the error is raised only after the
    // rest has been tried.
    EXPECT_EQ(read(std::string(kHistoryFolder) + "Fine"), "f.X");
    EXPECT_EQ(log.matching("cannot write").size(), 1u);

    // The folder has to go before a file can take its name. The history folder can then not be
    // created, and the error names that folder instead of a sector file.
    std::filesystem::remove_all(root() + "/datadir/Sector/Temple");
    write("datadir/Sector/Temple", "a file where the folder should be");
    EXPECT_THAT(failure(), HasSubstr("cannot write " + root() + "/datadir/Sector/Temple/系统"));
}

TEST_F(HistoryContracts, NoDataFolderFailsAndNoSectorsWriteNothing) {
    m_backend->m_historySectors = {{"Abc", {contract("X", "a")}}};
    m_backend->m_dataDir.clear();
    EXPECT_THAT(failure(), HasSubstr("the data source has no data folder"));
    // The data folder is still unset here, yet the download passes: with no sectors to write, the
    // folder is not needed.
    m_backend->m_historySectors.clear();
    download();
}

}  // namespace
}  // namespace tickhub_test
