#pragma once
#include <bson/bson.hpp>

#include <vector>

namespace broker {

// Whatever holds a gateway program's market-status documents (its server object). Modules reach it
// through their status getter, which holds it weakly: once the source is gone they get no documents.
class IStatusSource {
public:
    // A copy of the documents; called from any thread.
    virtual std::vector<bson::BSONObj> getStatusList() const = 0;

protected:
    ~IStatusSource() = default;
};

}  // namespace broker
