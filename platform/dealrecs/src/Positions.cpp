/*
 * Builds the string keys that identify positions and lendable-security entries. Each record's
 * getKey passes its own fields to the static genKey that lookups also call, so both sides agree as
 * long as key building stays in that one place. The overloads taking an account object first
 * reduce it to its key.
 */
#include "dealrecs/Positions.h"

#include "recbag/RecordKey.h"

namespace kdservice {
namespace {

// A null account gives an empty part, not a shorter key: the splitters around it remain.
std::string keyOf(const boost::shared_ptr<CAccountInfo>& account) { return account ? account->getKey() : std::string(); }

}  // namespace

KD_DEFINE_RECORD(CPosition, KD_FIELDS_CPosition)
KD_DEFINE_RECORD(CCreditSloCodeV2, KD_FIELDS_CCreditSloCodeV2)

std::string CPosition::getKey() const {
    return genKey(m_nMarketType, m_nKeyQualifier, m_strCode, m_strAccountKey, m_nSide);
}

std::string CPosition::genKey(int marketType, int64_t keyQualifier, const std::string& code,
                              const std::string& accountKey, int side) {
    return std::to_string(marketType) + KEY_SPLITTER + std::to_string(keyQualifier) + KEY_SPLITTER + code +
           KEY_SPLITTER + accountKey + KEY_SPLITTER + std::to_string(side);
}

std::string CPosition::genKey(int marketType, int64_t keyQualifier, const std::string& code,
                              const boost::shared_ptr<CAccountInfo>& account, int side) {
    return genKey(marketType, keyQualifier, code, keyOf(account), side);
}

std::string CCreditSloCodeV2::getKey() const { return genKey(m_nMarketType, m_eQuerySloType, m_strAccountKey, m_strCode); }

// The account comes before the code here, the reverse of the position key, so the two layouts are
// not interchangeable.
std::string CCreditSloCodeV2::genKey(int marketType, int queryMode, const std::string& accountKey,
                                     const std::string& code) {
    return std::to_string(marketType) + KEY_SPLITTER + std::to_string(queryMode) + KEY_SPLITTER + accountKey +
           KEY_SPLITTER + code;
}

std::string CCreditSloCodeV2::genKey(int marketType, int queryMode, const boost::shared_ptr<CAccountInfo>& account,
                                     const std::string& code) {
    return genKey(marketType, queryMode, keyOf(account), code);
}

}  // namespace kdservice
