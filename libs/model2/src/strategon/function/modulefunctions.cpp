// The engine's module functions (index and formula data of the running strategy, holders,
// sectors, factors, option pricing, the host's key store and algorithm parameters), registered
// on __main__ beside the classes.
#include "function/callvba.h"
#include "function/chipfunctions.h"
#include "function/extdata.h"
#include "function/factorfunctions.h"
#include "function/holderfunctions.h"
#include "function/keystore.h"
#include "function/optionpricing.h"
#include "function/referencefunctions.h"
#include "function/sectorfunctions.h"
#include "function/smartalgoparams.h"
#include "motorlib/FormulaLookup.h"
#include "motorlib/IFormula.h"
#include "python/pyregistrars.h"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace se {
namespace {

// 24 x 60 x 60 x 1000; callVbaPeriodOrDividend compares it with the strategy's own measure of a
// text.
constexpr int64_t kDayMs = 86400000;

// call_vba with one text that is the period, unless it is not "1d" and yet one day long to the
// strategy: then it names the dividend type.
double callVbaPeriodOrDividend(const std::string& spec, const std::string& stockCode, const std::string& text,
                               int bar, const py::object& context) {
    // The strategy is found through the context's request_id, so a context without that attribute
    // raises here; an id with no running formula gives -1.0 before the text is interpreted.
    const std::shared_ptr<IFormula> formula = kolm::getFormula(context.attr("request_id").cast<std::string>());
    if (!formula) return -1.0;
    // "1d" is tested by name first because it is itself a day long: by length alone it would be
    // passed on as a dividend type. A text measured at some other length, say 300000 ms, stays a
    // period.
    if (text == "1d" || formula->periodToMilliseconds(text) != kDayMs)
        return callVba(spec, stockCode, text, std::string(), bar, context);
    // The text moves to the dividend argument and the period goes out empty, as in the overloads
    // that are given no period.
    return callVba(spec, stockCode, std::string(), text, bar, context);
}

}  // namespace

// Each name is bound without py::arg, so scripts can pass arguments by position only.
// pybind11/stl.h must stay included here, since it converts between Python lists and the
// std::vector parameters and results of these functions.
void registerPyFunctions(py::module_& m) {
    registerExternalDataFunctions(m);
    m.def("ext_data", &extData);
    m.def("ext_data_rank", &extDataRank);
    m.def("ext_data_range", &extDataRange);
    m.def("ext_data_rank_range", &extDataRankRange);
    // The two factor names are further bindings of extData and extDataRank, so a change to either
    // function reaches scripts under both of its names.
    m.def("get_factor_value", &extData);
    m.def("get_factor_rank", &extDataRank);

    // Overloads are tried in this order; the first whose argument types fit serves the call.
    m.def("call_vba", &callVba);
    // Three arguments: period and dividend type go out empty, and bar is -1, the value that the
    // overloads without a bar argument pass.
    m.def("call_vba", [](const std::string& spec, const std::string& stockCode, const py::object& context) {
        return callVba(spec, stockCode, std::string(), std::string(), -1, context);
    });
    // Shares its count of four arguments with the next overload; the third one decides. An integer
    // is taken here as the bar, while a Python str does not convert to int and falls through to
    // the text overload.
    m.def("call_vba", [](const std::string& spec, const std::string& stockCode, int bar, const py::object& context) {
        return callVba(spec, stockCode, std::string(), std::string(), bar, context);
    });
    m.def("call_vba", [](const std::string& spec, const std::string& stockCode, const std::string& text,
                         const py::object& context) {
        return callVbaPeriodOrDividend(spec, stockCode, text, -1, context);
    });
    // Five arguments with an integer in fourth place, the bar. If the fourth is a text, the
    // conversion to int fails and the next overload takes the two texts as period and dividend
    // type.
    m.def("call_vba", &callVbaPeriodOrDividend);
    m.def("call_vba", [](const std::string& spec, const std::string& stockCode, const std::string& period,
                         const std::string& dividendType, const py::object& context) {
        return callVba(spec, stockCode, period, dividendType, -1, context);
    });

    m.def("get_top10_holder", &getTop10Holder);
    m.def("get_holder_number", &getHolderNumber);
    m.def("turnover_rate", &turnoverRate);
    m.def("get_etf_info", &getEtfInfo);
    m.def("get_etf_iopv", &getEtfIopv);
    m.def("get_his_contracts_list", &getHisContractsList);
    m.def("create_sector", &createSector);
    m.def("create_sector_folder", &createSectorFolder);
    m.def("reset_sector_stock_list", &resetSectorStockList);
    m.def("add_stock_to_sector", &addStockToSector);
    m.def("remove_stock_from_sector", &removeStockFromSector);
    m.def("get_stock_list_in_sector", &getStockListInSector);
    m.def("get_sector_list", &getSectorList);
    // Both names call the same function, so scripts may use either spelling.
    m.def("down_history_data", &downloadHistoryData);
    m.def("download_history_data", &downloadHistoryData);
    m.def("get_market_time", &getMarketTime);
    m.def("get_factor_datas", &getFactorDatas);
    m.def("get_history_index_weight", &getHistoryIndexWeight);
    m.def("get_st_status", &getStStatus);
    m.def("get_opt_iv", &getOptIv);
    m.def("calc_bsm_price", &calcBsmPrice);
    m.def("calc_bsm_iv", &calcBsmIv);
    m.def("save_py_key", &savePyKey);
    m.def("get_py_key", &getPyKey);
    m.def("get_chip_distribution", &getChipDistribution);
    m.def("get_winner_chips", &getWinnerChips);
    m.def("get_chips_price", &getChipsPrice);
    m.def("get_smart_algo_param", &getSmartAlgoParam);
    // Its last argument is a list whose elements become std::string; pybind11 fills those from
    // Python bytes unchanged, which the binary documents need.
    m.def("_synctransactionfromexternal", &syncTransactionFromExternal);
}

}  // namespace se
