// The index-data and formula samples that hostsim loads into the index-data and formula libraries.
#include "SampleFormulas.h"
#include "SampleIndexData.h"
#include "TempFolder.h"
#include "utils/DateTime.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace host {
namespace {

const char* const kIndexHeader = "name,stock,period,time,value,rank\n";
const char* const kFormulaHeader = "name,id,outputs\n";

TEST(SampleFormulaData, IndexPointsInFileOrder) {
    TempFolder folder;
    // The first row ends in CRLF and an empty line follows it. Neither may disturb the result: the
    // rank must still read as 3, and the empty line must not become a point or an error.
    const std::string path = folder.write(
        "values.csv", std::string(kIndexHeader) + "X,SH600000,86400000,20250102,1.5,3\r\n\nX,SZ000001,60000,20250102 093100,-2,0\n");
    std::vector<se::IndexData::Point> points;
    std::string error;
    ASSERT_TRUE(readSampleIndexData(path, points, error)) << error;
    // Fatal, because the checks below index the vector.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].name, "X");
    EXPECT_EQ(points[0].stockCode, "SH600000");
    EXPECT_EQ(points[0].periodMs, 86400000);
    // A date without a time of day means midnight.
    EXPECT_EQ(points[0].timetag, utils::timeToMilliseconds(20250102, 0));
    EXPECT_EQ(points[0].value, 1.5);
    EXPECT_EQ(points[0].rank, 3);
    EXPECT_EQ(points[1].stockCode, "SZ000001");
    // The file's 093100 is written 93100 here, since a leading zero would make the C++ literal
    // octal.
    EXPECT_EQ(points[1].timetag, utils::timeToMilliseconds(20250102, 93100));
    EXPECT_EQ(points[1].value, -2.0);
}

TEST(SampleFormulaData, FormulasWithTheirAverages) {
    TempFolder folder;
    // Outputs are separated by a bar, each as name=MA(bars), so this row gives ma1 with 5 bars and
    // ma2 with 10.
    const std::string path = folder.write("formulas.csv", std::string(kFormulaHeader) + "MA,ma_id,ma1=MA(5)|ma2=MA(10)\n");
    std::vector<se::FormulaDefinition> formulas;
    std::string error;
    ASSERT_TRUE(readSampleFormulas(path, formulas, error)) << error;
    ASSERT_EQ(formulas.size(), 1u);
    EXPECT_EQ(formulas[0].name, "MA");
    EXPECT_EQ(formulas[0].id, "ma_id");
    ASSERT_EQ(formulas[0].outputs.size(), 2u);
    EXPECT_EQ(formulas[0].outputs[1].name, "ma2");
    EXPECT_EQ(formulas[0].outputs[1].bars, 10);
}

// A line that breaks the format is reported with its line, and nothing of the file is kept.
TEST(SampleFormulaData, MalformedLinesAreReportedAndChangeNothing) {
    TempFolder folder;
    const struct {
        // Chooses the reader for the case: true for formulas, false for index data.
        bool formulas;
        std::string content;
        // The start of the message right after the path. Only the part up to the broken rule is
        // compared, so the rest of the wording may change.
        const char* error;
    } cases[] = {
        {false, "name,stock,time,value\n", " line 1: the header must be \"name,stock,period,time,value,rank\""},
        {false, std::string(kIndexHeader) + "X,SH600000,86400000,2025-01-02,1,1\n", " line 2: the time must be"},
        {false, std::string(kIndexHeader) + "X,SH600000,daily,20250102,1,1\n", " line 2: the period must be"},
        {false, std::string(kIndexHeader) + "X,SH600000,86400000,20250102,one,1\n", " line 2: the value must be"},
        {false, std::string(kIndexHeader) + "X,SH600000,86400000,20250102,1,1.5\n", " line 2: the rank must be"},
        {true, std::string(kFormulaHeader) + "MA,ma_id,ma1=EMA(5)\n", " line 2: an output must be"},
        {true, std::string(kFormulaHeader) + "MA,ma_id,ma1=MA(0)\n", " line 2: an output must be"},
        {true, std::string(kFormulaHeader) + "MA,ma_id,=MA(3)\n", " line 2: an output must be"},
        {true, std::string(kFormulaHeader) + "MA,ma_id,ma1=MA(3)|\n", " line 2: an output must be"},
        {true, std::string(kFormulaHeader) + "MA,,ma1=MA(3)\n", " line 2: field 2 is empty"},
    };
    for (const auto& c : cases) {
        // Each case writes its content under the same name, so only the content differs between
        // cases.
        const std::string path = folder.write("bad.csv", c.content);
        std::string error;
        // Each vector starts with one default element. A reader that cleared it or appended rows
        // before failing would change the size from 1.
        std::vector<se::IndexData::Point> points{{}};
        std::vector<se::FormulaDefinition> formulas{{}};
        const bool read = c.formulas ? readSampleFormulas(path, formulas, error) : readSampleIndexData(path, points, error);
        EXPECT_FALSE(read) << c.content;
        // Path and fragment are searched as one string, so the line number must directly follow
        // the path.
        EXPECT_NE(error.find(path + c.error), std::string::npos) << error;
        EXPECT_EQ(points.size(), 1u);
        EXPECT_EQ(formulas.size(), 1u);
    }
}

// The shipped samples read cleanly.
TEST(SampleFormulaData, ShippedSamplesRead) {
    // The folder comes from a macro that the build must define, so this test does not depend on
    // the working directory.
    const std::filesystem::path samples = KD_SAMPLES_FOLDER;
    std::vector<se::IndexData::Point> points;
    std::vector<se::FormulaDefinition> formulas;
    std::string error;
    EXPECT_TRUE(readSampleIndexData((samples / "indexdata" / "values.csv").string(), points, error)) << error;
    EXPECT_TRUE(readSampleFormulas((samples / "formulas" / "formulas.csv").string(), formulas, error)) << error;
    EXPECT_FALSE(points.empty());
    EXPECT_FALSE(formulas.empty());
}

}  // namespace
}  // namespace host
