#pragma once
// Python objects of the trade records, for the pushes and the drains of a strategy. Each is a new
// object owning a copy; "python_work_thread".
#include "motorlib/AccountDetails.h"
#include "motorlib/PassorderArguments.h"
#include "motorlib/TradeDetails.h"

#include <boost/make_shared.hpp>
#include <pybind11/pybind11.h>

#include <memory>

namespace se {

// A CCreditAccountDetail for a credit account's record, a CAccountDetail otherwise.
pybind11::object accountObject(const CAccountDetail& account);
// The order of an order error; None for an empty pointer.
pybind11::object orderErrorArguments(const std::shared_ptr<PassorderArguments>& arguments);

// An order, deal or position record for a script: a copy with a copy of its tag of its own. The
// host's threads read the host's tag while the script may write the tag it is handed; Python
// objects share tags only among themselves, when a script assigns one record's tag to another.
template <class Record>
pybind11::object tradeRecordObject(const Record& record) {
    Record copy(record);
    if (copy.m_zuTag) copy.m_zuTag = boost::make_shared<CZuOrderTag>(*copy.m_zuTag);
    return pybind11::cast(std::move(copy));
}

}  // namespace se
