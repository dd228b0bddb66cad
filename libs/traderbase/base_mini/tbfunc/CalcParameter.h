#pragma once
#include "corerecs/OperationType.h"
#include "corerecs/TradeCodes.h"

#include "recbag/IData.h"

#include <boost/shared_ptr.hpp>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

namespace kdservice {

// The input of one orderable-volume calculation (IAccountCalculatorMgr). A price of DBL_MAX or 0
// means that no price is given, a volume of the largest int64 that no volume is given. The
// reserved fields are carried along unread; every field takes part in copies and moves.
class CalcParameter {
public:
    CalcParameter() = default;
    CalcParameter(const CalcParameter&) = default;
    CalcParameter& operator=(const CalcParameter&) = default;
    // Moves leave the source without account, with empty strings and an empty map; its scalars
    // keep their values.
    CalcParameter(CalcParameter&& other) noexcept;
    CalcParameter& operator=(CalcParameter&& other) noexcept;
    ~CalcParameter() = default;

    boost::shared_ptr<IData> m_pAccount;  // the account: its key, type (2 stock, 3 credit) and platform
    std::string m_strMarket;
    std::string m_strCode;
    // Whoever fills the record sets the operation; until then it is OPT_INVALID.
    EOperationType m_eOperationType = OPT_INVALID;
    int32_t m_nCharFlag1 = '1';
    int32_t m_nCharFlag2 = '0';
    int32_t m_nCharFlag3 = '0';
    double m_dPrice = DBL_MAX;
    int64_t m_nVolume = std::numeric_limits<int64_t>::max();
    bool m_bReserved1 = false;
    EPriceType m_ePriceType = PRTP_INVALID;
    std::string m_strReserved1;
    std::string m_strReserved2;
    int64_t m_nReserved1 = 0;
    bool m_bReserved2 = false;
    std::string m_strReserved3;
    std::string m_strReserved4;
    std::map<int, boost::shared_ptr<IData>> m_mapReserved;
    int32_t m_nReserved2 = 0;
    int64_t m_nReserved3 = 0;
    bool m_bAddFinancingVolume = false;  // credit accounts: add what a financing buy would allow
    bool m_bReserved4 = false;
};

}  // namespace kdservice
