#pragma once
// Holdings of an account as the data centre keeps them, each under the key its genKey builds.
#include "corerecs/AccountInfo.h"

#include "recbag/Record.h"

#include <cstdint>
#include <string>

namespace kdservice {

// One position of an instrument. The market is the classifier's market number.
#define KD_FIELDS_CPosition(F, FX)                                                            \
    F(1, int, m_nMarketType, 0)                                                               \
    F(2, int64_t, m_nKeyQualifier, 0) /* tells apart positions of one instrument */           \
    F(3, std::string, m_strCode, KD_DEFAULT)                                                  \
    F(4, std::string, m_strAccountKey, KD_DEFAULT)                                            \
    F(5, int, m_nSide, 48) /* character code of the side */                                   \
    F(6, int64_t, m_nVolume, 0)                                                               \
    F(7, int64_t, m_nCanUseVolume, 0) /* sellable volume */                                   \
    F(8, int64_t, m_nCanUseTodayVolume, 0) /* of it, the part opened today */

class CPosition : public IData {
    KD_RECORD(CPosition, IData, 20220, 20220, KD_FIELDS_CPosition)
    std::string getKey() const override;
    static std::string genKey(int marketType, int64_t keyQualifier, const std::string& code,
                              const std::string& accountKey, int side);
    // The same with the account's key; "" stands for an empty account.
    static std::string genKey(int marketType, int64_t keyQualifier, const std::string& code,
                              const boost::shared_ptr<CAccountInfo>& account, int side);
};

// One lendable-securities entry of a credit account, per query mode (the character codes '0'
// and '1').
#define KD_FIELDS_CCreditSloCodeV2(F, FX)                                                     \
    F(1, int, m_nMarketType, 0)                                                               \
    F(2, int, m_eQuerySloType, 48)                                                            \
    F(3, std::string, m_strAccountKey, KD_DEFAULT)                                            \
    F(4, std::string, m_strCode, KD_DEFAULT)                                                  \
    F(5, int64_t, m_nEnableSloVolume, 0) /* lendable volume */

class CCreditSloCodeV2 : public IData {
    KD_RECORD(CCreditSloCodeV2, IData, 20221, 20221, KD_FIELDS_CCreditSloCodeV2)
    std::string getKey() const override;
    static std::string genKey(int marketType, int queryMode, const std::string& accountKey, const std::string& code);
    static std::string genKey(int marketType, int queryMode, const boost::shared_ptr<CAccountInfo>& account,
                              const std::string& code);
};

}  // namespace kdservice
