// The ETF samples and the data-source reference data the host stand-in makes of the samples.
#include "SampleEtfs.h"
#include "SampleReferenceBackend.h"
#include "SampleSeries.h"
#include "TempFolder.h"
#include "corerecs/InstrumentDetail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace host {
namespace {

const std::string kFundsHeader =
    "market,code,cashBalance,maxCashRatio,reportUnit,navPerCU,nav,ecc,needPublish,enableCreation,enableRedemption,"
    "creationLimit,redemptionLimit,type,tradingDay,preTradingDay\n";
const std::string kComponentsHeader =
    "market,code,componentMarket,componentCode,componentVolume,replaceFlag,replaceRatio,replaceBalance\n";
// The creation limit of 3000000000 exceeds a 32-bit int, so it checks that the field is read in 64
// bits. Creation is enabled and redemption is not, which would expose the two flags being swapped.
const std::string kFund = "SH,510050,1.5,0.5,900000,2.5,3.1,4.5,1,1,0,3000000000,7,1,20251219,20251218\n";

TEST(SampleEtfs, FundsWithTheirComponentsInFileOrder) {
    TempFolder folder;
    // The etfs subfolder has to exist before the two files are written into it.
    std::filesystem::create_directory(folder.path("etfs"));
    folder.write("etfs/funds.csv", kFundsHeader + kFund + "SZ,510050,0,0,1,0,0,0,0,0,0,0,0,0,0,0\n");
    // The first row ends in CR LF and the second in LF alone. A carriage return left on the last
    // field would spoil 10.5, the replaceBalance checked below. The SZ component comes first, so
    // sorting by market would show as well.
    folder.write("etfs/components.csv",
                 kComponentsHeader + "SH,510050,SZ,000001,300,2,0,10.5\r\nSH,510050,SH,600000,100,1,0.1,0\n");
    std::vector<kdservice::ETFDetail> etfs;
    std::vector<std::string> errors;
    readSampleEtfs(folder.path(), etfs, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(etfs.size(), 2u);
    const kdservice::ETFDetail& fund = etfs[0];
    EXPECT_EQ(fund.etfExchID, "SH");
    EXPECT_EQ(fund.cashBalance, 1.5);
    EXPECT_EQ(fund.reportUnit, 900000);
    EXPECT_EQ(fund.enableRedemption, 0);
    EXPECT_EQ(fund.creationLimit, 3000000000LL);
    EXPECT_EQ(fund.preTradingDay, 20251218);
    ASSERT_EQ(fund.components.size(), 2u);
    EXPECT_EQ(fund.components[0]->componentCode, "000001");
    EXPECT_EQ(fund.components[0]->ReplaceBalance, 10.5);
    EXPECT_EQ(fund.components[1]->componentExchID, "SH");
    EXPECT_TRUE(etfs[1].components.empty());  // the same code on another market has its own list
}

TEST(SampleEtfs, AFileThatBreaksTheFormatIsReportedAndNoFundIsServed) {
    // Each case breaks a single rule in otherwise valid files, so exactly one error is due. Fields
    // are counted from 1: 1.5 stands in componentVolume, the fifth, and x in creationLimit, the
    // twelfth.
    const struct {
        const char* what;
        std::string funds;
        std::string components;
        const char* error;
    } cases[] = {
        {"a volume that is no whole number", kFundsHeader + kFund, kComponentsHeader + "SH,510050,SH,600000,1.5,1,0,0\n",
         "components.csv line 2: field 5 \"1.5\" is not a number of its kind"},
        {"a component of an unlisted fund", kFundsHeader + kFund, kComponentsHeader + "SH,510300,SH,600000,1,1,0,0\n",
         "components.csv line 2: the fund 510300.SH is not in funds.csv"},
        {"a limit that is no number", kFundsHeader + "SH,510050,1,0,1,0,0,0,0,0,0,x,0,0,0,0\n", kComponentsHeader,
         "funds.csv line 2: field 12 \"x\" is not a number of its kind"},
        {"a missing field", kFundsHeader + "SH,510050,1\n", kComponentsHeader, "funds.csv line 2: 16 fields expected, 3 found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::filesystem::create_directory(folder.path("etfs"));
        folder.write("etfs/funds.csv", c.funds);
        folder.write("etfs/components.csv", c.components);
        // Starts with one entry, so the size check at the end tells a list left alone from one
        // that was cleared or partly filled.
        std::vector<kdservice::ETFDetail> etfs(1);
        std::vector<std::string> errors;
        readSampleEtfs(folder.path(), etfs, errors);
        ASSERT_EQ(errors.size(), 1u);
        // Looks for the message inside the error, so any text around it does not matter.
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        EXPECT_EQ(etfs.size(), 1u);  // unchanged
    }
}

// Entries are report time, announcement time and value. Revenue exists for period 200 alone, which
// leaves a gap in 300, and the Balance table and second code are there to reveal values leaking in
// from elsewhere.
SampleFinancials sampleFinancials() {
    SampleFinancials values;
    values[{"SH", "600000", "Income", "net_profit"}] = {{100, 110, 1.0}, {200, 220, 2.0}, {300, 330, 3.0}};
    values[{"SH", "600000", "Income", "revenue"}] = {{200, 220, 20.0}};
    values[{"SH", "600000", "Balance", "total_assets"}] = {{100, 110, 9.0}};
    values[{"SH", "600001", "Income", "net_profit"}] = {{100, 110, 5.0}};
    return values;
}

TEST(SampleReferenceBackend, ATableHasOneRowPerReportPeriodOfTheRange) {
    SampleReferenceBackend backend({}, {}, sampleFinancials());
    kolm::FinancialTable table;
    // With report_time the range 150 to 300 applies to report periods, the end included: 200 and
    // 300 stay, 100 drops out. The row columns are the two times followed by the fields of the
    // table.
    ASSERT_TRUE(backend.getFinancialTable({"SH", "600000", "Income", 150, 300, "report_time"}, table));
    EXPECT_EQ(table.numericNames, (std::vector<std::string>{"reportTime", "announceTime", "net_profit", "revenue"}));
    ASSERT_EQ(table.numericRows.size(), 2u);
    EXPECT_EQ(table.numericRows[0], (std::vector<double>{200, 220, 2.0, 20.0}));
    // This row is checked by element because its last value is NaN, which is unequal even to
    // itself, so comparing whole vectors would fail.
    ASSERT_EQ(table.numericRows[1].size(), 4u);
    EXPECT_EQ(table.numericRows[1][2], 3.0);
    EXPECT_TRUE(std::isnan(table.numericRows[1][3]));  // no revenue in that period
    EXPECT_TRUE(table.textNames.empty());

    // By announcement time, 220 and 330 are in the range 150..300 only as 220.
    ASSERT_TRUE(backend.getFinancialTable({"SH", "600000", "Income", 150, 300, ""}, table));
    // The same table object held two rows before, so a size of one also shows that its contents
    // are replaced.
    ASSERT_EQ(table.numericRows.size(), 1u);
    EXPECT_EQ(table.numericRows[0][0], 200);

    // A table or market without values is reported by returning false.
    EXPECT_FALSE(backend.getFinancialTable({"SH", "600000", "Cash", 0, 1000, ""}, table));
    EXPECT_FALSE(backend.getFinancialTable({"SZ", "600000", "Income", 0, 1000, ""}, table));
}

TEST(SampleReferenceBackend, FieldSeriesInstrumentsAndEtfsOfTheSamples) {
    kdservice::ETFDetail fund;
    fund.etfCode = "510050";
    fund.etfExchID = "SH";
    SampleInstrument stock("600000", 100, 0.01);
    stock.name = "Alpha";
    SampleReferenceBackend backend({{"SH", {{"600000", stock}}}}, {fund}, sampleFinancials());

    kolm::FinanceSeries series;
    backend.getFinanceSeries("Income", "net_profit", "SH", "600000", series);
    // Keyed by report period, with the announcement time and value as a pair, as in the sample
    // entries.
    EXPECT_EQ(series, (kolm::FinanceSeries{{100, {110, 1.0}}, {200, {220, 2.0}}, {300, {330, 3.0}}}));

    const auto detail = backend.getInstrumentDetail("SH", "600000");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->InstrumentName, "Alpha");
    EXPECT_EQ(detail->m_dPriceTick, 0.01);
    // The code alone is not enough; the market has to match too.
    EXPECT_FALSE(backend.getInstrumentDetail("SZ", "600000"));

    const kolm::ETFDetailList etfs = backend.getETFDetails();
    ASSERT_EQ(etfs.size(), 1u);
    etfs[0]->nav = 9;  // a copy: the next call gives the sample again
    EXPECT_EQ(backend.getETFDetails()[0]->nav, 0);
}

}  // namespace
}  // namespace host
