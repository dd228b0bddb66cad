#pragma once
// The data centre's records of one account: its identity, its funds and, by record family and
// key, everything the host publishes for it (exchange statuses, order states, deals, positions).
#include "corerecs/AccountInfo.h"
#include "corerecs/OperationType.h"
#include "corerecs/TradeCodes.h"
#include "dealrecs/AccountFunds.h"

#include "recbag/IData.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

namespace kdservice {

// Thread-safe: readers share a lock, the host's writes take it exclusively. Records are held
// and handed out shared, as the host publishes them; a caller that changes one holds its
// IData::Lock.
class CAccountData {
public:
    explicit CAccountData(boost::shared_ptr<CAccountInfo> account);
    CAccountData(const CAccountData&) = delete;
    CAccountData& operator=(const CAccountData&) = delete;

    // The account's identity and funds; empty when the host has not given them.
    boost::shared_ptr<CAccountInfo> getAccountInfo() const;
    boost::shared_ptr<CAccountDetailV2> getAccountDetail() const;
    void setAccountDetail(boost::shared_ptr<CAccountDetailV2> detail);

    // Files the record under its family (getBaseId) and its getKey, replacing the record held
    // there. An empty pointer changes nothing.
    void putData(const boost::shared_ptr<IData>& record);

    // The record of T's family under the key when it is a T; `out` is left empty otherwise.
    // True when a record was found.
    template <class T>
    bool getData(const std::string& key, boost::shared_ptr<T>& out) const {
        out = boost::dynamic_pointer_cast<T>(find(T::BASE_ID, key));
        return bool(out);
    }

    // Every record of T's family that is a T, in key order, appended to the list.
    template <class T>
    void getDatas(std::vector<boost::shared_ptr<T>>& list) const {
        for (const auto& record : family(T::BASE_ID))
            if (auto typed = boost::dynamic_pointer_cast<T>(record)) list.push_back(typed);
    }

    // The largest volume one order of the instrument may take: the volume asked, capped by the
    // instrument's maximum order volume (MaxLimitOrderVolume of the host's instrument record,
    // when the host knows the instrument and sets one). 0 for a volume asked of 0 or less. The
    // operation, flag, price, price type and value do not change the cap in this data centre.
    double getSingleOpVolume(const std::string& market, const std::string& code, EOperationType operation,
                             int auxFlag, double price, int volume, EPriceType priceType, int64_t value) const;

    // What the account can take in all for the operation, however many orders it needs. A close
    // of a futures position (1 and 2 close the long position, 4 and 5 the short one) takes at most
    // the closable volume of the CPosition the host filed for the instrument and side (key
    // qualifier 0): on a market that keeps today's and older positions apart (isDistinguishDay)
    // today's part for 2 and 5 and the rest for 1 and 4, elsewhere all of it; 0 without such a
    // position. Any other operation is not bounded here: DBL_MAX.
    double getOrderableVolume(const std::string& market, const std::string& code, EOperationType operation) const;

private:
    boost::shared_ptr<IData> find(int baseId, const std::string& key) const;
    std::vector<boost::shared_ptr<IData>> family(int baseId) const;

    const boost::shared_ptr<CAccountInfo> m_account;
    mutable std::shared_mutex m_mutex;
    boost::shared_ptr<CAccountDetailV2> m_detail;
    std::map<int, std::map<std::string, boost::shared_ptr<IData>>> m_records;
};

}  // namespace kdservice
