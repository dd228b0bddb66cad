#pragma once
// The credit (margin) account records that the host's queries answer with: compacts, credit
// subjects and the amounts that can be sold short. Codes are ints of the enumerations named
// beside them (CreditCodes.h).
#include <string>

namespace se {

// One credit compact (a financing or lending debt) of a credit account.
struct CStkCompacts {
    std::string m_strAccountID;
    std::string m_strExchangeID;
    std::string m_strInstrumentID;
    std::string m_strExchangeName;
    std::string m_strInstrumentName;
    int m_nOpenDate = 0;
    std::string m_strCompactId;
    double m_dCrdtRatio = 0.0;
    std::string m_strEntrustNo;
    double m_dEntrustPrice = 0.0;
    int m_nEntrustVol = 0;
    int m_nBusinessVol = 0;
    double m_dBusinessBalance = 0.0;
    double m_dBusinessFare = 0.0;
    int m_eCompactType = 0;    // EZUCompactType
    int m_eCompactStatus = 0;  // EZUCompactStatus
    double m_dRealCompactBalance = 0.0;
    int m_nRealCompactVol = 0;
    double m_dRealCompactFare = 0.0;
    double m_dRealCompactInterest = 0.0;
    double m_dRepaidInterest = 0.0;
    int m_nRepaidVol = 0;
    double m_dRepaidBalance = 0.0;
    double m_dCompactInterest = 0.0;
    double m_dUsedBailBalance = 0.0;
    double m_dYearRate = 0.0;
    int m_nRetEndDate = 0;
    std::string m_strDateClear;
    std::string m_strPositionStr;
    double m_dPrice = 0.0;
    int m_nOpenTime = 0;
    int m_nCancelVol = 0;
    int m_eCashgroupProp = 0;
    double m_dUnRepayBalance = 0.0;
    int m_nRepayPriority = 0;
    double m_dRealDefaultInterest = 0.0;
    double m_dOtherRealCompactBalance = 0.0;
    double m_dOtherRealCompactInterest = 0.0;
};

// The lending, financing and collateral terms of one security for a credit account.
struct CStkSubjects {
    int m_nPlatformID = 0;
    std::string m_strBrokerID;
    std::string m_strBrokerName;
    std::string m_strExchangeID;
    std::string m_strInstrumentID;
    double m_dSloRatio = 0.0;
    int m_eSloStatus = 0;    // EZUSubjectsStatus, as are m_eFinStatus and m_eAssureStatus
    double m_dFinRatio = 0.0;
    int m_eFinStatus = 0;
    std::string m_strAccountID;
    int m_eCreditFundCtl = 0;
    int m_eCreditStkCtl = 0;
    int m_eAssureStatus = 0;
    double m_dAssureRatio = 0.0;
};

// The amount of one security that a credit account can sell short.
struct CCreditSloEnableAmount {
    int m_nPlatformID = 0;
    std::string m_strBrokerID;
    std::string m_strBrokerName;
    std::string m_strAccountID;
    std::string m_strExchangeID;
    std::string m_strInstrumentID;
    std::string m_strInstrumentName;
    double m_dSloRatio = 0.0;
    int m_eSloStatus = 0;
    int m_nEnableAmount = 0;
    int m_eQuerySloType = 0;  // EZUSloTypeQueryMode
    std::string m_strExpireDate;
};

// The short-sellable volume of one security as strategies receive it.
struct CCreditSloCode {
    CCreditSloCode() = default;
    explicit CCreditSloCode(const CCreditSloEnableAmount& amount)
        : m_nPlatformID(amount.m_nPlatformID),
          m_strBrokerID(amount.m_strBrokerID),
          m_strBrokerName(amount.m_strBrokerName),
          m_strAccountID(amount.m_strAccountID),
          m_strExchangeID(amount.m_strExchangeID),
          m_strInstrumentID(amount.m_strInstrumentID),
          m_nEnableAmount(amount.m_nEnableAmount),
          m_eQuerySloType(amount.m_eQuerySloType) {}

    int m_nPlatformID = 0;
    std::string m_strBrokerID;
    std::string m_strBrokerName;
    std::string m_strAccountID;
    std::string m_strExchangeID;
    std::string m_strInstrumentID;
    int m_nEnableAmount = 0;
    int m_eQuerySloType = 0;
};

// A closed credit compact.
struct CStkClosedCompacts {
    std::string m_strAccountID;
    int m_nBrokerType = 0;
    std::string m_strExchangeID;
    std::string m_strInstrumentID;
    int m_eCompactType = 0;  // EZUCompactType
    int m_eCashgroupProp = 0;
    int m_nOpenDate = 0;     // dates as YYYYMMDD, as are m_nRetEndDate and m_nDateClear
    int m_nBusinessVol = 0;
    int m_nRetEndDate = 0;
    int m_nDateClear = 0;
    int m_nEntrustVol = 0;
    double m_dEntrustBalance = 0.0;
    double m_dBusinessBalance = 0.0;
    double m_dBusinessFare = 0.0;
    double m_dRepaidFare = 0.0;
    double m_dRepaidBalance = 0.0;
    std::string m_strCompactId;
    std::string m_strEntrustNo;
    std::string m_strPositionStr;
};

// An open credit compact.
struct CStkUnclosedCompacts {
    std::string m_strAccountID;
    int m_nBrokerType = 0;
    std::string m_strExchangeID;
    std::string m_strInstrumentID;
    int m_eCompactType = 0;  // EZUCompactType
    int m_eCashgroupProp = 0;
    int m_nOpenDate = 0;     // dates as YYYYMMDD, as is m_nRetEndDate
    int m_nBusinessVol = 0;
    int m_nRealCompactVol = 0;
    int m_nRetEndDate = 0;
    double m_dBusinessBalance = 0.0;
    double m_dBusinessFare = 0.0;
    double m_dRealCompactBalance = 0.0;
    double m_dRealCompactFare = 0.0;
    double m_dRepaidFare = 0.0;
    double m_dRepaidBalance = 0.0;
    std::string m_strCompactId;
    std::string m_strEntrustNo;
    int m_nRepayPriority = 0;
    std::string m_strPositionStr;
    int m_eCompactRenewalStatus = 0;
    int m_nDeferTimes = 0;
    double m_dYearRate = 0.0;
};

}  // namespace se
