#pragma once
// Test fixture of the calculators: accounts in the process-wide data centre with the funds,
// positions and lendable entries a test gives them, instruments in a fake instrument centre, and a
// primitive that answers every quote query with the quote the test sets. Lot sizes come from the
// classifier table of the runtime tree (600000.SH: 100).
#include "InstrumentFixture.h"

#include "dealrecs/AccountFunds.h"
#include "dealrecs/Positions.h"
#include "recordhub/DataCenter.h"
#include "tbfunc/CalcParameter.h"
#include "tbfunc/IPrimitive.h"

#include <boost/make_shared.hpp>

#include <cfloat>
#include <limits>
#include <string>
#include <vector>

namespace kdservice {

class QuotePrimitive final : public IPrimitive {
public:
    boost::shared_ptr<CPriceData> queryQuote(int platform, const std::string&, const std::string&) override {
        m_nPlatformAsked = platform;
        return m_quote;
    }
    boost::shared_ptr<CPriceData> m_quote;
    int m_nPlatformAsked = -1;
};

constexpr int64_t kUnsetVolume = std::numeric_limits<int64_t>::max();
// A message that no calculation writes: it shows that the message was left alone.
constexpr const char* kUntouched = "untouched";

class CalcFixture : public InstrumentFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstrumentFixture::SetUp());
        instruments().put("SH", "600000", std::make_shared<CInstrumentDetail>());
        TraderCenter::instance()->setPrimitive(m_primitive);
    }
    void TearDown() override {
        for (const auto& account : m_accounts) DataCenter::instance()->removeAccount(account->getHashKey(0));
        TraderCenter::instance()->setPrimitive(nullptr);
        InstrumentFixture::TearDown();
    }

    // An account of the type; known to the data centre unless told otherwise.
    boost::shared_ptr<CAccountInfo> account(int type, const std::string& id, bool known = true) {
        auto account = boost::make_shared<CAccountInfo>();
        account->m_nBrokerType = type;
        account->m_nPlatformID = 7;
        account->m_strBrokerID = "calc_broker";
        account->m_strAccountId = id;
        if (known) {
            DataCenter::instance()->addAccount(account);
            m_accounts.push_back(account);
        }
        return account;
    }
    static boost::shared_ptr<CAccountData> dataOf(const boost::shared_ptr<CAccountInfo>& account) {
        return DataCenter::instance()->checkAccount(account->getHashKey(0));
    }
    static void setFunds(const boost::shared_ptr<CAccountInfo>& account, double available) {
        auto funds = boost::make_shared<CAccountDetailV2>();
        funds->m_strAccountKey = account->getKey();
        funds->m_dAvailable = available;
        dataOf(account)->setAccountDetail(funds);
    }
    static void setCreditFunds(const boost::shared_ptr<CAccountInfo>& account, double available, double margin,
                               double financingQuota, double shortQuota) {
        auto funds = boost::make_shared<CCreditAccountDetailV2>();
        funds->m_strAccountKey = account->getKey();
        funds->m_dAvailable = available;
        funds->m_dEnableMargin = margin;
        funds->m_dFinEnableQuota = financingQuota;
        funds->m_dSloEnableQuota = shortQuota;
        dataOf(account)->setAccountDetail(funds);
    }
    // A position of SH (market 0) with its sellable volume.
    static void putPosition(const boost::shared_ptr<CAccountInfo>& account, const std::string& code,
                            int64_t sellable, int64_t qualifier = 0) {
        auto position = boost::make_shared<CPosition>();
        position->m_nMarketType = 0;
        position->m_nKeyQualifier = qualifier;
        position->m_strCode = code;
        position->m_strAccountKey = account->getKey();
        position->m_nVolume = sellable;
        position->m_nCanUseVolume = sellable;
        dataOf(account)->putData(position);
    }
    static void putLendable(const boost::shared_ptr<CAccountInfo>& account, const std::string& code, int queryMode,
                            int64_t lendable) {
        auto entry = boost::make_shared<CCreditSloCodeV2>();
        entry->m_nMarketType = 0;
        entry->m_eQuerySloType = queryMode;
        entry->m_strAccountKey = account->getKey();
        entry->m_strCode = code;
        entry->m_nEnableSloVolume = lendable;
        dataOf(account)->putData(entry);
    }
    void setQuoteLastPrice(double price) {
        m_primitive->m_quote = boost::make_shared<CPriceData>();
        m_primitive->m_quote->m_dLastPrice = price;
    }

    static CalcParameter request(const boost::shared_ptr<IData>& account, int operation, double price = DBL_MAX,
                                 int64_t volume = kUnsetVolume, const std::string& code = "600000") {
        CalcParameter param;
        param.m_pAccount = account;
        param.m_strMarket = "SH";
        param.m_strCode = code;
        param.m_eOperationType = EOperationType(operation);
        param.m_dPrice = price;
        param.m_nVolume = volume;
        param.m_ePriceType = EPriceType(11);  // fixed: the request's own price
        return param;
    }

    boost::shared_ptr<QuotePrimitive> m_primitive = boost::make_shared<QuotePrimitive>();
    std::vector<boost::shared_ptr<CAccountInfo>> m_accounts;
};

}  // namespace kdservice
