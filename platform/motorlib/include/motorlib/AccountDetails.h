#pragma once
// The account records the host hands to strategies (TradeCommander.h): the funds of an account
// as pushed, and the credit figures a credit query answers with.
#include <string>

namespace se {

// The broker type of margin-trading (credit) accounts.
constexpr int BROKER_TYPE_CREDIT = 3;

// An account's funds. A credit account (m_nBrokerType BROKER_TYPE_CREDIT) is always pushed as a
// CCreditAccountDetail behind this type, which is polymorphic so that the larger record can be
// told apart and copied whole (dynamic_pointer_cast).
struct CAccountDetail {
    CAccountDetail() = default;
    CAccountDetail(const CAccountDetail&) = default;
    CAccountDetail(CAccountDetail&&) = default;
    CAccountDetail& operator=(const CAccountDetail&) = default;
    CAccountDetail& operator=(CAccountDetail&&) = default;
    virtual ~CAccountDetail() = default;

    std::string m_strAccountID;
    int m_nBrokerType = 0;
    double m_dMaxMarginRate = 0.0;
    double m_dFrozenMargin = 0.0;
    double m_dFrozenCash = 0.0;
    double m_dFrozenCommission = 0.0;
    double m_dRisk = 0.0;
    double m_dNav = 0.0;
    double m_dPreBalance = 0.0;
    double m_dBalance = 0.0;
    double m_dAvailable = 0.0;
    double m_dCommission = 0.0;
    double m_dPositionProfit = 0.0;
    double m_dCloseProfit = 0.0;
    double m_dCashIn = 0.0;
    double m_dCurrMargin = 0.0;
    double m_dInitBalance = 0.0;
    std::string m_strStatus;
    double m_dInitCloseMoney = 0.0;
    double m_dInstrumentValue = 0.0;
    double m_dDeposit = 0.0;
    double m_dWithdraw = 0.0;
    double m_dPreCredit = 0.0;
    double m_dPreMortgage = 0.0;
    double m_dMortgage = 0.0;
    double m_dCredit = 0.0;
    double m_dAssetBalance = 0.0;
    std::string m_strOpenDate;
    double m_dFetchBalance = 0.0;
    std::string m_strTradingDate;
    double m_dStockValue = 0.0;
    double m_dLoanValue = 0.0;
    double m_dFundValue = 0.0;
    double m_dRepurchaseValue = 0.0;
    double m_dLongValue = 0.0;
    double m_dShortValue = 0.0;
    double m_dNetValue = 0.0;
    double m_dAssureAsset = 0.0;
    double m_dTotalDebit = 0.0;
    double m_dEntrustAsset = 0.0;
    double m_dInstrumentValueRMB = 0.0;
    double m_dSubscribeFee = 0.0;
    double m_dGoldValue = 0.0;
    double m_dGoldFrozen = 0.0;
    double m_dMargin = 0.0;
    std::string m_strMoneyType;
    double m_dPurchasingPower = 0.0;
    double m_dRawMargin = 0.0;
    double m_dBuyWaitMoney = 0.0;
    double m_dSellWaitMoney = 0.0;
    double m_dReceiveInterestTotal = 0.0;
    double m_dRoyalty = 0.0;
    double m_dFrozenRoyalty = 0.0;
    double m_dRealUsedMargin = 0.0;
    double m_dRealRiskDegree = 0.0;
    bool m_Enable = false;
    std::string m_strAccountRemark;
    std::string m_strAccountKey;  // the host's key of the account
    std::string m_strBrokerName;
    double m_dIntradayBalance = 0.0;
    double m_dIntradayFreedBalance = 0.0;
    double m_dOccupiedBalance = 0.0;
    int m_nDirection = 0;
    std::string m_strAccountName;  // the account's display name; not shown to scripts
};

// The funds of a credit account: the account's figures and its credit lines, debts and margins.
struct CCreditAccountDetail : CAccountDetail {
    CCreditAccountDetail() { m_nBrokerType = BROKER_TYPE_CREDIT; }

