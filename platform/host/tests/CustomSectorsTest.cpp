// The host's custom sectors as text files, reached through the formula library's sector hooks.
#include "CustomSectors.h"
#include "TempFolder.h"
#include "exprkit/SectorHooks.h"
#include "utils/FileHelper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <memory>

namespace host {
namespace {

using Texts = std::vector<std::string>;

// Goes through the library's global hooks, not the object, so it also shows that install()
// connects them to this folder.
TEST(CustomSectors, SectorsKeepTheirStocksInTheirFiles) {
    TempFolder folder;
    const auto sectors = std::make_shared<CustomSectors>(folder.path("sectors"));
    sectors->install();
    EXPECT_TRUE(se::s_addStockToSector("mine", "600000.SH")) << "a missing sector is created";
    EXPECT_TRUE(se::s_addStockToSector("mine", "000001.SZ"));
    // Adding a stock twice succeeds but writes no second line, as the file's content below
    // confirms.
    EXPECT_TRUE(se::s_addStockToSector("mine", "600000.SH")) << "held already";
    std::string content;
    ASSERT_TRUE(utils::FileHelper::open(folder.path("sectors/mine"), content));
    // One stock per line in the order added, each line ended, with no sorting: 600000.SH stays
    // ahead of 000001.SZ.
    EXPECT_EQ(content, "600000.SH\n000001.SZ\n");
    Texts stocks;
    EXPECT_TRUE(se::s_getStockListFromSector("mine", stocks));
    EXPECT_EQ(stocks, (Texts{"600000.SH", "000001.SZ"}));
    EXPECT_TRUE(se::s_removeStockFromSector("mine", "600000.SH"));
    EXPECT_FALSE(se::s_removeStockFromSector("other", "600000.SH"));
    // Given as B, A and read back at the end as A, B: a reset sorts its stocks, while adding keeps
    // their order.
    EXPECT_TRUE(se::s_resetSectorStockList("reset", {"B", "A"}));
    EXPECT_EQ(se::s_createSector("empty", "", false), "empty");
    EXPECT_EQ(se::s_createSectorFolder("group", "", false), "group");
    Texts folders, names;
    // The empty name stands for the top level. Folders and sectors come back apart, and the
    // sectors by name, not in the order they were made.
    EXPECT_TRUE(se::s_getSectorList("", folders, names));
    EXPECT_EQ(folders, (Texts{"group"}));
    EXPECT_EQ(names, (Texts{"empty", "mine", "reset"}));
    stocks.clear();
    EXPECT_TRUE(se::s_getStockListFromSector("mine", stocks));
    EXPECT_EQ(stocks, (Texts{"000001.SZ"}));
    EXPECT_FALSE(se::s_getStockListFromSector("nosuch", stocks));
    // The hooks are global to the process, so leaving them set would carry this folder into later
    // tests.
    CustomSectors::uninstall();
    EXPECT_FALSE(se::s_addStockToSector);
    // A new instance on the same folder finds what the first one kept.
    CustomSectors again(folder.path("sectors"));
    stocks.clear();
    EXPECT_TRUE(again.stocks("reset", stocks));
    EXPECT_EQ(stocks, (Texts{"A", "B"}));
}

// Names that are not plain file names never reach the file system, nor stocks that would break a line.
TEST(CustomSectors, NamesOutsideTheFolderAreRefused) {
    TempFolder folder;
    CustomSectors sectors(folder.path("sectors"));
    // The last name is built with its length, since the literal alone would end at the zero byte
    // and become the valid name "a".
    const std::vector<std::string> names{"", ".", "..", "/", "\\", "../x", "a/b", "a\\b", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        EXPECT_EQ(sectors.createSector(name), "") << name;
        EXPECT_EQ(sectors.createSectorFolder(name), "") << name;
        EXPECT_FALSE(sectors.addStock(name, "600000.SH")) << name;
        EXPECT_FALSE(sectors.resetStocks(name, {"600000.SH"})) << name;
        Texts stocks, folders;
        EXPECT_FALSE(sectors.stocks(name, stocks)) << name;
        // An empty name is left out here because list() takes it as the top level.
        if (!name.empty()) EXPECT_FALSE(sectors.list(name, folders, stocks)) << name;
    }
    // With one stock to a line, this text would be read back as two stocks.
    EXPECT_FALSE(sectors.addStock("mine", "600000.SH\n000001.SZ"));
    EXPECT_FALSE(sectors.resetStocks("mine", {"a\rb"}));
    // Constructing CustomSectors does not create the folder, so its absence shows that every
    // refused call stopped before writing.
    EXPECT_FALSE(std::filesystem::exists(folder.path("sectors"))) << "nothing was written";
}

}  // namespace
}  // namespace host
