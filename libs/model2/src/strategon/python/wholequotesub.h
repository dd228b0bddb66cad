#pragma once
#include "python/subscription.h"
#include "python/workthreadobject.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace se {

// The whole-market quote pushes of one or more markets a strategy subscribed at the host, with the
// script function they go to. Made on "python_work_thread"; it may be destroyed on any thread.
class WholeQuoteSub : public Subscription {
public:
    explicit WholeQuoteSub(WorkThreadObject callback) : callback(std::move(callback)) {}

    // Ends every market's subscription at the host's unsubscribe hook, when the host set one.
    void unsubscribe() override;

    std::vector<std::pair<std::string, int64_t>> hostIds;  // market and host id, in subscription order
    std::map<std::string, std::set<std::string>> marketCodes;  // the codes wanted per market; empty: all
    WorkThreadObject callback;
};

}  // namespace se
