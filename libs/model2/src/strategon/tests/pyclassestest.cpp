// The Python classes and enumerations that registration puts into __main__: their order, the
// record classes' properties with the type each converts to, the enumerations' names, values and
// comparisons, and the back test's buy-and-sell record with its pickled form.
#include "enginetest.h"
#include "motorlib/AccountDetails.h"
#include "motorlib/CreditRecords.h"
#include "motorlib/PassorderArguments.h"
#include "motorlib/PositionRecords.h"
#include "motorlib/ServiceRecords.h"
#include "motorlib/TradeDetails.h"
#include "python/recordproperties.h"
#include "python/tradeobjects.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

namespace py = pybind11;

// The fixture class and the TEST_F blocks below all take their suite name from this macro, so a
// rename belongs here. A test declared on another fixture would have neither evaluate nor the
// engine start in SetUpTestSuite.
#define PY_CLASSES_TEST KD_ENGINE_SUITE(PyClasses)

namespace {

// A record class and its properties in the order they are registered: "name:code" words, where
// the code is the type the property converts to (str, int, int64, float, bool, char, CZuOrderTag).
struct ClassProperties {
    // Doubles as the key into the dictionary that sampleRecords builds. A row whose name has no
    // entry there ends in a KeyError, which evaluate reports as a failure of the test.
    const char* name;
    // Compared as one whole string with what the probe's properties() returns, so order, spelling
    // and single spaces all count. The text is glued from adjacent literals: each piece but the
    // last must end in a space and the last must not, or two words run together or the comparison
    // fails on a trailing blank.
    const char* properties;
};

// CCreditAccountDetail spells out the account properties again because the probe reads
// type(record).__dict__, which holds just what the class itself defines; a property inherited from
// a Python base would not appear. The two lists are not interchangeable: m_strAccountKey stands
// third here but near the end in CAccountDetail, and the credit class has no m_strBrokerName or
// m_nDirection. CCreditSloCode likewise shows fewer properties than CCreditSloEnableAmount, from
// which its sample is made.
const ClassProperties kAccountAndCreditClasses[] = {
    {"CAccountDetail",
      "m_strAccountID:str m_nBrokerType:int m_dMaxMarginRate:float m_dFrozenMargin:float "
      "m_dFrozenCash:float m_dFrozenCommission:float m_dRisk:float m_dNav:float m_dPreBalance:float "
      "m_dBalance:float m_dAvailable:float m_dCommission:float m_dPositionProfit:float "
      "m_dCloseProfit:float m_dCashIn:float m_dCurrMargin:float m_dInitBalance:float m_strStatus:str "
      "m_dInitCloseMoney:float m_dInstrumentValue:float m_dDeposit:float m_dWithdraw:float "
      "m_dPreCredit:float m_dPreMortgage:float m_dMortgage:float m_dCredit:float m_dAssetBalance:float "
      "m_strOpenDate:str m_dFetchBalance:float m_strTradingDate:str m_dStockValue:float "
      "m_dLoanValue:float m_dFundValue:float m_dRepurchaseValue:float m_dLongValue:float "
      "m_dShortValue:float m_dNetValue:float m_dAssureAsset:float m_dTotalDebit:float "
      "m_dEntrustAsset:float m_dInstrumentValueRMB:float m_dSubscribeFee:float m_dGoldValue:float "
      "m_dGoldFrozen:float m_dMargin:float m_strMoneyType:str m_dPurchasingPower:float "
      "m_dRawMargin:float m_dBuyWaitMoney:float m_dSellWaitMoney:float m_dReceiveInterestTotal:float "
      "m_dRoyalty:float m_dFrozenRoyalty:float m_dRealUsedMargin:float m_dRealRiskDegree:float "
      "m_Enable:bool m_strAccountRemark:str m_strAccountKey:str m_strBrokerName:str "
      "m_dIntradayBalance:float m_dIntradayFreedBalance:float m_dOccupiedBalance:float "
      "m_nDirection:int"},
    {"CCreditAccountDetail",
      "m_strAccountID:str m_nBrokerType:int m_strAccountKey:str m_dMaxMarginRate:float "
      "m_dFrozenMargin:float m_dFrozenCash:float m_dFrozenCommission:float m_dRisk:float m_dNav:float "
      "m_dPreBalance:float m_dBalance:float m_dAvailable:float m_dCommission:float "
      "m_dPositionProfit:float m_dCloseProfit:float m_dCashIn:float m_dCurrMargin:float "
      "m_dInitBalance:float m_strStatus:str m_dInitCloseMoney:float m_dInstrumentValue:float "
      "m_dDeposit:float m_dWithdraw:float m_dPreCredit:float m_dPreMortgage:float m_dMortgage:float "
      "m_dCredit:float m_dAssetBalance:float m_strOpenDate:str m_dFetchBalance:float "
      "m_strTradingDate:str m_dStockValue:float m_dLoanValue:float m_dFundValue:float "
      "m_dRepurchaseValue:float m_dLongValue:float m_dShortValue:float m_dNetValue:float "
      "m_dAssureAsset:float m_dTotalDebit:float m_dEntrustAsset:float m_dInstrumentValueRMB:float "
      "m_dSubscribeFee:float m_dGoldValue:float m_dGoldFrozen:float m_dMargin:float m_strMoneyType:str "
      "m_dPurchasingPower:float m_dRawMargin:float m_dBuyWaitMoney:float m_dSellWaitMoney:float "
      "m_dReceiveInterestTotal:float m_dRoyalty:float m_dFrozenRoyalty:float m_dRealUsedMargin:float "
      "m_dRealRiskDegree:float m_Enable:bool m_dPerAssurescaleValue:float m_dEnableBailBalance:float "
      "m_dUsedBailBalance:float m_dAssureEnbuyBalance:float m_dFinEnbuyBalance:float "
      "m_dSloEnrepaidBalance:float m_dFinEnrepaidBalance:float m_dFinMaxQuota:float "
      "m_dFinEnableQuota:float m_dFinUsedQuota:float m_dFinUsedBail:float m_dFinCompactBalance:float "
      "m_dFinCompactFare:float m_dFinCompactInterest:float m_dFinMarketValue:float m_dFinIncome:float "
      "m_dSloMaxQuota:float m_dSloEnableQuota:float m_dSloUsedQuota:float m_dSloUsedBail:float "
      "m_dSloCompactBalance:float m_dSloCompactFare:float m_dSloCompactInterest:float "
      "m_dSloMarketValue:float m_dSloIncome:float m_dOtherFare:float m_dUnderlyMarketValue:float "
      "m_dFinEnableBalance:float m_dDiffEnableBailBalance:float m_dBuySecuRepayFrozenMargin:float "
      "m_dBuySecuRepayFrozenCommission:float m_dSpecialEnableBalance:float m_dEncumberedAssets:float "
      "m_dSloSellBalance:float m_dDiffAssureEnbuyBalance:float m_dDiffFinEnbuyBalance:float "
      "m_dDiffFinEnrepaidBalance:float m_dOtherRealCompactBalance:float "
      "m_dOtherFinCompactInterest:float m_dUsedSloSellBalance:float m_dFetchAssetBalance:float "
      "m_dTotalEnableQuota:float m_dTotalUsedQuota:float m_dDebtProfit:float m_dDebtLoss:float "
      "m_nContractEndDate:int m_dFinDebt:float m_dFinProfit:float m_dFinProfitAmortized:float "
      "m_dSloProfit:float m_dSloProfitAmortized:float m_dFinLoss:float m_dSloLoss:float"},
    {"CStkCompacts",
      "m_strAccountID:str m_strExchangeID:str m_strInstrumentID:str m_strExchangeName:str "
      "m_strInstrumentName:str m_nOpenDate:int m_strCompactId:str m_dCrdtRatio:float "
      "m_strEntrustNo:str m_dEntrustPrice:float m_nEntrustVol:int m_nBusinessVol:int "
      "m_dBusinessBalance:float m_dBusinessFare:float m_eCompactType:int m_eCompactStatus:int "
      "m_dRealCompactBalance:float m_nRealCompactVol:int m_dRealCompactFare:float "
      "m_dRealCompactInterest:float m_dRepaidInterest:float m_nRepaidVol:int m_dRepaidBalance:float "
      "m_dCompactInterest:float m_dUsedBailBalance:float m_dYearRate:float m_nRetEndDate:int "
      "m_strDateClear:str m_strPositionStr:str m_dPrice:float m_nOpenTime:int m_nCancelVol:int "
      "m_eCashgroupProp:int m_dUnRepayBalance:float m_nRepayPriority:int m_dRealDefaultInterest:float "
      "m_dOtherRealCompactBalance:float m_dOtherRealCompactInterest:float"},
    {"CStkSubjects",
      "m_nPlatformID:int m_strBrokerID:str m_strBrokerName:str m_strExchangeID:str "
      "m_strInstrumentID:str m_dSloRatio:float m_eSloStatus:int m_dFinRatio:float m_eFinStatus:int "
      "m_strAccountID:str m_eCreditFundCtl:int m_eCreditStkCtl:int m_eAssureStatus:int "
      "m_dAssureRatio:float"},
    {"CCreditSloEnableAmount",
      "m_nPlatformID:int m_strBrokerID:str m_strBrokerName:str m_strAccountID:str m_strExchangeID:str "
      "m_strInstrumentID:str m_strInstrumentName:str m_dSloRatio:float m_eSloStatus:int "
      "m_nEnableAmount:int m_eQuerySloType:int m_strExpireDate:str"},
    {"CCreditSloCode",
      "m_nPlatformID:int m_strBrokerID:str m_strBrokerName:str m_strAccountID:str m_strExchangeID:str "
      "m_strInstrumentID:str m_nEnableAmount:int m_eQuerySloType:int"},
};

// The code cannot be read off a property's prefix. m_nTaskId is an int in an order and a str in
// CTaskDetail, m_dStructFundVol is an int64, and within CPositionDetail m_nVolume is 64-bit while
// m_nOptCombUsedVolume is 32-bit. CDealDetail lists both m_dComssion and m_dCommission, two names
// that read and write the same value, as AttributesConvertAndRefuseByTheirTypes checks. Widening
// or narrowing a C++ member changes its code here.
const ClassProperties kOrderDealPositionTagTaskClasses[] = {
    {"COrderDetail",
      "m_strAccountID:str m_strExchangeID:str m_strExchangeName:str m_strProductID:str "
      "m_strProductName:str m_strInstrumentID:str m_strInstrumentName:str m_nSessionID:int "
      "m_nFrontID:int m_strOrderRef:str m_nOrderPriceType:int m_nDirection:int m_nOffsetFlag:int "
      "m_nHedgeFlag:int m_dLimitPrice:float m_nVolumeTotalOriginal:int m_nOrderSubmitStatus:int "
      "m_strOrderSysID:str m_nOrderStatus:int m_nVolumeTraded:int m_nVolumeTotal:int m_nErrorID:int "
      "m_strErrorMsg:str m_nTaskId:int m_dFrozenMargin:float m_dFrozenCommission:float "
      "m_strInsertDate:str m_strInsertTime:str m_zuTag:CZuOrderTag m_dTradedPrice:float "
      "m_dCancelAmount:float m_strOptName:str m_dTradeAmount:float m_eEntrustType:int "
      "m_strCancelInfo:str m_strUnderCode:str m_eCoveredFlag:int m_dOrderPriceRMB:float "
      "m_dTradeAmountRMB:float m_dReferenceRate:float m_strCompactNo:str m_eCashgroupProp:int "
      "m_dShortOccupedMargin:float m_strZUTrade:str m_strRemark:str m_strAccountRemark:str "
      "m_nOrderStrategyType:int m_strLocalInfo:str m_strAccountKey:str m_strBrokerName:str "
      "m_bEnable:bool m_strAccountName:str m_strOrderParam:str m_strOption:str "
      "m_strOrderStrategyType:str m_nOpType:int m_strSource:str m_nGroupId:int m_nRef:int "
      "m_nStrategyID:int64"},
    {"CDealDetail",
      "m_strAccountID:str m_strExchangeID:str m_strExchangeName:str m_strProductID:str "
      "m_strProductName:str m_strInstrumentID:str m_strInstrumentName:str m_strTradeID:str "
      "m_strOrderRef:str m_strOrderSysID:str m_nDirection:int m_nOffsetFlag:int m_nHedgeFlag:int "
      "m_dPrice:float m_nVolume:int m_strTradeDate:str m_strTradeTime:str m_dComssion:float "
      "m_dCommission:float m_dTradeAmount:float m_nTaskId:int m_zuTag:CZuOrderTag "
      "m_nOrderPriceType:int m_strOptName:str m_eEntrustType:int m_eFutureTradeType:int "
      "m_nRealOffsetFlag:int m_eCoveredFlag:int m_nCloseTodayVolume:int m_dOrderPriceRMB:float "
      "m_dPriceRMB:float m_dTradeAmountRMB:float m_dReferenceRate:float m_strZUTrade:str "
      "m_strCompactNo:str m_dCloseProfit:float m_strRemark:str m_strAccountRemark:str "
      "m_nOrderStrategyType:int m_strLocalInfo:str m_strAccountKey:str m_strSource:str "
      "m_strOrderStrategyType:str m_nGroupId:int m_strOperation:str m_nRef:int m_nStrategyID:int64"},
    {"CPositionDetail",
      "m_strAccountID:str m_strExchangeID:str m_strExchangeName:str m_strProductID:str "
      "m_strProductName:str m_strInstrumentID:str m_strInstrumentName:str m_nHedgeFlag:int "
      "m_nDirection:int m_strOpenDate:str m_strTradeID:str m_nVolume:int64 m_dOpenPrice:float "
      "m_strTradingDay:str m_dMargin:float m_dOpenCost:float m_dSettlementPrice:float "
      "m_nCloseVolume:int64 m_dCloseAmount:float m_dFloatProfit:float m_dCloseProfit:float "
      "m_dMarketValue:float m_dPositionCost:float m_dPositionProfit:float m_dLastSettlementPrice:float "
      "m_dInstrumentValue:float m_bIsToday:bool m_zuTag:CZuOrderTag m_strStockHolder:str "
      "m_nFrozenVolume:int64 m_nCanUseVolume:int64 m_nOnRoadVolume:int64 m_nYesterdayVolume:int64 "
      "m_dLastPrice:float m_dAvgOpenPrice:float m_dProfitRate:float m_eFutureTradeType:int "
      "m_strExpireDate:str m_strComTradeID:str m_nLegId:int m_dTotalCost:float m_dSingleCost:float "
      "m_nCoveredVolume:int64 m_eSideFlag:char m_dReferenceRate:float m_dStructFundVol:int64 "
      "m_dRedemptionVolume:int64 m_nPREnableVolume:int64 m_dRealUsedMargin:float m_dRoyalty:float "
      "m_dStockLastPrice:float m_dStaticHoldMargin:float m_nOptCombUsedVolume:int "
      "m_nEnableExerciseVolume:int m_nCidRateOfCurrentLine:int m_nCidRateOfTotalValue:int "
      "m_nCidIsDelist:int m_nCidIncrease:int m_strAccountKey:str m_nStrategyID:int64 "
      "m_nSettledAmt:int64"},
    {"CZuOrderTag",
      "m_strUser:str m_eZuHedgeType:int m_nFundProductID:int m_strFundProductName:str m_nCommandID:int "
      "m_nGroupID:int m_eTraderType:int m_strDate:str m_strInterfaceId:str m_strSource:str "
      "m_strSessionTag:str m_nRequestId:int m_nOption:int m_eOrderType:int m_strServerTag:str "
      "m_nTaskId:int m_dStopProfitValue:float m_dStopLossValue:float m_eOperationType:int "
      "m_strDealId:str m_nPortfolioId:int m_eTradePlatform:int m_strPortfolioDate:str "
      "m_dOrderTime:float m_eStopLossType:int m_strLocalInfo:str m_strBasketInfo:str m_strTrader:str "
      "m_strCommandLocalInfo:str m_strCommandUser:str m_nClientID:int m_bHasAutoColsePosition:bool "
      "m_strOrderStrategyType:str m_strRemark:str m_nOpType:int m_strStrategyName:str"},
    {"PassorderArguments",
      "opType:int orderType:int accountID:str orderCode:str prType:int modelPrice:float "
      "strategyName:str modelVolume:float formulaName:str currentTime:int64"},
    {"CTaskDetail",
      "m_nTaskId:str m_eStatus:int m_strMsg:str m_startTime:int m_endTime:int m_cancelTime:int "
      "m_nBusinessNum:int m_script:str m_nGroupId:int m_3rdPartyTradeParam:str m_strRemark:str "
      "m_strAccountID:str m_stockCode:str m_eOperationType:int m_eOrderType:int m_ePriceType:int "
      "m_dFixPrice:float m_nNum:int"},
};

// Similar classes differ in their types, so rows should not be copied from one another.
// CStkClosedCompacts has m_nDateClear as an int where CStkCompacts has m_strDateClear as a str;
// volumes are 32-bit in CLockPosition and CStkOptCombPositionDetail but 64-bit in
// CPositionStatistics; and canBuy and canSell of DMAWhitelistInfo are text, not bool.
const ClassProperties kCompactLockCombinationStatisticsSwapClasses[] = {
    {"CCreditDetail",
      "m_strAccountID:str success:bool error:str m_dPerAssurescaleValue:float m_dBalance:float "
      "m_dTotalDebt:float m_dAssureAsset:float m_dMarketValue:float m_dEnableBailBalance:float "
      "m_dAvailable:float m_dFinDebt:float m_dFinDealAvl:float m_dFinFee:float m_dSloDebt:float "
      "m_dSloMarketValue:float m_dSloFee:float m_dOtherFare:float m_dFinMaxQuota:float "
      "m_dFinEnableQuota:float m_dFinUsedQuota:float m_dSloMaxQuota:float m_dSloEnableQuota:float "
      "m_dSloUsedQuota:float m_dSloSellBalance:float m_dUsedSloSellBalance:float "
      "m_dSurplusSloSellBalance:float m_dStockValue:float m_dFundValue:float "
      "m_dAssureEnbuyBalance:float"},
    {"CLockPosition",
      "m_strAccountID:str m_strExchangeID:str m_strExchangeName:str m_strInstrumentID:str "
      "m_strInstrumentName:str m_totalVol:int m_lockVol:int m_unlockVol:int m_coveredVol:int "
      "m_nOnRoadcoveredVol:int"},
    {"CStkOptCombPositionDetail",
      "m_strAccountID:str m_strExchangeID:str m_strExchangeName:str m_strContractAccount:str "
      "m_strCombID:str m_strCombCode:str m_strCombCodeName:str m_nVolume:int m_nFrozenVolume:int "
      "m_nCanUseVolume:int m_strFirstCode:str m_eFirstCodeType:int m_strFirstCodeName:str "
      "m_eFirstCodePosType:int m_nFirstCodeAmt:int m_strSecondCode:str m_eSecondCodeType:int "
      "m_strSecondCodeName:str m_eSecondCodePosType:int m_nSecondCodeAmt:int m_dCombBailBalance:float"},
    {"CStkClosedCompacts",
      "m_strAccountID:str m_nBrokerType:int m_strExchangeID:str m_strInstrumentID:str "
      "m_eCompactType:int m_eCashgroupProp:int m_nOpenDate:int m_nBusinessVol:int m_nRetEndDate:int "
      "m_nDateClear:int m_nEntrustVol:int m_dEntrustBalance:float m_dBusinessBalance:float "
      "m_dBusinessFare:float m_dRepaidFare:float m_dRepaidBalance:float m_strCompactId:str "
      "m_strEntrustNo:str m_strPositionStr:str"},
    {"CStkUnclosedCompacts",
      "m_strAccountID:str m_nBrokerType:int m_strExchangeID:str m_strInstrumentID:str "
      "m_eCompactType:int m_eCashgroupProp:int m_nOpenDate:int m_nBusinessVol:int "
      "m_nRealCompactVol:int m_nRetEndDate:int m_dBusinessBalance:float m_dBusinessFare:float "
      "m_dRealCompactBalance:float m_dRealCompactFare:float m_dRepaidFare:float m_dRepaidBalance:float "
      "m_strCompactId:str m_strEntrustNo:str m_nRepayPriority:int m_strPositionStr:str "
      "m_eCompactRenewalStatus:int m_nDeferTimes:int m_dYearRate:float"},
    {"SwapQueryStrategyResp",
      "m_bSuccess:bool m_strError:str m_strFundAccount:str m_nStrategyId:int64 m_strStrategyName:str"},
    {"DMAWhitelistInfo",
      "m_strAccountID:str m_strAccountKey:str exchangeType:str stockCode:str stockName:str canBuy:str "
      "canSell:str"},
    {"CPositionStatistics",
      "m_strExchangeID:str m_strExchangeName:str m_strProductID:str m_strInstrumentID:str "
      "m_strInstrumentName:str m_nDirection:int m_nHedgeFlag:int m_nPosition:int64 "
      "m_nYestodayPosition:int64 m_nTodayPosition:int64 m_nCanCloseVol:int64 m_dPositionCost:float "
      "m_dAvgPrice:float m_dPositionProfit:float m_dFloatProfit:float m_dOpenPrice:float "
      "m_dUsedMargin:float m_dUsedCommission:float m_dFrozenMargin:float m_dFrozenCommission:float "
      "m_dInstrumentValue:float m_nOpenTimes:int m_nOpenVolume:int64 m_nCancelTimes:int "
      "m_dLastPrice:float m_dRiseRatio:float m_strProductName:str m_dRoyalty:float m_strExpireDate:str "
      "m_dAssestWeight:float m_dIncreaseBySettlement:float m_dMarginRatio:float "
      "m_dFloatProfitDivideByUsedMargin:float m_dFloatProfitDivideByBalance:float "
      "m_dTodayProfitLoss:float m_nYestodayInitPosition:int64 m_dFrozenRoyalty:float "
      "m_dTodayCloseProfitLoss:float m_dCloseProfit:float m_strFtProductName:str m_dOpenCost:float"},
};

// The probe that tells an attribute's type code from how it reads and what it refuses: an int that
// refuses 2**31 is 32-bit, a str that refuses two characters with ValueError is one char.
const char* const kProbeScript = R"(
def type_code(record, name):
    value = getattr(record, name)
    if value is None or type(value).__name__ == 'CZuOrderTag':
        return 'CZuOrderTag'
    if isinstance(value, bool):
        return 'bool'
    if isinstance(value, float):
        return 'float'
    if isinstance(value, int):
        try:
            setattr(record, name, 2 ** 31)
        except TypeError:
            return 'int'
        setattr(record, name, value)
        return 'int64'
    if isinstance(value, str):
        try:
            setattr(record, name, 'ab')
        except ValueError:
            return 'char'
        setattr(record, name, value)
        return 'str'
    return type(value).__name__

def properties(record):
    names = [name for name, value in type(record).__dict__.items() if isinstance(value, property)]
    return ' '.join('%s:%s' % (name, type_code(record, name)) for name in names)

def failure(function):
    try:
        function()
    except Exception as error:
        return '%s: %s' % (type(error).__name__, error)
    return 'no error'

def raises(kind, function):
    try:
        function()
    except kind:
        return True
    return False
)";

