// The module functions that work on the running strategy of the context object they are given,
// registered on __main__ beside the classes.
#include "function/callvba.h"
#include "function/extdata.h"
#include "motorlib/FormulaLookup.h"
#include "motorlib/IFormula.h"
#include "python/pyregistrars.h"

namespace py = pybind11;

namespace se {
namespace {

constexpr int64_t kDayMs = 86400000;

// call_vba with one text that is the period, unless it is not "1d" and yet one day long to the
// strategy: then it names the dividend type.
double callVbaPeriodOrDividend(const std::string& spec, const std::string& stockCode, const std::string& text,
                               int bar, const py::object& context) {
    const std::shared_ptr<IFormula> formula = kolm::getFormula(context.attr("request_id").cast<std::string>());
    if (!formula) return -1.0;
    if (text == "1d" || formula->periodToMilliseconds(text) != kDayMs)
        return callVba(spec, stockCode, text, std::string(), bar, context);
    return callVba(spec, stockCode, std::string(), text, bar, context);
}

}  // namespace

void registerPyModuleFunctions(py::module_& m) {
    m.def("ext_data", &extData);
    m.def("get_factor_value", &extData);
    m.def("ext_data_rank", &extDataRank);
    m.def("get_factor_rank", &extDataRank);
    m.def("ext_data_range", &extDataRange);
    m.def("ext_data_rank_range", &extDataRankRange);

    // Overloads are tried in this order; the first whose argument types fit serves the call.
    m.def("call_vba", &callVba);
    m.def("call_vba", [](const std::string& spec, const std::string& stockCode, const py::object& context) {
        return callVba(spec, stockCode, std::string(), std::string(), -1, context);
    });
    m.def("call_vba", [](const std::string& spec, const std::string& stockCode, int bar, const py::object& context) {
        return callVba(spec, stockCode, std::string(), std::string(), bar, context);
    });
    m.def("call_vba", [](const std::string& spec, const std::string& stockCode, const std::string& text,
                         const py::object& context) {
        return callVbaPeriodOrDividend(spec, stockCode, text, -1, context);
    });
    m.def("call_vba", &callVbaPeriodOrDividend);
    m.def("call_vba", [](const std::string& spec, const std::string& stockCode, const std::string& period,
                         const std::string& dividendType, const py::object& context) {
        return callVba(spec, stockCode, period, dividendType, -1, context);
    });

}

}  // namespace se
