#pragma once
#include "recbag/Record.h"

#include <cfloat>
#include <cstdint>
#include <map>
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
    F(26, int, OpenDate, 0) /* YYYYMMDD */                                                             \
    F(27, int64_t, TradingDay, 0) /* YYYYMMDD of the day the record describes */                       \
    F(28, double, PreClose, 0)                                                                         \
    F(29, double, FloatVolume, 0) /* floating shares */                                                \
    F(30, double, TotalVolume, 0) /* total shares */                                                   \
    F(31, std::string, UniCode, KD_DEFAULT) /* the exchange's unified code, when it differs */         \
    F(32, std::string, ProductName, KD_DEFAULT)                                                        \
    F(33, std::string, UnderlyingCode, KD_DEFAULT)                                                     \
    F(34, std::string, ExtendName, KD_DEFAULT)                                                         \
    F(35, std::string, ExchangeCode, KD_DEFAULT)                                                       \
    F(36, std::string, KolmCode, KD_DEFAULT)                                                           \
    F(37, double, SettlementPrice, 0)                                                                  \
    F(38, double, AccumulatedInterest, 0)                                                              \
    F(39, double, LongMarginRatio, 0)                                                                  \
    F(40, double, ShortMarginRatio, 0)                                                                 \
    F(41, int, MaxMarketOrderVolume, 0)                                                                \
    F(42, int, MinMarketOrderVolume, 0)                                                                \
    F(43, int, MaxMarginSideAlgorithm, 0)                                                              \
    F(44, int, LastVolume, 0)                                                                          \
    F(45, bool, IsTrading, false)                                                                      \
    F(46, bool, IsRecent, false)                                                                       \
    F(47, bool, IsContinuous, false)                                                                   \
    F(48, bool, bNotProfitable, false)                                                                 \
    F(49, bool, bDualClass, false)                                                                     \
    F(50, int, MaxMarketSellOrderVolume, 0)                                                            \
    F(51, int, MinMarketSellOrderVolume, 0)                                                            \
    F(52, int, MaxLimitSellOrderVolume, 0)                                                             \
    F(53, int, MaxFixedBuyOrderVol, 0)                                                                 \
    F(54, int, MinFixedBuyOrderVol, 0)                                                                 \
    F(55, int, MaxFixedSellOrderVol, 0)                                                                \
    F(56, int, MinFixedSellOrderVol, 0)                                                                \
    F(57, double, BondParValue, 0)                                                                     \
    F(58, int, QualifiedType, 0)                                                                       \
    F(59, int, PriceTickType, 0)                                                                       \
    F(60, double, OptUnit, 0)                                                                          \
    F(61, double, MarginUnit, 0)                                                                       \
    F(62, int, OptLotSize, 0)                                                                          \
    F(63, double, OptExercisePrice, 0)                                                                 \
    F(64, double, OptExchFixedMargin, 0)                                                               \
    F(65, double, OptExchMiniMargin, 0)                                                                \
    F(66, std::string, Ccy, KD_DEFAULT)                                                                \
    F(67, double, OptUndlRiskFreeRate, 0)                                                              \
    F(68, double, OptUndlHistoryRate, 0)                                                               \
    F(69, int64_t, EndDelivDate, 0)                                                                    \
    F(70, int, RegisteredCapital, 0)                                                                   \
    F(71, double, MaxOrderPriceRange, 0)                                                               \
    F(72, double, MinOrderPriceRange, 0)                                                               \
    F(73, double, VoteRightRatio, 0)                                                                   \
    F(74, int, m_nMinRepurchaseDaysLimit, 0)                                                           \
    F(75, int, m_nMaxRepurchaseDaysLimit, 0)                                                           \
    F(76, int, DeliveryYear, 0)                                                                        \
    F(77, int, DeliveryMonth, 0)                                                                       \
    F(78, int, ContractType, 0)                                                                        \
    F(79, int, ProductTradeQuota, 0)                                                                   \
    F(80, int, ContractTradeQuota, 0)                                                                  \
    F(81, int, ProductOpenInterestQuota, 0)                                                            \
    F(82, int, ContractOpenInterestQuota, 0)                                                           \
    /* the catalogue values without a field of their own (getCatalog*), by decimal id */               \
    F(83, TStringMap, m_catalogTexts, KD_DEFAULT)                                                      \
    F(84, TStringMap, m_catalogInts, KD_DEFAULT)                                                       \
    F(85, TStringMap, m_catalogDoubles, KD_DEFAULT)                                                    \
    F(86, TStringMap, m_catalogBools, KD_DEFAULT)                                                      \
    F(87, TStringMap, m_catalogLongs, KD_DEFAULT)

class CInstrumentDetail : public IData {
    KD_RECORD(CInstrumentDetail, IData, 20021, 20021, KD_FIELDS_CInstrumentDetail)
    // The instrument's key: utils::zuStockKey of its market and code.
    std::string getKey() const override;
    // The board lot: VolumeMultiple, or 1 when that is not set.
    virtual int getLotSize() const;

    double getFloatVolume() const { return FloatVolume; }
    double getTotalVolume() const { return TotalVolume; }

    // The instrument's values by the quote library's catalogue ids, one getter per kind: text,
    // 32-bit integer, double, bool and 64-bit integer. An id that names a field of the record
    // (text 2 ProductID, 8 tradingStatus, 9 OptUndlCode, 10 OptUndlMarket; integer 2000
    // CreateDate, 2001 VolumeMultiple, 2002 MainContract, 2004 DayCountFromIPO, 2008
    // MaxLimitOrderVolume, 2009 MinLimitOrderVolume, 2013 MinLimitSellOrderVolume, 2018 HSGTFlag,
    // 2021 NeeqExeType, 2034 InstrumentStatus) reads and writes that field; any other id its
    // kind's value table, where an id without value reads as empty, 0 or false. The tables are
    // fields (m_catalog*), so IData::copy() and the record's document carry them; each holds its
    // values as texts (numbers as the shortest text that reads back the same, bools as "1" or
    // "0"), and a text that is not a value of its kind reads as 0 or false.
    const std::string& getCatalogText(int id) const;
    int getCatalogInt(int id) const;
    double getCatalogDouble(int id) const;
    bool getCatalogBool(int id) const;
    int64_t getCatalogLong(int id) const;
    void setCatalogText(int id, const std::string& value);
    void setCatalogInt(int id, int value);
    void setCatalogDouble(int id, double value);
    void setCatalogBool(int id, bool value);
    void setCatalogLong(int id, int64_t value);
};

}  // namespace kdservice
