/*
 * Builds a complete buy or sell record in one call, each argument going unchanged into the member
 * of the same name.
 */
#include "motorlib/RPCBuyAndSellInfo.h"

#include <utility>

namespace se {

// Arguments go by position, and int and double convert into each other silently, so two swapped
// numbers still compile; check the order at each call. The three strings are taken by value and
// moved, which leaves the parameters unspecified: later initializers must not read them. Members
// are initialized in the order the class declares them, not in the order of this list.
RPCBuyAndSellInfo::RPCBuyAndSellInfo(std::string stockcode, int open_close, double trade_price, int64_t trade_date,
                                     double current_price, double profit, int reserved7, double reserved8,
                                     int reserved9, int position, int reserved11, double reserved12,
                                     double current_weight, double benefit_weight, int holding_periods,
                                     int buy_sell_times, int direction, double commission, double trade_balance,
                                     int operate_type, std::string market, std::string stock_type)
    : stockcode(std::move(stockcode)),
      open_close(open_close),
      trade_price(trade_price),
      trade_date(trade_date),
      current_price(current_price),
      profit(profit),
      reserved7(reserved7),
      reserved8(reserved8),
      reserved9(reserved9),
      position(position),
      reserved11(reserved11),
      reserved12(reserved12),
      current_weight(current_weight),
      benefit_weight(benefit_weight),
      holding_periods(holding_periods),
      buy_sell_times(buy_sell_times),
      direction(direction),
      commission(commission),
      trade_balance(trade_balance),
      operate_type(operate_type),
      market(std::move(market)),
      stock_type(std::move(stock_type)) {}

}  // namespace se
