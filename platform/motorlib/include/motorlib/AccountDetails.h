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

    std::string m_strAccountKey;  // the host's key of the account
    int m_nBrokerType = 0;
};

// The funds of a credit account.
struct CCreditAccountDetail : CAccountDetail {
    CCreditAccountDetail() { m_nBrokerType = BROKER_TYPE_CREDIT; }

    double m_dAssureAsset = 0.0;          // assets that secure the debt
    double m_dTotalDebt = 0.0;
    double m_dEnableBailBalance = 0.0;    // margin left for new financing or lending
    double m_dPerAssurescaleValue = 0.0;  // maintenance ratio: secured assets over debt
};

// The answer to a credit-account query: the account's credit lines.
struct CCreditDetail {
    std::string m_strAccountID;
    double m_dFinMaxQuota = 0.0;     // financing (buying on margin) line
    double m_dFinEnableQuota = 0.0;  // of it, what is still open
    double m_dSloMaxQuota = 0.0;     // securities-lending line
    double m_dSloEnableQuota = 0.0;
};

}  // namespace se
