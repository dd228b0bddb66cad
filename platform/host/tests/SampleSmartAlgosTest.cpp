// The smart-algorithm samples and the hook that answers with them.
#include "SampleSmartAlgos.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Installs the algorithms read from the samples folder, then asks through the static hook, first
// for TWAP by name and then with an empty list, which answers with 2 algorithms where the name
// gave 1.
TEST(SampleSmartAlgos, TheHookAnswersTheAlgorithmsAsked) {
    std::vector<std::string> errors;
    host::installSmartAlgos(host::readSampleSmartAlgos(KD_SAMPLES_FOLDER, errors));
    ASSERT_TRUE(errors.empty()) << errors.front();
    se::FormulaEnv::SmartAlgoParams asked;
    se::FormulaEnv::s_fGetSmartAlgoParam({"TWAP"}, asked);
    ASSERT_EQ(asked.size(), 1u);
    // The fatal size checks around this line come first because begin() and twap[1] need those
    // entries to exist.
    const auto& twap = asked.begin()->second;
    ASSERT_EQ(twap.size(), 2u);
    EXPECT_EQ(twap[1]->m_nDataType, 5);
    EXPECT_EQ(twap[1]->text("enumName"), "限价|市价");
    EXPECT_EQ(twap[1]->text("unit"), "");
    se::FormulaEnv::SmartAlgoParams all;
    se::FormulaEnv::s_fGetSmartAlgoParam({}, all);
    EXPECT_EQ(all.size(), 2u);
    // The hook is static and would outlast this test, so it is emptied again here.
    host::uninstallSmartAlgos();
    EXPECT_FALSE(se::FormulaEnv::s_fGetSmartAlgoParam);
}

TEST(SampleSmartAlgos, AFileThatCannotBeUsedGivesNone) {
    TempFolder folder;
    std::vector<std::string> errors;
    EXPECT_TRUE(host::readSampleSmartAlgos(folder.path(), errors).empty());  // no file: none, no error
    EXPECT_TRUE(errors.empty());
    std::filesystem::create_directory(folder.path("smartalgos"));
    folder.write("smartalgos/parameters.csv",
                 "algorithm,variant,paramId,dataType,name,key,valueRange,defaultValue,enumName,enumValue,unit,"
                 "valueRangByName,defaultValueByName\nVWAP,s,1,1,a,,,,,,,,\nVWAP,s,x,1,b,,,,,,,,\n");
    EXPECT_TRUE(host::readSampleSmartAlgos(folder.path(), errors).empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("line 3"), std::string::npos) << errors[0];
}

}  // namespace
