/*
 * Writes the holding company's name first and then the same four figures, in the same order, that
 * SgtHgtOwnShareStatistic writes without a company.
 */
#include "quoter/SgtHgtOwnSharesDetail.h"

#include "RawFields.h"

namespace quoter {

void SgtHgtOwnSharesDetail::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "ownSharesCompany", ownSharesCompany);
    appendRaw(b, "ownSharesAmount", ownSharesAmount);
    appendRaw(b, "ownSharesMarketValue", ownSharesMarketValue);
    appendRaw(b, "ownSharesRatio", ownSharesRatio);
    appendRaw(b, "ownSharesNetBuy", ownSharesNetBuy);
}

}  // namespace quoter