// One record of every record class, as the engine hands them to scripts.
py::dict sampleRecords() {
    // Must run where Python objects may be created, which is why evaluate calls it inside onWork.
    // Each call makes new default records, so an expression can overwrite attributes without the
    // next one seeing it. A class added to the property tables needs an entry here under the same
    // name, and that entry then also falls under the check that records cannot be made, copied or
    // extended by scripts.
    py::dict records;
    records["CAccountDetail"] = se::accountObject(se::CAccountDetail());
    // Goes through the same accountObject as the plain account but must come out as the separate
    // Python class CCreditAccountDetail, which is not a subclass of CAccountDetail on the Python
    // side.
    records["CCreditAccountDetail"] = se::accountObject(se::CCreditAccountDetail());
    // The argument is a temporary that dies at the end of the statement. For an rvalue py::cast
    // moves or copies the value into an object that Python owns, so nothing in the dictionary
    // refers to dead C++ storage. The other py::cast lines that take a temporary record rely on
    // the same rule.
    records["CStkCompacts"] = py::cast(se::CStkCompacts());
    records["CStkSubjects"] = py::cast(se::CStkSubjects());
    records["CCreditSloEnableAmount"] = py::cast(se::CCreditSloEnableAmount());
    // Constructed from a CCreditSloEnableAmount, yet the Python class must not show that record's
    // m_dSloRatio or m_strInstrumentName; a later test checks both.
    records["CCreditSloCode"] = py::cast(se::CCreditSloCode(se::CCreditSloEnableAmount()));
    // Orders, deals and positions take the tradeRecordObject path instead of a bare py::cast, so
    // the tests see the object this function builds, including an m_zuTag that reads as None on a
    // default order.
    records["COrderDetail"] = se::tradeRecordObject(se::COrderDetail());
    records["CDealDetail"] = se::tradeRecordObject(se::CDealDetail());
    records["CPositionDetail"] = se::tradeRecordObject(se::CPositionDetail());
    // Cast from a boost::shared_ptr rather than from a value, so here the Python object shares
    // ownership of the tag instead of holding a copy of its own.
    records["CZuOrderTag"] = py::cast(boost::make_shared<se::CZuOrderTag>());
    records["PassorderArguments"] = py::cast(se::PassorderArguments());
    records["CTaskDetail"] = py::cast(se::CTaskDetail());
    records["CCreditDetail"] = py::cast(se::CCreditDetail());
    records["CLockPosition"] = py::cast(se::CLockPosition());
    records["CStkOptCombPositionDetail"] = py::cast(se::CStkOptCombPositionDetail());
    records["CStkClosedCompacts"] = py::cast(se::CStkClosedCompacts());
    records["CStkUnclosedCompacts"] = py::cast(se::CStkUnclosedCompacts());
    records["SwapQueryStrategyResp"] = py::cast(se::SwapQueryStrategyResp());
    records["DMAWhitelistInfo"] = py::cast(se::DMAWhitelistInfo());
    // The Python name and the C++ name differ: the key has to be CPositionStatistics, as in the
    // property table, although the C++ type is CFuturePositionStatics.
    records["CPositionStatistics"] = py::cast(se::CFuturePositionStatics());
    return records;
}

