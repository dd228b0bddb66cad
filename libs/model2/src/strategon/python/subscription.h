#pragma once

namespace se {

// The base of every subscription a strategy holds in its subscription table. unsubscribe ends it
// at its data source; the strategy's stop calls it once for every subscription of the table.
class Subscription {
public:
    virtual ~Subscription() = default;
    virtual void unsubscribe() {}
};

}  // namespace se
