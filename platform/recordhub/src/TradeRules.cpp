/*
 * Answers fixed rules by market name and account type and names exchange statuses, from the
 * arguments alone.
 */
#include "recordhub/TradeRules.h"

namespace kdservice {

bool isDistinguishDay(const std::string& market) { return market == "SF" || market == "SHFE" || market == "INE"; }

bool isChinaFutureRefBrokerType(int brokerType) { return brokerType == 1 || brokerType == 5; }

std::string exchangeStatusToString(int status) {
    // The cases are characters, so '0' means the value 48; the number 0 gives "未知".
    switch (status) {
        case '0': return "开盘前";
        case '1': return "非交易";
        case '2': return "连续交易";
        case '3': return "集合竞价报单";
        case '4': return "集合竞价价格平衡";
        case '5': return "集合竞价撮合";
        case '6': return "收盘";
        default: return "未知";
    }
}

}  // namespace kdservice
