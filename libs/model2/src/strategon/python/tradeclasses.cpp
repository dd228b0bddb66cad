// The Python classes of the order, deal, position, order-tag, order-argument and task records.
// Each property reads and writes one member of a copy that the Python object owns, except
// CZuOrderTag, which Python holds by the record's own shared pointer.
#include "motorlib/PassorderArguments.h"
#include "motorlib/TradeDetails.h"
#include "python/pyregistrars.h"
#include "python/recordproperties.h"
#include "python/tradeobjects.h"

namespace py = pybind11;

namespace se {
namespace {

// Pairs a Python attribute name with a pointer to the member behind it; strings, numbers and the
// tag pointer can share the array because RecordProperty's type names the record and not the
// member. The compiler checks the member but not the string: renaming a member forces a change
// here, while a changed string compiles and shows up in scripts. On a pushed order with a tag,
// m_strRemark, m_strOrderStrategyType, m_nOpType and m_strSource hold the tag's values, written by
// onSubscribeOrder before the Python object is made.
const RecordProperty<COrderDetail> kOrderProperties[] = {
    {"m_strAccountID", &COrderDetail::m_strAccountID},
    {"m_strExchangeID", &COrderDetail::m_strExchangeID},
    {"m_strExchangeName", &COrderDetail::m_strExchangeName},
    {"m_strProductID", &COrderDetail::m_strProductID},
    {"m_strProductName", &COrderDetail::m_strProductName},
    {"m_strInstrumentID", &COrderDetail::m_strInstrumentID},
    {"m_strInstrumentName", &COrderDetail::m_strInstrumentName},
    {"m_nSessionID", &COrderDetail::m_nSessionID},
    {"m_nFrontID", &COrderDetail::m_nFrontID},
    {"m_strOrderRef", &COrderDetail::m_strOrderRef},
    {"m_nOrderPriceType", &COrderDetail::m_nOrderPriceType},
    {"m_nDirection", &COrderDetail::m_nDirection},
    {"m_nOffsetFlag", &COrderDetail::m_nOffsetFlag},
    {"m_nHedgeFlag", &COrderDetail::m_nHedgeFlag},
    {"m_dLimitPrice", &COrderDetail::m_dLimitPrice},
    {"m_nVolumeTotalOriginal", &COrderDetail::m_nVolumeTotalOriginal},
    {"m_nOrderSubmitStatus", &COrderDetail::m_nOrderSubmitStatus},
    {"m_strOrderSysID", &COrderDetail::m_strOrderSysID},
    {"m_nOrderStatus", &COrderDetail::m_nOrderStatus},
    {"m_nVolumeTraded", &COrderDetail::m_nVolumeTraded},
    {"m_nVolumeTotal", &COrderDetail::m_nVolumeTotal},
    {"m_nErrorID", &COrderDetail::m_nErrorID},
    {"m_strErrorMsg", &COrderDetail::m_strErrorMsg},
    {"m_nTaskId", &COrderDetail::m_nTaskId},
    {"m_dFrozenMargin", &COrderDetail::m_dFrozenMargin},
    {"m_dFrozenCommission", &COrderDetail::m_dFrozenCommission},
    {"m_strInsertDate", &COrderDetail::m_strInsertDate},
    {"m_strInsertTime", &COrderDetail::m_strInsertTime},
    {"m_zuTag", &COrderDetail::m_zuTag},
    {"m_dTradedPrice", &COrderDetail::m_dTradedPrice},
    {"m_dCancelAmount", &COrderDetail::m_dCancelAmount},
    {"m_strOptName", &COrderDetail::m_strOptName},
    {"m_dTradeAmount", &COrderDetail::m_dTradeAmount},
    {"m_eEntrustType", &COrderDetail::m_eEntrustType},
    {"m_strCancelInfo", &COrderDetail::m_strCancelInfo},
    {"m_strUnderCode", &COrderDetail::m_strUnderCode},
    {"m_eCoveredFlag", &COrderDetail::m_eCoveredFlag},
    {"m_dOrderPriceRMB", &COrderDetail::m_dOrderPriceRMB},
    {"m_dTradeAmountRMB", &COrderDetail::m_dTradeAmountRMB},
    {"m_dReferenceRate", &COrderDetail::m_dReferenceRate},
    {"m_strCompactNo", &COrderDetail::m_strCompactNo},
    {"m_eCashgroupProp", &COrderDetail::m_eCashgroupProp},
    {"m_dShortOccupedMargin", &COrderDetail::m_dShortOccupedMargin},
    {"m_strZUTrade", &COrderDetail::m_strZUTrade},
    {"m_strRemark", &COrderDetail::m_strRemark},
    {"m_strAccountRemark", &COrderDetail::m_strAccountRemark},
    {"m_nOrderStrategyType", &COrderDetail::m_nOrderStrategyType},
    {"m_strLocalInfo", &COrderDetail::m_strLocalInfo},
    {"m_strAccountKey", &COrderDetail::m_strAccountKey},
    {"m_strBrokerName", &COrderDetail::m_strBrokerName},
    {"m_bEnable", &COrderDetail::m_bEnable},
    {"m_strAccountName", &COrderDetail::m_strAccountName},
    {"m_strOrderParam", &COrderDetail::m_strOrderParam},
    {"m_strOption", &COrderDetail::m_strOption},
    {"m_strOrderStrategyType", &COrderDetail::m_strOrderStrategyType},
    {"m_nOpType", &COrderDetail::m_nOpType},
    {"m_strSource", &COrderDetail::m_strSource},
    {"m_nGroupId", &COrderDetail::m_nGroupId},
    {"m_nRef", &COrderDetail::m_nRef},
    {"m_nStrategyID", &COrderDetail::m_nStrategyID},
};

const RecordProperty<CDealDetail> kDealProperties[] = {
    {"m_strAccountID", &CDealDetail::m_strAccountID},
    {"m_strExchangeID", &CDealDetail::m_strExchangeID},
    {"m_strExchangeName", &CDealDetail::m_strExchangeName},
    {"m_strProductID", &CDealDetail::m_strProductID},
    {"m_strProductName", &CDealDetail::m_strProductName},
    {"m_strInstrumentID", &CDealDetail::m_strInstrumentID},
    {"m_strInstrumentName", &CDealDetail::m_strInstrumentName},
    {"m_strTradeID", &CDealDetail::m_strTradeID},
    {"m_strOrderRef", &CDealDetail::m_strOrderRef},
    {"m_strOrderSysID", &CDealDetail::m_strOrderSysID},
    {"m_nDirection", &CDealDetail::m_nDirection},
    {"m_nOffsetFlag", &CDealDetail::m_nOffsetFlag},
    {"m_nHedgeFlag", &CDealDetail::m_nHedgeFlag},
    {"m_dPrice", &CDealDetail::m_dPrice},
    {"m_nVolume", &CDealDetail::m_nVolume},
    {"m_strTradeDate", &CDealDetail::m_strTradeDate},
    {"m_strTradeTime", &CDealDetail::m_strTradeTime},
    {"m_dComssion", &CDealDetail::m_dCommission},  // the one commission member under both names
    {"m_dCommission", &CDealDetail::m_dCommission},
    {"m_dTradeAmount", &CDealDetail::m_dTradeAmount},
    {"m_nTaskId", &CDealDetail::m_nTaskId},
    {"m_zuTag", &CDealDetail::m_zuTag},
    {"m_nOrderPriceType", &CDealDetail::m_nOrderPriceType},
    {"m_strOptName", &CDealDetail::m_strOptName},
    {"m_eEntrustType", &CDealDetail::m_eEntrustType},
    {"m_eFutureTradeType", &CDealDetail::m_eFutureTradeType},
    {"m_nRealOffsetFlag", &CDealDetail::m_nRealOffsetFlag},
    {"m_eCoveredFlag", &CDealDetail::m_eCoveredFlag},
    {"m_nCloseTodayVolume", &CDealDetail::m_nCloseTodayVolume},
    {"m_dOrderPriceRMB", &CDealDetail::m_dOrderPriceRMB},
    {"m_dPriceRMB", &CDealDetail::m_dPriceRMB},
    {"m_dTradeAmountRMB", &CDealDetail::m_dTradeAmountRMB},
    {"m_dReferenceRate", &CDealDetail::m_dReferenceRate},
    {"m_strZUTrade", &CDealDetail::m_strZUTrade},
    {"m_strCompactNo", &CDealDetail::m_strCompactNo},
    {"m_dCloseProfit", &CDealDetail::m_dCloseProfit},
    {"m_strRemark", &CDealDetail::m_strRemark},
    {"m_strAccountRemark", &CDealDetail::m_strAccountRemark},
    {"m_nOrderStrategyType", &CDealDetail::m_nOrderStrategyType},
    {"m_strLocalInfo", &CDealDetail::m_strLocalInfo},
    {"m_strAccountKey", &CDealDetail::m_strAccountKey},
    {"m_strSource", &CDealDetail::m_strSource},
    {"m_strOrderStrategyType", &CDealDetail::m_strOrderStrategyType},
    {"m_nGroupId", &CDealDetail::m_nGroupId},
    {"m_strOperation", &CDealDetail::m_strOperation},
    {"m_nRef", &CDealDetail::m_nRef},
    {"m_nStrategyID", &CDealDetail::m_nStrategyID},
};

// m_nVolume and m_nCanUseVolume are the two that positionChanged compares with its snapshot, so a
// change in another member, such as m_dLastPrice or m_dFloatProfit, does not by itself bring a new
// position_callback, and the values a script keeps from the last callback age until one of the two
// moves. For the same reason a member added to this table becomes readable but does not make
// pushes more frequent. The table has no m_strRemark, unlike those of orders, deals and tasks; the
// tag's remark is reached through m_zuTag.
const RecordProperty<CPositionDetail> kPositionProperties[] = {
    {"m_strAccountID", &CPositionDetail::m_strAccountID},
    {"m_strExchangeID", &CPositionDetail::m_strExchangeID},
    {"m_strExchangeName", &CPositionDetail::m_strExchangeName},
    {"m_strProductID", &CPositionDetail::m_strProductID},
    {"m_strProductName", &CPositionDetail::m_strProductName},
    {"m_strInstrumentID", &CPositionDetail::m_strInstrumentID},
    {"m_strInstrumentName", &CPositionDetail::m_strInstrumentName},
    {"m_nHedgeFlag", &CPositionDetail::m_nHedgeFlag},
    {"m_nDirection", &CPositionDetail::m_nDirection},
    {"m_strOpenDate", &CPositionDetail::m_strOpenDate},
    {"m_strTradeID", &CPositionDetail::m_strTradeID},
    {"m_nVolume", &CPositionDetail::m_nVolume},
    {"m_dOpenPrice", &CPositionDetail::m_dOpenPrice},
    {"m_strTradingDay", &CPositionDetail::m_strTradingDay},
    {"m_dMargin", &CPositionDetail::m_dMargin},
    {"m_dOpenCost", &CPositionDetail::m_dOpenCost},
    {"m_dSettlementPrice", &CPositionDetail::m_dSettlementPrice},
    {"m_nCloseVolume", &CPositionDetail::m_nCloseVolume},
    {"m_dCloseAmount", &CPositionDetail::m_dCloseAmount},
    {"m_dFloatProfit", &CPositionDetail::m_dFloatProfit},
    {"m_dCloseProfit", &CPositionDetail::m_dCloseProfit},
    {"m_dMarketValue", &CPositionDetail::m_dMarketValue},
    {"m_dPositionCost", &CPositionDetail::m_dPositionCost},
    {"m_dPositionProfit", &CPositionDetail::m_dPositionProfit},
    {"m_dLastSettlementPrice", &CPositionDetail::m_dLastSettlementPrice},
    {"m_dInstrumentValue", &CPositionDetail::m_dInstrumentValue},
    {"m_bIsToday", &CPositionDetail::m_bIsToday},
    {"m_zuTag", &CPositionDetail::m_zuTag},
    {"m_strStockHolder", &CPositionDetail::m_strStockHolder},
    {"m_nFrozenVolume", &CPositionDetail::m_nFrozenVolume},
    {"m_nCanUseVolume", &CPositionDetail::m_nCanUseVolume},
    {"m_nOnRoadVolume", &CPositionDetail::m_nOnRoadVolume},
    {"m_nYesterdayVolume", &CPositionDetail::m_nYesterdayVolume},
    {"m_dLastPrice", &CPositionDetail::m_dLastPrice},
    {"m_dAvgOpenPrice", &CPositionDetail::m_dAvgOpenPrice},
    {"m_dProfitRate", &CPositionDetail::m_dProfitRate},
    {"m_eFutureTradeType", &CPositionDetail::m_eFutureTradeType},
    {"m_strExpireDate", &CPositionDetail::m_strExpireDate},
    {"m_strComTradeID", &CPositionDetail::m_strComTradeID},
    {"m_nLegId", &CPositionDetail::m_nLegId},
    {"m_dTotalCost", &CPositionDetail::m_dTotalCost},
    {"m_dSingleCost", &CPositionDetail::m_dSingleCost},
    {"m_nCoveredVolume", &CPositionDetail::m_nCoveredVolume},
    {"m_eSideFlag", &CPositionDetail::m_eSideFlag},
    {"m_dReferenceRate", &CPositionDetail::m_dReferenceRate},
    {"m_dStructFundVol", &CPositionDetail::m_dStructFundVol},
    {"m_dRedemptionVolume", &CPositionDetail::m_dRedemptionVolume},
    {"m_nPREnableVolume", &CPositionDetail::m_nPREnableVolume},
    {"m_dRealUsedMargin", &CPositionDetail::m_dRealUsedMargin},
    {"m_dRoyalty", &CPositionDetail::m_dRoyalty},
    {"m_dStockLastPrice", &CPositionDetail::m_dStockLastPrice},
    {"m_dStaticHoldMargin", &CPositionDetail::m_dStaticHoldMargin},
    {"m_nOptCombUsedVolume", &CPositionDetail::m_nOptCombUsedVolume},
    {"m_nEnableExerciseVolume", &CPositionDetail::m_nEnableExerciseVolume},
    {"m_nCidRateOfCurrentLine", &CPositionDetail::m_nCidRateOfCurrentLine},
    {"m_nCidRateOfTotalValue", &CPositionDetail::m_nCidRateOfTotalValue},
    {"m_nCidIsDelist", &CPositionDetail::m_nCidIsDelist},
    {"m_nCidIncrease", &CPositionDetail::m_nCidIncrease},
    {"m_strAccountKey", &CPositionDetail::m_strAccountKey},
    {"m_nStrategyID", &CPositionDetail::m_nStrategyID},
    {"m_nSettledAmt", &CPositionDetail::m_nSettledAmt},
};

// These apply to the object that a record's m_zuTag points to. Copying a record copies the
// pointer, so a value written here is seen through the other copies that share the tag, unlike a
// value written to an order or deal. The names follow the members to the letter,
// m_bHasAutoColsePosition included, and Python tells case apart: the tag has m_nGroupID, while
// orders, deals and tasks have m_nGroupId. m_strRemark, m_strOrderStrategyType, m_nOpType,
// m_strSource, m_eOrderType and m_eOperationType are the members that the push methods copy into
// records.
const RecordProperty<CZuOrderTag> kTagProperties[] = {
    {"m_strUser", &CZuOrderTag::m_strUser},
    {"m_eZuHedgeType", &CZuOrderTag::m_eZuHedgeType},
    {"m_nFundProductID", &CZuOrderTag::m_nFundProductID},
    {"m_strFundProductName", &CZuOrderTag::m_strFundProductName},
    {"m_nCommandID", &CZuOrderTag::m_nCommandID},
    {"m_nGroupID", &CZuOrderTag::m_nGroupID},
    {"m_eTraderType", &CZuOrderTag::m_eTraderType},
    {"m_strDate", &CZuOrderTag::m_strDate},
    {"m_strInterfaceId", &CZuOrderTag::m_strInterfaceId},
    {"m_strSource", &CZuOrderTag::m_strSource},
    {"m_strSessionTag", &CZuOrderTag::m_strSessionTag},
    {"m_nRequestId", &CZuOrderTag::m_nRequestId},
    {"m_nOption", &CZuOrderTag::m_nOption},
    {"m_eOrderType", &CZuOrderTag::m_eOrderType},
    {"m_strServerTag", &CZuOrderTag::m_strServerTag},
    {"m_nTaskId", &CZuOrderTag::m_nTaskId},
    {"m_dStopProfitValue", &CZuOrderTag::m_dStopProfitValue},
    {"m_dStopLossValue", &CZuOrderTag::m_dStopLossValue},
    {"m_eOperationType", &CZuOrderTag::m_eOperationType},
    {"m_strDealId", &CZuOrderTag::m_strDealId},
    {"m_nPortfolioId", &CZuOrderTag::m_nPortfolioId},
    {"m_eTradePlatform", &CZuOrderTag::m_eTradePlatform},
    {"m_strPortfolioDate", &CZuOrderTag::m_strPortfolioDate},
    {"m_dOrderTime", &CZuOrderTag::m_dOrderTime},
    {"m_eStopLossType", &CZuOrderTag::m_eStopLossType},
    {"m_strLocalInfo", &CZuOrderTag::m_strLocalInfo},
    {"m_strBasketInfo", &CZuOrderTag::m_strBasketInfo},
    {"m_strTrader", &CZuOrderTag::m_strTrader},
    {"m_strCommandLocalInfo", &CZuOrderTag::m_strCommandLocalInfo},
    {"m_strCommandUser", &CZuOrderTag::m_strCommandUser},
    {"m_nClientID", &CZuOrderTag::m_nClientID},
    {"m_bHasAutoColsePosition", &CZuOrderTag::m_bHasAutoColsePosition},
    {"m_strOrderStrategyType", &CZuOrderTag::m_strOrderStrategyType},
    {"m_strRemark", &CZuOrderTag::m_strRemark},
    {"m_nOpType", &CZuOrderTag::m_nOpType},
    {"m_strStrategyName", &CZuOrderTag::m_strStrategyName},
};

// The order arguments that orderError_callback gets between the context and the error text. The
// names carry no m_ prefix, matching the members of PassorderArguments, so a script reads opType
// here but m_nOpType on an order. The broker's text is not among them, as it is passed on its own.
// A script has to test the object for None first, because a push can come without arguments.
const RecordProperty<PassorderArguments> kPassorderProperties[] = {
    {"opType", &PassorderArguments::opType},
    {"orderType", &PassorderArguments::orderType},
    {"accountID", &PassorderArguments::accountID},
    {"orderCode", &PassorderArguments::orderCode},
    {"prType", &PassorderArguments::prType},
    {"modelPrice", &PassorderArguments::modelPrice},
    {"strategyName", &PassorderArguments::strategyName},
    {"modelVolume", &PassorderArguments::modelVolume},
    {"formulaName", &PassorderArguments::formulaName},
    {"currentTime", &PassorderArguments::currentTime},
};

// There is no m_zuTag here, so the tag's m_strRemark, m_eOrderType and m_eOperationType reach a
// script through the copies that onSubscribeTask writes over the task's own values. Handing on a
// further tag value would take a line in that method and, if the member is not listed yet, a line
// in this table.
const RecordProperty<CTaskDetail> kTaskProperties[] = {
    {"m_nTaskId", &CTaskDetail::m_nTaskId},
    {"m_eStatus", &CTaskDetail::m_eStatus},
    {"m_strMsg", &CTaskDetail::m_strMsg},
    {"m_startTime", &CTaskDetail::m_startTime},
    {"m_endTime", &CTaskDetail::m_endTime},
    {"m_cancelTime", &CTaskDetail::m_cancelTime},
    {"m_nBusinessNum", &CTaskDetail::m_nBusinessNum},
    {"m_script", &CTaskDetail::m_script},
    {"m_nGroupId", &CTaskDetail::m_nGroupId},
    {"m_3rdPartyTradeParam", &CTaskDetail::m_3rdPartyTradeParam},
    {"m_strRemark", &CTaskDetail::m_strRemark},
    {"m_strAccountID", &CTaskDetail::m_strAccountID},
    {"m_stockCode", &CTaskDetail::m_stockCode},
    {"m_eOperationType", &CTaskDetail::m_eOperationType},
    {"m_eOrderType", &CTaskDetail::m_eOrderType},
    {"m_ePriceType", &CTaskDetail::m_ePriceType},
    {"m_dFixPrice", &CTaskDetail::m_dFixPrice},
    {"m_nNum", &CTaskDetail::m_nNum},
};

}  // namespace

// Makes a new object on each call, from a copy, so a script that changes it leaves the shared
// arguments as they are for other holders. It creates Python objects, so the caller must hold the
// interpreter lock; onSubscribeOrderError meets this by calling it inside the closure that
// callTradeCallback runs on the work thread.
py::object orderErrorArguments(const std::shared_ptr<PassorderArguments>& arguments) {
    // The temporary is moved into an object that Python owns. PassorderArguments must have been
    // registered by then, or pybind11 has no class to convert it to.
    return arguments ? py::cast(PassorderArguments(*arguments)) : py::none();
}

// Has to run before the first order is handed to a script. Reading an order's m_zuTag also needs
// registerCZuOrderTagClass to have run, since pybind11 looks the tag's class up when it converts
// the pointer.
void registerCOrderDetailClass(py::module_& m) { registerRecordClass(m, "COrderDetail", kOrderProperties); }

void registerCDealDetailClass(py::module_& m) { registerRecordClass(m, "CDealDetail", kDealProperties); }

void registerCPositionDetailClass(py::module_& m) { registerRecordClass(m, "CPositionDetail", kPositionProperties); }

// Registered directly rather than through registerRecordClass, because the object belongs to the
// records that point to it and not to Python alone. pybind11 throws when the same type is
// registered twice, so this must run once per interpreter.
void registerCZuOrderTagClass(py::module_& m) {
    // The holder has to be the kind of pointer that m_zuTag is, as pybind11 shares ownership
    // through the registered holder type. A tag that a script keeps therefore stays alive after
    // its record is gone. Without dynamic_attr, setting a name outside the table raises
    // AttributeError.
    py::class_<CZuOrderTag, boost::shared_ptr<CZuOrderTag>> cls(m, "CZuOrderTag");
    bindRecordProperties(cls, kTagProperties);
}

void registerPassorderArgumentsClass(py::module_& m) {
    registerRecordClass(m, "PassorderArguments", kPassorderProperties);
}

// Needed before onSubscribeTask's callback runs, since that converts a CTaskDetail directly in the
// call to the script function; with the class unregistered, the push would end as an error line of
// task_callback.
void registerCTaskDetailClass(py::module_& m) { registerRecordClass(m, "CTaskDetail", kTaskProperties); }

}  // namespace se
