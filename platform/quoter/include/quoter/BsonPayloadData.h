#pragma once
#include <string>

#include "quoter/QuoterBase.h"

namespace quoter {

// A record of the metaIds 8000 to 8999: after the time, one BSON document as the source stored
// it, held as its bytes. Nothing here checks the bytes; readers must.
class BsonPayloadData : public QuoterBase {
public:
    using QuoterBase::QuoterBase;
    // The payload as binary data under "payload".
    void appendRawFields(bson::BSONObjBuilder& builder) const override;

    std::string payload;
};

}  // namespace quoter
