#pragma once
// The host stand-in's push subscriptions of its data centre: callbacks per record type, for one
// account (by its key text, IData::getKey of the account record) or for all accounts. The
// primitive pushes the counter's order states, deals, rejections and exchange statuses here.
#include "tbfunc/IDataCenter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace host {

// Thread-safe. A push calls the callbacks on the pushing thread, outside the lock, in the order
// they subscribed; a subscription ends when the last copy of its handle is dropped.
class DataPushes : public std::enable_shared_from_this<DataPushes> {
public:
    using DataCallback = kdservice::IDataCenter::DataCallback;
    using Handle = kdservice::IDataCenter::SubscriptionHandle;

    // The records of the type (IData::getBaseId) pushed for any account, and those pushed for
    // none (exchange statuses).
    Handle subscribe(int dataType, const DataCallback& callback);
    // The records of the type pushed for the account.
    Handle subscribeAccount(const std::string& accountKey, int dataType, const DataCallback& callback);

    // Hands the record to the subscribers of its type for the account and for all accounts; an
    // empty account key reaches only the latter. An empty record is not pushed.
    void push(const std::string& accountKey, const boost::shared_ptr<kdservice::IData>& record);
    // Hands a record that concerns every account (an exchange status) to every subscriber of its
    // type, of one account or of all, once each.
    void pushToEveryAccount(const boost::shared_ptr<kdservice::IData>& record);

    // The subscriptions held now.
    size_t size() const;

private:
    struct Entry {
        std::string accountKey;  // empty: every account
        int dataType;
        DataCallback callback;
    };
    Handle add(Entry entry);
    // Calls the subscribers of the record's type for the account and for all accounts, or, without
    // an account, every subscriber of the type.
    void deliver(const boost::shared_ptr<kdservice::IData>& record, const std::string* accountKey);

    mutable std::mutex m_mutex;  // everything below
    std::map<int64_t, Entry> m_entries;
    int64_t m_nextId = 1;
};

}  // namespace host
