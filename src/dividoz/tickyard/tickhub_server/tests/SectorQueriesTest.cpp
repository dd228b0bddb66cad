// The sector queries: sector names, the members of a sector, market or index from the data source,
// the list files and the member files, and the members of an industry.
#include "SectorDataFixture.h"
#include "corerecs/InstrumentDetail.h"
#include "quoter/IQuoteSub.h"
#include "utils/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tickhub_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Texts = std::vector<std::string>;

class SectorQueries : public SectorDataFixture {};

TEST_F(SectorQueries, SectorListHoldsTheListedNamesThenTheFolderFiles) {
    write("datadir/Weight/systemSectorWeightData.txt", "沪深A股;600000.SH,1;\n;nameless,1;\n\nSH000300;SH,600000,0.5;\n");
    write("datadir/Weight/customSectorWeightData.txt", "我的板块;600000.SH,1;\n沪深A股;000001.SZ,1;\n");
    write("datadir/Sector/Direct", "600000.SH");
    write("datadir/Sector/Group/Inner", "600000.SH");
    write("datadir/Sector/Temple/InTemple", "600000.SH");
    write("datadir/Sector/Temple/系统/History", "ag2012.SF");
    write("datadir/Sector/Group/Deeper/TooDeep", "600000.SH");
    const Texts names = sectorList();
    ASSERT_GE(names.size(), 4u);
    // The list files in file order, a name of both lists twice.
    EXPECT_THAT(Texts(names.begin(), names.begin() + 4), ElementsAre("沪深A股", "SH000300", "我的板块", "沪深A股"));
    // The folders in listing order: a file directly in Temple comes with the sector folder's
    // subfolders and again with Temple; two levels down is not listed.
    EXPECT_THAT(Texts(names.begin() + 4, names.end()),
                UnorderedElementsAre("Direct", "Inner", "InTemple", "InTemple", "History"));
}

TEST_F(SectorQueries, MissingFoldersOrAFolderThatIsAFileListNothing) {
    EXPECT_THAT(sectorList(), IsEmpty());
    write("datadir/Sector", "a file, not a folder");
    EXPECT_THAT(sectorList(), IsEmpty());
}

TEST_F(SectorQueries, TheMarketListWinsThenTheDataSourceSector) {
    m_backend->m_markets["SH"] = {contract("SH", "600000"), nullptr, contract("SH", "600004")};
    m_backend->m_sectors["SH"] = {"000001.SZ"};
    m_backend->m_sectors["上证50"] = {"600000.SH", "601398.SH"};
    write("datadir/Weight/systemSectorWeightData.txt", "SH;000002.SZ,1;\n上证50;000002.SZ,1;\n");
    EXPECT_THAT(stockList("SH"), ElementsAre("600000.SH", "600004.SH"));
    EXPECT_THAT(stockList("上证50"), ElementsAre("600000.SH", "601398.SH"));
    EXPECT_THAT(m_backend->calls(), ElementsAre("getStockListByMarket SH", "getStockListByMarket 上证50",
                                                "getSectorStockList 上证50 false"));
}

TEST_F(SectorQueries, ListFilesInOrderWithTheIndexKeyedByMarketAndCode) {
    write("datadir/Weight/systemSectorWeightData.txt", "Both;600000.SH,1;\nEmpty;;\n");
    write("datadir/Weight/customSectorWeightData.txt", "Both;000001.SZ,1;\nEmpty;000002.SZ,1;\n");
    write("datadir/Weight/sectorWeightData.txt", "SH000300;SH,600000,0.52;000001.SZ,0.48;lonely;;\n");
    write("datadir/Sector/000300.SH", "999999.SH");
    EXPECT_THAT(stockList("Both"), ElementsAre("600000.SH"));
    // A line without members lets the next file answer.
    EXPECT_THAT(stockList("Empty"), ElementsAre("000002.SZ"));
    // Market, code and weight; code with market and weight; a member without "," is the empty code.
    EXPECT_THAT(stockList("000300.SH"), ElementsAre("600000.SH", "000001.SZ", ""));
    EXPECT_THAT(stockList("SH000300"), ElementsAre("600000.SH", "000001.SZ", ""));
}

