// The account-group orders: hedge orders across two groups (group_hedge_order_*) and basket orders
// of one group (basket_accgroup_*). Thin adapters: each fixes its codes, shapes its texts and
// hands one order to passorder, which checks everything.
#include "python/pyorderfunctions.h"

#include <cmath>
#include <string>

namespace py = pybind11;

namespace se {
namespace {

using Text = const std::string&;

// One hedge order over two accounts. Accounts and codes are joined in the same order, so the
// position before or after the comma pairs an account with its code.
template <const char* const& Name, int OpType, int OrderType>
struct Hedge {
    static int withStyle(Text firstAccount, Text secondAccount, Text firstCode, Text secondCode, double volume,
                         double price, Text priceStyle, py::object context) {
        // Accounts "g1" and "g2" with codes "c1" and "c2" travel as "g1,g2" and "c1,c2". The
        // volume goes on unchanged, sign included, because the direction lies in OpType alone.
        return pypassorder(OpType, OrderType, firstAccount + "," + secondAccount, firstCode + "," + secondCode,
                           priceStyleToPrType(priceStyle), price, volume, std::move(context));
    }
    // Leaves out only the style. The price is still a parameter and is handed on, unlike in
    // Basket::latest, which sends kNoPrice.
    static int latest(Text firstAccount, Text secondAccount, Text firstCode, Text secondCode, double volume,
                      double price, py::object context) {
        return withStyle(firstAccount, secondAccount, firstCode, secondCode, volume, price, orderhelper::kLatest,
                         std::move(context));
    }
};

// BuyOp for a quantity above 0, SellOp otherwise (the same code for one-way members); Absolute
// hands on the quantity without its sign.
template <const char* const& Name, int BuyOp, int SellOp, int OrderType, bool Absolute>
struct Basket {
    // The other two forms end here, so the choice of code and the treatment of the sign exist
    // once. The style comes before the price, the reverse of Hedge::withStyle; both orders are
    // what scripts see as positional arguments.
    static int withPrice(Text accountID, Text orderCode, double quantity, Text priceStyle, double price,
                         py::object context) {
        // The sign is read before fabs removes it below. With codes 25 and 26, a quantity of 300
        // gives 25 and -300 gives 26, both with volume 300. Zero and NaN are not above 0 and
        // therefore take SellOp.
        const int opType = quantity > 0 ? BuyOp : SellOp;
        return pypassorder(opType, OrderType, accountID, orderCode, priceStyleToPrType(priceStyle), price,
                           Absolute ? std::fabs(quantity) : quantity, std::move(context));
    }
    // A style given without a price sends kNoPrice, whatever the style is.
    static int withStyle(Text accountID, Text orderCode, double quantity, Text priceStyle, py::object context) {
        return withPrice(accountID, orderCode, quantity, priceStyle, orderhelper::kNoPrice, std::move(context));
    }
    static int latest(Text accountID, Text orderCode, double quantity, py::object context) {
        return withPrice(accountID, orderCode, quantity, orderhelper::kLatest, orderhelper::kNoPrice,
                         std::move(context));
    }
    // Registers three overloads under one name. They take 4, 5 and 6 arguments and have no
    // defaults, so the argument count alone selects the form. A default value added to one of them
    // would make calls ambiguous, and pybind11 would then settle them by registration order.
    static void define(py::module_& m) {
        m.def(Name, &latest);
        m.def(Name, &withStyle);
        m.def(Name, &withPrice);
    }
};

// Order types of the baskets; the hedge orders have their own set below. The order type tells
// passorder how to read the quantity, which itself carries no unit.
constexpr int kVolume = 2201, kWeight = 2202, kAccountAvailable = 2203;
constexpr int kHedgeVolume = 2331, kHedgeWeight = 2332, kHedgeAvailable = 2333;
// Readable names for Basket's last template argument.
constexpr bool kAbs = true, kSigned = false;

// Each name serves twice, as template argument and as the Python name given to def, so it has to
// be declared before the aliases and registrations that use it.
KD_ORDER_FUNCTION_NAME(group_hedge_order_buy_volume);
KD_ORDER_FUNCTION_NAME(group_hedge_order_buy_weight);
KD_ORDER_FUNCTION_NAME(group_hedge_order_buy_available);
KD_ORDER_FUNCTION_NAME(group_hedge_order_sell_volume);
KD_ORDER_FUNCTION_NAME(group_hedge_order_sell_weight);
KD_ORDER_FUNCTION_NAME(group_hedge_order_sell_available);
KD_ORDER_FUNCTION_NAME(basket_accgroup_order);
KD_ORDER_FUNCTION_NAME(basket_accgroup_credit_order);
KD_ORDER_FUNCTION_NAME(basket_accgroup_margincash_open);
KD_ORDER_FUNCTION_NAME(basket_accgroup_margincash_close);
KD_ORDER_FUNCTION_NAME(basket_accgroup_marginsec_open);
KD_ORDER_FUNCTION_NAME(basket_accgroup_marginsec_close);
KD_ORDER_FUNCTION_NAME(basket_accgroup_buy_open);
KD_ORDER_FUNCTION_NAME(basket_accgroup_sell_close_tdfirst);
KD_ORDER_FUNCTION_NAME(basket_accgroup_sell_close_ydfirst);
KD_ORDER_FUNCTION_NAME(basket_accgroup_sell_open);
KD_ORDER_FUNCTION_NAME(basket_accgroup_buy_close_tdfirst);
KD_ORDER_FUNCTION_NAME(basket_accgroup_buy_close_ydfirst);
KD_ORDER_FUNCTION_NAME(basket_accgroup_order_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_credit_order_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_margincash_open_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_margincash_close_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_marginsec_open_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_marginsec_close_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_buy_open_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_sell_close_tdfirst_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_sell_close_ydfirst_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_sell_open_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_buy_close_tdfirst_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_buy_close_ydfirst_weight);
KD_ORDER_FUNCTION_NAME(basket_accgroup_order_accavailable);

using BuyVolume = Hedge<group_hedge_order_buy_volume, 25, kHedgeVolume>;
using BuyWeight = Hedge<group_hedge_order_buy_weight, 25, kHedgeWeight>;
using BuyAvailable = Hedge<group_hedge_order_buy_available, 25, kHedgeAvailable>;
using SellVolume = Hedge<group_hedge_order_sell_volume, 26, kHedgeVolume>;
using SellWeight = Hedge<group_hedge_order_sell_weight, 26, kHedgeWeight>;
using SellAvailable = Hedge<group_hedge_order_sell_available, 26, kHedgeAvailable>;

}  // namespace

// A second def under the same name adds an overload and does not replace the first. This is how
// each hedge name gets its full and its short form.
void registerGroupOrderFunctions(py::module_& m) {
    // The six full forms first, then the six short ones.
    m.def(group_hedge_order_buy_volume, &BuyVolume::withStyle);
    m.def(group_hedge_order_buy_weight, &BuyWeight::withStyle);
    m.def(group_hedge_order_buy_available, &BuyAvailable::withStyle);
    m.def(group_hedge_order_sell_volume, &SellVolume::withStyle);
    m.def(group_hedge_order_sell_weight, &SellWeight::withStyle);
    m.def(group_hedge_order_sell_available, &SellAvailable::withStyle);
    // The short forms take seven arguments against eight above, so a call matches just one of the
    // two.
    m.def(group_hedge_order_buy_volume, &BuyVolume::latest);
    m.def(group_hedge_order_buy_weight, &BuyWeight::latest);
    m.def(group_hedge_order_buy_available, &BuyAvailable::latest);
    m.def(group_hedge_order_sell_volume, &SellVolume::latest);
    m.def(group_hedge_order_sell_weight, &SellWeight::latest);
    m.def(group_hedge_order_sell_available, &SellAvailable::latest);

    // Two different codes: here the sign of the quantity chooses the direction. A credit order of
    // -100 becomes code 34 with volume 100.
    Basket<basket_accgroup_order, 25, 26, kVolume, kAbs>::define(m);
    Basket<basket_accgroup_credit_order, 33, 34, kVolume, kAbs>::define(m);
    // One-way members repeat their code, so the sign cannot change the operation, and kAbs drops
    // it: -100 is sent as code 27 with volume 100.
    Basket<basket_accgroup_margincash_open, 27, 27, kVolume, kAbs>::define(m);
    Basket<basket_accgroup_margincash_close, 31, 31, kVolume, kAbs>::define(m);
    Basket<basket_accgroup_marginsec_open, 28, 28, kVolume, kAbs>::define(m);
    Basket<basket_accgroup_marginsec_close, 29, 29, kVolume, kAbs>::define(m);
    // From here to the buy_close members the sign is kept: a quantity of -2 reaches passorder as
    // code 40 with volume -2.
    Basket<basket_accgroup_buy_open, 40, 40, kVolume, kSigned>::define(m);
    Basket<basket_accgroup_sell_close_tdfirst, 46, 46, kVolume, kSigned>::define(m);
    Basket<basket_accgroup_sell_close_ydfirst, 47, 47, kVolume, kSigned>::define(m);
    Basket<basket_accgroup_sell_open, 43, 43, kVolume, kSigned>::define(m);
    Basket<basket_accgroup_buy_close_tdfirst, 48, 48, kVolume, kSigned>::define(m);
    Basket<basket_accgroup_buy_close_ydfirst, 49, 49, kVolume, kSigned>::define(m);
    // The weight members reuse the codes of their volume counterparts and differ only in the order
    // type. A weight of -0.4 becomes code 26 with 0.4.
    Basket<basket_accgroup_order_weight, 25, 26, kWeight, kAbs>::define(m);
    Basket<basket_accgroup_credit_order_weight, 33, 34, kWeight, kAbs>::define(m);
    Basket<basket_accgroup_margincash_open_weight, 27, 27, kWeight, kAbs>::define(m);
    Basket<basket_accgroup_margincash_close_weight, 31, 31, kWeight, kAbs>::define(m);
    Basket<basket_accgroup_marginsec_open_weight, 28, 28, kWeight, kAbs>::define(m);
    Basket<basket_accgroup_marginsec_close_weight, 29, 29, kWeight, kAbs>::define(m);
    // As with the volume members, this group hands on the sign of the weight.
    Basket<basket_accgroup_buy_open_weight, 40, 40, kWeight, kSigned>::define(m);
    Basket<basket_accgroup_sell_close_tdfirst_weight, 46, 46, kWeight, kSigned>::define(m);
    Basket<basket_accgroup_sell_close_ydfirst_weight, 47, 47, kWeight, kSigned>::define(m);
    Basket<basket_accgroup_sell_open_weight, 43, 43, kWeight, kSigned>::define(m);
    Basket<basket_accgroup_buy_close_tdfirst_weight, 48, 48, kWeight, kSigned>::define(m);
    Basket<basket_accgroup_buy_close_ydfirst_weight, 49, 49, kWeight, kSigned>::define(m);
    // The only basket registered with this order type; its sign picks between 25 and 26 as in
    // basket_accgroup_order.
    Basket<basket_accgroup_order_accavailable, 25, 26, kAccountAvailable, kAbs>::define(m);
}

}  // namespace se
