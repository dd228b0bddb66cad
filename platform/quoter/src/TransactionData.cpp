/*
 * Appends the transaction's own fields to a BSON builder, each under its member's name; BSON keeps
 * append order, so the order of these calls is the field order readers see.
 */
#include "quoter/TransactionData.h"

#include "RawFields.h"

namespace quoter {

void TransactionData::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "price", price);
    appendRaw(b, "volume", volume);
    appendRaw(b, "amount", amount);
    appendRaw(b, "tradeIndex", tradeIndex);
    appendRaw(b, "buyNo", buyNo);
    appendRaw(b, "sellNo", sellNo);
    appendRaw(b, "tradeType", tradeType);
    appendRaw(b, "tradeFlag", tradeFlag);
    appendRaw(b, "extraInteger", extraInteger);
}

}  // namespace quoter
