/*
 * Turns deals, orders, funds and query replies into single lines of text for the audit log. Three
 * writers, for deals, orders and funds, first test whether the info level is on, then report a
 * missing record as an error, and otherwise format and write the line themselves. The getLogString
 * overloads only return text and leave the writing to the caller; for an empty pointer they return
 * an empty string. Numbers go through two small helpers, so an unset amount or a whole number
 * looks the same in different layouts. Apart from two global settings that are read, the logger
 * and the optional-key switch, the functions share no state.
 */
#include "logprint/LogPrint.h"

#include "corerecs/AccountInfo.h"
#include "corerecs/CoreConstants.h"
#include "dealrecs/AccountFunds.h"
#include "dealrecs/OrderDetail.h"
#include "dealrecs/QueryReplies.h"
#include "termrecs/AbroadFutureReplies.h"

#include "utils/Log.h"

#include <fmt/format.h>

#include <cfloat>
#include <cmath>

namespace LOGPRINT {
namespace {

using namespace kdservice;

// A double at a placeholder without precision, as the audit log has always shown it: the
// shortest text that reads back as the same double, with at least one decimal in plain
// notation (100 prints as 100.0, a quarter as 0.25, 1e+16 stays as it is).
std::string plainDouble(double value) {
    // The text fmt gives for a whole number may lack a decimal point, so 100 can arrive here as
    // "100".
    std::string text = fmt::format("{}", value);
    // Only text made of digits and a minus sign gets the suffix: "-5" becomes "-5.0", while
    // "0.25", "1e+16", "inf" and "nan" contain other characters and pass unchanged.
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

// "invalid" for the value that marks an unset amount, otherwise three decimals.
std::string doubleLogText(double value) {
    // Doubles near DBL_MAX lie far more than 1e-5 apart, so only DBL_MAX itself matches. Infinity,
    // NaN and -DBL_MAX fail the comparison and are formatted as numbers.
    if (std::fabs(value - DBL_MAX) <= 1e-5) return "invalid";
    // Fixed notation with three decimals, so 2.5 becomes "2.500".
    return fmt::format("{:#.3f}", value);
}

// The writers ask this first, which saves formatting a line that would be dropped. It also means
// that a missing record goes unreported while the info level is off.
bool auditLogOn() { return utils::isEnabled(g_KDStdLogger, utils::LOG_INFO); }

// A writer called without its record writes this instead of failing on the empty pointer.
void reportMissingRecord(const char* writer, const std::string& prefix) {
    // Written at error level, with the prefix and the writer's name, so that the call can be
    // traced even though there is no record to show.
    KD_LOG_ERROR(g_KDStdLogger, "{0}[{1}] no record to write", prefix, writer);
}

// The business (deal) lines of the two Hong Kong connect channels share one layout.
template <class Reply>
std::string connectBusinessLine(const Reply& r) {
    // A template because the two reply types are used only through member names they have in
    // common; a type without one of these members fails to compile. The placeholders are numbered,
    // so a field added in the middle shifts the numbers after it and must be added at the same
    // place in the arguments.
    return fmt::format(
        "sys: {0} {1}_{2} biz: {3} bizvol: {4} prz: {5} bal: {6} ref: {7} remark: {8} bizdate: {9} biztime: {10} "
        "bs: {11} prop: {12} propname: {13} flag: {14} info: {15} posstr: {16} secu: {17}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strBusinessId, r.m_nBusinessAmount,
        plainDouble(r.m_dBusinessPrice), plainDouble(r.m_dBusinessBalance), r.m_strEntrustNo, r.m_strRemark,
        r.m_nBusinessDate, r.m_nBusinessTime, r.m_strEntrustBs, r.m_strEntrustProp, r.m_strEntrustPropName,
        r.m_strFlag, r.m_strInfo, r.m_strPositionStr, r.m_strSecuAccount);
}

// The order counterpart of connectBusinessLine, shared by the same two channels. Volumes are
// printed as stored, prices through plainDouble, so a price of 10 reads 10.0.
template <class Reply>
std::string connectOrderLine(const Reply& r) {
    return fmt::format(
        "sys: {0} {1}_{2} stat: {3} vol: {4} bizvol: {5} cancelvol: {6} prz: {7} bizprz: {8} date: {9} time: {10} "
        "entype: {11} ref: {12} prop: {13} propname: {14} flag: {15} info: {16} bs: {17} bsname{18} posstr: {19} "
        "secu: {20}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strEntrustStatus, r.m_nEntrustAmount,
        r.m_nBusinessAmount, r.m_nCancelAmount, plainDouble(r.m_dEntrustPrice), plainDouble(r.m_dBusinessPrice),
        r.m_nEntrustDate, r.m_nEntrustTime, r.m_strEntrustType, r.m_strEntrustNo, r.m_strEntrustProp,
        r.m_strEntrustPropName, r.m_strFlag, r.m_strInfo, r.m_strEntrustBs, r.m_strEntrustBsName, r.m_strPositionStr,
        r.m_strSecuAccount);
}

// Also forms the first part of the StockSMTQueryPositionResp line, so a change here changes both.
// Total amount and income can read "invalid" when unset; the cost price has six decimals where the
// other fixed amounts have three.
std::string stockPositionLine(const StockQueryPositionResp& r) {
    return fmt::format(
        "exch: {0}, acc: {1}, code: {2}, TAmt: {3},eAmt: {4:.3f}, lastP: {5:.3f}, costP: {6:.6f}, income: {7}, "
        "mkValue: {8:.3f}, costB: {9:.3f}, prEVol: {10},  notVol: {11}",
        r.m_strExchangeType, r.m_strStockAccount, r.m_strStockCode, doubleLogText(r.m_dTotalAmount),
        r.m_dEnableAmount, r.m_dLastPrice, r.m_dCostPrice, doubleLogText(r.m_dIncomeBalance), r.m_dMarketValue,
        r.m_dCostBalance, r.m_nPreEnableAmount, r.m_nUnavailableAmount);
}

}  // namespace

// Writes one line for a deal. The level is tested before the pointer, and both before the record
// is read.
void BizLogPrint(const std::string& prefix, const boost::shared_ptr<CDealDetail>& deal) {
    if (!auditLogOn()) return;
    if (!deal) return reportMissingRecord("BizLogPrint", prefix);
    const CDealDetail& d = *deal;
    // The prefix is joined on outside fmt::format, so braces in it are written as they are instead
    // of being read as placeholders. In the format text a doubled brace prints one. The location
    // logged is this function, not its caller.
    utils::writeLog(
        g_KDStdLogger, utils::LOG_INFO,
        prefix + fmt::format(" {{ accountID: {0}, orderSysID: {1}, bizNo:{2}, exchangeType:{3}, stockCode:{4}, "
                             "bizAmount:{5}, bizPrice:{6}, orderRef:{7}, taskid:{8} }}",
                             d.m_strAccountID, d.m_strOrderSysID, d.m_strTradeID, d.m_strExchangeID,
                             d.m_strInstrumentID, d.m_nVolume, plainDouble(d.m_dPrice), d.m_strOrderRef,
                             d.m_nTaskId),
        LOG4CXX_LOCATION);
}

// Writes one line for an order by the same steps as BizLogPrint.
void OrderLogPrint(const std::string& prefix, const boost::shared_ptr<COrderDetail>& order) {
    if (!auditLogOn()) return;
    if (!order) return reportMissingRecord("OrderLogPrint", prefix);
    const COrderDetail& o = *order;
    utils::writeLog(
        g_KDStdLogger, utils::LOG_INFO,
        prefix + fmt::format(" {{ accountID: {0}, orderSysID : {1}, exchangeType : {2}, stockCode : {3}, "
                             "entrustAmount : {4}\uFF0CentrustPrice : {5}\uFF0CvolumeTraded:{6}, tradedPrice:{7}, "
                             "cancelAmount: {8},status : {9}, orderRef : {10}, taskid : {11} ,cancelInfo : {12} }}",
                             o.m_strAccountID, o.m_strOrderSysID, o.m_strExchangeID, o.m_strInstrumentID,
                             o.m_nVolumeTotalOriginal, plainDouble(o.m_dLimitPrice), o.m_nVolumeTraded,
                             plainDouble(o.m_dTradedPrice), plainDouble(o.m_dCancelAmount),
                             static_cast<int>(o.m_eOrderStatus), o.m_strOrderRef, o.m_nTaskId, o.m_strCancelInfo),
        LOG4CXX_LOCATION);
}

// Writes the funds of an account in one of two layouts chosen by account type. It needs both the
// funds and the account, because the key in the line comes from the account; if either is empty,
// only the error is written.
void FundPrint(const std::string& prefix, const boost::shared_ptr<CAccountDetail>& detail,
               const boost::shared_ptr<CAccountInfo>& account) {
    if (!auditLogOn()) return;
    if (!detail || !account) return reportMissingRecord("FundPrint", prefix);
    const CAccountDetail& f = *detail;
    // Held in a local variable so that the character pointer passed on below stays valid during
    // the call.
    const std::string key = accountLogKey(account);
    // The prefix goes in through "%s", so that a '%' in it is written, not read as a conversion.
    if (account->m_nBrokerType == 6) {
        // This layout adds the hold, used and enabled margins and the two risk degrees. Values are
        // matched to conversions by position, so a field must be added or moved in both lists at
        // once. In printf notation %3f sets a minimum width of 3 and keeps the usual six decimals,
        // so 1.5 reads 1.500000.
        kdStdLogNew(g_KDStdLogger, utils::LOG_INFO,
                    "%s {{ accountID: %s, m_dBalance: %3f, m_dAvailable: %3f, m_dPreBalance: %3f, "
                    "m_dPositionProfit: %3f,  m_dCloseProfit: %3f, m_dCommission: %3f, m_dDeposit: %3f, "
                    "m_dWithdraw: %3f, m_dPreCredit: %3f, m_dPreMortgage: %3f,  m_dMortgage: %3f, m_dGoldValue: %3f, "
                    "m_dGoldFrozen: %3f, m_dCurrMargin: %3f, m_dFrozenCommission: %3f, m_dCredit: %3f,  "
                    "m_dAssetBalance: %3f, m_dFrozenMargin: %3f, m_dStaticHoldMargin:  %3f, m_dRealHoldMargin:  %3f, "
                    "m_dPremiumNetExpense:  %3f,  m_dRealUsedMargin:  %3f, m_dShortOccupedMargin:  %3f, "
                    "m_dUsedMargin:  %3f, m_dEnableMargin:  %3f, m_dRiskDegree:  %3f,  m_dRealRiskDegree:  %3f,"
                    "m_dInstrumentValue: %3f}}",
                    prefix.c_str(), key.c_str(), f.m_dBalance, f.m_dAvailable, f.m_dPreBalance, f.m_dPositionProfit,
                    f.m_dCloseProfit, f.m_dCommission, f.m_dDeposit, f.m_dWithdraw, f.m_dPreCredit, f.m_dPreMortgage,
                    f.m_dMortgage, f.m_dGoldValue, f.m_dGoldFrozen, f.m_dCurrMargin, f.m_dFrozenCommission,
                    f.m_dCredit, f.m_dAssetBalance, f.m_dFrozenMargin, f.m_dStaticHoldMargin, f.m_dRealHoldMargin,
                    f.m_dPremiumNetExpense, f.m_dRealUsedMargin, f.m_dShortOccupedMargin, f.m_dUsedMargin,
                    f.m_dEnableMargin, f.m_dRiskDegree, f.m_dRealRiskDegree, f.m_dInstrumentValue);
        // Without this return, an account of type 6 would get a second line in the general layout.
        return;
    }
    // Layout for the remaining account types: the same fields up to the frozen margin, then the
    // instrument value, its RMB value and the stock value in place of the margin and risk figures.
    kdStdLogNew(g_KDStdLogger, utils::LOG_INFO,
                "%s {{ accountID: %s, m_dBalance: %3f, m_dAvailable: %3f, m_dPreBalance: %3f, m_dPositionProfit: %3f,"
                "      m_dCloseProfit: %3f, m_dCommission: %3f, m_dDeposit: %3f, m_dWithdraw: %3f, m_dPreCredit: %3f, "
                "m_dPreMortgage: %3f,      m_dMortgage: %3f, m_dGoldValue: %3f, m_dGoldFrozen: %3f, "
                "m_dCurrMargin: %3f, m_dFrozenCommission: %3f, m_dCredit: %3f,      m_dAssetBalance: %3f, "
                "m_dFrozenMargin: %3f ,m_dInstrumentValue: %3f,m_dInstrumentValueRMB: %3f,m_dStockValue: %3f}}",
                prefix.c_str(), key.c_str(), f.m_dBalance, f.m_dAvailable, f.m_dPreBalance, f.m_dPositionProfit,
                f.m_dCloseProfit, f.m_dCommission, f.m_dDeposit, f.m_dWithdraw, f.m_dPreCredit, f.m_dPreMortgage,
                f.m_dMortgage, f.m_dGoldValue, f.m_dGoldFrozen, f.m_dCurrMargin, f.m_dFrozenCommission, f.m_dCredit,
                f.m_dAssetBalance, f.m_dFrozenMargin, f.m_dInstrumentValue, f.m_dInstrumentValueRMB, f.m_dStockValue);
}

// Joins the identifying fields with underscores: type 2, platform 7, broker b and account x give
// "2_7_b_x".
std::string accountLogKey(const CAccountInfo& a) {
    // The switch applies to the whole process, so one account has different keys before and after
    // a change. With it on, an empty optional key still adds its underscore, as in "2_7_b_x_".
    if (!g_useOptionalKey)
        return fmt::format("{0}_{1}_{2}_{3}", a.m_nBrokerType, a.m_nPlatformID, a.m_strBrokerID, a.m_strAccountId);
    return fmt::format("{0}_{1}_{2}_{3}_{4}", a.m_nBrokerType, a.m_nPlatformID, a.m_strBrokerID, a.m_strAccountId,
                       a.m_strOptionalKey);
}

// An empty pointer gives an empty key, so the result can go straight into a log line without a
// test.
std::string accountLogKey(const boost::shared_ptr<CAccountInfo>& account) {
    return account ? accountLogKey(*account) : "";
}

// Hands the record to the CAccountInfo form, so both kinds of account have keys of the same shape
// and a field found only in CAccountInfoV2 does not appear.
std::string accountLogKey(const boost::shared_ptr<CAccountInfoV2>& account) {
    return account ? accountLogKey(*account) : "";
}

// Side, property and security account are numbers in this reply and are printed as such, unlike
// the text fields of the connect deals.
std::string getLogString(const boost::shared_ptr<AbroadFutureQueryBusinessResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "sys: {0} {1}_{2} biz: {3} bizvol: {4} prz: {5} ref: {6} bs: {7} propint: {8} bizdate: {9} biztime: {10} "
        "secu: {11}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strBusinessId, r.m_nBusinessAmount,
        plainDouble(r.m_dBusinessPrice), r.m_strEntrustNo, r.m_nEntrustBs, r.m_nEntrustProp, r.m_nBusinessDate,
        r.m_nBusinessTime, r.m_nSecuAccount);
}

// Shows limit and stop price separately as lprz and sprz, followed by the traded price. They go
// through plainDouble, which does not replace an unset value by "invalid".
std::string getLogString(const boost::shared_ptr<AbroadFutureQueryOrderResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "sys: {0} {1}_{2} stat: {3} vol: {4} bizvol: {5} lprz: {6} sprz: {7} bizprz: {8} date: {9} time: {10} "
        "ref: {11} propInt: {12} info: {13} bs: {14} secu: {15}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strEntrustStatus, r.m_nEntrustAmount,
        r.m_nBusinessAmount, plainDouble(r.m_dLimitPrice), plainDouble(r.m_dStopPrice),
        plainDouble(r.m_dBusinessPrice), r.m_nEntrustDate, r.m_nEntrustTime, r.m_strEntrustNo, r.m_nEntrustProp,
        r.m_strInfo, r.m_nEntrustBs, r.m_nSecuAccount);
}

