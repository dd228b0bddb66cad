#pragma once
#include "recbag/Record.h"

#include <string>
#include <vector>

namespace kdservice {

// The identity of an account, by which every service finds it; also the login request of the
// gateway. Its key is five parts, each followed by KEY_SPLITTER: the account type code, the
// platform id, the broker id, the broker-side account type and the account id.
#define KD_FIELDS_CAccountInfo(F, FX)                                                      \
    F(1, int, m_nBrokerType, 0) /* account type code: 2 stock, 3 credit, ... */             \
    F(2, int, m_nPlatformID, 0)                                                            \
    F(3, std::string, m_strBrokerID, KD_DEFAULT)                                           \
    FX(4, std::string, m_strAccountId, "m_strAccountID", FF_NONE, KD_DEFAULT)              \
    FX(5, std::string, m_strPassword, "m_strPassword", FF_SECRET, KD_DEFAULT)              \
    F(6, int, m_nAccountType, 0) /* the account type the broker module logs in with */     \
    FX(7, std::string, m_strAuthCode, "m_strAuthCode", FF_SECRET, KD_DEFAULT)              \
    F(8, std::string, m_strAppID, KD_DEFAULT)                                              \
    F(9, std::vector<std::string>, m_vAddresses, KD_DEFAULT)                               \
    F(10, std::string, m_strOptionalKey, KD_DEFAULT)

class CAccountInfo : public IData {
    KD_RECORD(CAccountInfo, IData, 20001, 20001, KD_FIELDS_CAccountInfo)
    std::string getKey() const override;
};

// The same identity as held by the account calculators and the base services.
#define KD_FIELDS_CAccountInfoV2(F, FX)

class CAccountInfoV2 : public CAccountInfo {
    KD_RECORD(CAccountInfoV2, CAccountInfo, 20002, 20002, KD_FIELDS_CAccountInfoV2)
};

}  // namespace kdservice
