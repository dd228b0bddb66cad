#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace bson {
class BSONObjBuilder;
}

namespace quoter {

// The polymorphic base of every quote record: the record's time tag comes first, then the fields
// of its kind in the record's own class. Readers narrow a record with a dynamic downcast.
class QuoterBase {
public:
    QuoterBase() = default;
    explicit QuoterBase(int64_t timeTag) : time(timeTag) {}
    virtual ~QuoterBase() = default;

    // Appends the fields after the time tag to the record's raw document, in record order, each
    // under its member name with its stored type (see QuoterBsonRaw.h). The base has none.
    virtual void appendRawFields(bson::BSONObjBuilder& builder) const;

    int64_t time = 0;  // milliseconds since 1970-01-01 00:00 UTC
};

// The records of one quote series, in the order the quote source delivers them.
using QuoterRecords = std::vector<std::shared_ptr<QuoterBase>>;

}  // namespace quoter