// Long and short volumes stand side by side in one line. Open and last price are cut to three
// decimals, so 12.3456 reads 12.346, where the deal and order lines keep the full value.
std::string getLogString(const boost::shared_ptr<AbroadFutureQueryPositionResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "accid: {0}, inst: {1}, openP: {2:.3f}, currency: {3}, lNum: {4}, sNum: {5}, tradeDate: {6}, isYest: {7}, "
        "id: {8}, mak: {9}, lastP: {10:.3f}, dirct: {11}, strategyId: {12}",
        r.m_strAccountID, r.m_strInstrumentID, r.m_dOpenPrice, r.m_strCurrency, r.m_nLongNum, r.m_nShortNum,
        r.m_nTradeDate, r.m_bIsYesterday, r.m_strPositionId, r.m_strMarket, r.m_dLastPrice, r.m_nDirection,
        r.m_nStrategyId);
}

// Hands the record to the template, which is compiled separately for each of the two reply types.
std::string getLogString(const boost::shared_ptr<HGTQueryBusinessResp>& reply) {
    return reply ? connectBusinessLine(*reply) : "";
}

// Gives the same layout as the HGT overload, so one reader can handle the deals of both channels.
std::string getLogString(const boost::shared_ptr<SgtQueryBusinessResp>& reply) {
    return reply ? connectBusinessLine(*reply) : "";
}

