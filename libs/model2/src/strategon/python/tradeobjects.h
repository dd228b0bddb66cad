#pragma once
// Python objects of the trade records, for the pushes and the drains of a strategy. Each is a new
// object owning a copy; "python_work_thread".
#include "motorlib/AccountDetails.h"
#include "motorlib/PassorderArguments.h"

#include <pybind11/pybind11.h>

#include <memory>

namespace se {

// A CCreditAccountDetail for a credit account's record, a CAccountDetail otherwise.
pybind11::object accountObject(const CAccountDetail& account);
// The order of an order error; None for an empty pointer.
pybind11::object orderErrorArguments(const std::shared_ptr<PassorderArguments>& arguments);

}  // namespace se
