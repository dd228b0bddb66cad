#pragma once
// One parameter of one of the host's smart (algorithmic) order types, as the host describes it.
#include <map>
#include <string>

namespace kdservice {

struct CAlgorithmsParamNode {
    int m_nParamId = 0;
    std::string m_strName;
    // 1, 2 integer; 3, 8 floating; 4, 7 integer or floating by the value range; 5, 6 text.
    int m_nDataType = 0;
    // The descriptive texts by key: "valueRange", "defaultValue", "enumName", "enumValue", "unit",
    // "key", "valueRangByName", "defaultValueByName".
    std::map<std::string, std::string> m_texts;

    // The text under key; "" when the host gave none.
    std::string text(const std::string& key) const {
        const auto found = m_texts.find(key);
        return found == m_texts.end() ? std::string() : found->second;
    }
};

}  // namespace kdservice
