#pragma once
#include "corerecs/AccountInfo.h"

#include <climits>

namespace kdservice {

// A query a client sends to a broker module through the gateway.
#define KD_FIELDS_CQueryDataReq(F, FX)                                                       \
    F(1, int, m_nDataType, INT_MAX) /* the requested data kind, 16280 to 16288 */            \
    FX(2, boost::shared_ptr<CAccountInfo>, m_accountInfo, "account", FF_NONE, KD_DEFAULT)    \
    F(3, std::string, m_strMarket, KD_DEFAULT) /* the market number as decimal text */       \
    F(4, std::string, m_strCode, KD_DEFAULT)                                                 \
    F(5, int, m_nHedgeFlag, INT_MAX)                                                         \
    F(6, std::vector<boost::shared_ptr<IData>>, m_vParams, KD_DEFAULT)

class CQueryDataReq : public IData {
    KD_RECORD(CQueryDataReq, IData, 20003, 20003, KD_FIELDS_CQueryDataReq)
};

}  // namespace kdservice
