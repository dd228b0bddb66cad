/*
 * Takes an order's account text apart and packs the secondary parts, with the request id, into a
 * BSON object.
 */
#include "python/orderaccount.h"

#include "bson/BSONObjBuilder.h"

#include <stdexcept>

namespace se {

OrderAccount splitOrderAccount(const std::string& text) {
    const size_t at = text.find('@');
    const size_t hash = text.find('#');
    if (hash != std::string::npos && at != std::string::npos && hash > at)
        throw std::out_of_range("the account text \"" + text + "\" has its \"#\" after its \"@\"");
    OrderAccount parts;
    std::string working = text;
    // The "@" tail goes first, so the "#" part ends before it. In "A#S@C", cutting at 3 leaves
    // "A#S", and cutting at 1 gives "S" and "A".
    if (at != std::string::npos) {
        parts.centerType = text.substr(at + 1);
        working = text.substr(0, at);
    }
    if (hash != std::string::npos) {
        parts.secuAccount = working.substr(hash + 1);
        working.resize(hash);
    }
    parts.account = std::move(working);
    return parts;
}

// The main account is not among the fields.
bson::BSONObj orderExtraFields(const std::string& requestId, const OrderAccount& account) {
    bson::BSONObjBuilder fields;
    fields.append("m_reqId", requestId);
    fields.append("m_strSecuAccount", account.secuAccount);
    fields.append("m_strCenterType", account.centerType);
    return fields.obj();
}

}  // namespace se
