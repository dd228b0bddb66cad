// The stock members of the order helpers (order_lots ... order_target_percent) and their collateral
// twins of credit accounts (credit_order_shares ... credit_order_target_percent): a quantity, an
// amount, a fraction of the account or a target position turned into one buy or sell.
#include "function/pyfunction.h"
#include "python/pyfunctab.h"
#include "python/pyorderfunctions.h"
#include "motorlib/TradeCommander.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace py = pybind11;

namespace se {
namespace {

using namespace orderhelper;

// What sets a family apart. The stock members refuse repurchase codes, send the order type 1123 for
// the extreme targets and step the 688/689 board by 200; the collateral members do none of it.
struct Rules {
    // Handed to the holdings and cash queries, so that Percent, TargetValue and TargetPercent
    // measure the same kind of account they trade on.
    const char* accountType;
    int buyOp;
    int sellOp;
    // Also decides, in Percent, whether the account is resolved before or after the ratio check,
    // and the wording of its cash refusal.
    bool stock;
};

constexpr Rules kStock{"stock", 23, 24, true};
constexpr Rules kCredit{"credit", 33, 34, false};

constexpr int kExtremeTargetOrder = 1123;  // the host sizes it: all of the code, or none
constexpr double kExtremeTolerance = 1e-11;
constexpr int kStarMarketType = 277;

// Six decimals, for ratios: 1.5 reads 1.500000. A text longer than the buffer is cut by snprintf,
// not written past it.
std::string fixedText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// Six significant digits, for the money in refusals: 1234567 reads 1.23457e+06. The checks compare
// the full doubles, so two figures can look equal in a message and still differ.
std::string generalText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The sign of a quantity lives on only in the side chosen here, so callers pass place the absolute
// value: -300 becomes the sell operation with 300.
int sideOf(const Rules& rules, double signedQuantity) { return signedQuantity > 0 ? rules.buyOp : rules.sellOp; }

// Looks at the first six characters alone and asks for both markets, whatever suffix follows:
// 600000.SH is looked up as 600000 in SH and in SZ. A shorter code is never a repurchase code.
bool isRepurchaseCode(const std::string& orderCode) {
    if (orderCode.size() < 6) return false;
    const std::string code = orderCode.substr(0, 6);
    const auto& types = *utils::CSingletonT<kdservice::StockTypeCenter>::instance();
    return types.isTypedStock(126, "SH", code) || types.isTypedStock(100017, "SZ", code);
}

// False after showing the refusal when a stock member meets a repurchase code.
bool acceptsRepurchase(const Rules& rules, const char* name, const std::string& code, const py::object& context) {
    // The family is tested first, so the collateral members pass without a lookup.
    if (!rules.stock || !isRepurchaseCode(code)) return true;
    refuse(errorText(name, "代码 " + code + ",不支持回购交易,"), context);
    return false;
}

// The ratio check of the percent members; a ratio that is not a number is out of range too.
bool ratioInRange(const char* name, const char* range, double low, double high, const std::string& code,
                  double ratio, const py::object& context) {
    // Written as what is accepted: NaN fails both comparisons and falls through to the refusal,
    // where a test for below low or above high would let it pass. Both ends belong to the range.
    if (ratio >= low && ratio <= high) return true;
    refuse(errorText(name, " 代码 " + code + " 输入的比例" + fixedText(ratio) + "超出范围" + range + ","), context);
    return false;
}

int refuseValuation(const char* name, const std::string& code, const std::string& error, const py::object& context) {
    return refuse(errorText(name, "代码 " + code + "," + error + ","), context);
}

// The shares of one lot of the instrument.
int lotStep(const Rules& rules, const std::string& orderCode) {
    std::string market, code;
    splitStockCode(orderCode, market, code);  // both stay empty when the code does not split
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    // Without a commander a lot counts as one share, so 3 lots become a volume of 3. The board
    // rule below comes after this and overrides either answer.
    int step = commander ? commander->getUiMinUnit(market, code, true) : 1;
    if (rules.stock &&
        utils::CSingletonT<kdservice::StockTypeCenter>::instance()->isTypedStock(kStarMarketType, market, code))
        step = 200;
    return step;
}

// Turns lots into shares and leaves the sign to sideOf: -1.5 lots at a step of 200 give -300, a
// sell of 300. Nothing is rounded here, so half a lot of 100 goes to place as 50. The rules and
// the name are template arguments, which makes each registered member a type of its own with a
// static body.
template <const Rules& R, const char* const& Name>
struct Lots : NoRatioCheck {
    static constexpr const char* const& name = Name;
    static int body(const std::string& code, double lots, const std::string& style, double price, py::object context,
                    std::string accountID, int quickTrade) {
        accountID = accountOrDefault(std::move(accountID), context);
        const int prType = priceStyleToPrType(style);
        const double volume = lots * lotStep(R, code);
        return place(sideOf(R, volume), kVolumeOrder, accountID, code, prType, price, std::fabs(volume), quickTrade,
                     std::move(context));
    }
};

// Passes the quantity on as given, without asking for holdings or cash. OrderType alone says
// whether place gets shares (kVolumeOrder) or money (kAmountOrder): -5000 with kAmountOrder is a
// sell for 5000.
template <const Rules& R, const char* const& Name, int OrderType>
struct Plain : NoRatioCheck {
    static constexpr const char* const& name = Name;
    static int body(const std::string& code, double quantity, const std::string& style, double price,
                    py::object context, std::string accountID, int quickTrade) {
        accountID = accountOrDefault(std::move(accountID), context);
        return place(sideOf(R, quantity), OrderType, accountID, code, priceStyleToPrType(style), price,
                     std::fabs(quantity), quickTrade, std::move(context));
    }
};

// Trades a signed fraction of the whole account, cash plus market value, whatever is already held
// of the code; TargetPercent is the one that aims at a final share.
template <const Rules& R, const char* const& Name>
struct Percent {
    static constexpr const char* const& name = Name;
    // The body asks this before it queries the account, so a ratio out of range costs no
    // valuation.
    static bool accepts(const std::string& code, double ratio, const py::object& context) {
        return ratioInRange(Name, "[-1,1]", -1, 1, code, ratio, context);
    }
    static int body(const std::string& code, double ratio, const std::string& style, double price, py::object context,
                    std::string accountID, int quickTrade) {
        if (!acceptsRepurchase(R, Name, code, context)) return -1;
        // The account is resolved once in either family: before the ratio check for credit, after
        // it for stock. A stock call with a refused ratio therefore ends before accountOrDefault
        // runs.
        if (!R.stock) accountID = accountOrDefault(std::move(accountID), context);
        if (!accepts(code, ratio, context)) return -1;
        if (R.stock) accountID = accountOrDefault(std::move(accountID), context);
        std::string error;
        // Needed for a sell only. With a ratio of zero or more it stays 0, so if the account's
        // total is negative and a positive ratio yields a negative amount, the sell check below
        // refuses it.
        const double tradable = ratio < 0 ? getMarketCanOrderValue(accountID, R.accountType, error, code) : 0.0;
        const double marketValue = getMarketValue(accountID, R.accountType, error, std::string());
        const double cash = getAvailableCash(accountID, R.accountType, error);
        // The queries share one error text, so this single test after the last of them stops the
        // order before any figure is used.
        if (!error.empty()) return refuseValuation(Name, code, error, context);
        // With cash 40000 and market value 60000, a ratio of 0.3 buys for 30000, 0.5 asks for
        // 50000 and is refused as more than the cash, and -0.2 sells for 20000 if at least that
        // much is tradable.
        const double amount = (cash + marketValue) * ratio;
        const std::string figures = "代码" + code + ",总市值" + generalText(marketValue);
        // An amount equal to the cash passes; fees are not reckoned here.
        if (amount > 0 && amount > cash)
            return refuse(errorText(Name, figures + ",可用资金" + generalText(cash) +
                                              (R.stock ? "不足以买入这个比例" : "不足以下这个目标比例") +
                                              generalText(ratio) + "的单,"),
                          context);
        if (amount < 0 && std::fabs(amount) > tradable)
            return refuse(errorText(Name, figures + ",可交易持仓市值" + generalText(tradable) + "不足以卖出这个比例" +
                                              generalText(ratio) + "的单,"),
                          context);
        return place(sideOf(R, amount), kAmountOrder, accountID, code, priceStyleToPrType(style), price,
                     std::fabs(amount), quickTrade, std::move(context));
    }
};

// Trades the gap between the target and what is held of the code: with 30000 held, a target of
// 50000 buys for 20000 and one of 10000 sells for 20000. The gap is not compared with the cash
// here.
template <const Rules& R, const char* const& Name>
struct TargetValue : NoRatioCheck {
    static constexpr const char* const& name = Name;
    static int body(const std::string& code, double target, const std::string& style, double price,
                    py::object context, std::string accountID, int quickTrade) {
        if (!acceptsRepurchase(R, Name, code, context)) return -1;
        accountID = accountOrDefault(std::move(accountID), context);
        const int prType = priceStyleToPrType(style);
        // Returns before any valuation, so clearing a position does not depend on the market value
        // query. The order goes out with a quantity of 1.0 and quickTrade 0 in place of the
        // caller's. A credit target of 0 takes the path below instead and sells for the amount
        // held.
        if (R.stock && std::fabs(target) <= kExtremeTolerance)
            return place(R.sellOp, kExtremeTargetOrder, accountID, code, prType, price, 1.0, 0, std::move(context));
        std::string error;
        const double held = getMarketValue(accountID, R.accountType, error, code);
        if (!error.empty()) return refuseValuation(Name, code, error, context);
        const double difference = target - held;
        return place(sideOf(R, difference), kAmountOrder, accountID, code, prType, price, std::fabs(difference),
                     quickTrade, std::move(context));
    }
};

template <const Rules& R, const char* const& Name>
struct TargetPercent {
    static constexpr const char* const& name = Name;
    // A target is a final share of the account, so unlike the signed ratio of Percent it cannot be
    // negative: -0.1 and 1.2 are both refused.
    static bool accepts(const std::string& code, double ratio, const py::object& context) {
        return ratioInRange(Name, "[0,1]", 0, 1, code, ratio, context);
    }
    static int body(const std::string& code, double ratio, const std::string& style, double price, py::object context,
                    std::string accountID, int quickTrade) {
        if (!acceptsRepurchase(R, Name, code, context)) return -1;
        accountID = accountOrDefault(std::move(accountID), context);
        const int prType = priceStyleToPrType(style);
        // Must stay ahead of the extreme targets and the valuation, which count on a ratio from 0
        // to 1.
        if (!accepts(code, ratio, context)) return -1;
        if (R.stock && std::fabs(ratio) <= kExtremeTolerance)
            return place(R.sellOp, kExtremeTargetOrder, accountID, code, prType, price, 1.0, 0, std::move(context));
        // A full target returns here without the cash check below, which holds for the ratios in
        // between and for each credit ratio.
        if (R.stock && std::fabs(ratio - 1) <= kExtremeTolerance)
            return place(R.buyOp, kExtremeTargetOrder, accountID, code, prType, price, 1.0, 0, std::move(context));
        std::string error;
        // The value of this code alone; the next query gives the market value that joins the cash
        // in the total.
        const double held = getMarketValue(accountID, R.accountType, error, code);
        const double marketValue = getMarketValue(accountID, R.accountType, error, std::string());
        const double cash = getAvailableCash(accountID, R.accountType, error);
        if (!error.empty()) return refuseValuation(Name, code, error, context);
        const double total = cash + marketValue;
        // An account worth nothing cannot be split into ratios: refused as short of cash, with the
        // whole target still to trade.
        const double toTrade = total > 0 ? ratio - held / total : ratio;
        // With cash 40000, market value 60000 and 20000 held of the code, a ratio of 0.5 leaves
        // 0.3 to trade, a buy for 30000; 0.1 leaves -0.1, a sell for 10000; 0.7 leaves 0.5, and
        // its 50000 exceeds the cash.
        const double amount = toTrade * total;
        // The total needs its own test: with nothing in the account the amount is 0, which is not
        // above a cash of 0, and the order would go out. The message shows the fraction still to
        // trade, not the ratio the caller gave.
        if (total <= 0 || amount > cash)
            return refuse(errorText(Name, "代码" + code + ",总市值" + generalText(marketValue) + ",可用资金" +
                                              generalText(cash) + "不足以下这个目标比例" + generalText(toTrade) +
                                              "的单,"),
                          context);
        return place(sideOf(R, amount), kAmountOrder, accountID, code, prType, price, std::fabs(amount), quickTrade,
                     std::move(context));
    }
};

// The structs take these names by reference as template arguments, which needs objects with static
// storage; a string literal cannot stand there.
KD_ORDER_FUNCTION_NAME(order_lots);
KD_ORDER_FUNCTION_NAME(order_value);
KD_ORDER_FUNCTION_NAME(order_percent);
KD_ORDER_FUNCTION_NAME(order_target_value);
KD_ORDER_FUNCTION_NAME(order_target_percent);
KD_ORDER_FUNCTION_NAME(order_shares);
KD_ORDER_FUNCTION_NAME(credit_order_shares);
KD_ORDER_FUNCTION_NAME(credit_order_lots);
KD_ORDER_FUNCTION_NAME(credit_order_value);
KD_ORDER_FUNCTION_NAME(credit_order_percent);
KD_ORDER_FUNCTION_NAME(credit_order_target_value);
KD_ORDER_FUNCTION_NAME(credit_order_target_percent);

}  // namespace

// order_value and order_shares are the same body and differ in the order type, so a swapped
// argument would turn money into shares.
void registerStockOrderFunctions(py::module_& m, const TradeDefaults& defaults) {
    defineForms<Lots<kStock, order_lots>>(m, defaults, "modelVolume");
    defineForms<Plain<kStock, order_value, kAmountOrder>>(m, defaults, "value");
    defineForms<Percent<kStock, order_percent>>(m, defaults, "percent");
    defineForms<TargetValue<kStock, order_target_value>>(m, defaults, "value");
    defineForms<TargetPercent<kStock, order_target_percent>>(m, defaults, "percent");
    defineForms<Plain<kStock, order_shares, kVolumeOrder>>(m, defaults, "modelVolume");
}

// The same bodies with the other rules: a change to one of them reaches both families unless it
// tests R.stock.
void registerCreditOrderFunctions(py::module_& m, const TradeDefaults& defaults) {
    defineForms<Plain<kCredit, credit_order_shares, kVolumeOrder>>(m, defaults, "modelVolume");
    defineForms<Lots<kCredit, credit_order_lots>>(m, defaults, "modelVolume");
    defineForms<Plain<kCredit, credit_order_value, kAmountOrder>>(m, defaults, "value");
    defineForms<Percent<kCredit, credit_order_percent>>(m, defaults, "percent");
    defineForms<TargetValue<kCredit, credit_order_target_value>>(m, defaults, "value");
    defineForms<TargetPercent<kCredit, credit_order_target_percent>>(m, defaults, "percent");
}

}  // namespace se