// The layout is kept in connectOrderLine; a change there applies to the SGT orders too.
std::string getLogString(const boost::shared_ptr<HGTQueryOrderResp>& reply) {
    return reply ? connectOrderLine(*reply) : "";
}

// As with the deals, only the pointer is tested here.
std::string getLogString(const boost::shared_ptr<SgtQueryOrderResp>& reply) {
    return reply ? connectOrderLine(*reply) : "";
}

// Positions do not share a template as deals and orders do, because this line includes the
// security account and the SGT line does not.
std::string getLogString(const boost::shared_ptr<HGTQueryPositionResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "fAcc: {0}, exch: {1}, secu: {2}, code: {3}, mType: {4}, TAmt: {5}, eAmount: {6}, costP: {7:.3f}, "
        "costB: {8:.3f}, lastP: {9:.3f}, mkValue: {10:.3f}, income: {11:.3f}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strSecuAccount, r.m_strStockCode, r.m_strMoneyType,
        r.m_nTotalAmount, r.m_nEnableAmount, r.m_dCostPrice, r.m_dCostBalance, r.m_dLastPrice, r.m_dMarketValue,
        r.m_dIncomeBalance);
}

// Without the security account, the placeholders from the code onward are one lower than in the
// HGT line. A field wanted in both lines has to be added twice, under different numbers.
std::string getLogString(const boost::shared_ptr<SgtQueryPositionResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "fAcc: {0}, exch: {1}, code: {2}, mType: {3}, TAmt: {4}, eAmount: {5}, costP: {6:.3f}, costB: {7:.3f}, "
        "lastP: {8:.3f}, mkValue: {9:.3f}, income: {10:.3f}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strMoneyType, r.m_nTotalAmount,
        r.m_nEnableAmount, r.m_dCostPrice, r.m_dCostBalance, r.m_dLastPrice, r.m_dMarketValue, r.m_dIncomeBalance);
}

