// The script's ContextInfo class. Methods and attributes are added in one fixed sequence: it is the
// order of the class __dict__ and the order in which a name's overloads are tried.
#include "python/contextinfo.h"
#include "python/markethelpers.h"
#include "python/pyregistrars.h"

#include <pybind11/stl.h>  // get_market_data's List[str] parameters

#include <string>

namespace se {

void registerContextInfoClass(pybind11::module_& m) {
    namespace py = pybind11;
    namespace cm = contextmethods;
    using py::arg;

    // The keywords with defaults, each made once for the one overload that takes it. The spellings
    // are the scripts' own: noasix and noaxis, divtype and dividType.
    const py::arg_v tradingDatesPeriod = arg("period") = "1d";
    const py::arg_v financialRawData = arg("rawData") = false;
    const py::arg_v closePriceDividType = arg("dividType") = 0;
    const py::arg_v closePricePeriod = arg("period") = calendar::kDayMs;
    const py::arg_v numberNoAxis = arg("noaxis") = 0;
    const py::arg_v iconNoAxis = arg("noasix") = 0;
    const py::arg_v vertlineNoAxis = arg("noaxis") = 0;
    const py::arg_v textNoAxis = arg("noasix") = 0;
    const py::arg_v paintTextNoAxis = arg("noasix") = 1;
    const py::arg_v paintTextColor = arg("color") = "";
    const py::arg_v paintValueNoAxis = arg("noasix") = 1;
    const py::arg_v paintValueColor = arg("color") = "";
    const py::arg_v assetValueIndex = arg("index") = -1;
    const py::arg_v productShareIndex = arg("index") = -1;
    const py::arg_v historyByNameSkipPaused = arg("skip_paused") = true;
    const py::arg_v historyByNameDivtype = arg("divtype") = "follow";
    const py::arg_v historyByCodeSkipPaused = arg("skip_paused") = true;
    const py::arg_v historyByCodeDivtype = arg("divtype") = -1;

    // Scripts never create a context: the engine hands each strategy's own to Python by reference.
    py::class_<ContextInfo> cls(m, "ContextInfo");

    // An int (or no) divtype takes the first form, a text the second.
    cls.def("get_history_data", &cm::getHistoryDataByCode, arg("num"), arg("frequency"), arg("field"),
            historyByCodeDivtype, historyByCodeSkipPaused);
    cls.def("get_history_data", &cm::getHistoryDataByName, arg("num"), arg("frequency"), arg("field"),
            historyByNameDivtype, historyByNameSkipPaused);
    cls.def("get_last_close", &cm::getLastClose);
    cls.def("get_last_volume", &cm::getLastVolume);
    cls.def("get_sector", &cm::getSector);
    cls.def("get_industry", &cm::getIndustry);
    cls.def("get_scale_and_stock", &cm::getScaleAndStock);
    cls.def("get_scale_and_rank", &cm::getScaleAndRank);
    cls.def("get_slippage", &cm::getSlippage);
    cls.def("get_commission", &cm::getCommission);
    cls.def("get_risk_free_rate", &cm::getRiskFreeRate);
    cls.def("get_contract_multiplier", &cm::getContractMultiplier);
    cls.def("get_float_caps", &cm::getFloatCaps);
    cls.def("get_total_share", &cm::getTotalShare);
    cls.def("get_turn_over_rate", &ContextInfo::turnOverRate);
    cls.def("get_stock_type", &cm::getStockType);
    cls.def("get_stock_name", &cm::getStockName);
    cls.def("get_net_value", &cm::getNetValue);
    cls.def("get_back_test_index", &cm::getBackTestIndex);
    cls.def("get_weight_in_index", &cm::getWeightInIndex);
    cls.def("get_stock_list_in_sector", &cm::getStockListInSector);
    cls.def("get_date_location", &cm::getDateLocation);
    cls.def("get_product_share", &cm::getProductShare, arg("code"), productShareIndex);
    cls.def("get_product_asset_value", &cm::getProductAssetValue, arg("code"), assetValueIndex);
    cls.def("get_product_init_share", &cm::getProductInitShare);
    cls.def("create_sector", &cm::createSector);
    // A number takes the first form, a text the second; timetag is a bar index, -1 the current bar.
    cls.def("paint",
            py::overload_cast<const std::string&, double, int, int, const std::string&, int>(&ContextInfo::paint),
            arg("name"), arg("val"), arg("timetag"), arg("drawStyle"), paintValueColor, paintValueNoAxis);
    cls.def("paint",
            py::overload_cast<const std::string&, const std::string&, int, int, const std::string&, int>(
                &ContextInfo::paint),
            arg("name"), arg("content"), arg("timetag"), arg("drawStyle"), paintTextColor, paintTextNoAxis);
    cls.def("draw_text", &ContextInfo::drawText, arg("condition"), arg("drawpos"), arg("text"), arg("lineNumber"),
            textNoAxis);
    cls.def("draw_vertline", &ContextInfo::drawVertline, arg("condition"), arg("price1"), arg("price2"),
            arg("color"), arg("lineNumber"), vertlineNoAxis);
    cls.def("draw_icon", &ContextInfo::drawIcon, arg("condition"), arg("postion"), arg("graphtype"),
            arg("lineNumber"), iconNoAxis);
    cls.def("draw_number", &ContextInfo::drawNumber, arg("condition"), arg("price"), arg("number"),
            arg("precision"), arg("lineNumber"), numberNoAxis);
    cls.def("is_suspended_stock", &ContextInfo::isSuspendedStock);
    cls.def("is_last_bar", &cm::isLastBar);
    cls.def("is_new_bar", &cm::isNewBar);
    cls.def("is_stock", &cm::isStock);
    cls.def("is_fund", &cm::isFund);
    cls.def("is_future", &cm::isFuture);
    cls.def("run_time", &ContextInfo::runTime);
    cls.def("get_bar_timetag", &ContextInfo::getBarTimetag);
    cls.def("get_tick_timetag", &ContextInfo::getTickTimetag);
    cls.def("get_close_price", &cm::getClosePrice, arg("market"), arg("stockCode"), arg("realTimetag"),
            closePricePeriod, closePriceDividType);
    cls.def("get_market_data", &ContextInfo::getMarketData);
    cls.def("get_market_data2", &cm::getMarketData2);
    cls.def("get_full_tick", &cm::getFullTick);
    cls.def("get_north_finance_change", &cm::getNorthFinanceChange);
    cls.def("get_hkt_statistics", &cm::getHktStatistics);
    cls.def("get_hkt_details", &cm::getHktDetails);
    // Five texts and a bar index take the single value; two lists and four texts the table.
    cls.def("get_financial_data", &ContextInfo::getFinancialValue);
    cls.def("get_financial_data", &ContextInfo::getFinancialTable, arg("fieldList"), arg("stockList"),
            arg("startDate"), arg("endDate"), arg("reportType"), arg("dataType"), financialRawData);
    cls.def("get_divid_factors", &cm::getDividFactors);
    cls.def("get_longhubang", &cm::getLonghubang);
    cls.def("get_top10_share_holder", &cm::noTopHolders);
    cls.def("get_holder_number", &cm::noHolderData);
    cls.def("get_main_contract", &cm::getMainContract);
    cls.def("get_trading_dates", &cm::getTradingDates, arg("strStockCode"), arg("strStartDate"), arg("strEndDate"),
            arg("nCount"), tradingDatesPeriod);
    cls.def("get_open_date", &cm::getOpenDate);
    cls.def("get_contract_expire_date", &cm::getContractExpireDate);
    cls.def("get_svol", &cm::getSvol);
    cls.def("get_bvol", &cm::getBvol);
    cls.def("get_option_detail_data", &cm::getOptionDetailData);

    // The settings a script writes and reads back.
    cls.def_readwrite("benchmark", &ContextInfo::benchmark);
    cls.def_readwrite("capital", &ContextInfo::capital);
    cls.def_readwrite("refresh_rate", &ContextInfo::refresh_rate);
    cls.def_readwrite("do_back_test", &ContextInfo::do_back_test);
    cls.def_readwrite("start", &ContextInfo::start);
    cls.def_readwrite("end", &ContextInfo::end);
    // Read by the host on its own threads while the script may be running, so it lives natively.
    cls.def_property(
        "data_info_level", [](const ContextInfo& context) { return context.data_info_level.get(); },
        [](ContextInfo& context, int level) { context.data_info_level.set(level); });
    // The run's identity, which the engine writes.
    cls.def_readonly("request_id", &ContextInfo::request_id);
    cls.def_property_readonly("time_tick_size", [](const ContextInfo& context) { return context.time_tick_size.get(); });
    cls.def_readonly("period", &ContextInfo::period);
    cls.def_readonly("dividend_type", &ContextInfo::dividend_type);

    // One text takes the account alone, two the account and its type.
    cls.def("set_account", py::overload_cast<const std::string&>(&ContextInfo::setAccount));
    cls.def("set_account", py::overload_cast<const std::string&, const std::string&>(&ContextInfo::setAccount));
    cls.def("set_slippage", py::overload_cast<int, double>(&ContextInfo::setSlippage));
    cls.def("set_slippage", py::overload_cast<double>(&ContextInfo::setSlippage));
    cls.def("set_commission", py::overload_cast<int, const py::list&>(&ContextInfo::setCommission));
    cls.def("set_commission", py::overload_cast<int, double>(&ContextInfo::setCommission));
    cls.def("set_universe", &ContextInfo::set_universe);
    cls.def("get_universe", &ContextInfo::getUniverse);

    // The run's position and instrument, which the engine writes; current_bar and barpos are one.
    const auto currentBar = [](const ContextInfo& context) { return context.current_bar.get(); };
    cls.def_property_readonly("current_bar", currentBar);
    cls.def_property_readonly("barpos", currentBar);
    cls.def_readonly("fund_name", &ContextInfo::fund_name);
    cls.def_readonly("link_fund_name", &ContextInfo::link_fund_name);
    cls.def_readonly("stockcode", &ContextInfo::stockcode);
    cls.def_readonly("market", &ContextInfo::market);
    cls.def_readonly("arrived_data_type", &ContextInfo::arrived_data_type);

    cls.def("get_local_data", &cm::getLocalData);
    cls.def("load_stk_list", &cm::loadStockList);
    cls.def("load_stk_vol_list", &cm::loadStockVolumeList);
    cls.def("get_instrumentdetail", &cm::getInstrumentDetail);
    cls.def("subscribe_quote", &ContextInfo::subscribeQuote);
    cls.def("subscribe_whole_quote", &ContextInfo::subscribeWholeQuote);
    cls.def("unsubscribe_quote", &ContextInfo::unsubscribeQuote);
    cls.def("schedule_run", &ContextInfo::scheduleRun);
    // An int picks the id form, so it is tried first.
    cls.def("cancel_scheduled_run", &ContextInfo::cancelScheduledRunById);
    cls.def("cancel_scheduled_run", &ContextInfo::cancelScheduledRunByName);
}

}  // namespace se
