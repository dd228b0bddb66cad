#include "recordhub/AccountData.h"

#include "recordhub/DataCenter.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace kdservice {

CAccountData::CAccountData(boost::shared_ptr<CAccountInfo> account) : m_account(std::move(account)) {}

boost::shared_ptr<CAccountInfo> CAccountData::getAccountInfo() const { return m_account; }

boost::shared_ptr<CAccountDetailV2> CAccountData::getAccountDetail() const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_detail;
}

void CAccountData::setAccountDetail(boost::shared_ptr<CAccountDetailV2> detail) {
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_detail = std::move(detail);
}

void CAccountData::putData(const boost::shared_ptr<IData>& record) {
    if (!record) return;
    const int baseId = record->getBaseId();
    std::string key = record->getKey();
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_records[baseId][std::move(key)] = record;
}

boost::shared_ptr<IData> CAccountData::find(int baseId, const std::string& key) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const auto kind = m_records.find(baseId);
    if (kind == m_records.end()) return {};
    const auto found = kind->second.find(key);
    return found == kind->second.end() ? boost::shared_ptr<IData>() : found->second;
}

std::vector<boost::shared_ptr<IData>> CAccountData::family(int baseId) const {
    std::vector<boost::shared_ptr<IData>> records;
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    const auto kind = m_records.find(baseId);
    if (kind == m_records.end()) return records;
    records.reserve(kind->second.size());
    for (const auto& entry : kind->second) records.push_back(entry.second);
    return records;
}

double CAccountData::getSingleOpVolume(const std::string& market, const std::string& code, EOperationType, int,
                                       double, int volume, EPriceType, int64_t) const {
    if (volume <= 0) return 0;
    const auto instrument = DataCenter::instance()->getInstrument(market, code);
    if (instrument && instrument->MaxLimitOrderVolume > 0) return std::min(volume, instrument->MaxLimitOrderVolume);
    return volume;
}

}  // namespace kdservice
