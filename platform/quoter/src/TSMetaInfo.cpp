/*
 * Compares series keys and builds their text form.
 */
#include "quoter/TSMetaInfo.h"

#include <tuple>

namespace quoter {

bool TSMetaInfo::operator==(const TSMetaInfo& other) const {
    return std::tie(m_strMarket, m_strCode, m_nMetaId, m_nPeriod) ==
           std::tie(other.m_strMarket, other.m_strCode, other.m_nMetaId, other.m_nPeriod);
}

bool TSMetaInfo::operator<(const TSMetaInfo& other) const {
    // Ties the same four members as operator==, so two keys are equivalent in a map exactly when
    // they are equal. A new member has to go into both.
    return std::tie(m_strMarket, m_strCode, m_nMetaId, m_nPeriod) <
           std::tie(other.m_strMarket, other.m_strCode, other.m_nMetaId, other.m_nPeriod);
}

std::string TSMetaInfo::getKey() const {
    return m_strCode + "." + m_strMarket + "_" + std::to_string(m_nMetaId) + "_" + std::to_string(m_nPeriod);
}

}  // namespace quoter
