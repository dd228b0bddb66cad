#pragma once
#include "recbag/Record.h"

#include <cfloat>
#include <string>

namespace kdservice {

// The static data of one instrument as the host's instrument centre gives it. The fields
// without the m_ prefix keep the names under which the classification rules read them.
#define KD_FIELDS_CInstrumentDetail(F, FX)                                                             \
    F(1, std::string, ExchangeID, KD_DEFAULT)                                                          \
    F(2, std::string, InstrumentID, KD_DEFAULT)                                                        \
    F(3, int, ExpireDate, 0) /* futures: YYYYMMDD; stocks: an 8-digit flag code */                     \
    F(4, int, secuCategory, 0) /* bits 20-25 main category, bits 12-19 sub-category */                 \
    F(5, int, secuAttri, 0)                                                                            \
    F(6, int, CreateDate, 0)                                                                           \
    F(7, int, DayCountFromIPO, 0)                                                                      \
    F(8, int, InstrumentStatus, 0)                                                                     \
    F(9, int, MainContract, 0)                                                                         \
    F(10, int, HSGTFlag, 0)                                                                            \
    F(11, int, NeeqExeType, 0)                                                                         \
    F(12, std::string, ProductID, KD_DEFAULT)                                                          \
    F(13, std::string, tradingStatus, KD_DEFAULT)                                                      \
    F(14, std::string, OptUndlMarket, KD_DEFAULT)                                                      \
    F(15, std::string, OptUndlCode, KD_DEFAULT)                                                        \
    F(16, std::string, TypeCode, KD_DEFAULT)                                                           \
    F(17, std::string, CategoryLetter, KD_DEFAULT)                                                     \
    F(18, int, MinLimitOrderVolume, 0) /* smallest limit-order volume of a buy */                      \
    F(19, int, MinLimitSellOrderVolume, 0)                                                             \
    F(20, int, MaxLimitOrderVolume, 0)                                                                 \
    F(21, int, VolumeMultiple, 0) /* contract or board-lot multiple */                                 \
    F(22, double, m_dUpStopPrice, DBL_MAX)                                                             \
    F(23, double, m_dDownStopPrice, DBL_MAX)                                                           \
    F(24, double, m_dPriceTick, DBL_MAX)                                                               \
    F(25, std::string, InstrumentName, KD_DEFAULT)                                                     \
    F(90, std::string, UniCode, KD_DEFAULT) /* the exchange's unified code, when it differs */

class CInstrumentDetail : public IData {
    KD_RECORD(CInstrumentDetail, IData, 20021, 20021, KD_FIELDS_CInstrumentDetail)
    // The instrument's key: utils::zuStockKey of its market and code.
    std::string getKey() const override;
    // The board lot: VolumeMultiple, or 1 when that is not set.
    virtual int getLotSize() const;
};

}  // namespace kdservice
