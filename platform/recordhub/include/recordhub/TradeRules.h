#pragma once
// Market and account rules the data centre answers, and the text of an exchange status.
#include <string>

namespace kdservice {

// Markets that keep today's and older positions apart (closes name which): "SF", "SHFE", "INE".
bool isDistinguishDay(const std::string& market);
// Account types whose orders carry a futures reference number: futures (1) and futures
// options (5).
bool isChinaFutureRefBrokerType(int brokerType);
// The name of an exchange status (EExchangeStatus, a character code): '0' "开盘前", '1' "非交易",
// '2' "连续交易", '3' "集合竞价报单", '4' "集合竞价价格平衡", '5' "集合竞价撮合", '6' "收盘";
// "未知" for any other value, '?' included.
std::string exchangeStatusToString(int status);

}  // namespace kdservice
