/*
 * Declares three reply records, each as a field list macro that is handed to KD_RECORD together
 * with the base IData and the record's own number, 20301 to 20303. An entry gives the field's
 * number, type, name and default, so a field is added or changed in the list and not in the class.
 * The lists are separate: the same field name can have a different number in another record.
 */
#pragma once
// The one-line reply records of broker queries for overseas futures: deals (business), orders
// and positions. The fields are declared in the order of the placeholders of the reply's log line,
// one field per label. Amounts DBL_MAX are not set.
#include "recbag/Record.h"

#include <cfloat>
#include <cstdint>
#include <string>

namespace kdservice {

// Prices start at DBL_MAX and can be told from a real 0, but the integer fields start at 0, so an
// unset m_nBusinessAmount looks the same as a zero one. m_nSecuAccount is a number and cannot keep
// leading zeros, unlike the text in m_strFundAccount.
#define KD_FIELDS_AbroadFutureQueryBusinessResp(F, FX)      \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strBusinessId, KD_DEFAULT)          \
    F(5, int, m_nBusinessAmount, 0)                         \
    F(6, double, m_dBusinessPrice, DBL_MAX)                 \
    F(7, std::string, m_strEntrustNo, KD_DEFAULT)           \
    F(8, int, m_nEntrustBs, 0)                              \
    F(9, int, m_nEntrustProp, 0)                            \
    F(10, int64_t, m_nBusinessDate, 0)                      \
    F(11, int64_t, m_nBusinessTime, 0)                      \
    F(12, int64_t, m_nSecuAccount, 0)

class AbroadFutureQueryBusinessResp : public IData {
    KD_RECORD(AbroadFutureQueryBusinessResp, IData, 20301, 20301, KD_FIELDS_AbroadFutureQueryBusinessResp)
};

// Shares several names with the deal record under other numbers: m_strEntrustNo is 12 here and 7
// there, m_dBusinessPrice 9 and 6. The three prices are unset independently, so each needs its own
// test against DBL_MAX.
#define KD_FIELDS_AbroadFutureQueryOrderResp(F, FX)         \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strEntrustStatus, KD_DEFAULT)       \
    F(5, int, m_nEntrustAmount, 0)                          \
    F(6, int, m_nBusinessAmount, 0)                         \
    F(7, double, m_dLimitPrice, DBL_MAX)                    \
    F(8, double, m_dStopPrice, DBL_MAX)                     \
    F(9, double, m_dBusinessPrice, DBL_MAX)                 \
    F(10, int64_t, m_nEntrustDate, 0)                       \
    F(11, int64_t, m_nEntrustTime, 0)                       \
    F(12, std::string, m_strEntrustNo, KD_DEFAULT)          \
    F(13, int, m_nEntrustProp, 0)                           \
    F(14, std::string, m_strInfo, KD_DEFAULT)               \
    F(15, int, m_nEntrustBs, 0)                             \
    F(16, int64_t, m_nSecuAccount, 0)

class AbroadFutureQueryOrderResp : public IData {
    KD_RECORD(AbroadFutureQueryOrderResp, IData, 20302, 20302, KD_FIELDS_AbroadFutureQueryOrderResp)
};

// Account and instrument are called m_strAccountID and m_strInstrumentID here, not
// m_strFundAccount and m_strStockCode, so code written for the other two replies does not fit this
// one. Long and short numbers are separate fields beside m_nDirection.
#define KD_FIELDS_AbroadFutureQueryPositionResp(F, FX)      \
    F(1, std::string, m_strAccountID, KD_DEFAULT)           \
    F(2, std::string, m_strInstrumentID, KD_DEFAULT)        \
    F(3, double, m_dOpenPrice, DBL_MAX)                     \
    F(4, std::string, m_strCurrency, KD_DEFAULT)            \
    F(5, int, m_nLongNum, 0)                                \
    F(6, int, m_nShortNum, 0)                               \
    F(7, int64_t, m_nTradeDate, 0)                          \
    F(8, bool, m_bIsYesterday, false)                       \
    F(9, std::string, m_strPositionId, KD_DEFAULT)          \
    F(10, std::string, m_strMarket, KD_DEFAULT)             \
    F(11, double, m_dLastPrice, DBL_MAX)                    \
    F(12, int, m_nDirection, 0)                             \
    F(13, int64_t, m_nStrategyId, 0)

class AbroadFutureQueryPositionResp : public IData {
    KD_RECORD(AbroadFutureQueryPositionResp, IData, 20303, 20303, KD_FIELDS_AbroadFutureQueryPositionResp)
};
}  // namespace kdservice
