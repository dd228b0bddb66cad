/*
 * Keeps one account's latest records in memory, filed by family id and then by key, and works out
 * order volume limits from them. Records come in through putData and go out through find and
 * family, which hand back shared pointers to the stored objects, not copies. m_mutex guards the
 * maps and the detail pointer but not the fields inside a record, so code that reads those fields
 * takes the record's own lock, as getOrderableVolume does.
 */
#include "recordhub/AccountData.h"

#include "recordhub/DataCenter.h"
#include "recordhub/TradeRules.h"

#include "dealrecs/Positions.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <algorithm>
#include <cfloat>
#include <mutex>
#include <utility>

namespace kdservice {

namespace {

// Sides of a position (character codes).
constexpr int LONG_SIDE = '0';
constexpr int SHORT_SIDE = '1';

}  // namespace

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
    // Id and key are read before the map lock, so these calls into the record do not run while
    // m_mutex is held.
    const int baseId = record->getBaseId();
    std::string key = record->getKey();
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    // A record with the same id and key replaces the earlier one; whoever still holds the old
    // pointer keeps the old object.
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
    // The pointers are copied under the lock, so the caller can walk the result without it, but
    // does not see records filed later.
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
    // A maximum of 0 or below counts as not set: 3000000 asked with a maximum of 1000000 gives
    // 1000000, with a maximum of 0 it stays 3000000.
    if (instrument && instrument->MaxLimitOrderVolume > 0) return std::min(volume, instrument->MaxLimitOrderVolume);
    return volume;
}

double CAccountData::getOrderableVolume(const std::string& market, const std::string& code,
                                        EOperationType operation) const {
    const bool closesLong = operation == OPT_CLOSE_LONG_HISTORY || operation == OPT_CLOSE_LONG_TODAY;
    const bool closesShort = operation == OPT_CLOSE_SHORT_HISTORY || operation == OPT_CLOSE_SHORT_TODAY;
    // DBL_MAX means no bound from here; it also goes to the today-first and history-first closes,
    // which are not among the four tested.
    if (!closesLong && !closesShort) return DBL_MAX;
    const int marketType = utils::CSingletonT<StockTypeCenter>::instance()->getMarketEnumFromString(market);
    boost::shared_ptr<CPosition> position;
    const int side = closesLong ? LONG_SIDE : SHORT_SIDE;
    // A close without a position gets 0, not DBL_MAX, because there is nothing to close.
    if (!getData(CPosition::genKey(marketType, 0, code, m_account, side), position)) return 0;
    IData::Lock lock(*position);
    const int64_t closable = std::max<int64_t>(position->m_nCanUseVolume, 0);
    if (!isDistinguishDay(market)) return static_cast<double>(closable);
    // Closable is floored at 0 above because std::clamp needs its low bound not to exceed its high
    // one. With 100 closable and 30 of today the parts are 30 and 70; with 20 closable and 30 of
    // today they are 20 and 0.
    const int64_t today = std::clamp<int64_t>(position->m_nCanUseTodayVolume, 0, closable);
    const bool closesToday = operation == OPT_CLOSE_LONG_TODAY || operation == OPT_CLOSE_SHORT_TODAY;
    return static_cast<double>(closesToday ? today : closable - today);
}

}  // namespace kdservice
