// What registration leaves in __main__ besides the trading functions: the generated signature of
// every data and formula function, the classes and enumerations in their order with their members
// and values, and which call_vba form a call's argument shapes pick.
#include "callvbascripttest.h"
#include "enginetest.h"
#include "function/callvbacache.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>  // the lists of names and descriptions

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

#define MODULE_REGISTRY_TEST KD_ENGINE_SUITE(ModuleRegistry)
#define CALL_VBA_SHAPES_TEST KD_ENGINE_SUITE(CallVbaShapes)

namespace {

using Named = std::vector<std::pair<std::string, std::string>>;

// "" when the two lists agree; else the first entry where they part, by name.
std::string firstDifference(const Named& expected, const Named& actual) {
    for (size_t i = 0; i < expected.size() || i < actual.size(); ++i) {
        if (i >= actual.size()) return "missing from __main__: " + expected[i].first;
        if (i >= expected.size()) return "not expected: " + actual[i].first;
        if (expected[i] == actual[i]) continue;
        if (expected[i].first != actual[i].first)
            return "entry " + std::to_string(i) + ": expected " + expected[i].first + ", found " + actual[i].first;
        return expected[i].first + ":\n  expected: " + expected[i].second + "\n  found:    " + actual[i].second;
    }
    return "";
}

// One data or formula overload in registration order: its parameters' and result's type words.
struct Overload {
    const char* name;
    std::vector<const char*> parameters;
    const char* result;
};

const Overload kDataOverloads[] = {
    {"get_external_data_single_number", {"str", "str", "str"}, "float"},
    {"get_external_data_single_string", {"str", "str", "str"}, "str"},
    {"get_external_data_kline", {"str", "str", "str", "str"}, "float"},
    {"ext_data", {"str", "str", "int", "object"}, "float"},
    {"ext_data_rank", {"str", "str", "int", "object"}, "int"},
    {"ext_data_range", {"str", "str", "str", "str", "object"}, "object"},
    {"ext_data_rank_range", {"str", "str", "str", "str", "object"}, "object"},
    {"get_factor_value", {"str", "str", "int", "object"}, "float"},
    {"get_factor_rank", {"str", "str", "int", "object"}, "int"},
    {"call_vba", {"str", "str", "str", "str", "int", "object"}, "float"},
    {"call_vba", {"str", "str", "object"}, "float"},
    {"call_vba", {"str", "str", "int", "object"}, "float"},
    {"call_vba", {"str", "str", "str", "object"}, "float"},
    {"call_vba", {"str", "str", "str", "int", "object"}, "float"},
    {"call_vba", {"str", "str", "str", "str", "object"}, "float"},
    {"get_top10_holder", {"List[str]", "str", "str", "str", "str"}, "dict"},
    {"get_holder_number", {"List[str]", "str", "str", "str"}, "dict"},
    {"turnover_rate", {"List[str]", "str", "str"}, "dict"},
    {"get_etf_info", {"str"}, "dict"},
    {"get_etf_iopv", {"str"}, "float"},
    {"get_his_contracts_list", {"str"}, "List[str]"},
    {"create_sector", {"str", "str", "bool"}, "str"},
    {"create_sector_folder", {"str", "str", "bool"}, "str"},
    {"reset_sector_stock_list", {"str", "List[str]"}, "bool"},
    {"add_stock_to_sector", {"str", "str"}, "bool"},
    {"remove_stock_from_sector", {"str", "str"}, "bool"},
    {"get_stock_list_in_sector", {"str"}, "List[str]"},
    {"get_sector_list", {"str"}, "list"},
    {"down_history_data", {"str", "str", "str", "str"}, "bool"},
    {"download_history_data", {"str", "str", "str", "str"}, "bool"},
    {"get_market_time", {"str"}, "int"},
    {"get_factor_datas", {"List[str]", "List[str]", "str", "str"}, "dict"},
    {"get_history_index_weight", {"str"}, "dict"},
    {"get_st_status", {"str"}, "dict"},
    {"get_opt_iv", {"str"}, "float"},
    {"calc_bsm_price", {"str", "float", "float", "float", "float", "float", "float"}, "float"},
    {"calc_bsm_iv", {"str", "float", "float", "float", "float", "float", "float"}, "float"},
    {"save_py_key", {"str", "str"}, "tuple"},
    {"get_py_key", {"str"}, "tuple"},
    {"get_chip_distribution", {"str", "str", "str"}, "dict"},
    {"get_winner_chips", {"str", "str", "str", "float"}, "float"},
    {"get_chips_price", {"str", "str", "str", "float"}, "float"},
    {"get_smart_algo_param", {"list"}, "dict"},
    {"_synctransactionfromexternal", {"str", "str", "str", "str", "List[str]"}, "None"},
};

// The signature line the binding layer generates: positional parameters are named arg0, arg1, ...
std::string signatureOf(const Overload& overload) {
    std::string line = std::string(overload.name) + "(";
    for (size_t i = 0; i < overload.parameters.size(); ++i)
        line += (i ? ", arg" : "arg") + std::to_string(i) + ": " + overload.parameters[i];
    return line + ") -> " + overload.result;
}

// Every name's whole __doc__, in the order of first registration: its signature line alone, or the
// overload header and the numbered lines of its forms. No function has a docstring of its own.
Named expectedDocs() {
    Named docs;
    for (size_t i = 0; i < std::size(kDataOverloads);) {
        const std::string name = kDataOverloads[i].name;
        size_t end = i;
        while (end < std::size(kDataOverloads) && name == kDataOverloads[end].name) ++end;
        std::string doc;
        if (end - i == 1) {
            doc = signatureOf(kDataOverloads[i]) + "\n";
        } else {
            doc = name + "(*args, **kwargs)\nOverloaded function.\n\n";
            for (size_t form = i; form < end; ++form)
                doc += (form > i ? "\n" : "") + std::to_string(form - i + 1) + ". " + signatureOf(kDataOverloads[form]) +
                       "\n";
        }
        docs.emplace_back(name, doc);
        i = end;
    }
    return docs;
}

// The description of a class: its methods in registration order (with their number of forms where
// there are several), its read-only attributes in order, and how many read-write ones it has.
std::string classRow(const char* methods, const char* readOnly, int readWrite) {
    return std::string("methods: ") + methods + "; read-only: " + readOnly +
           "; read-write: " + std::to_string(readWrite);
}

// A record class: read-write attributes alone (their names and types are the PyClasses suite's).
std::string recordRow(int attributes) { return classRow("", "", attributes); }

// The description of an enumeration: its values in registration order, each as its name where the
// name is the value's decimal text, else as name=value.
std::string enumRow(const char* values) { return std::string("values: ") + values; }

// Every class and enumeration after ContextInfo (whose members are the ContextInfo suites'), in
// the order registration creates them.
const Named kTypes = {
    {"RPCBuyAndSellInfo",
     classRow("__init__ __getstate__ __setstate__",
              "market stockcode stock_type open_close direction operate_type trade_price current_price profit "
              "commission trade_balance position current_weight benefit_weight holding_periods buy_sell_times "
              "trade_date",
              0)},
    {"CAccountDetail", recordRow(63)},
    {"CCreditAccountDetail", recordRow(110)},
    {"COrderDetail", recordRow(60)},
    {"CDealDetail", recordRow(47)},
    {"CPositionDetail", recordRow(61)},
    {"CZuOrderTag", recordRow(36)},
    {"PythonIOWrapper", classRow("close detach fileno flush isatty read(2) readable readline(2) seek seekable tell "
                                 "truncate(2) writeable write readlines writelines",
                                 "", 0)},
    {"EBrokerPriceType",
     enumRow("49 50 51 52 53 54 55 56 57 58 59 60 68 69 70 71 72 73 81 75 76 77 78 79 80 83 84 85 86 87 88 89 101 90 "
             "91 92 93 94 j=106 107 108 109 110 111 112 113 114 w=119 x=120 y=121 z=122")},
    {"EEntrustBS", enumRow("48 49 81 66")},
    {"EOffset_Flag_Type", enumRow("-1 48 49 50 51 52 53 54 81 66 67 68 69 70")},
    {"EHedge_Flag_Type", enumRow("49 50 51")},
    {"EEntrustSubmitStatus", enumRow("48 49 50 51 52 53 54")},
    {"EEntrustStatus", enumRow("0 48 49 50 51 52 53 54 55 56 57 86 87 88 255")},
    {"EEntrustTypes", enumRow("48 49 50 51 52 53 54 55 56 57 58 59 60 61")},
    {"ECoveredFlag", enumRow("0=48 1=49")},
    {"EZUCompactBrushSource", enumRow("32 48 49")},
    {"EFutureTradeType", enumRow("48 49 50 51 52")},
    {"ESideFlag", enumRow("0=48 1=49 2=50")},
    {"EZUCompactType", enumRow("32 48 49")},
    {"EZUCompactStatus", enumRow("32 48 49 50 51 52 53 54")},
    {"EZUSubjectsStatus", enumRow("48 49 50")},
    {"EZUSloTypeQueryMode", enumRow("48 49")},
    {"CStkCompacts", recordRow(38)},
    {"CStkSubjects", recordRow(14)},
    {"CCreditSloEnableAmount", recordRow(12)},
    {"CCreditSloCode", recordRow(8)},
    {"PassorderArguments", recordRow(10)},
    {"CTaskDetail", recordRow(18)},
    {"CCreditDetail", recordRow(29)},
    {"CLockPosition", recordRow(10)},
    {"CStkOptCombPositionDetail", recordRow(21)},
    {"SwapQueryStrategyResp", recordRow(5)},
    {"CStkClosedCompacts", recordRow(19)},
    {"CStkUnclosedCompacts", recordRow(23)},
    {"DMAWhitelistInfo", recordRow(7)},
    {"CPositionStatistics", recordRow(41)},
};

// Python helpers: docs(names) the __doc__ of those names in __main__'s order; types() the
// classes and enumerations of __main__ in its order, each described as classRow and enumRow do.
const char* const kRegistryHelpers = R"(
def docs(names):
    return [(n, f.__doc__) for n, f in vars(__import__('__main__')).items() if n in names]

def forms(method):
    lines = (method.__doc__ or '').split('\n')
    if len(lines) > 1 and lines[1] == 'Overloaded function.':
        return sum(1 for l in lines[2:] if l[:1].isdigit())
    return 1

def describe(t):
    if '__members__' in t.__dict__:
        return 'values: ' + ' '.join(k if k == str(int(v)) else '%s=%d' % (k, int(v))
                                     for k, v in t.__members__.items())
    methods, read_only, read_write = [], [], 0
    for name, member in t.__dict__.items():
        # Not members of the binding: the interpreter's slot wrappers (the __init__ that refuses
        # construction of a class without a constructor), and the slot names that copying an
        # instance caches on its class (in 3.6), whatever test of the process copied one.
        if name in ('__doc__', '__module__', '__slotnames__') or type(member).__name__ == 'wrapper_descriptor':
            continue
        if isinstance(member, property):
            if member.fset is None:
                read_only.append(name)
            else:
                read_write += 1
        else:
            methods.append(name if forms(member) == 1 else '%s(%d)' % (name, forms(member)))
    return 'methods: %s; read-only: %s; read-write: %d' % (' '.join(methods), ' '.join(read_only), read_write)

def types():
    return [(n, describe(t)) for n, t in vars(__import__('__main__')).items() if type(t).__name__ == 'pybind11_type']

def failure(f):
    try:
        f()
    except Exception as error:
        return '%s: %s' % (type(error).__name__, error)
    return ''

class Other:
    request_id = 'unowned'
)";

