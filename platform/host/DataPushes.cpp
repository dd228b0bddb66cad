/*
 * Keeps callbacks in a map under one mutex and hands a pushed record to those matching its type
 * and account. Both subscribe methods go through add, whose handle carries a deleter that removes
 * the entry again; both push methods go through deliver. The object must be owned by a shared_ptr
 * before a callback is added.
 */
#include "DataPushes.h"

#include <utility>
#include <vector>

namespace host {

DataPushes::Handle DataPushes::subscribe(int dataType, const DataCallback& callback) {
    return add(Entry{std::string(), dataType, callback});
}

DataPushes::Handle DataPushes::subscribeAccount(const std::string& accountKey, int dataType,
                                                const DataCallback& callback) {
    // An empty key would subscribe to every account's pushes: no account has it.
    if (accountKey.empty()) return {};
    return add(Entry{accountKey, dataType, callback});
}

DataPushes::Handle DataPushes::add(Entry entry) {
    if (!entry.callback) return {};
    int64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Ids only grow and the map is sorted by them, which gives deliver the order of
        // subscription.
        id = m_nextId++;
        m_entries.emplace(id, std::move(entry));
    }
    // The handle may outlive the registry: it ends the subscription only while the registry lives.
    const std::weak_ptr<DataPushes> registry = shared_from_this();
    // The allocated number only makes the handle non-null; the deleter works from its captured id.
    return Handle(static_cast<void*>(new int64_t(id)), [registry, id](void* held) {
        delete static_cast<int64_t*>(held);
        if (const auto alive = registry.lock()) {
            DataCallback released;  // destroyed after the lock: it may hold anything
            std::lock_guard<std::mutex> lock(alive->m_mutex);
            const auto found = alive->m_entries.find(id);
            if (found == alive->m_entries.end()) return;
            released = std::move(found->second.callback);
            alive->m_entries.erase(found);
        }
    });
}

void DataPushes::pushToEveryAccount(const boost::shared_ptr<kdservice::IData>& record) { deliver(record, nullptr); }

void DataPushes::push(const std::string& accountKey, const boost::shared_ptr<kdservice::IData>& record) {
    deliver(record, &accountKey);
}

void DataPushes::deliver(const boost::shared_ptr<kdservice::IData>& record, const std::string* accountKey) {
    if (!record) return;
    const int dataType = record->getBaseId();
    // Callbacks are copied so that they run unlocked and may themselves subscribe or drop handles
    // without deadlock. One unsubscribed after the copy can therefore still be called for this
    // record.
    std::vector<DataCallback> callbacks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_entries)
            if (entry.second.dataType == dataType &&
                (!accountKey || entry.second.accountKey.empty() || entry.second.accountKey == *accountKey))
                callbacks.push_back(entry.second.callback);
    }
    for (const auto& callback : callbacks) callback(record);
}

size_t DataPushes::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

}  // namespace host
