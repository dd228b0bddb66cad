#pragma once
// The host's data of an account, found by the account record's hash key; empty without an
// account, without a data centre in the locator, or when the data centre does not know it.
#include "recordhub/AccountData.h"
#include "tbfunc/TraderCenter.h"

#include <boost/shared_ptr.hpp>

namespace kdservice {

inline boost::shared_ptr<CAccountData> findAccountData(const boost::shared_ptr<CAccountInfo>& account) {
    if (!account) return {};
    const auto center = TraderCenter::instance()->getDataCenter();
    return center ? center->getAccountData(account->getHashKey(0)) : nullptr;
}

}  // namespace kdservice
