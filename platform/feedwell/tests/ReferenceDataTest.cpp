// The data-source library's reference data: answered by the backend the host installs, and as an
// empty data source without one; the security-type test is the classifier's.
#include "feedwell/ReferenceData.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::vector<double>>;
using TextRows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

class OneTableBackend : public kolm::ReferenceBackend {
public:
    std::shared_ptr<kdservice::CInstrumentDetail> getInstrumentDetail(const std::string&, const std::string&) override {
        return nullptr;
    }
    // One default-made entry is enough, as the test looks at the number of entries and not at
    // their content.
    kolm::ETFDetailList getETFDetails() override { return {boost::make_shared<kdservice::ETFDetail>()}; }
    // Only table T of 600000.SH.
    bool getFinancialTable(const se::FinancialDataParam& param, kolm::FinancialTable& table) override {
        if (param.market != "SH" || param.code != "600000" || param.tableName != "T") return false;
        // The four parts are the column names, the rows of numbers, the text column names and the
        // rows of text. The test expects them back in the matching four outputs.
        table = {{"a"}, {{1.0}}, {"t"}, {{"x"}}};
        return true;
    }
    void getFinanceSeries(const std::string& table, const std::string& column, const std::string&, const std::string&,
                          kolm::FinanceSeries& series) override {
        // The key is made from the lengths of both names, so the test can tell that both arrived:
        // "T" and "FF" give 1 + 2 = 3.
        series[static_cast<int64_t>(table.size() + column.size())] = {1, 2.0};
    }
};

TEST(ReferenceData, WithoutABackendThereIsNothing) {
    // The backend is shared by the whole process, so the test clears it itself and does not depend
    // on which test ran before.
    kolm::installReferenceBackend(nullptr);
    EXPECT_FALSE(kolm::getCInstrumentDetailPtr("SH", "600000"));
    EXPECT_TRUE(kolm::getETFDetailStockList().empty());
    Names names{"kept"}, textNames;
    Rows rows;
    TextRows textRows;
    EXPECT_FALSE(kolm::getFinancialData({"SH", "600000", "T", 0, 1, ""}, names, rows, textNames, textRows));
    // A failed query must leave the caller's outputs alone, which is why one of them starts out
    // filled.
    EXPECT_EQ(names, Names{"kept"});
    kolm::FinanceSeries series;
    kolm::getFinanceData("T", "F", 0, "SH", "600000", series);
    EXPECT_TRUE(series.empty());
}

TEST(ReferenceData, TheInstalledBackendAnswersAndATableReplacesTheOutputs) {
    kolm::installReferenceBackend(std::make_shared<OneTableBackend>());
    EXPECT_EQ(kolm::getETFDetailStockList().size(), 1u);
    // All four outputs start with old content, so that appending instead of replacing would show.
    Names names{"old"}, textNames{"old"};
    Rows rows{{9.0}};
    TextRows textRows{{"old"}};
    ASSERT_TRUE(kolm::getFinancialData({"SH", "600000", "T", 0, 1, ""}, names, rows, textNames, textRows));
    EXPECT_EQ(names, Names{"a"});
    EXPECT_EQ(rows, Rows{{1.0}});
    EXPECT_EQ(textNames, Names{"t"});
    EXPECT_EQ(textRows, TextRows{{"x"}});
    // A table the backend lacks leaves them as they are.
    EXPECT_FALSE(kolm::getFinancialData({"SZ", "600000", "T", 0, 1, ""}, names, rows, textNames, textRows));
    EXPECT_EQ(names, Names{"a"});
    // Filled beforehand with an entry at 0: unlike a table, a series is merged into what the
    // caller already holds.
    kolm::FinanceSeries series{{0, {0, 0.0}}};
    kolm::getFinanceData("T", "FF", 0, "SH", "600000", series);
    EXPECT_EQ(series, (kolm::FinanceSeries{{0, {0, 0.0}}, {3, {1, 2.0}}}));  // added to what was there
    // Takes the backend away again, so that later tests in this process do not get its answers.
    kolm::installReferenceBackend(nullptr);
}

TEST(ReferenceData, TheSecurityTypeTestIsTheClassifiers) {
    auto& classifier = *utils::CSingletonT<kdservice::StockTypeCenter>::instance();
    // The rule covers codes of SH that begin with 60 and have four more characters. So 600000 has
    // the type 100003, 510050 does not match, and 100004 has no rule at all.
    ASSERT_TRUE(classifier.parse("market SH 0\nstock 100003 SH 60####\n").isSuccess());
    EXPECT_TRUE(kolm::isTypedStock(100003, "SH", "600000"));
    EXPECT_FALSE(kolm::isTypedStock(100003, "SH", "510050"));
    EXPECT_FALSE(kolm::isTypedStock(100004, "SH", "600000"));
    classifier.parse("");
}

}  // namespace
