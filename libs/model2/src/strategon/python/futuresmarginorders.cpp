// The futures and margin members of the order helpers (buy_open ... marginsec_direct_refund): fixed
// operation codes, the volume handed on as the script gave it.
#include "python/pyorderfunctions.h"

#include <string>

namespace py = pybind11;

namespace se {
namespace {

using namespace orderhelper;

// Both direct refunds send this in place of a type worked out from a style text.
constexpr int kMarketPrice = 12;  // the direct refunds' price type

// Policy type for defineForms: body is static, so the operation code is bound at compile time and
// no object is needed. Name is a reference to a named pointer because a string literal cannot be a
// template argument.
template <const char* const& Name, int OpType>
struct FixedOperation : NoRatioCheck {
    static constexpr const char* const& name = Name;
    static int body(const std::string& code, double volume, const std::string& style, double price,
                    py::object context, std::string accountID, int quickTrade) {
        // The account has to be settled first: the call below moves context away, and
        // accountOrDefault still needs it.
        accountID = accountOrDefault(std::move(accountID), context);
        return place(OpType, kVolumeOrder, accountID, code, priceStyleToPrType(style), price, volume, quickTrade,
                     std::move(context));
    }
};

// A direct refund has its one form, at the market price.
template <const char* const& Name, int OpType>
struct DirectRefund : NoRatioCheck {
    static constexpr const char* const& name = Name;
    // Style and price stay unnamed and unused; they are there so that the signature matches
    // FixedOperation::body.
    static int body(const std::string& code, double volume, const std::string&, double, py::object context,
                    std::string accountID, int quickTrade) {
        accountID = accountOrDefault(std::move(accountID), context);
        return place(OpType, kVolumeOrder, accountID, code, kMarketPrice, kNoPrice, volume, quickTrade,
                     std::move(context));
    }
};

KD_ORDER_FUNCTION_NAME(buy_close_tdayfirst);
KD_ORDER_FUNCTION_NAME(buy_close_ydayfirst);
KD_ORDER_FUNCTION_NAME(buy_open);
KD_ORDER_FUNCTION_NAME(sell_close_tdayfirst);
KD_ORDER_FUNCTION_NAME(sell_close_ydayfirst);
KD_ORDER_FUNCTION_NAME(sell_open);
KD_ORDER_FUNCTION_NAME(margincash_open);
KD_ORDER_FUNCTION_NAME(margincash_close);
KD_ORDER_FUNCTION_NAME(margincash_direct_refund);
KD_ORDER_FUNCTION_NAME(marginsec_open);
KD_ORDER_FUNCTION_NAME(marginsec_close);
KD_ORDER_FUNCTION_NAME(marginsec_direct_refund);

constexpr bool kFirstFormOnly = true;

}  // namespace

// Ties each script name to its code. A call of buy_open with volume 2 reaches place with code 0
// and volume 2. The codes are not those of the basket members in every case: buy_open is 0 here,
// while basket_accgroup_buy_open is 40.
void registerFuturesMarginOrderFunctions(py::module_& m, const TradeDefaults& defaults) {
    defineForms<FixedOperation<buy_close_tdayfirst, 8>>(m, defaults, "modelVolume");
    defineForms<FixedOperation<buy_close_ydayfirst, 9>>(m, defaults, "modelVolume");
    defineForms<FixedOperation<buy_open, 0>>(m, defaults, "modelVolume");
    defineForms<FixedOperation<sell_close_tdayfirst, 6>>(m, defaults, "modelVolume");
    defineForms<FixedOperation<sell_close_ydayfirst, 7>>(m, defaults, "modelVolume");
    defineForms<FixedOperation<sell_open, 3>>(m, defaults, "modelVolume");
    defineForms<FixedOperation<margincash_open, 27>>(m, defaults, "modelVolume");
    defineForms<FixedOperation<margincash_close, 31>>(m, defaults, "modelVolume");
    // Limited to the first form, since DirectRefund::body would drop a style or price given to a
    // longer one.
    defineForms<DirectRefund<margincash_direct_refund, 32>>(m, defaults, "modelVolume", kFirstFormOnly);
    defineForms<FixedOperation<marginsec_open, 28>>(m, defaults, "modelVolume");
    defineForms<FixedOperation<marginsec_close, 29>>(m, defaults, "modelVolume");
    defineForms<DirectRefund<marginsec_direct_refund, 30>>(m, defaults, "modelVolume", kFirstFormOnly);
}

}  // namespace se