// The fixture has no members, so nothing passes from one test to the next through it. What the
// tests share is the running engine and its __main__; scope and records are made anew by every
// evaluate call.
class PY_CLASSES_TEST : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The expressions name classes such as
    // EEntrustBS straight out of __main__, so the engine has to be up before the first evaluate; a
    // result other than 0 is a fatal failure.
    static void SetUpTestSuite() { ASSERT_EQ(startEngineOnce(), 0); }

    // The value of the expression in a copy of __main__'s namespace that also holds the probe and
    // the sample records ("records"), evaluated on "python_work_thread". A Python error fails the
    // test with its text, which only that thread can read.
    template <class T>
    static T evaluate(const std::string& expression) {
        // The lambda captures the expression by reference and does all its Python work on the
        // engine's thread. Only a plain C++ value of type T comes back, so no Python reference is
        // created or released on the test's own thread.
        return onWork<T>([&] {
            try {
                // The probe's functions and the records go into a copy, so names like raises or
                // properties never land in the real __main__. A test that needs the real
                // namespace, such as the one on registration order, reaches it with
                // __import__('__main__').
                py::dict scope = mainNamespaceWith({kProbeScript});
                // Added after the namespace is built, so this entry wins over anything called
                // records that __main__ may hold.
                scope["records"] = sampleRecords();
                // The scope is passed as globals, and pybind11 then uses it for locals too. This
                // matters because the expressions are full of lambdas and comprehensions, whose
                // free names Python looks up in globals: with records placed in a separate locals
                // dictionary, a lambda that mentions it would raise NameError.
                return py::eval(expression, scope).cast<T>();
            } catch (const py::error_already_set& error) {
                // A non-fatal failure, so a test that loops over expressions goes on to the next
                // one. The expression is put in front because the Python text alone would not tell
                // which case broke.
                ADD_FAILURE() << expression << ": " << error.what();
                // Gives false, an empty string or an empty list. That usually trips the caller's
                // own expectation as well, but not in the test that expects an empty list of
                // names: there the ADD_FAILURE above is the sole sign that the expression never
                // finished.
                return T();
            }
        });
    }
};

