/*
 * Declares sixteen plain data records, with type ids 20240 to 20255, that hold one line of a query
 * reply each. A KD_FIELDS_ macro lists the fields as id, type, member and starting value, and the
 * class below it hands that list to KD_RECORD and adds nothing of its own. Doubles start at
 * DBL_MAX and whole numbers at 0, so a missing double can be recognised but a missing whole number
 * looks like a real zero. The HGT and Sgt deals and orders share two lists that take the
 * whole-number type as a parameter; the other records have their own lists.
 */
#pragma once
// The one-line reply records of broker queries for stocks, stock positions of credit accounts,
// the Shanghai and Shenzhen Hong Kong connect channels, stock options and swaps: deals
// (business), orders and positions. The fields are declared in the order of the placeholders of
// the reply's log line, one field per label (the same label has its own type per record family);
// a StockSMTQueryPositionResp starts with the fields of the StockQueryPositionResp it extends.
// Amounts DBL_MAX are not set.
#include "recbag/Record.h"

#include <cfloat>
#include <cstdint>
#include <string>

namespace kdservice {

// m_strEntrustProp and m_nEntrustProp are separate fields, 15 and 16, for one label that comes
// both as text and as a number. Setting one leaves the other at its starting value, so code that
// fills the record must set the one its readers use, or both.
#define KD_FIELDS_StockQueryBusinessResp(F, FX)             \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strBusinessId, KD_DEFAULT)          \
    F(5, double, m_dBusinessAmount, DBL_MAX)                \
    F(6, double, m_dBusinessPrice, DBL_MAX)                 \
    F(7, double, m_dBusinessBalance, DBL_MAX)               \
    F(8, std::string, m_strEntrustNo, KD_DEFAULT)           \
    F(9, std::string, m_strRemark, KD_DEFAULT)              \
    F(10, int, m_nBusinessDate, 0)                          \
    F(11, int, m_nBusinessTime, 0)                          \
    F(12, std::string, m_strEntrustType, KD_DEFAULT)        \
    F(13, std::string, m_strEntrustTypeName, KD_DEFAULT)    \
    F(14, std::string, m_strEntrustBs, KD_DEFAULT)          \
    F(15, std::string, m_strEntrustProp, KD_DEFAULT)        \
    F(16, int, m_nEntrustProp, 0)                           \
    F(17, std::string, m_strFlag, KD_DEFAULT)               \
    F(18, std::string, m_strInfo, KD_DEFAULT)               \
    F(19, std::string, m_strPositionStr, KD_DEFAULT)        \
    F(20, std::string, m_strSecuAccount, KD_DEFAULT)        \
    F(21, std::string, m_strOrderId, KD_DEFAULT)            \
    F(22, int, m_nBusinessType, 0)

// Amount, price and balance are three independent fields and nothing here derives one from
// another. When m_dBusinessBalance is DBL_MAX, amount times price can stand in only if neither of
// those is DBL_MAX: 100 * 12.5 gives 1250, while 100 * DBL_MAX gives infinity.
class StockQueryBusinessResp : public IData {
    KD_RECORD(StockQueryBusinessResp, IData, 20240, 20240, KD_FIELDS_StockQueryBusinessResp)
};

// The first three fields match those of StockQueryBusinessResp, but the ids part after that:
// m_strEntrustNo is 14 here and 8 there, and m_dBusinessAmount is 6 here and 5 there. Use the ids
// of the record at hand.
#define KD_FIELDS_StockQueryOrderResp(F, FX)                \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strEntrustStatus, KD_DEFAULT)       \
    F(5, double, m_dEntrustAmount, DBL_MAX)                 \
    F(6, double, m_dBusinessAmount, DBL_MAX)                \
    F(7, double, m_dCancelAmount, DBL_MAX)                  \
    F(8, double, m_dEntrustPrice, DBL_MAX)                  \
    F(9, double, m_dBusinessPrice, DBL_MAX)                 \
    F(10, int, m_nEntrustDate, 0)                           \
    F(11, int, m_nEntrustTime, 0)                           \
    F(12, std::string, m_strEntrustType, KD_DEFAULT)        \
    F(13, std::string, m_strEntrustTypeName, KD_DEFAULT)    \
    F(14, std::string, m_strEntrustNo, KD_DEFAULT)          \
    F(15, std::string, m_strEntrustProp, KD_DEFAULT)        \
    F(16, int, m_nEntrustProp, 0)                           \
    F(17, std::string, m_strEntrustPropName, KD_DEFAULT)    \
    F(18, std::string, m_strFlag, KD_DEFAULT)               \
    F(19, std::string, m_strInfo, KD_DEFAULT)               \
    F(20, std::string, m_strEntrustBs, KD_DEFAULT)          \
    F(21, std::string, m_strPositionStr, KD_DEFAULT)        \
    F(22, std::string, m_strSecuAccount, KD_DEFAULT)

// An open amount taken as entrust minus business minus cancel needs all three to be set. With 1000
// ordered, 300 dealt and m_dCancelAmount still DBL_MAX, the result is -DBL_MAX instead of 700, and
// it no longer equals the marker that a check for unset amounts looks for.
class StockQueryOrderResp : public IData {
    KD_RECORD(StockQueryOrderResp, IData, 20241, 20241, KD_FIELDS_StockQueryOrderResp)
};

// StockSMTQueryPositionResp inherits these fields and numbers its own from 101, so a field added
// here gets the next id after 12 and must stay below 101. A new field here also becomes part of
// the derived record.
#define KD_FIELDS_StockQueryPositionResp(F, FX)             \
    F(1, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(2, std::string, m_strStockAccount, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, double, m_dTotalAmount, DBL_MAX)                   \
    F(5, double, m_dEnableAmount, DBL_MAX)                  \
    F(6, double, m_dLastPrice, DBL_MAX)                     \
    F(7, double, m_dCostPrice, DBL_MAX)                     \
    F(8, double, m_dIncomeBalance, DBL_MAX)                 \
    F(9, double, m_dMarketValue, DBL_MAX)                   \
    F(10, double, m_dCostBalance, DBL_MAX)                  \
    F(11, int, m_nPreEnableAmount, 0)                       \
    F(12, int, m_nUnavailableAmount, 0)

// The amounts mix two conventions: m_dTotalAmount and m_dEnableAmount are doubles that start at
// DBL_MAX, while m_nPreEnableAmount and m_nUnavailableAmount are ints that start at 0. A check
// against DBL_MAX therefore finds a missing total but cannot find a missing unavailable amount.
class StockQueryPositionResp : public IData {
    KD_RECORD(StockQueryPositionResp, IData, 20242, 20242, KD_FIELDS_StockQueryPositionResp)
};

// Holds only the added fields; the instrument, prices and totals come from the base list.
// m_strFundAccount is here as 101 because the base has m_strStockAccount but no fund account.
#define KD_FIELDS_StockSMTQueryPositionResp(F, FX)          \
    F(101, std::string, m_strFundAccount, KD_DEFAULT)       \
    F(102, double, m_dCompactAmount, DBL_MAX)               \
    F(103, double, m_dHoldAmount, DBL_MAX)                  \
    F(104, double, m_dInBalance, DBL_MAX)                   \
    F(105, double, m_dAvailableBuy, DBL_MAX)                \
    F(106, double, m_dAvailableInBalance, DBL_MAX)

// Being a StockQueryPositionResp, it can be passed wherever that record is taken by pointer or
// reference; copying it by value into the base type would cut off fields 101 to 106. It is the one
// reply whose last id argument differs from its own: 20242, the id of the base.
class StockSMTQueryPositionResp : public StockQueryPositionResp {
    KD_RECORD(StockSMTQueryPositionResp, StockQueryPositionResp, 20243, 20242, KD_FIELDS_StockSMTQueryPositionResp)
};

// The deals of the two Hong Kong connect channels share their labels; their whole numbers are
// int64 for Shanghai (HGT) and int32 for Shenzhen (Sgt).
#define KD_FIELDS_CONNECT_BUSINESS(F, N)                    \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strBusinessId, KD_DEFAULT)          \
    F(5, N, m_nBusinessAmount, 0)                           \
    F(6, double, m_dBusinessPrice, DBL_MAX)                 \
    F(7, double, m_dBusinessBalance, DBL_MAX)               \
    F(8, std::string, m_strEntrustNo, KD_DEFAULT)           \
    F(9, std::string, m_strRemark, KD_DEFAULT)              \
    F(10, N, m_nBusinessDate, 0)                            \
    F(11, N, m_nBusinessTime, 0)                            \
    F(12, std::string, m_strEntrustBs, KD_DEFAULT)          \
    F(13, std::string, m_strEntrustProp, KD_DEFAULT)        \
    F(14, std::string, m_strEntrustPropName, KD_DEFAULT)    \
    F(15, std::string, m_strFlag, KD_DEFAULT)               \
    F(16, std::string, m_strInfo, KD_DEFAULT)               \
    F(17, std::string, m_strPositionStr, KD_DEFAULT)        \
    F(18, std::string, m_strSecuAccount, KD_DEFAULT)
// Fixes N as int64_t, which gives m_nBusinessAmount, m_nBusinessDate and m_nBusinessTime that
// type. The wrapper also gives the list the (F, FX) form of the other lists handed to KD_RECORD,
// since the shared list takes (F, N) instead.
#define KD_FIELDS_HGTQueryBusinessResp(F, FX) KD_FIELDS_CONNECT_BUSINESS(F, int64_t)

// An edit to KD_FIELDS_CONNECT_BUSINESS changes this record and SgtQueryBusinessResp together. A
// field that only one channel has needs a list of its own, as the two position replies have.
class HGTQueryBusinessResp : public IData {
    KD_RECORD(HGTQueryBusinessResp, IData, 20244, 20244, KD_FIELDS_HGTQueryBusinessResp)
};

// The orders of the two Hong Kong connect channels share their labels; their whole numbers are
// int64 for Shanghai (HGT) and int32 for Shenzhen (Sgt).
#define KD_FIELDS_CONNECT_ORDER(F, N)                       \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strEntrustStatus, KD_DEFAULT)       \
    F(5, N, m_nEntrustAmount, 0)                            \
    F(6, N, m_nBusinessAmount, 0)                           \
    F(7, N, m_nCancelAmount, 0)                             \
    F(8, double, m_dEntrustPrice, DBL_MAX)                  \
    F(9, double, m_dBusinessPrice, DBL_MAX)                 \
    F(10, N, m_nEntrustDate, 0)                             \
    F(11, N, m_nEntrustTime, 0)                             \
    F(12, std::string, m_strEntrustType, KD_DEFAULT)        \
    F(13, std::string, m_strEntrustNo, KD_DEFAULT)          \
    F(14, std::string, m_strEntrustProp, KD_DEFAULT)        \
    F(15, std::string, m_strEntrustPropName, KD_DEFAULT)    \
    F(16, std::string, m_strFlag, KD_DEFAULT)               \
    F(17, std::string, m_strInfo, KD_DEFAULT)               \
    F(18, std::string, m_strEntrustBs, KD_DEFAULT)          \
    F(19, std::string, m_strEntrustBsName, KD_DEFAULT)      \
    F(20, std::string, m_strPositionStr, KD_DEFAULT)        \
    F(21, std::string, m_strSecuAccount, KD_DEFAULT)
// Here N sets five fields: the entrust, business and cancel amounts, and the entrust date and
// time. The prices stay double whatever N is.
#define KD_FIELDS_HGTQueryOrderResp(F, FX) KD_FIELDS_CONNECT_ORDER(F, int64_t)

// The amounts start at 0, not at a marker as in StockQueryOrderResp, so an open amount can be
// calculated without a check: 1000 - 300 - 0 gives 700. The cost is that an amount missing from
// the reply cannot be told from a real 0.
class HGTQueryOrderResp : public IData {
    KD_RECORD(HGTQueryOrderResp, IData, 20245, 20245, KD_FIELDS_HGTQueryOrderResp)
};

// Has m_strSecuAccount as field 3, which SgtQueryPositionResp lacks. That moves the later ids up
// by one: m_strStockCode is 4 here and 3 there, and m_nTotalAmount is 6 here and 5 there. For this
// reason the two channels cannot share one position list with only the number type swapped.
#define KD_FIELDS_HGTQueryPositionResp(F, FX)               \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strSecuAccount, KD_DEFAULT)         \
    F(4, std::string, m_strStockCode, KD_DEFAULT)           \
    F(5, std::string, m_strMoneyType, KD_DEFAULT)           \
    F(6, int64_t, m_nTotalAmount, 0)                        \
    F(7, int64_t, m_nEnableAmount, 0)                       \
    F(8, double, m_dCostPrice, DBL_MAX)                     \
    F(9, double, m_dCostBalance, DBL_MAX)                   \
    F(10, double, m_dLastPrice, DBL_MAX)                    \
    F(11, double, m_dMarketValue, DBL_MAX)                  \
    F(12, double, m_dIncomeBalance, DBL_MAX)

// m_nTotalAmount and m_nEnableAmount are int64_t, so code that also handles the Shenzhen record
// should calculate in int64_t; assigning these to an int loses values above 2147483647.
class HGTQueryPositionResp : public IData {
    KD_RECORD(HGTQueryPositionResp, IData, 20246, 20246, KD_FIELDS_HGTQueryPositionResp)
};

// Same ids and labels as the HGT deals with N as int, so the whole numbers end at 2147483647.
// Copying from an HGTQueryBusinessResp needs a range check on m_nBusinessAmount first; the other
// direction fits without one.
#define KD_FIELDS_SgtQueryBusinessResp(F, FX) KD_FIELDS_CONNECT_BUSINESS(F, int)

// Shares no base with HGTQueryBusinessResp other than IData, although the member names are the
// same. Code for both channels has to be a template or be written twice, because a pointer to one
// cannot serve for the other.
class SgtQueryBusinessResp : public IData {
    KD_RECORD(SgtQueryBusinessResp, IData, 20247, 20247, KD_FIELDS_SgtQueryBusinessResp)
};

// The five whole-number fields are int here. Products of two of them are calculated in int as
// well, so widen one side to int64_t before multiplying amounts.
#define KD_FIELDS_SgtQueryOrderResp(F, FX) KD_FIELDS_CONNECT_ORDER(F, int)

// m_strEntrustBs and m_strEntrustBsName are two fields, 18 and 19, as are m_strEntrustProp and its
// name, 14 and 15. Nothing in the record keeps a pair in step, so code that changes one must set
// the other too.
class SgtQueryOrderResp : public IData {
    KD_RECORD(SgtQueryOrderResp, IData, 20248, 20248, KD_FIELDS_SgtQueryOrderResp)
};

// Not built from a shared list, so a change to the Shanghai position fields has to be repeated
// here by hand, with ids one lower from m_strStockCode onwards.
#define KD_FIELDS_SgtQueryPositionResp(F, FX)               \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strMoneyType, KD_DEFAULT)           \
    F(5, int, m_nTotalAmount, 0)                            \
    F(6, int, m_nEnableAmount, 0)                           \
    F(7, double, m_dCostPrice, DBL_MAX)                     \
    F(8, double, m_dCostBalance, DBL_MAX)                   \
    F(9, double, m_dLastPrice, DBL_MAX)                     \
    F(10, double, m_dMarketValue, DBL_MAX)                  \
    F(11, double, m_dIncomeBalance, DBL_MAX)

// Whole amounts start at 0 and money values at DBL_MAX, so a fresh record shows a holding of 0
// with its cost and market value not set. Leave out records whose m_dMarketValue is DBL_MAX when
// adding up an account, or the sum stays at that size.
class SgtQueryPositionResp : public IData {
    KD_RECORD(SgtQueryPositionResp, IData, 20249, 20249, KD_FIELDS_SgtQueryPositionResp)
};

// m_nBusinessAmount is an int that starts at 0, where the stock deals have a double that starts at
// DBL_MAX. There is no remark field, so m_nBusinessDate is 9 here and 10 in
// StockQueryBusinessResp.
#define KD_FIELDS_StockOptionQueryBusinessResp(F, FX)       \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strBusinessId, KD_DEFAULT)          \
    F(5, int, m_nBusinessAmount, 0)                         \
    F(6, double, m_dBusinessPrice, DBL_MAX)                 \
    F(7, double, m_dBusinessBalance, DBL_MAX)               \
    F(8, std::string, m_strEntrustNo, KD_DEFAULT)           \
    F(9, int, m_nBusinessDate, 0)                           \
    F(10, int, m_nBusinessTime, 0)                          \
    F(11, std::string, m_strEntrustType, KD_DEFAULT)        \
    F(12, std::string, m_strEntrustTypeName, KD_DEFAULT)    \
    F(13, std::string, m_strEntrustBs, KD_DEFAULT)          \
    F(14, std::string, m_strEntrustProp, KD_DEFAULT)        \
    F(15, std::string, m_strEntrustPropName, KD_DEFAULT)    \
    F(16, std::string, m_strFlag, KD_DEFAULT)               \
    F(17, std::string, m_strCoveredFlag, KD_DEFAULT)        \
    F(18, std::string, m_strPositionStr, KD_DEFAULT)        \
    F(19, std::string, m_strSecuAccount, KD_DEFAULT)

// Carries m_strCoveredFlag but no underlying code; of the three option replies, only the order and
// position records have m_strUnderlyingCode.
class StockOptionQueryBusinessResp : public IData {
    KD_RECORD(StockOptionQueryBusinessResp, IData, 20250, 20250, KD_FIELDS_StockOptionQueryBusinessResp)
};

// m_strUnderlyingCode takes id 4, straight after the option's own m_strStockCode, which puts
// m_strEntrustStatus at 5 instead of the 4 it has in the stock and connect orders.
#define KD_FIELDS_StockOptionQueryOrderResp(F, FX)          \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strUnderlyingCode, KD_DEFAULT)      \
    F(5, std::string, m_strEntrustStatus, KD_DEFAULT)       \
    F(6, int, m_nEntrustAmount, 0)                          \
    F(7, int, m_nBusinessAmount, 0)                         \
    F(8, int, m_nCancelAmount, 0)                           \
    F(9, double, m_dEntrustPrice, DBL_MAX)                  \
    F(10, double, m_dBusinessPrice, DBL_MAX)                \
    F(11, int, m_nEntrustDate, 0)                           \
    F(12, int, m_nEntrustTime, 0)                           \
    F(13, std::string, m_strEntrustType, KD_DEFAULT)        \
    F(14, std::string, m_strEntrustTypeName, KD_DEFAULT)    \
    F(15, std::string, m_strEntrustNo, KD_DEFAULT)          \
    F(16, std::string, m_strEntrustProp, KD_DEFAULT)        \
    F(17, std::string, m_strEntrustPropName, KD_DEFAULT)    \
    F(18, std::string, m_strFlag, KD_DEFAULT)               \
    F(19, std::string, m_strInfo, KD_DEFAULT)               \
    F(20, std::string, m_strEntrustBs, KD_DEFAULT)          \
    F(21, std::string, m_strCoveredFlag, KD_DEFAULT)        \
    F(22, std::string, m_strPositionStr, KD_DEFAULT)        \
    F(23, std::string, m_strSecuAccount, KD_DEFAULT)

// Amounts are ints starting at 0 and both prices are doubles starting at DBL_MAX. An order without
// a deal can thus show m_nBusinessAmount 0 beside an unset m_dBusinessPrice; test the price
// itself, because 0 * DBL_MAX is 0 and hides that it was missing.
class StockOptionQueryOrderResp : public IData {
    KD_RECORD(StockOptionQueryOrderResp, IData, 20251, 20251, KD_FIELDS_StockOptionQueryOrderResp)
};

// The account field is m_strContractAccount, not the m_strFundAccount of the option deals and
// orders, so the three replies cannot be joined by one common account member. m_strExerciseDate is
// text, whereas the dates in those two records are ints.
#define KD_FIELDS_StockOptionQueryPositionResp(F, FX)       \
    F(1, std::string, m_strContractAccount, KD_DEFAULT)     \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strSideFlag, KD_DEFAULT)            \
    F(5, int, m_nTotalAmount, 0)                            \
    F(6, int, m_nEnableAmount, 0)                           \
    F(7, double, m_dLastPrice, DBL_MAX)                     \
    F(8, double, m_dMarketValue, DBL_MAX)                   \
    F(9, double, m_dCostBalance, DBL_MAX)                   \
    F(10, double, m_dIncomeBalance, DBL_MAX)                \
    F(11, double, m_dMargin, DBL_MAX)                       \
    F(12, std::string, m_strExerciseDate, KD_DEFAULT)       \
    F(13, std::string, m_strUnderlyingCode, KD_DEFAULT)     \
    F(14, int, m_nCoveredAmount, 0)                         \
    F(15, std::string, m_strCoveredFlag, KD_DEFAULT)        \
    F(16, double, m_dExercisePrice, DBL_MAX)                \
    F(17, double, m_dMarginRatio, DBL_MAX)                  \
    F(18, double, m_dStockLastPrice, DBL_MAX)               \
    F(19, double, m_dMarginPerHand, DBL_MAX)                \
    F(20, double, m_dAmountPerHand, DBL_MAX)                \
    F(21, double, m_dStaticHoldMargin, DBL_MAX)             \
    F(22, double, m_dRealHoldMargin, DBL_MAX)               \
    F(23, int, m_nEnableExerciseAmount, 0)                  \
    F(24, int, m_nCombinedAmount, 0)

// The per-hand values must be tested before they are scaled by a holding. With m_dMarginPerHand at
// DBL_MAX, a total of 2 gives infinity, and a total of 0 gives 0, which looks like a valid margin.
class StockOptionQueryPositionResp : public IData {
    KD_RECORD(StockOptionQueryPositionResp, IData, 20252, 20252, KD_FIELDS_StockOptionQueryPositionResp)
};

// The property is only text here, m_strEntrustProp, while field 13 of SwapQueryOrderResp is the
// int m_nEntrustProp. The two share an id but not a type, so they need a conversion to be
// compared.
#define KD_FIELDS_SwapQueryBusinessResp(F, FX)              \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strBusinessId, KD_DEFAULT)          \
    F(5, double, m_dBusinessAmount, DBL_MAX)                \
    F(6, double, m_dBusinessPrice, DBL_MAX)                 \
    F(7, double, m_dBusinessBalance, DBL_MAX)               \
    F(8, std::string, m_strEntrustNo, KD_DEFAULT)           \
    F(9, std::string, m_strRemark, KD_DEFAULT)              \
    F(10, int, m_nBusinessDate, 0)                          \
    F(11, int, m_nBusinessTime, 0)                          \
    F(12, std::string, m_strEntrustBs, KD_DEFAULT)          \
    F(13, std::string, m_strEntrustProp, KD_DEFAULT)        \
    F(14, std::string, m_strFlag, KD_DEFAULT)               \
    F(15, std::string, m_strInfo, KD_DEFAULT)               \
    F(16, std::string, m_strSecuAccount, KD_DEFAULT)        \
    F(17, int64_t, m_nStrategyId, 0)                        \
    F(18, std::string, m_strClientRef, KD_DEFAULT)

// m_nStrategyId starts at 0, so 0 can mean that the reply gave no strategy. The field is in all
// three swap replies but under different ids: 17 here, 18 for orders and 14 for positions.
class SwapQueryBusinessResp : public IData {
    KD_RECORD(SwapQueryBusinessResp, IData, 20253, 20253, KD_FIELDS_SwapQueryBusinessResp)
};

// The three amounts are doubles with DBL_MAX as their marker, as in the stock orders, though the
// swap position counts in int64_t. Test for the marker before casting: DBL_MAX is out of range for
// int64_t, and such a cast is undefined behaviour.
#define KD_FIELDS_SwapQueryOrderResp(F, FX)                 \
    F(1, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(2, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(3, std::string, m_strStockCode, KD_DEFAULT)           \
    F(4, std::string, m_strEntrustStatus, KD_DEFAULT)       \
    F(5, double, m_dEntrustAmount, DBL_MAX)                 \
    F(6, double, m_dBusinessAmount, DBL_MAX)                \
    F(7, double, m_dCancelAmount, DBL_MAX)                  \
    F(8, double, m_dEntrustPrice, DBL_MAX)                  \
    F(9, double, m_dBusinessPrice, DBL_MAX)                 \
    F(10, int, m_nEntrustDate, 0)                           \
    F(11, int, m_nEntrustTime, 0)                           \
    F(12, std::string, m_strEntrustNo, KD_DEFAULT)          \
    F(13, int, m_nEntrustProp, 0)                           \
    F(14, std::string, m_strFlag, KD_DEFAULT)               \
    F(15, std::string, m_strInfo, KD_DEFAULT)               \
    F(16, std::string, m_strEntrustBs, KD_DEFAULT)          \
    F(17, std::string, m_strPositionStr, KD_DEFAULT)        \
    F(18, int64_t, m_nStrategyId, 0)                        \
    F(19, std::string, m_strClientRef, KD_DEFAULT)

// m_strClientRef and m_nStrategyId are also in SwapQueryBusinessResp, next to m_strEntrustNo, so a
// deal can be matched to its order by these members. The position record has only the strategy id
// of the three.
class SwapQueryOrderResp : public IData {
    KD_RECORD(SwapQueryOrderResp, IData, 20254, 20254, KD_FIELDS_SwapQueryOrderResp)
};

// m_strCustomerId comes first and moves the account, exchange and stock code to ids 2, 3 and 4,
// one higher than in the swap deals and orders.
#define KD_FIELDS_SwapQueryPositionResp(F, FX)              \
    F(1, std::string, m_strCustomerId, KD_DEFAULT)          \
    F(2, std::string, m_strFundAccount, KD_DEFAULT)         \
    F(3, std::string, m_strExchangeType, KD_DEFAULT)        \
    F(4, std::string, m_strStockCode, KD_DEFAULT)           \
    F(5, int64_t, m_nSettledAmount, 0)                      \
    F(6, int64_t, m_nInitialAmount, 0)                      \
    F(7, int64_t, m_nFrozenAmount, 0)                       \
    F(8, int64_t, m_nIntradayOpenAmount, 0)                 \
    F(9, int64_t, m_nIntradayCloseAmount, 0)                \
    F(10, int64_t, m_nOrderOpenAmount, 0)                   \
    F(11, int64_t, m_nOrderCloseAmount, 0)                  \
    F(12, int64_t, m_nAvailableAmount, 0)                   \
    F(13, int64_t, m_nCumulativeAmount, 0)                  \
    F(14, int64_t, m_nStrategyId, 0)                        \
    F(15, int, m_nDirection, 0)                             \
    F(16, int64_t, m_nPreBuyAmount, 0)                      \
    F(17, int64_t, m_nEnableBuyAmount, 0)                   \
    F(18, double, m_dAvgOpenPrice, DBL_MAX)

// The amounts are separate int64_t counters starting at 0, and the record does not check that they
// add up. m_dAvgOpenPrice is the only field with a marker for not set; m_nDirection starts at 0,
// unlike the INT_MAX of the m_nDirection that clients send in COrderDirection.
class SwapQueryPositionResp : public IData {
    KD_RECORD(SwapQueryPositionResp, IData, 20255, 20255, KD_FIELDS_SwapQueryPositionResp)
};
}  // namespace kdservice
