#pragma once
// The host's data centre in the locator with one account (broker type 2, "B", "A1") in the
// process-wide data centre, whose exchange-status records the test puts; the instrument centre of
// InstrumentFixture.
#include "InstrumentFixture.h"

#include "HostServices.h"
#include "recordhub/DataCenter.h"

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace kdservice {

class AccountStatusFixture : public InstrumentFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstrumentFixture::SetUp());
        TraderCenter::instance()->setDataCenter(m_host);
        m_account->m_nBrokerType = 2;
        m_account->m_nPlatformID = 1;
        m_account->m_strBrokerID = "B";
        m_account->m_strAccountId = "A1";
        m_data = DataCenter::instance()->addAccount(m_account);
    }
    void TearDown() override {
        DataCenter::instance()->removeAccount(m_account->getHashKey(0));
        TraderCenter::instance()->setDataCenter(nullptr);
        TraderCenter::instance()->setTaskCenter(nullptr);
        InstrumentFixture::TearDown();
    }

    // The account's exchange status of the instrument (an empty code: of the whole market).
    void putStatus(const std::string& market, const std::string& code, int status, std::vector<int> operations = {},
                   int timeDelta = 0) {
        auto record = boost::make_shared<CExchangeStatus>();
        record->m_strExchangeId = market;
        record->m_strInstrumentId = code;
        record->m_nInstrumentStatus = status;
        record->m_vOperationTypes = std::move(operations);
        record->m_nTimeDelta = timeDelta;
        record->m_strEnterTime = "09:30:00";
        m_data->putData(record);
    }

    boost::shared_ptr<host::HostDataCenter> m_host = boost::make_shared<host::HostDataCenter>();
    boost::shared_ptr<CAccountInfo> m_account = boost::make_shared<CAccountInfo>();
    boost::shared_ptr<CAccountData> m_data;
};

}  // namespace kdservice
