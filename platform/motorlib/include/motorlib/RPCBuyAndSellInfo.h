#pragma once
#include <cstdint>
#include <string>

namespace se {

// One buy or sell of a back test. The fields stand in the order of the record's value list (its
// pickled form); the reserved ones are carried along unread.
struct RPCBuyAndSellInfo {
    RPCBuyAndSellInfo() = default;
    // The 22 values in field order.
    RPCBuyAndSellInfo(std::string stockcode, int open_close, double trade_price, int64_t trade_date,
                      double current_price, double profit, int reserved7, double reserved8, int reserved9,
                      int position, int reserved11, double reserved12, double current_weight, double benefit_weight,
                      int holding_periods, int buy_sell_times, int direction, double commission,
                      double trade_balance, int operate_type, std::string market, std::string stock_type);

    std::string stockcode;
    int open_close = 0;
    double trade_price = 0.0;
    int64_t trade_date = 0;
    double current_price = 0.0;
    double profit = 0.0;
    int reserved7 = 0;
    double reserved8 = 0.0;
    int reserved9 = 0;
    int position = 0;
    int reserved11 = 0;
    double reserved12 = 0.0;
    double current_weight = 0.0;
    double benefit_weight = 0.0;
    int holding_periods = 0;
    int buy_sell_times = 0;
    int direction = 0;
    double commission = 0.0;
    double trade_balance = 0.0;
    int operate_type = 0;
    std::string market;
    std::string stock_type;
};

}  // namespace se