// Differs from the connect deals in carrying the entrust type with its name and the covered flag,
// and in leaving out remark and info.
std::string getLogString(const boost::shared_ptr<StockOptionQueryBusinessResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "sys: {0} {1}_{2} biz: {3} bizvol: {4} prz: {5} bal: {6} ref: {7} bizdate: {8} biztime: {9} entype: {10} "
        "entypename: {11} bs: {12} prop: {13} propname: {14} flag: {15} coverflag: {16} posstr: {17} secu: {18}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strBusinessId, r.m_nBusinessAmount,
        plainDouble(r.m_dBusinessPrice), plainDouble(r.m_dBusinessBalance), r.m_strEntrustNo, r.m_nBusinessDate,
        r.m_nBusinessTime, r.m_strEntrustType, r.m_strEntrustTypeName, r.m_strEntrustBs, r.m_strEntrustProp,
        r.m_strEntrustPropName, r.m_strFlag, r.m_strCoveredFlag, r.m_strPositionStr, r.m_strSecuAccount);
}

// The underlying code follows the contract, so orders on different contracts of one underlying can
// be found together in the log.
std::string getLogString(const boost::shared_ptr<StockOptionQueryOrderResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "sys: {0} {1}_{2} undlcode: {3} stat: {4} vol: {5} bizvol: {6} cancelvol: {7} prz: {8} bizprz: {9} "
        "date: {10} time: {11} entype: {12} entypename: {13} ref: {14} prop: {15} propname: {16} flag: {17} "
        "info: {18} bs: {19} coverflag: {20} posstr: {21} secu: {22}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strUnderlyingCode, r.m_strEntrustStatus,
        r.m_nEntrustAmount, r.m_nBusinessAmount, r.m_nCancelAmount, plainDouble(r.m_dEntrustPrice),
        plainDouble(r.m_dBusinessPrice), r.m_nEntrustDate, r.m_nEntrustTime, r.m_strEntrustType,
        r.m_strEntrustTypeName, r.m_strEntrustNo, r.m_strEntrustProp, r.m_strEntrustPropName, r.m_strFlag,
        r.m_strInfo, r.m_strEntrustBs, r.m_strCoveredFlag, r.m_strPositionStr, r.m_strSecuAccount);
}