// Compares the complete list, so adding, removing or moving a registration fails here until the
// list is changed with it. The order has effects beyond this test: enumerations export their
// values into the same namespace, and on a shared name the later one replaces the earlier, as
// EnumerationsNameCompareAndExportTheirValues shows.
TEST_F(PY_CLASSES_TEST, ClassesAndEnumerationsAreRegisteredInOrder) {
    // Python dictionaries keep insertion order, so walking vars() of the real __main__ gives the
    // order of registration. pybind11_type is the metaclass of classes bound with pybind11, which
    // also covers its enumerations. An exported enumerator such as x is skipped, since its type is
    // called EBrokerPriceType, and so are functions, modules and ordinary Python classes.
    EXPECT_EQ(evaluate<std::vector<std::string>>(
                  "[name for name, value in vars(__import__('__main__')).items() "
                  "if type(value).__name__ == 'pybind11_type']"),
              (std::vector<std::string>{
                  "ContextInfo", "RPCBuyAndSellInfo", "CAccountDetail", "CCreditAccountDetail", "COrderDetail",
                  "CDealDetail", "CPositionDetail", "CZuOrderTag", "PythonIOWrapper", "EBrokerPriceType",
                  "EEntrustBS", "EOffset_Flag_Type", "EHedge_Flag_Type", "EEntrustSubmitStatus", "EEntrustStatus",
                  "EEntrustTypes", "ECoveredFlag", "EZUCompactBrushSource", "EFutureTradeType", "ESideFlag",
                  "EZUCompactType", "EZUCompactStatus", "EZUSubjectsStatus", "EZUSloTypeQueryMode", "CStkCompacts",
                  "CStkSubjects", "CCreditSloEnableAmount", "CCreditSloCode", "PassorderArguments", "CTaskDetail",
                  "CCreditDetail", "CLockPosition", "CStkOptCombPositionDetail", "SwapQueryStrategyResp",
                  "CStkClosedCompacts", "CStkUnclosedCompacts", "DMAWhitelistInfo", "CPositionStatistics"}));
}