    double m_dPerAssurescaleValue = 0.0;  // maintenance ratio: secured assets over debt
    double m_dEnableBailBalance = 0.0;    // margin left for new financing or lending
    double m_dUsedBailBalance = 0.0;
    double m_dAssureEnbuyBalance = 0.0;
    double m_dFinEnbuyBalance = 0.0;
    double m_dSloEnrepaidBalance = 0.0;
    double m_dFinEnrepaidBalance = 0.0;
    double m_dFinMaxQuota = 0.0;
    double m_dFinEnableQuota = 0.0;
    double m_dFinUsedQuota = 0.0;
    double m_dFinUsedBail = 0.0;
    double m_dFinCompactBalance = 0.0;
    double m_dFinCompactFare = 0.0;
    double m_dFinCompactInterest = 0.0;
    double m_dFinMarketValue = 0.0;
    double m_dFinIncome = 0.0;
    double m_dSloMaxQuota = 0.0;
    double m_dSloEnableQuota = 0.0;
    double m_dSloUsedQuota = 0.0;
    double m_dSloUsedBail = 0.0;
    double m_dSloCompactBalance = 0.0;
    double m_dSloCompactFare = 0.0;
    double m_dSloCompactInterest = 0.0;
    double m_dSloMarketValue = 0.0;
    double m_dSloIncome = 0.0;
    double m_dOtherFare = 0.0;
    double m_dUnderlyMarketValue = 0.0;
    double m_dFinEnableBalance = 0.0;
    double m_dDiffEnableBailBalance = 0.0;
    double m_dBuySecuRepayFrozenMargin = 0.0;
    double m_dBuySecuRepayFrozenCommission = 0.0;
    double m_dSpecialEnableBalance = 0.0;
    double m_dEncumberedAssets = 0.0;
    double m_dSloSellBalance = 0.0;
    double m_dDiffAssureEnbuyBalance = 0.0;
    double m_dDiffFinEnbuyBalance = 0.0;
    double m_dDiffFinEnrepaidBalance = 0.0;
    double m_dOtherRealCompactBalance = 0.0;
    double m_dOtherFinCompactInterest = 0.0;
    double m_dUsedSloSellBalance = 0.0;
    double m_dFetchAssetBalance = 0.0;
    double m_dTotalEnableQuota = 0.0;
    double m_dTotalUsedQuota = 0.0;
    double m_dDebtProfit = 0.0;
    double m_dDebtLoss = 0.0;
    int m_nContractEndDate = 0;
    double m_dFinDebt = 0.0;
    double m_dFinProfit = 0.0;
    double m_dFinProfitAmortized = 0.0;
    double m_dSloProfit = 0.0;
    double m_dSloProfitAmortized = 0.0;
    double m_dFinLoss = 0.0;
    double m_dSloLoss = 0.0;
};

// The answer to a credit-account query: whether it succeeded, and the account's credit figures.
struct CCreditDetail {
    std::string m_strAccountID;
    bool success = false;
    std::string error;  // why the query failed
    double m_dPerAssurescaleValue = 0.0;
    double m_dBalance = 0.0;
    double m_dTotalDebt = 0.0;
    double m_dAssureAsset = 0.0;
    double m_dMarketValue = 0.0;
    double m_dEnableBailBalance = 0.0;
    double m_dAvailable = 0.0;
    double m_dFinDebt = 0.0;
    double m_dFinDealAvl = 0.0;
    double m_dFinFee = 0.0;
    double m_dSloDebt = 0.0;
    double m_dSloMarketValue = 0.0;
    double m_dSloFee = 0.0;
    double m_dOtherFare = 0.0;
    double m_dFinMaxQuota = 0.0;     // financing (buying on margin) line
    double m_dFinEnableQuota = 0.0;
    double m_dFinUsedQuota = 0.0;
    double m_dSloMaxQuota = 0.0;     // securities-lending line
    double m_dSloEnableQuota = 0.0;
    double m_dSloUsedQuota = 0.0;
    double m_dSloSellBalance = 0.0;
    double m_dUsedSloSellBalance = 0.0;
    double m_dSurplusSloSellBalance = 0.0;
    double m_dStockValue = 0.0;
    double m_dFundValue = 0.0;
    double m_dAssureEnbuyBalance = 0.0;
};

}  // namespace se
