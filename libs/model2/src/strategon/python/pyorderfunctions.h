#pragma once
// What the order helpers of the script's API share (order_lots ... credit_order_target_percent):
// the account valuations over the trade commander, the price styles, the default account, the
// refusal and the final order, and the frame of their three Python forms. Everything runs on
// "python_work_thread" with the interpreter lock, inside the script's call; nothing is cached.
#include "python/barmessage.h"
#include "python/pypassorder.h"
#include "python/tradedefaults.h"
#include "utils/StringHelper.h"

#include <pybind11/pybind11.h>

#include <string>

namespace se {

// The account's positions valued at their market value: all of them for an empty code, else those
// whose "<instrument>.<exchange>" is the code (case matters). accountType goes to the trade
// commander unchanged. On failure (no trade commander, or it does not know the account) -1.0, the
// failure text appended to errorMsg and an ERROR line; success leaves errorMsg alone.
double getMarketValue(const std::string& accountID, const std::string& accountType, std::string& errorMsg,
                      const std::string code);
// The volume of the code that can be sold now, at the latest price; 0.0 for an empty code.
double getMarketCanOrderValue(const std::string& accountID, const std::string& accountType, std::string& errorMsg,
                              const std::string code);
// The account's available cash; 0.0 for an account entry without a record. An account key that the
// account map lacks replaces errorMsg by its own text.
double getAvailableCash(const std::string& accountID, const std::string& accountType, std::string& errorMsg);

// The price type of passorder for a price-style name, compared in capitals without trimming:
// SALE5 ... SALE1 0 to 4, LATEST 5, BUY1 ... BUY5 6 to 10, FIX 11, MARKET 12, HANG 13, COMPETE 14;
// -1 for any other text.
int priceStyleToPrType(const std::string& priceStyle);

// The account set on the context's strategy (set_account); empty without a strategy.
std::string getContextAccountId(pybind11::object contextInfo);

namespace orderhelper {

constexpr const char* kLatest = "LATEST";
constexpr double kNoPrice = -1.0;
constexpr int kVolumeOrder = 1101;
constexpr int kAmountOrder = 1102;

// Shows the text to the script's user with the bar's time; the member's result -1.
int refuse(const std::string& text, const pybind11::object& contextInfo);

// "[系统][ERROR][<name>]" followed by the text.
std::string errorText(const char* name, const std::string& text);

// The member's order: passorder's full form with an empty strategy name and user order id.
inline int place(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                 double price, double volume, int quickTrade, pybind11::object contextInfo) {
    return pypassorder(opType, orderType, accountID, orderCode, prType, price, volume, std::string(), quickTrade,
                       std::string(), std::move(contextInfo));
}

// The account to order for: the given one, else the context's.
inline std::string accountOrDefault(std::string accountID, const pybind11::object& contextInfo) {
    return accountID.empty() ? getContextAccountId(contextInfo) : accountID;
}

// A member's own ratio check; members without one accept every quantity.
struct NoRatioCheck {
    static bool accepts(const std::string&, double, const pybind11::object&) { return true; }
};

// The three Python forms of a member. Member gives name, accepts(code, quantity, context) (false
// after showing its refusal) and body, its third form (code, quantity, priceStyle, price, context,
// accountID, quckTrade).
template <class Member>
int latestForm(const std::string& orderCode, double quantity, pybind11::object contextInfo, std::string accountID,
               int quickTrade) {
    if (!Member::accepts(orderCode, quantity, contextInfo)) return -1;
    return Member::body(orderCode, quantity, kLatest, kNoPrice, std::move(contextInfo), std::move(accountID),
                        quickTrade);
}

template <class Member>
int styleForm(const std::string& orderCode, double quantity, const std::string& priceStyle,
              pybind11::object contextInfo, std::string accountID, int quickTrade) {
    if (utils::toUpper(priceStyle) == "FIX")
        return refuse(errorText(Member::name, "选价类型是指定价的必须要传入价格,"), contextInfo);
    if (!Member::accepts(orderCode, quantity, contextInfo)) return -1;
    return Member::body(orderCode, quantity, priceStyle, kNoPrice, std::move(contextInfo), std::move(accountID),
                        quickTrade);
}

// Registers the member's forms under its name; quantityName is its quantity keyword. Every form
// takes the one accountID and quckTrade default objects of the registration.
template <class Member>
void defineForms(pybind11::module_& m, const TradeDefaults& defaults, const char* quantityName,
                 bool firstFormOnly = false) {
    namespace py = pybind11;
    m.def(Member::name, &latestForm<Member>, py::arg("orderCode"), py::arg(quantityName), py::arg("contextInfo"),
          py::arg("accountID") = defaults.accountID, py::arg("quckTrade") = defaults.quckTrade);
    if (firstFormOnly) return;
    m.def(Member::name, &styleForm<Member>, py::arg("orderCode"), py::arg(quantityName), py::arg("priceStyle"),
          py::arg("contextInfo"), py::arg("accountID") = defaults.accountID, py::arg("quckTrade") = defaults.quckTrade);
    m.def(Member::name, &Member::body, py::arg("orderCode"), py::arg(quantityName), py::arg("priceStyle"),
          py::arg("price"), py::arg("contextInfo"), py::arg("accountID") = defaults.accountID,
          py::arg("quckTrade") = defaults.quckTrade);
}

}  // namespace orderhelper

// Declares the name of a member as a constant of the same name, for the member templates.
#define KD_ORDER_FUNCTION_NAME(id) constexpr const char* id = #id

// The stock and collateral members (order_lots ... order_target_percent, credit_order_shares ...
// credit_order_target_percent), the futures and margin members (buy_open ...
// margincash_direct_refund) and the account-group hedge and basket functions, each in its forms.
void registerStockOrderFunctions(pybind11::module_& m, const TradeDefaults& defaults);
void registerFuturesMarginOrderFunctions(pybind11::module_& m, const TradeDefaults& defaults);
void registerCreditOrderFunctions(pybind11::module_& m, const TradeDefaults& defaults);
void registerGroupOrderFunctions(pybind11::module_& m);

}  // namespace se