// Covers the classes in the three tables. The enumerations, ContextInfo, PythonIOWrapper and
// RPCBuyAndSellInfo are not in them; the last has its own property check further down.
TEST_F(PY_CLASSES_TEST, RecordClassesHaveTheirPropertiesInOrderWithTheirTypes) {
    // The tables are arrays of different lengths and therefore of different types, so each is
    // reduced to a pointer to its first row and a row count. std::size takes the count from the
    // array itself, so a row added to a table is picked up without a change here; a new table must
    // be added to this list.
    const std::vector<std::pair<const ClassProperties*, size_t>> families = {
        {kAccountAndCreditClasses, std::size(kAccountAndCreditClasses)},
        {kOrderDealPositionTagTaskClasses, std::size(kOrderDealPositionTagTaskClasses)},
        {kCompactLockCombinationStatisticsSwapClasses, std::size(kCompactLockCombinationStatisticsSwapClasses)}};
    for (const auto& family : families) {
        for (size_t i = 0; i < family.second; ++i) {
            const ClassProperties& c = family.first[i];
            // For CStkSubjects this evaluates properties(records['CStkSubjects']) and expects
            // "m_nPlatformID:int m_strBrokerID:str ...". The probe tests bool before int because
            // Python's bool is a subclass of int, and m_Enable would otherwise be probed as a
            // number. m_eSloStatus reads as an int and refuses 2**31, one above the 32-bit maximum
            // of 2147483647, so it is int; m_nStrategyID of an order accepts it, gets its old
            // value back and is int64. An attribute that reads as None is coded CZuOrderTag, which
            // fits the empty m_zuTag of a default order.
            EXPECT_EQ(evaluate<std::string>(std::string("properties(records['") + c.name + "'])"), c.properties)
                << c.name;
        }
    }
}

