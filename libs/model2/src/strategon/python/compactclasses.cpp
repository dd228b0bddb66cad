// The Python classes of the credit query's answer, locked and combination positions, closed and
// open compacts, income-swap strategies, DMA white-list entries and futures position statistics.
#include "motorlib/AccountDetails.h"
#include "motorlib/CreditRecords.h"
#include "motorlib/PositionRecords.h"
#include "motorlib/ServiceRecords.h"
#include "python/pyregistrars.h"
#include "python/recordproperties.h"

namespace py = pybind11;

namespace se {
namespace {

// A row pairs the attribute name scripts use with a pointer to the member behind it. The compiler
// checks the pointer but not the text, so a misspelt name, or a pointer to a neighbouring member
// of the same type, builds without complaint and shows only in scripts. The array takes its length
// from its rows: a new field needs one row here and no count. success and error have no m_ prefix,
// unlike the other rows, and scripts must ask for them in that form.
const RecordProperty<CCreditDetail> kCreditProperties[] = {
    {"m_strAccountID", &CCreditDetail::m_strAccountID},
    {"success", &CCreditDetail::success},
    {"error", &CCreditDetail::error},
    {"m_dPerAssurescaleValue", &CCreditDetail::m_dPerAssurescaleValue},
    {"m_dBalance", &CCreditDetail::m_dBalance},
    {"m_dTotalDebt", &CCreditDetail::m_dTotalDebt},
    {"m_dAssureAsset", &CCreditDetail::m_dAssureAsset},
    {"m_dMarketValue", &CCreditDetail::m_dMarketValue},
    {"m_dEnableBailBalance", &CCreditDetail::m_dEnableBailBalance},
    {"m_dAvailable", &CCreditDetail::m_dAvailable},
    {"m_dFinDebt", &CCreditDetail::m_dFinDebt},
    {"m_dFinDealAvl", &CCreditDetail::m_dFinDealAvl},
    {"m_dFinFee", &CCreditDetail::m_dFinFee},
    {"m_dSloDebt", &CCreditDetail::m_dSloDebt},
    {"m_dSloMarketValue", &CCreditDetail::m_dSloMarketValue},
    {"m_dSloFee", &CCreditDetail::m_dSloFee},
    {"m_dOtherFare", &CCreditDetail::m_dOtherFare},
    {"m_dFinMaxQuota", &CCreditDetail::m_dFinMaxQuota},
    {"m_dFinEnableQuota", &CCreditDetail::m_dFinEnableQuota},
    {"m_dFinUsedQuota", &CCreditDetail::m_dFinUsedQuota},
    {"m_dSloMaxQuota", &CCreditDetail::m_dSloMaxQuota},
    {"m_dSloEnableQuota", &CCreditDetail::m_dSloEnableQuota},
    {"m_dSloUsedQuota", &CCreditDetail::m_dSloUsedQuota},
    {"m_dSloSellBalance", &CCreditDetail::m_dSloSellBalance},
    {"m_dUsedSloSellBalance", &CCreditDetail::m_dUsedSloSellBalance},
    {"m_dSurplusSloSellBalance", &CCreditDetail::m_dSurplusSloSellBalance},
    {"m_dStockValue", &CCreditDetail::m_dStockValue},
    {"m_dFundValue", &CCreditDetail::m_dFundValue},
    {"m_dAssureEnbuyBalance", &CCreditDetail::m_dAssureEnbuyBalance},
};

// The attribute names repeat the C++ members letter for letter, including the lower-case c in
// m_nOnRoadcoveredVol and the volumes without a type letter, such as m_totalVol. Python looks
// attributes up by exact spelling, so tidying a name here would break the scripts that read it,
// even though the C++ side would still build.
const RecordProperty<CLockPosition> kLockPositionProperties[] = {
    {"m_strAccountID", &CLockPosition::m_strAccountID},
    {"m_strExchangeID", &CLockPosition::m_strExchangeID},
    {"m_strExchangeName", &CLockPosition::m_strExchangeName},
    {"m_strInstrumentID", &CLockPosition::m_strInstrumentID},
    {"m_strInstrumentName", &CLockPosition::m_strInstrumentName},
    {"m_totalVol", &CLockPosition::m_totalVol},
    {"m_lockVol", &CLockPosition::m_lockVol},
    {"m_unlockVol", &CLockPosition::m_unlockVol},
    {"m_coveredVol", &CLockPosition::m_coveredVol},
    {"m_nOnRoadcoveredVol", &CLockPosition::m_nOnRoadcoveredVol},
};

// The First and Second rows form two matching groups of five in the same order. When a row is
// copied from one group to the other, both the text and the pointer have to change: a row
// {"m_strSecondCode", &CStkOptCombPositionDetail::m_strFirstCode} would compile and give scripts
// the first code under the second one's name.
const RecordProperty<CStkOptCombPositionDetail> kCombPositionProperties[] = {
    {"m_strAccountID", &CStkOptCombPositionDetail::m_strAccountID},
    {"m_strExchangeID", &CStkOptCombPositionDetail::m_strExchangeID},
    {"m_strExchangeName", &CStkOptCombPositionDetail::m_strExchangeName},
    {"m_strContractAccount", &CStkOptCombPositionDetail::m_strContractAccount},
    {"m_strCombID", &CStkOptCombPositionDetail::m_strCombID},
    {"m_strCombCode", &CStkOptCombPositionDetail::m_strCombCode},
    {"m_strCombCodeName", &CStkOptCombPositionDetail::m_strCombCodeName},
    {"m_nVolume", &CStkOptCombPositionDetail::m_nVolume},
    {"m_nFrozenVolume", &CStkOptCombPositionDetail::m_nFrozenVolume},
    {"m_nCanUseVolume", &CStkOptCombPositionDetail::m_nCanUseVolume},
    {"m_strFirstCode", &CStkOptCombPositionDetail::m_strFirstCode},
    {"m_eFirstCodeType", &CStkOptCombPositionDetail::m_eFirstCodeType},
    {"m_strFirstCodeName", &CStkOptCombPositionDetail::m_strFirstCodeName},
    {"m_eFirstCodePosType", &CStkOptCombPositionDetail::m_eFirstCodePosType},
    {"m_nFirstCodeAmt", &CStkOptCombPositionDetail::m_nFirstCodeAmt},
    {"m_strSecondCode", &CStkOptCombPositionDetail::m_strSecondCode},
    {"m_eSecondCodeType", &CStkOptCombPositionDetail::m_eSecondCodeType},
    {"m_strSecondCodeName", &CStkOptCombPositionDetail::m_strSecondCodeName},
    {"m_eSecondCodePosType", &CStkOptCombPositionDetail::m_eSecondCodePosType},
    {"m_nSecondCodeAmt", &CStkOptCombPositionDetail::m_nSecondCodeAmt},
    {"m_dCombBailBalance", &CStkOptCombPositionDetail::m_dCombBailBalance},
};

// This table shares 16 of its 19 names with the unclosed one below; m_nDateClear, m_nEntrustVol
// and m_dEntrustBalance are found only here. The two record types are separate C++ classes, so a
// field added to both needs a row in each table, with the pointer taken from that table's own
// class. A script that handles both kinds can rely on the 16 shared names alone.
const RecordProperty<CStkClosedCompacts> kClosedCompactProperties[] = {
    {"m_strAccountID", &CStkClosedCompacts::m_strAccountID},
    {"m_nBrokerType", &CStkClosedCompacts::m_nBrokerType},
    {"m_strExchangeID", &CStkClosedCompacts::m_strExchangeID},
    {"m_strInstrumentID", &CStkClosedCompacts::m_strInstrumentID},
    {"m_eCompactType", &CStkClosedCompacts::m_eCompactType},
    {"m_eCashgroupProp", &CStkClosedCompacts::m_eCashgroupProp},
    {"m_nOpenDate", &CStkClosedCompacts::m_nOpenDate},
    {"m_nBusinessVol", &CStkClosedCompacts::m_nBusinessVol},
    {"m_nRetEndDate", &CStkClosedCompacts::m_nRetEndDate},
    {"m_nDateClear", &CStkClosedCompacts::m_nDateClear},
    {"m_nEntrustVol", &CStkClosedCompacts::m_nEntrustVol},
    {"m_dEntrustBalance", &CStkClosedCompacts::m_dEntrustBalance},
    {"m_dBusinessBalance", &CStkClosedCompacts::m_dBusinessBalance},
    {"m_dBusinessFare", &CStkClosedCompacts::m_dBusinessFare},
    {"m_dRepaidFare", &CStkClosedCompacts::m_dRepaidFare},
    {"m_dRepaidBalance", &CStkClosedCompacts::m_dRepaidBalance},
    {"m_strCompactId", &CStkClosedCompacts::m_strCompactId},
    {"m_strEntrustNo", &CStkClosedCompacts::m_strEntrustNo},
    {"m_strPositionStr", &CStkClosedCompacts::m_strPositionStr},
};

// Besides the 16 names shared with the closed table, seven exist only here: the three
// m_nRealCompactVol, m_dRealCompactBalance and m_dRealCompactFare, then m_nRepayPriority,
// m_eCompactRenewalStatus, m_nDeferTimes and m_dYearRate. Reading one of them from a closed record
// finds no attribute of that name in its table. The business and real compact figures differ by
// one word in their names, so check the text against the pointer when editing these rows.
const RecordProperty<CStkUnclosedCompacts> kUnclosedCompactProperties[] = {
    {"m_strAccountID", &CStkUnclosedCompacts::m_strAccountID},
    {"m_nBrokerType", &CStkUnclosedCompacts::m_nBrokerType},
    {"m_strExchangeID", &CStkUnclosedCompacts::m_strExchangeID},
    {"m_strInstrumentID", &CStkUnclosedCompacts::m_strInstrumentID},
    {"m_eCompactType", &CStkUnclosedCompacts::m_eCompactType},
    {"m_eCashgroupProp", &CStkUnclosedCompacts::m_eCashgroupProp},
    {"m_nOpenDate", &CStkUnclosedCompacts::m_nOpenDate},
    {"m_nBusinessVol", &CStkUnclosedCompacts::m_nBusinessVol},
    {"m_nRealCompactVol", &CStkUnclosedCompacts::m_nRealCompactVol},
    {"m_nRetEndDate", &CStkUnclosedCompacts::m_nRetEndDate},
    {"m_dBusinessBalance", &CStkUnclosedCompacts::m_dBusinessBalance},
    {"m_dBusinessFare", &CStkUnclosedCompacts::m_dBusinessFare},
    {"m_dRealCompactBalance", &CStkUnclosedCompacts::m_dRealCompactBalance},
    {"m_dRealCompactFare", &CStkUnclosedCompacts::m_dRealCompactFare},
    {"m_dRepaidFare", &CStkUnclosedCompacts::m_dRepaidFare},
    {"m_dRepaidBalance", &CStkUnclosedCompacts::m_dRepaidBalance},
    {"m_strCompactId", &CStkUnclosedCompacts::m_strCompactId},
    {"m_strEntrustNo", &CStkUnclosedCompacts::m_strEntrustNo},
    {"m_nRepayPriority", &CStkUnclosedCompacts::m_nRepayPriority},
    {"m_strPositionStr", &CStkUnclosedCompacts::m_strPositionStr},
    {"m_eCompactRenewalStatus", &CStkUnclosedCompacts::m_eCompactRenewalStatus},
    {"m_nDeferTimes", &CStkUnclosedCompacts::m_nDeferTimes},
    {"m_dYearRate", &CStkUnclosedCompacts::m_dYearRate},
};

// The outcome of the query travels in the record itself, as it does in CCreditDetail, but under
// other names: m_bSuccess and m_strError here, success and error there. Script code that tests the
// outcome therefore cannot be shared between the two without a case for each.
const RecordProperty<SwapQueryStrategyResp> kSwapStrategyProperties[] = {
    {"m_bSuccess", &SwapQueryStrategyResp::m_bSuccess},
    {"m_strError", &SwapQueryStrategyResp::m_strError},
    {"m_strFundAccount", &SwapQueryStrategyResp::m_strFundAccount},
    {"m_nStrategyId", &SwapQueryStrategyResp::m_nStrategyId},
    {"m_strStrategyName", &SwapQueryStrategyResp::m_strStrategyName},
};

// Two naming styles meet in this record: the account rows carry the m_str prefix while the stock
// rows and the canBuy and canSell flags are plain. Both follow the C++ members, and giving them
// one style would change what scripts have to write.
const RecordProperty<DMAWhitelistInfo> kWhitelistProperties[] = {
    {"m_strAccountID", &DMAWhitelistInfo::m_strAccountID},
    {"m_strAccountKey", &DMAWhitelistInfo::m_strAccountKey},
    {"exchangeType", &DMAWhitelistInfo::exchangeType},
    {"stockCode", &DMAWhitelistInfo::stockCode},
    {"stockName", &DMAWhitelistInfo::stockName},
    {"canBuy", &DMAWhitelistInfo::canBuy},
    {"canSell", &DMAWhitelistInfo::canSell},
};

// The spellings Yestoday and Assest come from the C++ members and are part of what scripts type,
// so they must stay as they are. Several names lie close together and need care when a row is
// edited: m_nYestodayPosition and m_nYestodayInitPosition, m_dPositionProfit and m_dFloatProfit,
// or m_dCloseProfit and m_dTodayCloseProfitLoss. Swapping the pointers of two members of the same
// type would go unnoticed by the compiler. The table is tied to the C++ class by its element type,
// not by the name Python shows.
const RecordProperty<CFuturePositionStatics> kPositionStatisticsProperties[] = {
    {"m_strExchangeID", &CFuturePositionStatics::m_strExchangeID},
    {"m_strExchangeName", &CFuturePositionStatics::m_strExchangeName},
    {"m_strProductID", &CFuturePositionStatics::m_strProductID},
    {"m_strInstrumentID", &CFuturePositionStatics::m_strInstrumentID},
    {"m_strInstrumentName", &CFuturePositionStatics::m_strInstrumentName},
    {"m_nDirection", &CFuturePositionStatics::m_nDirection},
    {"m_nHedgeFlag", &CFuturePositionStatics::m_nHedgeFlag},
    {"m_nPosition", &CFuturePositionStatics::m_nPosition},
    {"m_nYestodayPosition", &CFuturePositionStatics::m_nYestodayPosition},
    {"m_nTodayPosition", &CFuturePositionStatics::m_nTodayPosition},
    {"m_nCanCloseVol", &CFuturePositionStatics::m_nCanCloseVol},
    {"m_dPositionCost", &CFuturePositionStatics::m_dPositionCost},
    {"m_dAvgPrice", &CFuturePositionStatics::m_dAvgPrice},
    {"m_dPositionProfit", &CFuturePositionStatics::m_dPositionProfit},
    {"m_dFloatProfit", &CFuturePositionStatics::m_dFloatProfit},
    {"m_dOpenPrice", &CFuturePositionStatics::m_dOpenPrice},
    {"m_dUsedMargin", &CFuturePositionStatics::m_dUsedMargin},
    {"m_dUsedCommission", &CFuturePositionStatics::m_dUsedCommission},
    {"m_dFrozenMargin", &CFuturePositionStatics::m_dFrozenMargin},
    {"m_dFrozenCommission", &CFuturePositionStatics::m_dFrozenCommission},
    {"m_dInstrumentValue", &CFuturePositionStatics::m_dInstrumentValue},
    {"m_nOpenTimes", &CFuturePositionStatics::m_nOpenTimes},
    {"m_nOpenVolume", &CFuturePositionStatics::m_nOpenVolume},
    {"m_nCancelTimes", &CFuturePositionStatics::m_nCancelTimes},
    {"m_dLastPrice", &CFuturePositionStatics::m_dLastPrice},
    {"m_dRiseRatio", &CFuturePositionStatics::m_dRiseRatio},
    {"m_strProductName", &CFuturePositionStatics::m_strProductName},
    {"m_dRoyalty", &CFuturePositionStatics::m_dRoyalty},
    {"m_strExpireDate", &CFuturePositionStatics::m_strExpireDate},
    {"m_dAssestWeight", &CFuturePositionStatics::m_dAssestWeight},
    {"m_dIncreaseBySettlement", &CFuturePositionStatics::m_dIncreaseBySettlement},
    {"m_dMarginRatio", &CFuturePositionStatics::m_dMarginRatio},
    {"m_dFloatProfitDivideByUsedMargin", &CFuturePositionStatics::m_dFloatProfitDivideByUsedMargin},
    {"m_dFloatProfitDivideByBalance", &CFuturePositionStatics::m_dFloatProfitDivideByBalance},
    {"m_dTodayProfitLoss", &CFuturePositionStatics::m_dTodayProfitLoss},
    {"m_nYestodayInitPosition", &CFuturePositionStatics::m_nYestodayInitPosition},
    {"m_dFrozenRoyalty", &CFuturePositionStatics::m_dFrozenRoyalty},
    {"m_dTodayCloseProfitLoss", &CFuturePositionStatics::m_dTodayCloseProfitLoss},
    {"m_dCloseProfit", &CFuturePositionStatics::m_dCloseProfit},
    {"m_strFtProductName", &CFuturePositionStatics::m_strFtProductName},
    {"m_dOpenCost", &CFuturePositionStatics::m_dOpenCost},
};

}  // namespace

// The text is the class name Python sees, while the C++ type comes from the table, so this call is
// what joins the two. pybind11 can hand a C++ object of a bound type to a script only after its
// class is registered, so this has to run before the first such record is converted. The tables
// have internal linkage, which leaves these functions as the way in for other files.
void registerCCreditDetailClass(py::module_& m) { registerRecordClass(m, "CCreditDetail", kCreditProperties); }

// Name and table must belong together: passing another record's table here would compile and bind
// that record under the name CLockPosition.
void registerCLockPositionClass(py::module_& m) { registerRecordClass(m, "CLockPosition", kLockPositionProperties); }

// Depends on no other registration in this file, since the table refers to members of its own
// record alone.
void registerCStkOptCombPositionDetailClass(py::module_& m) {
    registerRecordClass(m, "CStkOptCombPositionDetail", kCombPositionProperties);
}

// The Python name equals the C++ one here, so a script's type name and the C++ source can be
// matched by a plain search.
void registerSwapQueryStrategyRespClass(py::module_& m) {
    registerRecordClass(m, "SwapQueryStrategyResp", kSwapStrategyProperties);
}

// Registers two classes in one call, so a caller gets both or, if the first registration throws,
// neither. The order is free, because neither table refers to the other record. A further compact
// record would need its own table and a third line here.
void registerStkCompactClasses(py::module_& m) {
    registerRecordClass(m, "CStkClosedCompacts", kClosedCompactProperties);
    registerRecordClass(m, "CStkUnclosedCompacts", kUnclosedCompactProperties);
}

// Scripts see the record under its C++ name; the field names come from the table above with their
// mixed styles unchanged.
void registerDMAWhitelistInfoClass(py::module_& m) { registerRecordClass(m, "DMAWhitelistInfo", kWhitelistProperties); }

// The statistics record is shown under the name scripts know it by.
void registerCPositionStatisticsClass(py::module_& m) {
    // The C++ type is CFuturePositionStatics. Using that spelling as the text would build, but a
    // script looking up CPositionStatistics in the module would no longer find it.
    registerRecordClass(m, "CPositionStatistics", kPositionStatisticsProperties);
}

}  // namespace se
