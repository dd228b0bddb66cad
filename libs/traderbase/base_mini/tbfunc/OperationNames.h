#pragma once
#include <string>

namespace kdservice {

// The Chinese display name of an order operation (EOperationType). Operations without a name of
// their own get the item name the type registry holds for "kdservice::EOperationType" (trader
// type 1), which is "" for a value the registry does not know.
std::string operationValueToString(int operation);

}  // namespace kdservice