// Records come only from the engine: no class makes one, none pickles or copies, and none takes
// an attribute of the script's own.
TEST_F(PY_CLASSES_TEST, RecordClassesMakeNoInstancesAndTakeNoOtherAttributes) {
    // The comprehension collects the names of records that miss at least one of the four refusals,
    // so a failure prints the offending classes instead of a bare false. raises() catches just the
    // kind it is given: any other exception escapes, ends the whole expression and is reported by
    // evaluate. The last check relies on the classes having no instance dictionary, so a class
    // bound with py::dynamic_attr would show up in this list.
    EXPECT_EQ(evaluate<std::vector<std::string>>(
                  "[name for name, record in records.items() if not ("
                  "raises(TypeError, type(record)) and "
                  "raises(TypeError, lambda: __import__('pickle').dumps(record)) and "
                  "raises(TypeError, lambda: __import__('copy').copy(record)) and "
                  "raises(AttributeError, lambda: setattr(record, 'foo', 1)))]"),
              std::vector<std::string>{});
}

// What an attribute accepts follows its type code; every expression is True.
TEST_F(PY_CLASSES_TEST, AttributesConvertAndRefuseByTheirTypes) {
    const char* const cases[] = {
        "[setattr(records['CAccountDetail'], 'm_dBalance', 10), repr(records['CAccountDetail'].m_dBalance)][1] == '10.0'",
        "raises(TypeError, lambda: setattr(records['CAccountDetail'], 'm_nBrokerType', 1.5))",
        "raises(TypeError, lambda: setattr(records['COrderDetail'], 'm_nVolumeTraded', 2 ** 31))",
        "raises(TypeError, lambda: setattr(records['CCreditSloCode'], 'm_nEnableAmount', 2 ** 31))",
        "[setattr(records['COrderDetail'], 'm_nStrategyID', 2 ** 40), records['COrderDetail'].m_nStrategyID][1] == 2 ** 40",
        "[setattr(records['SwapQueryStrategyResp'], 'm_nStrategyId', 2 ** 31), "
        "records['SwapQueryStrategyResp'].m_nStrategyId][1] == 2 ** 31",
        "raises(TypeError, lambda: setattr(records['CStkOptCombPositionDetail'], 'm_nVolume', 2 ** 31))",
        "[setattr(records['CPositionDetail'], 'm_eSideFlag', '1'), records['CPositionDetail'].m_eSideFlag][1] == '1'",
        "records['CPositionDetail'].m_eSideFlag != ESideFlag(49)",
        "[setattr(records['CPositionDetail'], 'm_eSideFlag', '\\xff'), records['CPositionDetail'].m_eSideFlag][1] == '\\xff'",
        "all(raises(ValueError, lambda: setattr(records['CPositionDetail'], 'm_eSideFlag', v)) "
        "for v in ('01', '', '\\u0100', None)) and records['CPositionDetail'].m_eSideFlag == '\\x00'",
        "[setattr(records['CDealDetail'], 'm_dComssion', 2.5), records['CDealDetail'].m_dCommission][1] == 2.5",
        "[setattr(records['CDealDetail'], 'm_dCommission', 4.0), records['CDealDetail'].m_dComssion][1] == 4.0",
        "raises(TypeError, lambda: setattr(records['DMAWhitelistInfo'], 'canBuy', True))",
        "[setattr(records['DMAWhitelistInfo'], 'canSell', b'Y'), records['DMAWhitelistInfo'].canSell][1] == 'Y'",
        "[setattr(records['CTaskDetail'], 'm_nTaskId', 't1'), records['CTaskDetail'].m_nTaskId][1] == 't1'",
        "records['CAccountDetail'].m_Enable is False and records['CCreditAccountDetail'].m_Enable is False",
        "records['COrderDetail'].m_zuTag is None",
        "not isinstance(records['CCreditAccountDetail'], CAccountDetail)",
        "all(not hasattr(records['CCreditAccountDetail'], name) for name in ('m_strAccountRemark', 'm_strBrokerName', "
        "'m_dIntradayBalance', 'm_dIntradayFreedBalance', 'm_dOccupiedBalance', 'm_nDirection'))",
        "raises(AttributeError, lambda: setattr(records['CCreditAccountDetail'], 'm_strBrokerName', 'b'))",
        "not hasattr(records['CCreditSloCode'], 'm_dSloRatio') and not hasattr(records['CCreditSloCode'], "
        "'m_strInstrumentName')",
        "[setattr(records['CStkCompacts'], 'm_strDateClear', '\\u6e05'), records['CStkCompacts'].m_strDateClear][1] == "
        "'\\u6e05'",
        "not hasattr(records['CPositionStatistics'], 'm_strAccountID')",
    };
    // Each case is a separate evaluate call and so starts from default records. That is why the
    // checks that m_Enable is False and m_zuTag is None hold wherever they stand in the list.
    for (const char* expression : cases) EXPECT_TRUE(evaluate<bool>(expression)) << expression;
}

