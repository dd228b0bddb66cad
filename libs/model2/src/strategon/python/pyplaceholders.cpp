#include "python/pyplaceholders.h"

#include "enginelog.h"
#include "utils/Log.h"

#include <algorithm>

namespace py = pybind11;

namespace se {
namespace {

using Text = const std::string&;

// Each a dict made on the first call and handed out on every later one, so that a script sees what
// it put there before. They are kept for the life of the process, as the interpreter is: released
// by a static destructor, they would be released without the interpreter lock. "python_work_thread"
// (the one-time initialisation is guarded).
py::dict bondCouponRates() {
    static py::dict* const shared = new py::dict();
    return *shared;
}

py::dict bondPaymentDates() {
    static py::dict* const shared = new py::dict();
    return *shared;
}

}  // namespace

bool buildEdMarketData(const std::string&, const std::string& stockCode, const py::list& timetags,
                       const py::list& values, int64_t) {
    try {
        const size_t count = std::min(timetags.size(), values.size());
        for (size_t i = 0; i < count; ++i) {
            timetags[i].cast<int64_t>();
            values[i].cast<double>();
        }
        return true;
    } catch (...) {
        KD_LOG_ERROR(engineLogger(), "[buildMarketData]build marketdata error!stockCode:{}", stockCode);
        return false;
    }
}

void registerBondPlaceholders(py::module_& m) {
    m.def("get_bond_duedate", [](Text, Text) { return int64_t{-1}; });
    m.def("get_bond_facevalue", [](Text, Text) { return -1.0; });
    m.def("get_bond_payment_frequency", [](Text, Text) { return -1.0; });
    m.def("get_bond_coupponrate", [](int64_t, Text, Text) { return bondCouponRates(); });
    m.def("get_bond_paymentdate", [](int64_t, Text, Text) { return bondPaymentDates(); });
    m.def("get_bond_industry", [](Text, Text) { return std::string(); });
    m.def("get_bond_market", [](Text) { return std::string(); });
    m.def("get_bond_type", [](Text, Text) { return std::string(); });
    m.def("get_bond_cirulation", [](Text, Text) { return -1.0; });
    m.def("get_bond_level", [](Text, Text) { return std::string(); });
    m.def("get_bond_is_municipalbond", [](Text, Text) { return std::string(); });
    m.def("get_bond_exchcity", [](Text, Text) { return std::string(); });
    m.def("get_bond_issueprice", [](Text, Text) { return -1.0; });
    m.def("get_bond_ipodate", [](Text, Text) { return int64_t{-1}; });
}

void registerEdMarketDataFunctions(py::module_& m, const TradeDefaults& defaults) {
    m.def("build_ed_market_data", &buildEdMarketData, py::arg("catalog"), py::arg("stockcode"), py::arg("timetags"),
          py::arg("values"), py::arg("period") = defaults.period);
    m.def("delete_ed_market_data", [](Text, int64_t) { return true; }, py::arg("stockcode"),
          py::arg("period") = defaults.period);
}

void registerInterestAndMarginPlaceholders(py::module_& m) {
    m.def("calc_bond_interest", [](Text, Text, int64_t, double, int) { return 0.0; });
    m.def("get_margin_ratio", [](Text, Text, Text) { return -1.0; });
}

}  // namespace se
