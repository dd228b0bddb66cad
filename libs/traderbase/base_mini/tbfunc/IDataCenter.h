#pragma once
#include "corerecs/ExchangeStatus.h"

#include "recbag/IData.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace kdservice {

class CAccountData;

// The host's data centre: account data, exchange status, trading day, task reports and pushes of
// records. Implemented by the host. The interface has no destructor of its own: an implementation
// is always destroyed through its own type (the deleter of the boost::shared_ptr it was made in).
class IDataCenter {
public:
    using DataCallback = boost::function<void(boost::shared_ptr<IData>)>;
    // Keeps a push subscription alive: the subscription ends when the last copy is dropped.
    using SubscriptionHandle = boost::shared_ptr<void>;

    // The host's data of the account with this hash key (getHashKey(0) of the account record);
    // empty when the host has none.
    virtual boost::shared_ptr<CAccountData> getAccountData(uint64_t accountHashKey) = 0;
    // Fills `status` for the account key (IData::getKey of the account record); leaves it empty
    // when the host has none.
    virtual void getExchangeStatus(const std::string& accountKey, const std::string& market,
                                   const std::string& code, boost::shared_ptr<CExchangeStatus>& status) = 0;
    // Publishes a copy of a task's detail record.
    virtual void reportTask(const boost::shared_ptr<IData>& taskDetail) = 0;
    virtual void reserved3() = 0;
    virtual int getMarketTradeStatus(const std::string& market) = 0;
    virtual std::string getTradingDay() = 0;
    // Pushes of one record type for all accounts.
    virtual SubscriptionHandle subscribeData(int dataType, const DataCallback& callback) = 0;
    // Pushes of one record type for one account.
    virtual SubscriptionHandle subscribeAccountData(const std::string& accountKey, int dataType,
                                                    const DataCallback& callback) = 0;

protected:
    ~IDataCenter() = default;
};

}  // namespace kdservice