// The amounts that may be unset go through doubleLogText, so an unset margin reads "margin:
// invalid" and not a number of some three hundred digits. Last price, cost and income are
// formatted directly with three decimals and have no such mark.
std::string getLogString(const boost::shared_ptr<StockOptionQueryPositionResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "contraAcc: {0}, exch: {1}, code: {2}, sFlag: {3}, TAmt: {4}, eAmt: {5}, lastP: {6:.3f}, mkValue: {7}, "
        "costB: {8:.3f}, income: {9:.3f}, margin: {10}, excdate: {11}, ucode: {12}, coveredAmt: {13}, cFlag: {14}, "
        "excP: {15}, mRatio: {16},  stklastP:{17}, mPerHand: {18}, aPerHand: {19}, sticHMargin: {20}, "
        "realHMargin: {21}, eExerciseAmt: {22}, combAmt: {23}",
        r.m_strContractAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strSideFlag, r.m_nTotalAmount,
        r.m_nEnableAmount, r.m_dLastPrice, doubleLogText(r.m_dMarketValue), r.m_dCostBalance, r.m_dIncomeBalance,
        doubleLogText(r.m_dMargin), r.m_strExerciseDate, r.m_strUnderlyingCode, r.m_nCoveredAmount,
        r.m_strCoveredFlag, doubleLogText(r.m_dExercisePrice), doubleLogText(r.m_dMarginRatio),
        doubleLogText(r.m_dStockLastPrice), doubleLogText(r.m_dMarginPerHand), doubleLogText(r.m_dAmountPerHand),
        doubleLogText(r.m_dStaticHoldMargin), doubleLogText(r.m_dRealHoldMargin), r.m_nEnableExerciseAmount,
        r.m_nCombinedAmount);
}

