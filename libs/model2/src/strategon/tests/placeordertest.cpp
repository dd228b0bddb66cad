// The module function order: its order files under "../users/", the keys it queues under, the
// back-test and no-strategy paths, and the names that must not become files.
#include "enginelog.h"
#include "enginetest.h"
#include "loadedstrategies.h"
#include "python/strategon.h"
#include "recordingquotesub.h"
#include "strategontestaccess.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace py = pybind11;
namespace fs = boost::filesystem;

#define PLACE_ORDER_TEST KD_ENGINE_SUITE(PlaceOrder)

namespace {

const char* const kUsers = "../users";
const char* const kFirstName = "600000_SH_1101__s1_SH600000_60000";

std::string contentOf(const fs::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The milliseconds that follow the name in a key; -1 when the key is not the name and digits.
int64_t keyMilliseconds(const std::string& key, const std::string& name) {
    if (key.compare(0, name.size(), name) != 0 || key.size() == name.size()) return -1;
    const std::string digits = key.substr(name.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return -1;
    return std::stoll(digits);
}

class PLACE_ORDER_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    void SetUp() override {
        fs::remove_all(kUsers);
        fs::create_directories(kUsers);
        se::RPCFormulaParam param = testRunParam("s1");
        param.m_nPeriod = 60000;
        m_strategy = m_strategies.load(param, kRaisedHelperSource, std::make_shared<RecordingQuoteSub>());
    }

    void TearDown() override { fs::remove_all(kUsers); }

    int order(const std::string& arguments) {
        return evalInScript<int>(*m_strategy, "order(" + arguments + ")");
    }
    auto& queued() { return se::StrategonTestAccess(*m_strategy).orders(); }

    LoadedStrategies m_strategies;
    std::shared_ptr<se::Strategon> m_strategy;
};

TEST_F(PLACE_ORDER_TEST, AnOrderWritesItsFileAndQueuesUnderItsContent) {
    EXPECT_EQ(order("23, 1101, '600000.SH'"), 0);
    const std::string content = contentOf(fs::path(kUsers) / kFirstName);
    EXPECT_GT(keyMilliseconds(content, kFirstName), 0) << content;
    ASSERT_EQ(queued().size(), 1u);
    ASSERT_EQ(queued().begin()->first, content);
    const se::OrderArguments& record = *queued().begin()->second;
    EXPECT_EQ(record.opType, 23);
    EXPECT_EQ(record.orderType, 1101);
    EXPECT_EQ(record.orderCode, "600000.SH");
    EXPECT_EQ(record.orderParam, "");

    // Operation 37 reads the key back: the queued record becomes the cancel; the file stays.
    EXPECT_EQ(order("37, 1101, '600000.SH', ''"), 0);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued().begin()->second->opType, 37);
    EXPECT_EQ(contentOf(fs::path(kUsers) / kFirstName), content);
    // Without an earlier file it queues under the empty key.
    EXPECT_EQ(order("37, 1102, '600000.SH', ''"), 0);
    ASSERT_EQ(queued().count(""), 1u);
    EXPECT_EQ(queued().at("")->orderType, 1102);
    EXPECT_EQ(filesIn(kUsers), (std::set<std::string>{kFirstName}));
}

TEST_F(PLACE_ORDER_TEST, KeysOfOneMillisecondStillDiffer) {
    utils::ScopedTestClock clock(4102444800000);  // 2100-01-01, later than any key handed out before
    EXPECT_EQ(order("23, 1101, '600000.SH'"), 0);
    EXPECT_EQ(order("23, 1101, '600000.SH'"), 0);
    ASSERT_EQ(queued().size(), 2u);
    const int64_t first = keyMilliseconds(queued().begin()->first, kFirstName);
    const int64_t second = keyMilliseconds(std::next(queued().begin())->first, kFirstName);
    EXPECT_GE(first, 4102444800000);
    EXPECT_EQ(second, first + 1);
}

TEST_F(PLACE_ORDER_TEST, ABackTestWritesTheFileAndQueuesNothing) {
    execInScript(*m_strategy, "C.do_back_test = True");
    EXPECT_EQ(order("23, 1101, '000001.SZ', 'p'"), 0);
    EXPECT_GT(keyMilliseconds(contentOf(fs::path(kUsers) / "000001_SZ_1101_p_s1_SH600000_60000"),
                              "000001_SZ_1101_p_s1_SH600000_60000"),
              0);
    EXPECT_TRUE(queued().empty());
}

TEST_F(PLACE_ORDER_TEST, WithoutAStrategyBothFormsFail) {
    utils::ScopedLogCapture log(se::engineLogger());
    // A context object whose request id names no strategy: -1 without a log line.
    execInScript(*m_strategy, R"(
def from_ghost(*args):
    class __PyContext(object):
        request_id = 'ghost'
    ghost = __PyContext()
    return order(*args)
)");
    EXPECT_EQ(evalInScript<int>(*m_strategy, "from_ghost(23, 1101, '600000.SH')"), -1);
    EXPECT_EQ(evalInScript<int>(*m_strategy, "from_ghost(23, 1101, '600000.SH', 'p')"), -1);
    EXPECT_TRUE(log.matching("order is error").empty());
    // No context among the calling frames: reading its request id fails, which is logged.
    const auto fromNowhere = [&](const char* call) {
        return onWork<int>([&] {
            py::dict bare;
            bare["order"] = scriptScope(*m_strategy)["order"];
            return py::eval(call, bare).cast<int>();
        });
    };
    EXPECT_EQ(fromNowhere("order(23, 1101, '600000.SH')"), -1);
    EXPECT_EQ(fromNowhere("order(23, 1101, '600000.SH', '')"), -1);
    const auto lines = log.matching("order is error! the error errmsg is AttributeError:");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, utils::LOG_ERROR);
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(filesIn(kUsers).empty());
}

