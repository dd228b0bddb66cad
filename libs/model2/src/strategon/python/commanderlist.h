#pragma once
// A list the calling strategy's trade commander keeps per account, as a Python list: one element
// per non-null record in the commander's order, made by toElement (a copy of the record by
// default). Empty without a commander. "python_work_thread", inside the script's call.
#include "motorlib/TradeCommander.h"
#include "python/pyfunctab.h"

#include <boost/shared_ptr.hpp>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

namespace se {

template <class Record>
using CommanderListRead = bool (TradeCommander::*)(const std::string&, const std::string&,
                                                    std::vector<boost::shared_ptr<Record>>&);

template <class Record, class ToElement>
pybind11::list commanderList(CommanderListRead<Record> read, const std::string& accountID,
                             const std::string& accountType, ToElement toElement) {
    pybind11::list result;
    const std::shared_ptr<TradeCommander> commander = getTradeCommander();
    if (!commander) return result;
    std::vector<boost::shared_ptr<Record>> records;
    ((*commander).*read)(accountID, accountType, records);
    for (const auto& record : records)
        if (record) result.append(pybind11::cast(toElement(*record)));
    return result;
}

template <class Record>
pybind11::list commanderList(CommanderListRead<Record> read, const std::string& accountID,
                             const std::string& accountType) {
    return commanderList(read, accountID, accountType, [](const Record& record) { return Record(record); });
}

}  // namespace se
