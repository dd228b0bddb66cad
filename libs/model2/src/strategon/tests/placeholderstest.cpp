// The bond and margin queries this engine does not serve and the user market-data functions.
#include "enginelog.h"
#include "enginetest.h"
#include "engineloops.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

// Evaluates calls to script functions as Python source on the engine's work and compares the repr
// of each result with expected text. The engine is started once for the suite, and each evaluation
// gets a fresh namespace, so a name bound in one does not reach the next. Objects held behind the
// functions do outlive an evaluation, which the test of the shared dicts relies on and cleans up
// after.
#define PLACEHOLDERS_TEST KD_ENGINE_SUITE(Placeholders)

namespace {

class PLACEHOLDERS_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    // The repr of the expression's value, evaluated in a copy of __main__'s namespace with raised.
    static std::string eval(const std::string& expression) {
        // Every Python object lives and dies inside the lambda; only the std::string leaves it.
        return onWork<std::string>([&] {
            // The copy is shallow: helper names stay out of __main__, while the objects it refers
            // to are shared.
            py::dict scope = py::module_::import("__main__").attr("__dict__").attr("copy")();
            py::exec(kRaisedHelperSource, scope);
            return py::repr(py::eval(expression, scope)).cast<std::string>();
        });
    }
};

TEST_F(PLACEHOLDERS_TEST, EachAnswersItsNoDataValue) {
    struct Case {
        const char* call;
        const char* value;
    };
    // The repr tells an int from a float, so -1 for a date and -1.0 for an amount are different
    // answers although Python holds them equal. The dict case checks only the type, since that
    // dict can carry entries from other calls.
    const Case cases[] = {
        {"get_bond_duedate('a', 'b')", "-1"},
        {"get_bond_facevalue('a', 'b')", "-1.0"},
        {"get_bond_payment_frequency('a', 'b')", "-1.0"},
        {"get_bond_industry('a', 'b')", "''"},
        {"get_bond_market('a')", "''"},
        {"get_bond_type('a', 'b')", "''"},
        {"get_bond_cirulation('a', 'b')", "-1.0"},
        {"get_bond_level('a', 'b')", "''"},
        {"get_bond_is_municipalbond('a', 'b')", "''"},
        {"get_bond_exchcity('a', 'b')", "''"},
        {"get_bond_issueprice('a', 'b')", "-1.0"},
        {"get_bond_ipodate('a', 'b')", "-1"},
        {"calc_bond_interest('a', 'b', 1, 2.5, 3)", "0.0"},
        {"get_margin_ratio('a', 'b', 'c')", "-1.0"},
        {"type(get_bond_coupponrate(1, 'a', 'b')).__name__", "'dict'"},
        {"delete_ed_market_data('600000.SH')", "True"},
        {"delete_ed_market_data(stockcode='600000.SH', period=60000)", "True"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.call), c.value) << c.call;
}

// Each of the two bond dicts is one object for the process: what a script puts there it finds in
// the next call, and the two do not share.
TEST_F(PLACEHOLDERS_TEST, BondDictsAreSharedAndApart) {
    EXPECT_EQ(eval("get_bond_coupponrate(1, 'a', 'b') is get_bond_coupponrate(2, 'c', 'd')"), "True");
    EXPECT_EQ(eval("get_bond_paymentdate(1, 'a', 'b') is get_bond_paymentdate(1, 'a', 'b')"), "True");
    EXPECT_EQ(eval("get_bond_coupponrate(1, 'a', 'b') is get_bond_paymentdate(1, 'a', 'b')"), "False");
    // A method call, because eval takes an expression and not an assignment. The next line looks
    // in a new namespace, so it can find the entry only in the dict itself.
    eval("get_bond_coupponrate(1, 'a', 'b').__setitem__('mine', 1)");
    EXPECT_EQ(eval("get_bond_coupponrate(1, 'x', 'y').get('mine')"), "1");
    EXPECT_EQ(eval("'mine' in get_bond_paymentdate(1, 'a', 'b')"), "False");
    // Empties the process-wide dict so that later tests do not meet the entry.
    eval("get_bond_coupponrate(1, 'a', 'b').clear()");
}

TEST_F(PLACEHOLDERS_TEST, BuildEdMarketDataChecksThePairsOfTheShorterLength) {
    struct Case {
        const char* call;
        const char* value;
    };
    // The last time tag but one, 2 ** 63, is one more than a signed 64-bit integer holds.
    const Case cases[] = {
        {"build_ed_market_data('c', 'X', [1, 2], [1.5])", "True"},  // the pair (1, 1.5) only
        {"build_ed_market_data('c', 'X', [1, 'late'], [1.5])", "True"},  // surplus elements are not read
        {"build_ed_market_data('c', 'X', [1], [2])", "True"},  // an int value is a float
        {"build_ed_market_data('c', 'X', [], [])", "True"},
        {"build_ed_market_data(catalog='c', stockcode='X', timetags=[1], values=[1.0], period=60000)", "True"},
        {"build_ed_market_data('c', 'X', [1, '2'], [1.0, 2.0])", "False"},
        {"build_ed_market_data('c', 'X', [1.5], [1.0])", "False"},  // a time tag is a whole number
        {"build_ed_market_data('c', 'X', [2 ** 63], [1.0])", "False"},
        {"build_ed_market_data('c', 'X', [1], ['high'])", "False"},
    };
    for (const Case& c : cases) {
        // One capture per case, opened before the call, so the count below belongs to this call
        // alone.
        utils::ScopedLogCapture log(se::engineLogger());
        EXPECT_EQ(eval(c.call), c.value) << c.call;
        const auto logged = log.matching("[buildMarketData]build marketdata error!stockCode:X");
        // The std::string makes this a comparison of text; two const char* would compare
        // addresses.
        EXPECT_EQ(logged.size(), std::string(c.value) == "False" ? 1u : 0u) << c.call;
        if (!logged.empty()) {
            EXPECT_EQ(logged[0].level, utils::LOG_ERROR);
        }
    }
}

TEST_F(PLACEHOLDERS_TEST, ArgumentsOfTheWrongTypeAreRefusedByTheBinding) {
    // The function is handed to raised uncalled, followed by its arguments. A tuple in place of
    // the list is a TypeError, whereas a bad element inside a list gives False and a log line.
    for (const char* call : {"build_ed_market_data, 'c', 'X', (1,), [1.0]", "get_bond_duedate, 1, 'b'",
                             "get_bond_coupponrate, '1', 'a', 'b'", "delete_ed_market_data"})
        EXPECT_EQ(eval(std::string("raised(") + call + ")"), "'TypeError'") << call;
}

}  // namespace
