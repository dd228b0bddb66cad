#pragma once
// The account text of a strategy order: an account, optionally followed by "#" and a securities
// account, optionally followed by "@" and a centre type ("A#S@C"). Any thread.
#include "bson/BSONObj.h"

#include <string>

namespace se {

struct OrderAccount {
    std::string account;
    std::string secuAccount;  // empty when the text has no "#"
    std::string centerType;   // empty when the text has no "@"
};

// Splits at the first "@" and the first "#" of the whole text. A "#" after the "@" cannot be split:
// std::out_of_range, naming the text.
OrderAccount splitOrderAccount(const std::string& text);

// The extra fields the host receives with an order: "m_reqId", "m_strSecuAccount" and
// "m_strCenterType", all strings, in this order.
bson::BSONObj orderExtraFields(const std::string& requestId, const OrderAccount& account);

}  // namespace se
