/*
 * Holds the process-wide table from account hash to CAccountData and answers queries by account
 * key: the key is hashed, the account looked up and the question passed on to its data. The
 * table's m_mutex is released before the account's data is asked, so the two locks are not nested
 * here. Instruments are not kept in the table but fetched through TraderCenter at each call.
 */
#include "recordhub/DataCenter.h"

#include "tbfunc/TraderCenter.h"

#include "utils/Hash.h"

#include <boost/make_shared.hpp>

#include <mutex>

namespace kdservice {

boost::shared_ptr<DataCenter> DataCenter::instance() {
    // A local static is initialised once, even when several threads make the first call together.
    static const boost::shared_ptr<DataCenter> center = boost::make_shared<DataCenter>();
    return center;
}

uint64_t DataCenter::keyHash(const std::string& accountKey) { return utils::hash(accountKey); }

boost::shared_ptr<CAccountData> DataCenter::addAccount(const boost::shared_ptr<CAccountInfo>& account) {
    if (!account) return {};
    // This hash must equal keyHash of the account's key, or the lookups by key would miss the
    // account.
    const uint64_t hash = account->getHashKey(0);
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    auto& slot = m_accounts[hash];
    // A second add under the same hash returns the existing data with its records and its first
    // account record; the new account record is not stored.
    if (!slot) slot = boost::make_shared<CAccountData>(account);
    return slot;
}

void DataCenter::removeAccount(uint64_t accountHash) {
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    // Only the table's reference goes; a caller that holds the data can go on using it.
    m_accounts.erase(accountHash);
}

boost::shared_ptr<CAccountData> DataCenter::checkAccount(uint64_t accountHash) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const auto found = m_accounts.find(accountHash);
    return found == m_accounts.end() ? boost::shared_ptr<CAccountData>() : found->second;
}

boost::shared_ptr<CAccountDetailV2> DataCenter::getAccountDetail(const std::string& accountKey) const {
    const auto account = checkAccount(keyHash(accountKey));
    return account ? account->getAccountDetail() : boost::shared_ptr<CAccountDetailV2>();
}

void DataCenter::getExchangeStatus(const std::string& accountKey, const std::string& market,
                                   const std::string& code, boost::shared_ptr<CExchangeStatus>& status) const {
    // Cleared first, so a record the caller passed in does not survive an unknown account.
    status.reset();
    const auto account = checkAccount(keyHash(accountKey));
    if (!account) return;
    // The instrument's own record wins; the market's record, filed with an empty code, is the
    // fallback.
    if (!account->getData(CExchangeStatus::genKey(market, code, ""), status))
        account->getData(CExchangeStatus::genKey(market, "", ""), status);
}

std::shared_ptr<CInstrumentDetail> DataCenter::getInstrument(const std::string& market,
                                                             const std::string& code) const {
    const auto instruments = TraderCenter::instance()->getInstCenter();
    return instruments ? instruments->getInstrument(market, code) : nullptr;
}

}  // namespace kdservice
