// The user's custom sectors: addSector rewrites the custom list, sorted, keeping the other lines
// byte for byte, and refuses what would break the file.
#include "SectorDataFixture.h"
#include "utils/KDError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace tickhub_test {
namespace {

using ::testing::ElementsAre;

constexpr const char* kCustomList = "datadir/Weight/customSectorWeightData.txt";

class CustomSectors : public SectorDataFixture {};

TEST_F(CustomSectors, FirstUseMakesTheFolderAndTheFile) {
    addSector("MySector", {"600000.SH", "000001.SZ"});
    // Each code is followed by ",1;" in the file, and the codes keep the order of the call rather
    // than being sorted.
    EXPECT_EQ(read(kCustomList), "MySector;600000.SH,1;000001.SZ,1;\n");
    EXPECT_THAT(stockList("MySector"), ElementsAre("600000.SH", "000001.SZ"));
    EXPECT_THAT(sectorList(), ElementsAre("MySector"));
}

TEST_F(CustomSectors, ReplacingKeepsTheOtherLinesAndSortsThem) {
    // Of these six lines the blank one, the one without a name and the second Alpha disappear.
    // Zeta keeps its \r and Alpha its trailing "extra", which shows that lines are carried over as
    // text and not rebuilt from parsed codes.
    write(kCustomList, "Zeta;600000.SH,1;\r\nAlpha;000001.SZ,2;extra\n\n;nameless,1;\nAlpha;dropped\nMySector;old,1;\n");
    addSector("MySector", {"600000.SH"}, 2147483647);  // opType missing: created or replaced
    EXPECT_EQ(read(kCustomList), "Alpha;000001.SZ,2;extra\nMySector;600000.SH,1;\nZeta;600000.SH,1;\r\n");
    // A sector without codes still gets a line, the name and its semicolon, sorted in like the
    // others.
    addSector("Empty", {});
    EXPECT_EQ(read(kCustomList), "Alpha;000001.SZ,2;extra\nEmpty;\nMySector;600000.SH,1;\nZeta;600000.SH,1;\r\n");
}

TEST_F(CustomSectors, DeletingRemovesTheLineAndAMissingNameOnlyNormalises) {
    write(kCustomList, "B;1.SH,1;\nA;2.SH,1;\nB;dup\n");
    // An opType of -1 deletes. The second B line goes as well, so the duplicate does not take the
    // place of the deleted one.
    addSector("B", {}, -1);
    EXPECT_EQ(read(kCustomList), "A;2.SH,1;\n");
    write(kCustomList, "B;1.SH,1;\nA;2.SH,1;\nB;dup\n");
    // The codes passed with a delete are ignored: no Missing line appears, yet the list comes back
    // sorted and without the duplicate B.
    addSector("Missing", {"600000.SH"}, -1);
    EXPECT_EQ(read(kCustomList), "A;2.SH,1;\nB;1.SH,1;\n");
}

TEST_F(CustomSectors, NamesAndCodesThatWouldBreakTheFileAreRefused) {
    write(kCustomList, "Kept;600000.SH,1;\n");
    // The characters tried are line breaks, the separators ; and , and the NUL, first in names and
    // then in codes. One bad code refuses the whole call even beside a good one. The strings with
    // a NUL are built with an explicit length, as the literal alone would end at it.
    const struct {
        std::string name;
        std::vector<std::string> codes;
    } cases[] = {
        {"A\nB", {"600000.SH"}}, {"A\rB", {}}, {"A;B", {}}, {"A,B", {}}, {std::string("A\0B", 3), {}},
        {"Fine", {"600000.SH", "6\n00000.SH"}}, {"Fine", {"600000.SH;"}}, {"Fine", {"600000.SH,2"}},
        {"Fine", {"\r"}}, {"Fine", {std::string("60\0", 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            m_server->addSector(c.name, c.codes, 0, 1, kdservice::ConnectionPtr());
            // Reached only when addSector returns normally.
            ADD_FAILURE() << "not refused";
        } catch (const utils::KDError& e) {
            EXPECT_EQ(e.errorID(), 300000);
            EXPECT_THAT(e.errorMsg(), ::testing::StartsWith("[qalvo]addSector refused"));
        }
        // Compared after each case, so a refusal that had already changed the file would show.
        EXPECT_EQ(read(kCustomList), "Kept;600000.SH,1;\n");
    }
}

// A list that is there but cannot be read is not replaced by one holding only the new sector.
TEST_F(CustomSectors, AListThatCannotBeReadIsLeftAsItIs) {
    // Writing a file below the list's own path makes that path a folder: it exists, but cannot be
    // read as a list.
    write("datadir/Weight/customSectorWeightData.txt/inside", "kept");
    EXPECT_THROW(m_server->addSector("MySector", {"600000.SH"}, 0, 1, kdservice::ConnectionPtr()), utils::KDError);
    EXPECT_EQ(read("datadir/Weight/customSectorWeightData.txt/inside"), "kept");
}

TEST_F(CustomSectors, AWeightFolderThatCannotBeMadeFailsTheCall) {
    // A plain file takes the folder's name, so the folder cannot be created.
    write("datadir/Weight", "a file where the folder should be");
    EXPECT_THROW(m_server->addSector("MySector", {"600000.SH"}, 0, 1, kdservice::ConnectionPtr()), utils::KDError);
    EXPECT_EQ(read("datadir/Weight"), "a file where the folder should be");
}

TEST_F(CustomSectors, ConcurrentCallsLoseNoSector) {
    std::vector<std::thread> callers;
    // Each call adds its sector to the same list. If two calls read the old list before either
    // wrote, the later write would lose the other's sector.
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([this, i] {
            m_server->addSector("S" + std::to_string(i), {"600000.SH"}, 0, 1, kdservice::ConnectionPtr());
        });
    for (auto& caller : callers) caller.join();
    std::string expected;
    // Counting up gives the sorted order only while the numbers have one digit; "S10" would sort
    // before "S2".
    for (int i = 0; i < 8; ++i) expected += "S" + std::to_string(i) + ";600000.SH,1;\n";
    EXPECT_EQ(read(kCustomList), expected);
}

}  // namespace
}  // namespace tickhub_test
