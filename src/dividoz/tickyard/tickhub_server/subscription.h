#pragma once

namespace se {

// A live quote subscription of a client session. A session holds its subscriptions by id; the
// destructor of each kind ends it at the data source, so dropping the last reference ends it.
class Subscription {
public:
    Subscription() = default;
    virtual ~Subscription() = 0;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
};

}  // namespace se
