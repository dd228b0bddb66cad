#pragma once
#include <string>
#include <utility>
#include <vector>

namespace kdservice {

// The item names of one enumeration of the record model, for TypeManager::getEnumItemName.
struct EnumDes {
    std::string m_strName;                              // qualified, such as "kdservice::EOperationType"
    std::vector<std::pair<int, std::string>> m_items;   // value and item name, in declaration order
};

}  // namespace kdservice