// The traded volume is a double in this reply, so 300 shares read 300.0, while the connect and
// option lines print an integer. The property appears twice, as text under prop and as a number
// under propint.
std::string getLogString(const boost::shared_ptr<StockQueryBusinessResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "sys: {0} {1}_{2} biz: {3} bizvol: {4} prz: {5} bal: {6} ref: {7} remark: {8} bizdate: {9} biztime: {10} "
        "entype: {11} entypename: {12} bs: {13} prop: {14} propint: {15} flag: {16} info: {17} posstr: {18} "
        "secu: {19} orderid: {20} biztype: {21}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strBusinessId, plainDouble(r.m_dBusinessAmount),
        plainDouble(r.m_dBusinessPrice), plainDouble(r.m_dBusinessBalance), r.m_strEntrustNo, r.m_strRemark,
        r.m_nBusinessDate, r.m_nBusinessTime, r.m_strEntrustType, r.m_strEntrustTypeName, r.m_strEntrustBs,
        r.m_strEntrustProp, r.m_nEntrustProp, r.m_strFlag, r.m_strInfo, r.m_strPositionStr, r.m_strSecuAccount,
        r.m_strOrderId, r.m_nBusinessType);
}

// Ordered, traded and cancelled volumes are doubles here too and are printed with a decimal. Text
// and number of the property are both kept, as in the stock deals.
std::string getLogString(const boost::shared_ptr<StockQueryOrderResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "sys: {0} {1}_{2} stat: {3} vol: {4} bizvol: {5} cancelvol: {6} prz: {7} bizprz: {8} date: {9} time: {10} "
        "entype: {11} entypename: {12} ref: {13} prop: {14} propInt: {15} propname {16} flag: {17} info: {18} "
        "bs: {19} posstr: {20} secu: {21}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strEntrustStatus,
        plainDouble(r.m_dEntrustAmount), plainDouble(r.m_dBusinessAmount), plainDouble(r.m_dCancelAmount),
        plainDouble(r.m_dEntrustPrice), plainDouble(r.m_dBusinessPrice), r.m_nEntrustDate, r.m_nEntrustTime,
        r.m_strEntrustType, r.m_strEntrustTypeName, r.m_strEntrustNo, r.m_strEntrustProp, r.m_nEntrustProp,
        r.m_strEntrustPropName, r.m_strFlag, r.m_strInfo, r.m_strEntrustBs, r.m_strPositionStr, r.m_strSecuAccount);
}

// The layout is in a helper of its own because the StockSMTQueryPositionResp overload needs it
// without the pointer test.
std::string getLogString(const boost::shared_ptr<StockQueryPositionResp>& reply) {
    return reply ? stockPositionLine(*reply) : "";
}

