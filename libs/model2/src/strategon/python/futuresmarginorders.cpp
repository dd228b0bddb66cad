// The futures and margin members of the order helpers (buy_open ... marginsec_direct_refund): fixed
// operation codes, the volume handed on as the script gave it.
#include "python/pyorderfunctions.h"

#include <string>

namespace py = pybind11;

namespace se {
namespace {

using namespace orderhelper;

constexpr int kMarketPrice = 12;  // the direct refunds' price type

template <const char* const& Name, int OpType>
struct FixedOperation : NoRatioCheck {
    static constexpr const char* const& name = Name;
    static int body(const std::string& code, double volume, const std::string& style, double price,
                    py::object context, std::string accountID, int quickTrade) {
        accountID = accountOrDefault(std::move(accountID), context);
        return place(OpType, kVolumeOrder, accountID, code, priceStyleToPrType(style), price, volume, quickTrade,
                     std::move(context));
    }
};

// A direct refund has its one form, at the market price.
template <const char* const& Name, int OpType>
struct DirectRefund : NoRatioCheck {
    static constexpr const char* const& name = Name;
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

void registerFuturesMarginOrderFunctions(py::module_& m) {
    defineForms<FixedOperation<buy_close_tdayfirst, 8>>(m, "modelVolume");
    defineForms<FixedOperation<buy_close_ydayfirst, 9>>(m, "modelVolume");
    defineForms<FixedOperation<buy_open, 0>>(m, "modelVolume");
    defineForms<FixedOperation<sell_close_tdayfirst, 6>>(m, "modelVolume");
    defineForms<FixedOperation<sell_close_ydayfirst, 7>>(m, "modelVolume");
    defineForms<FixedOperation<sell_open, 3>>(m, "modelVolume");
    defineForms<FixedOperation<margincash_open, 27>>(m, "modelVolume");
    defineForms<FixedOperation<margincash_close, 31>>(m, "modelVolume");
    defineForms<DirectRefund<margincash_direct_refund, 32>>(m, "modelVolume", kFirstFormOnly);
    defineForms<FixedOperation<marginsec_open, 28>>(m, "modelVolume");
    defineForms<FixedOperation<marginsec_close, 29>>(m, "modelVolume");
    defineForms<DirectRefund<marginsec_direct_refund, 30>>(m, "modelVolume", kFirstFormOnly);
}

}  // namespace se
