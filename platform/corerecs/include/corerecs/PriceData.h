#pragma once
#include "recbag/Record.h"

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

namespace kdservice {

// A quote snapshot of one instrument, as the host delivers it for pricing. Prices DBL_MAX and
// volumes INT_MAX are not set; the depth lists hold levels 1 to 5.
#define KD_FIELDS_CPriceData(F, FX)                                                         \
    F(1, std::string, m_strMarket, KD_DEFAULT)                                              \
    F(2, std::string, m_strCode, KD_DEFAULT)                                                \
    F(3, double, m_dLastPrice, DBL_MAX)                                                     \
    F(4, int, m_nVolume, INT_MAX) /* cumulative traded volume, in lots */                   \
    F(5, double, m_dPreClosePrice, DBL_MAX)                                                 \
    F(6, double, m_dUpStopPrice, DBL_MAX)                                                   \
    F(7, double, m_dDownStopPrice, DBL_MAX)                                                 \
    F(8, int, m_nTime, 0) /* time of day hhmmss; 0 or less when absent */                   \
    F(9, std::vector<double>, m_dBidPrice, std::vector<double>(5, DBL_MAX))                 \
    F(10, std::vector<int>, m_nBidVolume, std::vector<int>(5, INT_MAX))                     \
    F(11, std::vector<double>, m_dAskPrice, std::vector<double>(5, DBL_MAX))                \
    F(12, std::vector<int>, m_nAskVolume, std::vector<int>(5, INT_MAX))                     \
    F(13, double, m_dOpenPrice, 0.0) /* the day's open; 0 until the day's first trade */    \
    F(14, int, m_nTickSeq, 0) /* differs from one tick of the instrument to the next */     \
    F(15, double, m_dIOPV, DBL_MAX) /* a fund's indicative net value per unit */

class CPriceData : public IData {
    KD_RECORD(CPriceData, IData, 20020, 20020, KD_FIELDS_CPriceData)
    std::string getKey() const override;
};

}  // namespace kdservice
