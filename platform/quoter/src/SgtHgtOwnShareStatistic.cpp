/*
 * Writes the amount as an int64 and then market value, ratio and net buy as doubles, in the order
 * of the members.
 */
#include "quoter/SgtHgtOwnShareStatistic.h"

#include "RawFields.h"

namespace quoter {

void SgtHgtOwnShareStatistic::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "ownSharesAmount", ownSharesAmount);
    appendRaw(b, "ownSharesMarketValue", ownSharesMarketValue);
    appendRaw(b, "ownSharesRatio", ownSharesRatio);
    appendRaw(b, "ownSharesNetBuy", ownSharesNetBuy);
}

}  // namespace quoter