// A text member whose bytes are no UTF-8 cannot be read.
TEST_F(PY_CLASSES_TEST, TextThatIsNoUtf8RaisesUnicodeDecodeErrorOnReading) {
    // The order is plain C++ data and can be filled on the test's thread; turning it into a Python
    // object has to wait for the lambda on the work thread.
    se::COrderDetail order;
    // 0xD6 opens a two-byte sequence in UTF-8 and needs a second byte from 0x80 to 0xBF. 0xD0 lies
    // outside that range, so decoding fails at the very first character.
    order.m_strInstrumentName = "\xD6\xD0";  // GBK
    // Calls onWork directly because evaluate offers no way to put this particular order into the
    // scope.
    EXPECT_TRUE(onWork<bool>([&] {
        // Starts empty instead of from __main__: the expression needs just the probe's raises, the
        // order and a Python builtin.
        py::dict scope;
        py::exec(kProbeScript, scope);
        // Handing over the record must succeed despite the bad bytes. The text is decoded when the
        // property is read, so one unreadable member does not keep a script from the rest of the
        // record.
        scope["order"] = se::tradeRecordObject(order);
        // The read sits in a lambda so that it happens inside raises(), where the exception can be
        // caught; written as a plain argument it would raise before raises() was entered.
        return py::eval("raises(UnicodeDecodeError, lambda: order.m_strInstrumentName)", scope).cast<bool>();
    }));
}

// The credit account's record keeps its own members and the inherited ones it shows when handed out.
TEST_F(PY_CLASSES_TEST, CreditAccountRecordIsCopiedWhole) {
    // The four values set here fall in two groups: m_strAccountKey and m_dBalance are also
    // properties of CAccountDetail, while m_nContractEndDate and m_dSloLoss appear in the credit
    // class alone. Losing either group on the way to Python changes the formatted text.
    se::CCreditAccountDetail credit;
    credit.m_strAccountKey = "K";
    credit.m_dBalance = 100.5;
    credit.m_nContractEndDate = 20261231;
    credit.m_dSloLoss = 3.25;
    // The static type is deliberately the base class. accountObject has to recognise the credit
    // record behind the reference; copying it as a CAccountDetail would slice off
    // m_nContractEndDate and m_dSloLoss and give the wrong class name.
    const se::CAccountDetail& account = credit;
    EXPECT_EQ(onWork<std::string>([&] {
                  py::object object = se::accountObject(account);
                  // Formatting happens in Python, so the text shows what a script would read,
                  // starting with the class name. 100.5 and 3.25 are exact in binary and print
                  // without rounding digits.
                  return py::str("{} {} {} {} {}")
                      .attr("format")(py::type::of(object).attr("__name__"), object.attr("m_strAccountKey"),
                                      object.attr("m_dBalance"), object.attr("m_nContractEndDate"),
                                      object.attr("m_dSloLoss"))
                      .cast<std::string>();
              }),
              "CCreditAccountDetail K 100.5 20261231 3.25");
}

// Many enumerators have digits for names, which cannot follow a dot in Python, so the cases fetch
// them with getattr or globals()['...']. Name and value are separate things: '0' is 48 in
// ECoveredFlag but 0 in EEntrustStatus, where 48 has the name '48'.
TEST_F(PY_CLASSES_TEST, EnumerationsNameCompareAndExportTheirValues) {
    // Equality goes by number, even against an int or another enumeration, and the hash agrees, so
    // EEntrustBS(48) finds the key 48 in a dictionary; ordering and | stay refused. A number
    // without an enumerator, such as 82, still makes an object, and its name is three question
    // marks. These are escaped in the C++ literal because two question marks followed by a quote
    // form a trigraph. The globals() cases pin which enumeration keeps a shared name: '81' also
    // exists in EBrokerPriceType, but the later EOffset_Flag_Type holds it.
    const char* const cases[] = {
        "EBrokerPriceType(81).name == '81'",
        "repr(EBrokerPriceType(81)) == '<EBrokerPriceType.81: 81>' and str(EBrokerPriceType(81)) == 'EBrokerPriceType.81'",
        "EBrokerPriceType(82).name == '\?\?\?'",
        "list(EBrokerPriceType.__members__)[17:20] == ['73', '81', '75'] and len(EBrokerPriceType.__members__) == 51",
        "getattr(EBrokerPriceType, 'j') == 106 and EBrokerPriceType.z.value == 122",
        "getattr(ECoveredFlag, '0') == 48 and getattr(EEntrustStatus, '0') == 0 and EEntrustStatus(48).name == '48'",
        "EOffset_Flag_Type(-1).name == '-1'",
        "EEntrustBS(48) == 48 and 48 == EEntrustBS(48) and EEntrustBS(48) == EZUSloTypeQueryMode(48)",
        "EEntrustBS(48) != None and EEntrustBS(48) != EEntrustBS(49)",
        "raises(TypeError, lambda: EEntrustBS(48) < EEntrustBS(49))",
        "raises(TypeError, lambda: EEntrustBS(48) | EEntrustBS(49))",
        "raises(TypeError, lambda: EEntrustBS('48'))",
        "raises(AttributeError, lambda: EEntrustBS.z)",
        "{48: 'buy'}[EEntrustBS(48)] == 'buy' and {EEntrustBS(49): 'sell'}[49] == 'sell'",
        "__import__('pickle').loads(__import__('pickle').dumps(EFutureTradeType(50))) == EFutureTradeType(50)",
        "type(__import__('pickle').loads(__import__('pickle').dumps(EFutureTradeType(50)))) is EFutureTradeType",
        "type(x) is EBrokerPriceType and x == 120 and type(j) is EBrokerPriceType",
        "type(globals()['0']) is ESideFlag and globals()['0'] == 48",
        "type(globals()['49']) is EZUSloTypeQueryMode and type(globals()['50']) is EZUSubjectsStatus",
        "type(globals()['81']) is EOffset_Flag_Type and type(globals()['255']) is EEntrustStatus",
        "type(globals()['61']) is EEntrustTypes and type(globals()['54']) is EZUCompactStatus",
        "type(globals()['-1']) is EOffset_Flag_Type and type(globals()['114']) is EBrokerPriceType",
    };
    // The globals() in these expressions is the scope evaluate built, which starts as a copy of
    // __main__ and therefore carries the exported enumerators.
    for (const char* expression : cases) EXPECT_TRUE(evaluate<bool>(expression)) << expression;
}