class MODULE_REGISTRY_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    // The value of the expression, evaluated in a copy of __main__'s namespace with the helpers.
    template <class T>
    static T eval(const std::string& expression) {
        return onWork<T>(
            [&] { return py::eval(expression, mainNamespaceWith({kRaisedHelperSource, kRegistryHelpers})).cast<T>(); });
    }
};

TEST_F(MODULE_REGISTRY_TEST, DataAndFormulaFunctionsShowTheirSignatures) {
    const Named expected = expectedDocs();
    std::string names = "[";
    for (const auto& entry : expected) names += "'" + entry.first + "',";
    EXPECT_EQ(firstDifference(expected, eval<Named>("docs(" + names + "])")), "");
}

TEST_F(MODULE_REGISTRY_TEST, ClassesAndEnumerationsComeInOrderWithTheirMembers) {
    Named actual = eval<Named>("types()");
    ASSERT_FALSE(actual.empty());
    EXPECT_EQ(actual.front().first, "ContextInfo") << "the first class";
    actual.erase(actual.begin());
    EXPECT_EQ(firstDifference(kTypes, actual), "");
}

// Calls the table's rows describe; each expression is True. C is a context no strategy owns.
TEST_F(MODULE_REGISTRY_TEST, CallsTakeOrRefuseTheirArgumentsByType) {
    const char* const cases[] = {
        // The aliases are functions of their own that give the same answers.
        "get_factor_value is not ext_data and get_factor_rank is not ext_data_rank and "
        "down_history_data is not download_history_data",
        "repr(get_factor_value('X', '600000.SH', 1, C)) == repr(ext_data('X', '600000.SH', 1, C))",
        "get_factor_rank('X', '600000.SH', 1, C) == ext_data_rank('X', '600000.SH', 1, C)",
        "down_history_data('600000.SH', 'nonsense', '', '') == download_history_data('600000.SH', 'nonsense', '', '')",
        // A sequence of texts may be a tuple, never a single text; a list parameter takes a list only.
        "raised(get_top10_holder, ('X.SH',), '', '20250101', '20251231', '') == ''",
        "raised(get_holder_number, ('X.SH',), '20250101', '20251231', '') == ''",
        "raised(turnover_rate, ('X.SH',), '20250101', '20251231') == ''",
        "raised(get_factor_datas, ('bad',), ('X.SH',), '20250101', '20250102') == ''",
        "raised(get_top10_holder, 'X.SH', '', '20250101', '20251231', '') == 'TypeError'",
        "raised(get_smart_algo_param, ()) == 'TypeError' and raised(get_smart_algo_param, []) == ''",
        // Numbers: an int serves a float, never a float an int; an int parameter holds 32 bits.
        "raised(calc_bsm_price, 'call', 3, 3, 0, 1, 30, 0) == '' and raised(calc_bsm_iv, 'put', 3, 3, 1, 0, 30, 0) == ''",
        "raised(get_winner_chips, 'X.SH', '', '20250101', 10) == ''",
        "raised(ext_data, 'X', '600000.SH', 1.0, C) == 'TypeError'",
        "raised(ext_data_rank, 'X', '600000.SH', 2 ** 31, C) == 'TypeError'",
        "raised(get_etf_iopv, b'510050.SH') == ''",
        // No parameter has a name.
        "raised(lambda: get_etf_iopv(arg0='510050.SH')) == 'TypeError'",
        "raised(lambda: ext_data('X', '600000.SH', 1, context=C)) == 'TypeError'",
        "raised(get_etf_iopv) == 'TypeError' and raised(get_etf_iopv, 'a', 'b') == 'TypeError'",
        // The hand-over of outside transactions answers None; its documents are a sequence of texts.
        "_synctransactionfromexternal('a', 'b', 'c', 'd', []) is None",
        "raised(_synctransactionfromexternal, 'a', 'b', 'c', 'd', ()) == ''",
        "raised(_synctransactionfromexternal, 'a', 'b', 'c', 'd', 'abcdef') == 'TypeError'",
        "raised(_synctransactionfromexternal, 'a', 'b', 'c', 'd', [1]) == 'TypeError'",
        // The output class makes no instance; scripts get the engine's one.
        "failure(PythonIOWrapper).endswith(': No constructor defined!')",
    };
    for (const char* expression : cases)
        EXPECT_TRUE(eval<bool>("(lambda C: " + std::string(expression) + ")(Other())")) << expression;
}

