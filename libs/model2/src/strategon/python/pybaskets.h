#pragma once
// Baskets and Hong Kong connect exchange rates, which the calling strategy's trade commander
// keeps (the back-test object in a back test). "python_work_thread", inside the script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// Stores the basket the dict describes: "name", "stocks" (entries of "stock" as "code.market",
// "weight", "quantity", "optType", optionally "triggerPrice" and "triggerType"; an entry without
// one of the first four is dropped) and optionally "brokerType". False, with nothing sent, without
// "name" or "stocks" or without a commander; otherwise the commander's answer. A value of the
// wrong type raises the conversion's error, with nothing sent.
bool setBasket(const pybind11::dict& basket);
// The basket of that name as {"name", "stocks": [{"stock", "weight", "quantity", "optType"}]};
// {} without a commander, or when the commander's basket has another name or no entries.
pybind11::dict getBasket(std::string name);
// The host's rates for the account, by their keys in ascending order; {} without a commander.
pybind11::dict getHktExchangeRate(const std::string& accountID, const std::string& accountType);

}  // namespace se