// Puts the general stock position line first and adds its own fields after it, so a reader of the
// general line finds the same start in both.
std::string getLogString(const boost::shared_ptr<StockSMTQueryPositionResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    // The finished position text goes in as an argument, so braces inside its values are not read
    // as placeholders. Hold amount, available buy and available balance may read "invalid"; the
    // compact amount and the balance always appear with three decimals.
    return fmt::format("{0}, fAcc: {1}, cAmount: {2:.3f}, hAmount: {3}, inB: {4:.3f}, avBuy: {5}, avInB: {6}",
                       stockPositionLine(r), r.m_strFundAccount, r.m_dCompactAmount, doubleLogText(r.m_dHoldAmount),
                       r.m_dInBalance, doubleLogText(r.m_dAvailableBuy), doubleLogText(r.m_dAvailableInBalance));
}

// Ends with the strategy id and the client reference, by which a deal can be matched to its order
// line, where both stand at the end as well.
std::string getLogString(const boost::shared_ptr<SwapQueryBusinessResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "sys: {0} {1}_{2} biz: {3} bizvol: {4} prz: {5} bal: {6} ref: {7} remark: {8} bizdate: {9} biztime: {10} "
        "bs: {11} propint: {12} flag: {13} info: {14} secu: {15} strategyId: {16} cref: {17}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strBusinessId, plainDouble(r.m_dBusinessAmount),
        plainDouble(r.m_dBusinessPrice), plainDouble(r.m_dBusinessBalance), r.m_strEntrustNo, r.m_strRemark,
        r.m_nBusinessDate, r.m_nBusinessTime, r.m_strEntrustBs, r.m_strEntrustProp, r.m_strFlag, r.m_strInfo,
        r.m_strSecuAccount, r.m_nStrategyId, r.m_strClientRef);
}

// The volumes are doubles, as in the stock orders, so 500 reads 500.0. Entrust type and property
// name have no place in this layout.
std::string getLogString(const boost::shared_ptr<SwapQueryOrderResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "sys: {0} {1}_{2} stat: {3} vol: {4} bizvol: {5} cancelvol: {6} prz: {7} bizprz: {8} date: {9} time: {10} "
        "ref: {11} propInt: {12} flag: {13} info: {14} bs: {15} posstr: {16} strategyId: {17} cref: {18}",
        r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_strEntrustStatus,
        plainDouble(r.m_dEntrustAmount), plainDouble(r.m_dBusinessAmount), plainDouble(r.m_dCancelAmount),
        plainDouble(r.m_dEntrustPrice), plainDouble(r.m_dBusinessPrice), r.m_nEntrustDate, r.m_nEntrustTime,
        r.m_strEntrustNo, r.m_nEntrustProp, r.m_strFlag, r.m_strInfo, r.m_strEntrustBs, r.m_strPositionStr,
        r.m_nStrategyId, r.m_strClientRef);
}

// The opening and closing volumes are printed as the reply gives them; nothing is added up here.
// Only the average open price has a fixed format, with three decimals.
std::string getLogString(const boost::shared_ptr<SwapQueryPositionResp>& reply) {
    if (!reply) return "";
    const auto& r = *reply;
    return fmt::format(
        "cuid:{0}, fAcc: {1}, exch: {2}, code: {3}, settledAmt: {4}, iniAmt: {5}, fAmt: {6}, intraOpAmt: {7}, "
        "intrcloseAmt: {8}, orOpAmt: {9}, orcloseAmt: {10}, avbAmt: {11}, cumAmt: {12}, strategyId: {13}, "
        "dirct: {14}, preBuyAmt: {15}, eBuyAmt: {16}, avOpenP: {17:.3f}",
        r.m_strCustomerId, r.m_strFundAccount, r.m_strExchangeType, r.m_strStockCode, r.m_nSettledAmount,
        r.m_nInitialAmount, r.m_nFrozenAmount, r.m_nIntradayOpenAmount, r.m_nIntradayCloseAmount,
        r.m_nOrderOpenAmount, r.m_nOrderCloseAmount, r.m_nAvailableAmount, r.m_nCumulativeAmount, r.m_nStrategyId,
        r.m_nDirection, r.m_nPreBuyAmount, r.m_nEnableBuyAmount, r.m_dAvgOpenPrice);
}

}  // namespace LOGPRINT
