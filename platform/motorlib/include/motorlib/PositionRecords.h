#pragma once
// Position records beyond the plain holding (TradeDetails.h) that the host's queries answer with:
// locked underlyings of option accounts, stock-option combinations and futures position
// statistics.
#include <cstdint>
#include <string>

namespace se {

// The locked underlying position of an option account in one security.
struct CLockPosition {
    std::string m_strAccountID;
    std::string m_strExchangeID;
    std::string m_strExchangeName;
    std::string m_strInstrumentID;
    std::string m_strInstrumentName;
    int m_totalVol = 0;
    int m_lockVol = 0;
    int m_unlockVol = 0;
    int m_coveredVol = 0;
    int m_nOnRoadcoveredVol = 0;
};

// One stock-option combination position: two legs held as one.
struct CStkOptCombPositionDetail {
    std::string m_strAccountID;
    std::string m_strExchangeID;
    std::string m_strExchangeName;
    std::string m_strContractAccount;
    std::string m_strCombID;
    std::string m_strCombCode;
    std::string m_strCombCodeName;
    int m_nVolume = 0;
    int m_nFrozenVolume = 0;
    int m_nCanUseVolume = 0;
    std::string m_strFirstCode;
    int m_eFirstCodeType = 0;
    std::string m_strFirstCodeName;
    int m_eFirstCodePosType = 0;
    int m_nFirstCodeAmt = 0;
    std::string m_strSecondCode;
    int m_eSecondCodeType = 0;
    std::string m_strSecondCodeName;
    int m_eSecondCodePosType = 0;
    int m_nSecondCodeAmt = 0;
    double m_dCombBailBalance = 0.0;
};

// The statistics of a futures account's positions in one contract and direction.
struct CFuturePositionStatics {
    std::string m_strAccountID;  // the account the statistics belong to; not shown to scripts
    std::string m_strExchangeID;
    std::string m_strExchangeName;
    std::string m_strProductID;
    std::string m_strInstrumentID;
    std::string m_strInstrumentName;
    int m_nDirection = 0;
    int m_nHedgeFlag = 0;  // EHedge_Flag_Type
    int64_t m_nPosition = 0;
    int64_t m_nYestodayPosition = 0;
    int64_t m_nTodayPosition = 0;
    int64_t m_nCanCloseVol = 0;
    double m_dPositionCost = 0.0;
    double m_dAvgPrice = 0.0;
    double m_dPositionProfit = 0.0;
    double m_dFloatProfit = 0.0;
    double m_dOpenPrice = 0.0;
    double m_dUsedMargin = 0.0;
    double m_dUsedCommission = 0.0;
    double m_dFrozenMargin = 0.0;
    double m_dFrozenCommission = 0.0;
    double m_dInstrumentValue = 0.0;
    int m_nOpenTimes = 0;
    int64_t m_nOpenVolume = 0;
    int m_nCancelTimes = 0;
    double m_dLastPrice = 0.0;
    double m_dRiseRatio = 0.0;
    std::string m_strProductName;
    double m_dRoyalty = 0.0;
    std::string m_strExpireDate;
    double m_dAssestWeight = 0.0;
    double m_dIncreaseBySettlement = 0.0;
    double m_dMarginRatio = 0.0;
    double m_dFloatProfitDivideByUsedMargin = 0.0;
    double m_dFloatProfitDivideByBalance = 0.0;
    double m_dTodayProfitLoss = 0.0;
    int64_t m_nYestodayInitPosition = 0;
    double m_dFrozenRoyalty = 0.0;
    double m_dTodayCloseProfitLoss = 0.0;
    double m_dCloseProfit = 0.0;
    std::string m_strFtProductName;
    double m_dOpenCost = 0.0;
};

}  // namespace se
