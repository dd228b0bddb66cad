#pragma once
// The process-wide data centre: the host's records of every account, found by the account's hash
// key (IData::getHashKey(0) of its CAccountInfo, which is utils::hash of the account's key text).
#include "recordhub/AccountData.h"

#include "corerecs/ExchangeStatus.h"
#include "corerecs/InstrumentDetail.h"

#include "utils/Log.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

namespace kdservice {

// Thread-safe. The host adds an account once it knows it and keeps filling its CAccountData;
// every library reads through here.
class DataCenter {
public:
    static boost::shared_ptr<DataCenter> instance();

    DataCenter() = default;
    DataCenter(const DataCenter&) = delete;
    DataCenter& operator=(const DataCenter&) = delete;

    // The account's data, made on the first call for the account; an empty account gives an
    // empty pointer.
    boost::shared_ptr<CAccountData> addAccount(const boost::shared_ptr<CAccountInfo>& account);
    void removeAccount(uint64_t accountHash);
    // The data of the account with this hash key; empty when the account is unknown.
    boost::shared_ptr<CAccountData> checkAccount(uint64_t accountHash) const;

    // The funds of the account with this key text; empty when unknown.
    boost::shared_ptr<CAccountDetailV2> getAccountDetail(const std::string& accountKey) const;
    // The exchange status that applies to the instrument for the account: the instrument's own
    // record (CExchangeStatus::genKey(market, code, "")), else the market's (genKey(market, "",
    // "")); `status` is left empty when the account or both records are missing.
    void getExchangeStatus(const std::string& accountKey, const std::string& market, const std::string& code,
                           boost::shared_ptr<CExchangeStatus>& status) const;
    // The host's instrument record (through the locator's instrument centre); empty when unknown.
    std::shared_ptr<CInstrumentDetail> getInstrument(const std::string& market, const std::string& code) const;

    // The account's record of T's family under the data key. An unknown account logs a WARN line
    // and answers false.
    template <class T>
    bool getData(const std::string& accountKey, const std::string& dataKey, boost::shared_ptr<T>& out) const {
        const auto account = checkAccount(keyHash(accountKey));
        if (account) return account->getData(dataKey, out);
        KD_LOG_WARN(g_KDStdLogger, "[datacenter] get data failed, [{0}] not in datacenter", accountKey);
        return false;
    }

private:
    static uint64_t keyHash(const std::string& accountKey);

    mutable std::shared_mutex m_mutex;
    std::map<uint64_t, boost::shared_ptr<CAccountData>> m_accounts;
};

}  // namespace kdservice