// Only the first ":" and the first "." of the whole name change; a name that could leave the
// folder, run past 127 characters or hold a control character writes no file, and is still
// queued under its key.
TEST_F(PLACE_ORDER_TEST, NamesThatCannotBeFilesWriteNothing) {
    struct Case {
        std::string parameter;  // a Python literal
        std::string file;       // the file written; empty: none
    };
    const std::vector<Case> cases = {
        {"'a:b.c:d.'", "600000_SH_1101_a_b.c:d._s1_SH600000_60000"},
        {"'" + std::string(94, 'p') + "'", "600000_SH_1101_" + std::string(94, 'p') + "_s1_SH600000_60000"},
        {"'" + std::string(95, 'p') + "'", ""},
        {"'x/../../escape'", ""},
        {"'x\\\\y'", ""},
        {"'a\\x01b'", ""},
        {"'a\\x00b'", ""},
        {"'tab\\tin'", ""},
    };
    for (const auto& c : cases) {
        fs::remove_all(kUsers);
        fs::create_directories(kUsers);
        queued().clear();
        EXPECT_EQ(order("23, 1101, '600000.SH', " + c.parameter), 0) << c.parameter;
        EXPECT_EQ(filesIn(kUsers), c.file.empty() ? std::set<std::string>{} : std::set<std::string>{c.file})
            << c.parameter;
        ASSERT_EQ(queued().size(), 1u) << c.parameter;
        EXPECT_NE(queued().begin()->first, "") << c.parameter;
        EXPECT_EQ(order("37, 1101, '600000.SH', " + c.parameter), 0);
        EXPECT_EQ(queued().size(), c.file.empty() ? 2u : 1u) << "a refused name reads as no file: " << c.parameter;
    }
    EXPECT_FALSE(fs::exists("../escape"));
}

TEST_F(PLACE_ORDER_TEST, SymbolicLinksAreNotFollowed) {
    const fs::path outside = fs::path(kUsers).parent_path() / "outside.txt";
    std::ofstream(outside.string()) << "keep";
    fs::create_symlink(fs::absolute(outside), fs::path(kUsers) / kFirstName);
    EXPECT_EQ(order("23, 1101, '600000.SH'"), 0);
    EXPECT_EQ(contentOf(outside), "keep");
    queued().clear();
    EXPECT_EQ(order("37, 1101, '600000.SH', ''"), 0);
    EXPECT_EQ(queued().count(""), 1u) << "the link reads as no file";
    fs::remove(outside);
}

}  // namespace
