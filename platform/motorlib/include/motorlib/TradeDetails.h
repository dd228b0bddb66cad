#pragma once
// The trade records the host pushes to strategies (TradeCommander.h): orders, deals, tasks and
// positions. The host shares one object of a push among its subscribers, which only read it.
// Codes of the broker's enumerations (corerecs/TradeCodes.h) are held as plain ints.
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace se {

// What the sender of an order, a deal's order or a task wrote on it; the host keeps it with the
// order and hands it back with every record that stems from it.
struct CZuOrderTag {
    std::string m_strUser;
    int m_eZuHedgeType = 0;
    int m_nFundProductID = 0;
    std::string m_strFundProductName;
    int m_nCommandID = 0;
    int m_nGroupID = 0;
    int m_eTraderType = 0;
    std::string m_strDate;
    std::string m_strInterfaceId;
    std::string m_strSource;    // the sender, e.g. a strategy's request id
    std::string m_strSessionTag;
    int m_nRequestId = 0;
    int m_nOption = 0;
    int m_eOrderType = 0;       // order type code of the task
    std::string m_strServerTag;
    int m_nTaskId = 0;
    double m_dStopProfitValue = 0.0;
    double m_dStopLossValue = 0.0;
    int m_eOperationType = 0;   // operation type code of the task
    std::string m_strDealId;
    int m_nPortfolioId = 0;
    int m_eTradePlatform = 0;
    std::string m_strPortfolioDate;
    double m_dOrderTime = 0.0;
    int m_eStopLossType = 0;
    std::string m_strLocalInfo;
    std::string m_strBasketInfo;
    std::string m_strTrader;
    std::string m_strCommandLocalInfo;
    std::string m_strCommandUser;  // "<user>|<strategy name>" for a strategy's order
    int m_nClientID = 0;
    bool m_bHasAutoColsePosition = false;
    std::string m_strOrderStrategyType;
    std::string m_strRemark;
    int m_nOpType = 0;          // operation code of the order
    std::string m_strStrategyName;
};

struct COrderDetail {
    std::string m_strAccountID;
    std::string m_strExchangeID;
    std::string m_strExchangeName;
    std::string m_strProductID;
    std::string m_strProductName;
    std::string m_strInstrumentID;
    std::string m_strInstrumentName;
    int m_nSessionID = 0;
    int m_nFrontID = 0;
    std::string m_strOrderRef;
    int m_nOrderPriceType = 0;      // EBrokerPriceType
    int m_nDirection = 0;           // EEntrustBS
    int m_nOffsetFlag = 0;          // EOffset_Flag_Type
    int m_nHedgeFlag = 0;           // EHedge_Flag_Type
    double m_dLimitPrice = 0.0;
    int m_nVolumeTotalOriginal = 0;
    int m_nOrderSubmitStatus = 0;   // EEntrustSubmitStatus
    std::string m_strOrderSysID;    // the exchange's order number
    int m_nOrderStatus = 0;         // EEntrustStatus
    int m_nVolumeTraded = 0;
    int m_nVolumeTotal = 0;
    int m_nErrorID = 0;
    std::string m_strErrorMsg;
    int m_nTaskId = 0;
    double m_dFrozenMargin = 0.0;
    double m_dFrozenCommission = 0.0;
    std::string m_strInsertDate;
    std::string m_strInsertTime;
    boost::shared_ptr<CZuOrderTag> m_zuTag;  // empty for an order that carries no tag
    double m_dTradedPrice = 0.0;
    double m_dCancelAmount = 0.0;
    std::string m_strOptName;
    double m_dTradeAmount = 0.0;
    int m_eEntrustType = 0;         // EEntrustTypes
    std::string m_strCancelInfo;
    std::string m_strUnderCode;
    int m_eCoveredFlag = 0;         // ECoveredFlag
    double m_dOrderPriceRMB = 0.0;
    double m_dTradeAmountRMB = 0.0;
    double m_dReferenceRate = 0.0;
    std::string m_strCompactNo;
    int m_eCashgroupProp = 0;
    double m_dShortOccupedMargin = 0.0;
    std::string m_strZUTrade;
    std::string m_strRemark;
    std::string m_strAccountRemark;
    int m_nOrderStrategyType = 0;
    std::string m_strLocalInfo;
    std::string m_strAccountKey;
    std::string m_strBrokerName;
    bool m_bEnable = false;
    std::string m_strAccountName;
    std::string m_strOrderParam;
    std::string m_strOption;
    std::string m_strOrderStrategyType;
    int m_nOpType = 0;
    std::string m_strSource;
    int m_nGroupId = 0;
    int m_nRef = 0;                 // the sender's order reference; 0 or less when it gave none
    int64_t m_nStrategyID = 0;
};

// One fill of an order.
struct CDealDetail {
    std::string m_strAccountID;
    std::string m_strExchangeID;
    std::string m_strExchangeName;
    std::string m_strProductID;
    std::string m_strProductName;
    std::string m_strInstrumentID;
    std::string m_strInstrumentName;
    std::string m_strTradeID;       // the exchange's fill number
    std::string m_strOrderRef;
    std::string m_strOrderSysID;
    int m_nDirection = 0;
    int m_nOffsetFlag = 0;
    int m_nHedgeFlag = 0;
    double m_dPrice = 0.0;
    int m_nVolume = 0;
    std::string m_strTradeDate;
    std::string m_strTradeTime;
    double m_dCommission = 0.0;     // scripts also read it as m_dComssion
    double m_dTradeAmount = 0.0;
    int m_nTaskId = 0;
    boost::shared_ptr<CZuOrderTag> m_zuTag;
    int m_nOrderPriceType = 0;
    std::string m_strOptName;
    int m_eEntrustType = 0;
    int m_eFutureTradeType = 0;     // EFutureTradeType
    int m_nRealOffsetFlag = 0;      // EOffset_Flag_Type
    int m_eCoveredFlag = 0;
    int m_nCloseTodayVolume = 0;
    double m_dOrderPriceRMB = 0.0;
    double m_dPriceRMB = 0.0;
    double m_dTradeAmountRMB = 0.0;
    double m_dReferenceRate = 0.0;
    std::string m_strZUTrade;
    std::string m_strCompactNo;
    double m_dCloseProfit = 0.0;
    std::string m_strRemark;
    std::string m_strAccountRemark;
    int m_nOrderStrategyType = 0;
    std::string m_strLocalInfo;
    std::string m_strAccountKey;
    std::string m_strSource;
    std::string m_strOrderStrategyType;
    int m_nGroupId = 0;
    std::string m_strOperation;
    int m_nRef = 0;
    int64_t m_nStrategyID = 0;
};

// A trading task of the host (an order the host executes in steps).
struct CTaskDetail {
    std::string m_nTaskId;          // text in spite of its prefix
    int m_eStatus = 0;
    std::string m_strMsg;
    int m_startTime = 0;
    int m_endTime = 0;
    int m_cancelTime = 0;
    int m_nBusinessNum = 0;
    std::string m_script;
    int m_nGroupId = 0;
    std::string m_3rdPartyTradeParam;
    std::string m_strRemark;
    std::string m_strAccountID;
    std::string m_stockCode;
    int m_eOperationType = 0;
    int m_eOrderType = 0;
    int m_ePriceType = 0;
    double m_dFixPrice = 0.0;
    int m_nNum = 0;
    boost::shared_ptr<CZuOrderTag> m_zuTag;  // the tag of the task's orders; not shown to scripts
};

// The holding of one instrument in one account.
struct CPositionDetail {
    std::string m_strAccountID;
    std::string m_strExchangeID;
    std::string m_strExchangeName;
    std::string m_strProductID;
    std::string m_strProductName;
    std::string m_strInstrumentID;
    std::string m_strInstrumentName;
    int m_nHedgeFlag = 0;
    int m_nDirection = 0;
    std::string m_strOpenDate;
    std::string m_strTradeID;
    int64_t m_nVolume = 0;
    double m_dOpenPrice = 0.0;
    std::string m_strTradingDay;
    double m_dMargin = 0.0;
    double m_dOpenCost = 0.0;
    double m_dSettlementPrice = 0.0;
    int64_t m_nCloseVolume = 0;
    double m_dCloseAmount = 0.0;
    double m_dFloatProfit = 0.0;
    double m_dCloseProfit = 0.0;
    double m_dMarketValue = 0.0;
    double m_dPositionCost = 0.0;
    double m_dPositionProfit = 0.0;
    double m_dLastSettlementPrice = 0.0;
    double m_dInstrumentValue = 0.0;
    bool m_bIsToday = false;
    boost::shared_ptr<CZuOrderTag> m_zuTag;
    std::string m_strStockHolder;
    int64_t m_nFrozenVolume = 0;
    int64_t m_nCanUseVolume = 0;   // of m_nVolume, what may be sold now
    int64_t m_nOnRoadVolume = 0;   // bought or transferred, not yet settled
    int64_t m_nYesterdayVolume = 0;
    double m_dLastPrice = 0.0;
    double m_dAvgOpenPrice = 0.0;
    double m_dProfitRate = 0.0;
    int m_eFutureTradeType = 0;
    std::string m_strExpireDate;
    std::string m_strComTradeID;
    int m_nLegId = 0;
    double m_dTotalCost = 0.0;
    double m_dSingleCost = 0.0;
    int64_t m_nCoveredVolume = 0;
    char m_eSideFlag = 0;          // an ESideFlag code as its character ('0', '1', '2')
    double m_dReferenceRate = 0.0;
    int64_t m_dStructFundVol = 0;  // a volume in spite of its prefix
    int64_t m_dRedemptionVolume = 0;
    int64_t m_nPREnableVolume = 0;
    double m_dRealUsedMargin = 0.0;
    double m_dRoyalty = 0.0;
    double m_dStockLastPrice = 0.0;
    double m_dStaticHoldMargin = 0.0;
    int m_nOptCombUsedVolume = 0;
    int m_nEnableExerciseVolume = 0;
    int m_nCidRateOfCurrentLine = 0;
    int m_nCidRateOfTotalValue = 0;
    int m_nCidIsDelist = 0;
    int m_nCidIncrease = 0;
    std::string m_strAccountKey;
    int64_t m_nStrategyID = 0;
    int64_t m_nSettledAmt = 0;
};

// Every field but the tag equal.
bool operator==(const CPositionDetail& a, const CPositionDetail& b);

}  // namespace se
