/*
 * Defines both account records and the five-part account key, in which each part, even the last,
 * is followed by the separator.
 */
#include "corerecs/AccountInfo.h"

#include "recbag/RecordKey.h"

#include <fmt/format.h>

namespace kdservice {

KD_DEFINE_RECORD(CAccountInfo, KD_FIELDS_CAccountInfo)
KD_DEFINE_RECORD(CAccountInfoV2, KD_FIELDS_CAccountInfoV2)

std::string CAccountInfo::getKey() const {
    return fmt::format("{1}{0}{2}{0}{3}{0}{4}{0}{5}{0}", KEY_SPLITTER, m_nBrokerType, m_nPlatformID, m_strBrokerID,
                       m_nAccountType, m_strAccountId);
}

}  // namespace kdservice
