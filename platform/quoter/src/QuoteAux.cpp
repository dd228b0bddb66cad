/*
 * Writes the average price and total quantity of the bid side, then of the offer side, followed by
 * the withdrawn quantity and amount of each side in the same order.
 */
#include "quoter/QuoteAux.h"

#include "RawFields.h"

namespace quoter {

void QuoteAux::appendRawFields(bson::BSONObjBuilder& b) const {
    using namespace raw;
    appendRaw(b, "avgBidPrice", avgBidPrice);
    appendRaw(b, "totalBidQuantity", totalBidQuantity);
    appendRaw(b, "avgOffPrice", avgOffPrice);
    appendRaw(b, "totalOffQuantity", totalOffQuantity);
    appendRaw(b, "withdrawBidQuantity", withdrawBidQuantity);
    appendRaw(b, "withdrawBidAmount", withdrawBidAmount);
    appendRaw(b, "withdrawOffQuantity", withdrawOffQuantity);
    appendRaw(b, "withdrawOffAmount", withdrawOffAmount);
}

}  // namespace quoter
