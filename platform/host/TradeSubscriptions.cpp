/*
 * Handles the work that spans accounts, where the header's templates serve one account and kind:
 * ending a requestID's order-error subscriptions and counting what is live.
 */
#include "TradeSubscriptions.h"

namespace host {

void TradeSubscriptions::removeOrderErrors(const std::string& requestID) {
    std::vector<Entry<Commander::OrderErrorPush>> ended;  // destroyed once the lock is released
    std::lock_guard<std::mutex> lock(m_lock);
    auto& all = table<Commander::OrderErrorPush>();
    for (auto account = all.begin(); account != all.end();) {
        auto& entries = account->second;
        for (auto entry = entries.begin(); entry != entries.end();) {
            if (entry->second.requestID != requestID) {
                ++entry;
                continue;
            }
            // Moved out before the erase, which would otherwise destroy the push function under
            // the lock.
            ended.push_back(std::move(entry->second));
            entry = entries.erase(entry);
        }
        // Keeps no account without entries, as remove does; a holder released later finds its id
        // gone and changes nothing.
        account = entries.empty() ? all.erase(account) : std::next(account);
    }
}

size_t TradeSubscriptions::size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return std::apply(
        [](const auto&... tables) {
            size_t count = 0;
            const auto add = [&count](const auto& table) {
                // Sums subscriptions, not accounts: two accounts holding 2 and 1 add 3.
                for (const auto& account : table) count += account.second.size();
            };
            (add(tables), ...);
            return count;
        },
        m_tables);
}

}  // namespace host