// Python source for a constructor call with 22 arguments, no two of them equal, so a swapped pair
// shows up in the comparisons. 2 ** 33 in fourth place needs a 64-bit trade_date. The values 7,
// 8.5, 9, 11 and 12.5 have no property of their own and can be seen just through __getstate__,
// which leaves 17 properties.
const char* const kTradeResult =
    "RPCBuyAndSellInfo('600000', 1, 10.5, 2 ** 33, 10.75, 25.0, 7, 8.5, 9, 100, 11, 12.5, 0.25, 0.5, 3, 2, 48, "
    "5.0, 1050.0, 23, 'SH', 'stock')";

// The pickled tuple follows the order of the constructor arguments, which is not the order of the
// properties, so the two are checked separately. Changing the constructor, the state or the order
// of either alters what previously pickled records mean when loaded.
TEST_F(PY_CLASSES_TEST, TradeResultIsBuiltFromItsValuesReadOnlyAndPickled) {
    const std::string r = kTradeResult;
    // Copies are compared through __getstate__ because the tuple also covers the five values
    // without a property. deepcopy uses the same state functions as pickle and so must give the
    // same tuple. The last two cases spoil the arguments: [:21] drops the final one, and splicing
    // 2 ** 31 into index 1 overflows open_close, which is 32-bit.
    const char* const cases[] = {
        "[r.stockcode, r.open_close, r.trade_price, r.trade_date, r.current_price, r.profit, r.position, "
        "r.current_weight, r.benefit_weight, r.holding_periods, r.buy_sell_times, r.direction, r.commission, "
        "r.trade_balance, r.operate_type, r.market, r.stock_type] == ['600000', 1, 10.5, 2 ** 33, 10.75, 25.0, 100, "
        "0.25, 0.5, 3, 2, 48, 5.0, 1050.0, 23, 'SH', 'stock']",
        "r.__getstate__() == ('600000', 1, 10.5, 2 ** 33, 10.75, 25.0, 7, 8.5, 9, 100, 11, 12.5, 0.25, 0.5, 3, 2, 48, "
        "5.0, 1050.0, 23, 'SH', 'stock')",
        "__import__('pickle').loads(__import__('pickle').dumps(r)).__getstate__() == r.__getstate__()",
        "__import__('copy').deepcopy(r).__getstate__() == r.__getstate__()",
        "[p for p, v in type(r).__dict__.items() if isinstance(v, property)] == ['market', 'stockcode', 'stock_type', "
        "'open_close', 'direction', 'operate_type', 'trade_price', 'current_price', 'profit', 'commission', "
        "'trade_balance', 'position', 'current_weight', 'benefit_weight', 'holding_periods', 'buy_sell_times', "
        "'trade_date']",
        "raises(AttributeError, lambda: setattr(r, 'profit', 1.0))",
        "raises(TypeError, RPCBuyAndSellInfo)",
        "raises(TypeError, lambda: RPCBuyAndSellInfo(*r.__getstate__()[:21]))",
        "raises(TypeError, lambda: RPCBuyAndSellInfo(*(r.__getstate__()[:1] + (2 ** 31,) + r.__getstate__()[2:])))",
    };
    // Wraps each case as (lambda r: case)(RPCBuyAndSellInfo(...)), so r is a newly built record
    // every time and the lambdas nested in a case see it as an enclosing variable.
    for (const char* expression : cases)
        EXPECT_TRUE(evaluate<bool>("(lambda r: " + std::string(expression) + ")(" + r + ")")) << expression;
}

// Unpickling builds a fresh object from the state; a state of another size builds nothing.
TEST_F(PY_CLASSES_TEST, TradeResultStateOfAnotherSizeIsRefused) {
    // One item short, one too many and none at all, against the 22 expected.
    for (const char* state : {"r.__getstate__()[:21]", "r.__getstate__() + (0,)", "()"}) {
        // RPCBuyAndSellInfo cannot be called without arguments, so the blank object comes from
        // __new__, which skips __init__, much as unpickling does before it calls __setstate__.
        // failure() returns the exception's type and text together, so this pins the message as
        // well as the refusal.
        EXPECT_EQ(evaluate<std::string>("(lambda r, fresh: failure(lambda: fresh.__setstate__(" + std::string(state) +
                                        ")))(" + kTradeResult + ", RPCBuyAndSellInfo.__new__(RPCBuyAndSellInfo))"),
                  "RuntimeError: Invalid state for RPCBuyAndSellInfo: expected 22 elements")
            << state;
    }
    // The binding library's cast error, more detailed in a debug build.
    EXPECT_TRUE(evaluate<bool>("failure(lambda: RPCBuyAndSellInfo.__new__(RPCBuyAndSellInfo).__setstate__(('x',) * 22))"
                               ".startswith('RuntimeError: Unable to cast Python instance')"))
        << "an item of the wrong type";
}

}  // namespace
