#pragma once
// The trade-detail queries of the script's API: the account's records of one kind as Python
// objects, the id of the newest order or deal, and the order or deal of one order id. They ask the
// calling strategy's commander (getTradeCommander) and run on "python_work_thread" inside the
// script's call; without a context object on the Python stack they raise AttributeError. An
// unknown kind, account or a missing commander gives an empty answer. A strategyName filters
// orders and deals by the strategy name on their tag (the text after the first '|' of the tag's
// command user; the whole text without one); other kinds ignore it.
#include "motorlib/TradeDetails.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace se {

// The records of dataType (compared in capitals with the commander's data tags), copied, in the
// commander's key order. Orders and deals carry the remark, strategy type, source (and, for
// orders, the op type) of their tag.
pybind11::list getTradeDetailData(const std::string& accountID, const std::string& accountType,
                                  const std::string& dataType, const std::string& strategyName);
// The order id of the newest order or deal (dataType "ORDER" or "DEAL"); the first of equal
// times in key order; "-1" when there is none.
std::string getLastOrderId(const std::string& accountID, const std::string& accountType, const std::string& dataType,
                           const std::string& strategyName);
// The first order, or deal, of orderId in key order; None when there is none.
pybind11::object getValueByOrderId(const std::string& orderId, const std::string& accountID,
                                   const std::string& accountType, const std::string& dataType);

// The strategy name an order tag carries: its command user after the first '|'; empty without a tag.
std::string tagStrategyName(const CZuOrderTag* tag);
// The instant of a record's date and time text (epoch ms): the time without ':' and padded with
// '0' in front to 6 characters; -1 when the text is no date and time.
int64_t recordInstant(const std::string& date, const std::string& time);

}  // namespace se