TEST_F(SectorQueries, MemberFilesWithAndWithoutWeights) {
    write("datadir/Sector/SH000016", "600000|12.5.SH,601398|7.SH");
    write("datadir/Sector/Group/Plain", "600000.SH,,000001.SZ");
    write("datadir/Sector/Temple/系统/History", "ag2012.SF,IF2012.IF");
    write("datadir/Sector/Temple/Templed", "000001.SZ");
    // 000016.SH is looked up as SH000016.
    EXPECT_THAT(stockList("000016.SH"), ElementsAre("600000.SH", "601398.SH"));
    EXPECT_THAT(stockList("Plain"), ElementsAre("600000.SH", "", "000001.SZ"));
    EXPECT_THAT(stockList("History"), ElementsAre("ag2012.SF", "IF2012.IF"));
    EXPECT_THAT(stockList("Templed"), ElementsAre("000001.SZ"));
    EXPECT_THAT(stockList("Unknown"), IsEmpty());
}

TEST_F(SectorQueries, AWeightedMemberThatCannotBeCutIsSkippedWithAWarning) {
    write("datadir/Sector/Mixed", "600000|1.SH,,000001.SZ,601398|2SH,601988|3.SH");
    utils::ScopedLogCapture log;
    EXPECT_THAT(stockList("Mixed"), ElementsAre("600000.SH", "601988.SH"));
    EXPECT_EQ(log.matching("is not CODE|weight.MARKET, skipped").size(), 3u);
}

// A name that is not one plain file name opens no member file, even where one would be found.
TEST_F(SectorQueries, ANameThatIsNoPlainFileNameOpensNoMemberFile) {
    write("datadir/x", "600000.SH");
    write("datadir/Sector/a", "a plain file: its entry makes the candidate Sector/a/b");
    write("datadir/Sector/Temple/a/b", "600000.SH");
    for (const char* name : {"../x", "a/b", "..", ".", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(stockList(name), IsEmpty());
    }
    EXPECT_THAT(stockList(std::string("x\0y", 3)), IsEmpty());
}

TEST_F(SectorQueries, RealtimeMakesNoDifference) {
    write("datadir/Sector/Plain", "600000.SH");
    for (int realtime : {0, 1, 2147483647}) {
        Texts result;
        EXPECT_TRUE(m_server->getStockListInSector("Plain", realtime, result, 1, kdservice::ConnectionPtr()));
        EXPECT_THAT(result, ElementsAre("600000.SH"));
    }
}

class IndustrySource : public quoter::IQuoteSub {
public:
    std::map<std::string, std::vector<std::string>> getIndustryStocks() override {
        return {{"银行", {"SH600000", "SZ000001"}}, {"短码", {"SH600000", "S", "", "SZ000002"}}};
    }
    std::string getMainContract(const std::string&, const std::string& code) override { return code; }
    int getCustomPeriodCount(const std::string&) override { return 1; }
};

TEST_F(SectorQueries, IndustryMembersAreWrittenCodeDotMarket) {
    Texts result;
    EXPECT_TRUE(m_server->getIndustry("银行", result, 1, kdservice::ConnectionPtr()));
    EXPECT_THAT(result, IsEmpty());  // no quote source yet
    m_server->setQuoteSubscriber(std::make_shared<IndustrySource>());
    EXPECT_TRUE(m_server->getIndustry("银行", result, 1, kdservice::ConnectionPtr()));
    EXPECT_THAT(result, ElementsAre("600000.SH", "000001.SZ"));
    result.clear();
    EXPECT_TRUE(m_server->getIndustry("不存在", result, 1, kdservice::ConnectionPtr()));
    EXPECT_THAT(result, IsEmpty());
    utils::ScopedLogCapture log;
    EXPECT_TRUE(m_server->getIndustry("短码", result, 1, kdservice::ConnectionPtr()));
    EXPECT_THAT(result, ElementsAre("600000.SH", "000002.SZ"));
    EXPECT_EQ(log.matching("has no market, skipped").size(), 2u);
}

TEST_F(SectorQueries, TheDownloadsRunBeforeTheAnswer) {
    EXPECT_TRUE(m_server->downAllSectorData(1, kdservice::ConnectionPtr()));
    EXPECT_TRUE(m_server->downIndexWeight(1, kdservice::ConnectionPtr()));
    EXPECT_THAT(m_backend->calls(), ElementsAre("downAllSectorData", "downSectorStock null none"));
}

}  // namespace
}  // namespace tickhub_test
