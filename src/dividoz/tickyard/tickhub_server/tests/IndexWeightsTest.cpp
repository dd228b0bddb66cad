// The index weights: the weight list's line of the index, then its member file with weights,
// whose weights replace the list's.
#include "ApiServerFixture.h"
#include "SectorDataFixture.h"
#include "utils/FileHelper.h"
#include "utils/LogCapture.h"

#include <bson/Json.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace tickhub_test {
namespace {

using ::testing::IsEmpty;
using Weights = std::map<std::string, double>;

// Relative like the sector paths: the fixture's write() takes it as it is, while the RPC test puts
// its own working folder in front.
constexpr const char* kWeightList = "datadir/Weight/sectorWeightData.txt";

class IndexWeights : public SectorDataFixture {};

TEST_F(IndexWeights, TheListLineThenTheMemberFileKeyedByMarketAndCode) {
    // An item is either market,code,weight or code.market,weight. The tail "lonely;;" leaves one
    // entry with an empty key and weight 0. The second SH000300 line is not read, since 601988 is
    // absent from the result: the first matching line counts.
    write(kWeightList, "SH000016;SH,601398,0.1;\nSH000300;SH,600000,0.52;000001.SZ,0.48;lonely;;\nSH000300;SH,601988,9;\n");
    EXPECT_EQ(weights("000300.SH"), (Weights{{"600000.SH", 0.52}, {"000001.SZ", 0.48}, {"", 0.0}}));
    write("datadir/Sector/SH000300", "600000|0.53.SH,601988|0.2.SH");
    // The two sources are merged: 600000.SH goes from 0.52 to 0.53, 601988.SH is added, and
    // 000001.SZ keeps the weight of the list.
    EXPECT_EQ(weights("000300.SH"), (Weights{{"600000.SH", 0.53}, {"000001.SZ", 0.48}, {"", 0.0}, {"601988.SH", 0.2}}));
    EXPECT_EQ(weights("SH000300"), weights("000300.SH"));
}

TEST_F(IndexWeights, WithoutTheWeightListTheNameIsNotRewritten) {
    // With no list file, 000300.SH is not turned into SH000300, so this member file is not found;
    // the one named exactly as asked is.
    write("datadir/Sector/SH000300", "600000|0.53.SH");
    EXPECT_THAT(weights("000300.SH"), IsEmpty());
    write("datadir/Sector/000300.SH", "000001|0.4.SZ");
    EXPECT_EQ(weights("000300.SH"), (Weights{{"000001.SZ", 0.4}}));
}

TEST_F(IndexWeights, AMemberFileWithoutWeightsIsPassedOver) {
    // Even an empty list file is enough for the name to be rewritten to SH000905.
    write(kWeightList, "");
    write("datadir/Sector/SH000905", "600000.SH,000001.SZ");
    EXPECT_THAT(weights("000905.SH"), IsEmpty());
    // The search goes on past the file without weights and takes this one from a deeper folder.
    write("datadir/Sector/Temple/Group/SH000905", "600000|0.7.SH");
    EXPECT_EQ(weights("000905.SH"), (Weights{{"600000.SH", 0.7}}));
}

TEST_F(IndexWeights, WeightsThatAreNoNumbersAndItemsThatCannotBeCutAreSkipped) {
    // The three bad numbers are "heavy", the empty weight of 600004.SH and the "x" in the member
    // file. The two items that cannot be cut are "601988|3SH", which has no dot, and the empty one
    // between the commas.
    write(kWeightList, "SH000300;SH,600000,heavy;000001.SZ,0.48;600004.SH,;\n");
    write("datadir/Sector/SH000300", "601398|x.SH,601988|3SH,,601288|0.1.SH");
    utils::ScopedLogCapture log;
    EXPECT_EQ(weights("000300.SH"), (Weights{{"000001.SZ", 0.48}, {"601288.SH", 0.1}}));
    EXPECT_EQ(log.matching("is not a number, skipped").size(), 3u);
    EXPECT_EQ(log.matching("is not CODE|weight.MARKET, skipped").size(), 2u);
}

class IndexWeightsOverRpc : public ApiServerFixture {};

// Codes ascending, each followed by its weight.
TEST_F(IndexWeightsOverRpc, TheReplyAlternatesCodeAndWeight) {
    // The folder with its settings and the weight file are prepared before the server is started.
    WorkingFolder folder("[rpc]\nauth=0\n");
    std::filesystem::create_directories(folder.bin() + "/../datadir/Weight");
    ASSERT_TRUE(utils::FileHelper::write(folder.bin() + "/../" + kWeightList,
                                         "SH000300;SH,600000,0.52;SZ,000001,0.48;\n"));
    startQuoteServer("hov");
    // The list names 600000 first, but the reply starts with 000001.SZ, as the pairs are sorted by
    // the full code.
    EXPECT_TRUE(sameBytes(call("getWeightInIndex", bson::fromjson(R"({"indexCode": "000300.SH"})")),
                          bson::fromjson(R"({"status": 0, "params": {"result": ["000001.SZ", 0.48, "600000.SH", 0.52]}})")));
    EXPECT_TRUE(sameBytes(call("addSector", bson::fromjson(R"({"sectorName": "A;B", "stockList": []})")),
                          bson::fromjson(R"({"status": 1, "params": {"error": "[qalvo]addSector refused: the sector )"
                                         R"(name holds a line end, \";\", \",\" or NUL", "code": 300000}})")));
}

}  // namespace
}  // namespace tickhub_test
