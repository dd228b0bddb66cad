#pragma once
// The live trade-push subscriptions of the host stand-in, per (account ID, account type) and kind;
// a kind is the push function type of se::TradeCommander it holds. Thread-safe: every operation
// takes the table's lock briefly, and none calls or destroys a push function under it. Create the
// table with std::make_shared: holders refer back to it by weak reference, so they may outlive it.
#include "motorlib/TradeCommander.h"

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace host {

class TradeSubscriptions : public std::enable_shared_from_this<TradeSubscriptions> {
public:
    using Holder = boost::shared_ptr<se::TradeCommander::PushDataHolder>;
    using AccountKey = std::pair<std::string, std::string>;  // account ID, account type

    // Adds fn for the account until the returned holder is released. requestID is the
    // subscribing strategy's for order errors, empty for the other kinds.
    template <class Fn>
    Holder add(const AccountKey& account, const std::string& requestID, const Fn& fn) {
        std::lock_guard<std::mutex> lock(m_lock);
        const uint64_t id = m_nextId++;
        table<Fn>()[account].emplace(id, Entry<Fn>{requestID, fn});
        return boost::make_shared<se::TradeCommander::PushDataHolder>(
            [weak = weak_from_this(), account, id] {
                if (const auto self = weak.lock()) self->remove<Fn>(account, id);
            });
    }

    // The functions of the kind live now for the account and requestID, in subscription order.
    template <class Fn>
    std::vector<Fn> live(const AccountKey& account, const std::string& requestID) const {
        std::vector<Fn> fns;
        std::lock_guard<std::mutex> lock(m_lock);
        const auto& all = std::get<Table<Fn>>(m_tables);
        const auto found = all.find(account);
        if (found == all.end()) return fns;
        for (const auto& entry : found->second)
            if (entry.second.requestID == requestID) fns.push_back(entry.second.fn);
        return fns;
    }

    // Ends the order-error subscriptions of requestID, for every account.
    void removeOrderErrors(const std::string& requestID);

    // All live subscriptions, of every kind and account.
    size_t size() const;

private:
    template <class Fn>
    struct Entry {
        std::string requestID;
        Fn fn;
    };
    // Per account, the subscriptions by id (ids grow with each subscription).
    template <class Fn>
    using Table = std::map<AccountKey, std::map<uint64_t, Entry<Fn>>>;

    template <class Fn>
    Table<Fn>& table() {
        return std::get<Table<Fn>>(m_tables);
    }

    template <class Fn>
    void remove(const AccountKey& account, uint64_t id) {
        typename std::map<uint64_t, Entry<Fn>>::node_type ended;  // destroyed once the lock is released
        std::lock_guard<std::mutex> lock(m_lock);
        auto& all = table<Fn>();
        const auto found = all.find(account);
        if (found == all.end()) return;  // ended already, by removeOrderErrors
        ended = found->second.extract(id);
        if (found->second.empty()) all.erase(found);
    }

    using Commander = se::TradeCommander;
    mutable std::mutex m_lock;  // everything below
    uint64_t m_nextId = 1;
    std::tuple<Table<Commander::LoginStatusPush>, Table<Commander::AccountPush>, Table<Commander::TaskPush>,
               Table<Commander::OrderPush>, Table<Commander::DealPush>, Table<Commander::PositionPush>,
               Table<Commander::OrderErrorPush>>
        m_tables;
};

}  // namespace host
