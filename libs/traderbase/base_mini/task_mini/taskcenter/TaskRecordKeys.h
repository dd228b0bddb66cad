#pragma once
// The keys of the task centre's records in the store "ZuTradeData", and the patterns that read a
// day's records back.
//
// A task record: <day>____tasks____<task id>. An order record: <day>____ordersinfo_only____
// <account key><task id>____<session tag>____<request id>, or ending in two separators for an
// order without tag. Account keys are five parts each followed by the separator, so the task id
// is the eighth part of an order key.
#include "corerecs/OrderTags.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace kdservice {

// The store that holds the records.
inline const char* const TASK_STORE = "ZuTradeData";

// tasksTag is TaskCenter::getTaskTag().
std::string taskRecordKey(const std::string& tasksTag, int taskId);
// ordersTag is TaskCenter::getTaskOrdersTag(); tag may be empty.
std::string orderRecordKey(const std::string& ordersTag, const std::string& accountKey, int taskId,
                           const boost::shared_ptr<CZuOrderTag>& tag);
// The regular expression of every key that begins with prefix + the separator: the literal
// text escaped, then ".*".
std::string recordsUnderPattern(const std::string& prefix);
// The task id of an order key: its eighth part read as a decimal (leading digits, 0 without any);
// false for a key of fewer than eight parts.
bool taskIdOfOrderKey(const std::string& key, int& taskId);

}  // namespace kdservice
