#pragma once
#include "bson/BSONObj.h"

#include <cstdint>
#include <string>

namespace se {

// One order of a strategy as it is queued, sent to the host and reported to the host's
// trading-record subscribers; all of them share one object.
struct PassorderArguments {
    int opType = 0;          // operation code
    int orderType = 0;       // order type code
    std::string accountID;
    std::string orderCode;   // instrument as the script wrote it (code.market)
    int prType = 0;          // price type code
    double modelPrice = 0.0;
    double modelVolume = 0.0;  // volume, amount or weight, as orderType defines
    std::string strategyName;
    std::string formulaName;   // the strategy's script name
    int64_t currentTime = 0;   // epoch ms: when queued, then when reported
    int sentFlag = 0;          // 1 when order sending was enabled at dispatch
    int64_t extraId = 0;       // the extra id handed to TradeCommander::passOrder
    bson::BSONObj extraParam;  // extra fields handed to the host with the order
};

}  // namespace se