class CALL_VBA_SHAPES_TEST : public CallVbaScriptTest {};

// The form a call picks shows in the key its series is cached under (period and dividend type) and
// in the bar whose value it answers: the current bar 2 (13) or bar 4 (17).
TEST_F(CALL_VBA_SHAPES_TEST, ArgumentShapesPickTheirForm) {
    m_quotes->store(quoter::TSMetaInfo{"SH", "600000", 3001, 300000}, dailyCloses({10, 12, 14, 16, 18, 20}));
    const struct {
        const char* arguments;
        const char* key;  // nullptr: no form takes the call (TypeError)
        double value;
    } cases[] = {
        {"'MA.MA1', '600000.SH', '5m', 'front', 4, C", "MA.MA1_600000.SH_300000_1", 17.0},  // form 1
        {"'MA.MA1', '600000.SH', C", "MA.MA1_600000.SH_86400000_0", 13.0},                  // form 2
        {"'MA.MA1', '600000.SH', 4, C", "MA.MA1_600000.SH_86400000_0", 17.0},               // form 3
        {"'MA.MA1', '600000.SH', '5m', C", "MA.MA1_600000.SH_300000_0", 13.0},              // form 4
        {"'MA.MA1', '600000.SH', '5m', 4, C", "MA.MA1_600000.SH_300000_0", 17.0},           // form 5
        {"'MA.MA1', '600000.SH', '5m', 'front', C", "MA.MA1_600000.SH_300000_1", 13.0},     // form 6
        {"'MA.MA1', '600000.SH', 4.0, C", nullptr, 0},
        {"'MA.MA1', '600000.SH', '5m', 4.0, C", nullptr, 0},
        {"'MA.MA1', '600000.SH', 2 ** 31, C", nullptr, 0},
        {"'MA.MA1', C", nullptr, 0},
        {"'MA.MA1', '600000.SH', '5m', 'front', 4, 5, C", nullptr, 0},
    };
    for (const auto& c : cases) {
        eraseCallVbaDataCache(kRequestId);
        const std::string call = std::string("call_vba(") + c.arguments + ")";
        if (!c.key) {
            EXPECT_EQ(evalInScript<std::string>(*m_strategy, "raised(lambda: " + call + ")"), "TypeError") << call;
            continue;
        }
        EXPECT_EQ(eval(call), c.value) << call;
        EXPECT_TRUE(se::findCallVbaSeries(kRequestId, c.key)) << call << " keeps " << c.key;
    }
}

}  // namespace
