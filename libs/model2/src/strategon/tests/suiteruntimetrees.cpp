// Every suite of an engine test program runs in a runtime tree of its own: a fresh temporary tree
// whose bin/ is the working folder while the suite runs, removed when the suite ends. What a suite
// writes under "../" of the working folder (module lists, data files, order files) is then its
// own, whatever ran before it and from whatever folder the program was started.
#include "runtimetree.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <memory>

namespace {

class SuiteRuntimeTrees : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite&) override {
        // The child process of a death test leaves through _exit, which would leave the tree
        // behind; its statement makes the runtime tree it needs itself.
        if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
        m_started = boost::filesystem::current_path();
        m_tree = std::make_unique<RuntimeTree>();
        m_tree->enter();
    }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override {
        if (!m_tree) return;
        boost::system::error_code ignored;
        boost::filesystem::current_path(m_started, ignored);
        m_tree.reset();
    }

    boost::filesystem::path m_started;
    std::unique_ptr<RuntimeTree> m_tree;
};

// The listeners are in place before gtest's main runs the program.
[[maybe_unused]] const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SuiteRuntimeTrees);
    return true;
}();

}  // namespace
