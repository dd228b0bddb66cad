/*
 * Kills child processes on purpose and checks what the crash handler leaves behind. The fixture
 * first moves into a temporary folder, which the forked child inherits, so the relative "dumps"
 * names the same place in both processes. Memory changed in the child is lost to the parent: the
 * ending signal and the report files are all a test can check.
 */
#include "CrashReport.h"

#include "TempFolder.h"
#include "utils/FileHelper.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Each fault runs in a forked child process (a death test) inside a fresh folder; the parent then
// reads the folder's "dumps".
class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The "fast" style forks and runs the statement directly, without starting the test
        // program anew, so the child keeps the folder set below.
        GTEST_FLAG_SET(death_test_style, "fast");
        m_previousFolder = fs::current_path();
        fs::current_path(m_tree.path());
    }
    void TearDown() override { fs::current_path(m_previousFolder); }

    // The texts of the reports in dumps/.
    std::vector<std::string> reports() const {
        std::vector<std::string> texts;
        // Without the folder the list is empty and the size check fails, where directory_iterator
        // would throw.
        if (!fs::exists(m_tree.path("dumps"))) return texts;
        for (const auto& entry : fs::directory_iterator(m_tree.path("dumps"))) {
            std::string text;
            utils::FileHelper::open(entry.path().string(), text);
            texts.push_back(entry.path().filename().string() + "\n" + text);
        }
        return texts;
    }

    TempFolder m_tree;
    fs::path m_previousFolder;
};

[[noreturn]] void throwUncaught() { throw std::runtime_error("nobody catches this"); }

TEST_F(CrashReportTest, ASegmentationFaultLeavesOneReportAndEndsBySigsegv) {
    EXPECT_EXIT(
        {
            broker::installCrashHandler("dumps");
            raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const auto texts = reports();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("SIGSEGV (signal 11)\npid: "), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(" UTC\nbacktrace:\n"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("tradegate_tests"), std::string::npos) << "the frames name the program: " << texts[0];
}

TEST_F(CrashReportTest, AnUncaughtExceptionIsReportedAsTerminateAndEndsBySigabrt) {
    EXPECT_EXIT(
        {
            broker::installCrashHandler("dumps");
            // Uncaught on a thread of its own: the thread's entry ends in std::terminate.
            std::thread(throwUncaught).join();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const auto texts = reports();
    ASSERT_EQ(texts.size(), 1u) << "the abort after the report writes no second one";
    EXPECT_NE(texts[0].find("terminate\npid: "), std::string::npos) << texts[0];
    // This is the mangled name of std::runtime_error: St stands for std, 13 is the length of
    // "runtime_error".
    EXPECT_NE(texts[0].find("detail: St13runtime_error"), std::string::npos) << texts[0];
}

}  // namespace
