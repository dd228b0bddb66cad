/*
 * Gives record kinds without fields of their own a default that writes nothing.
 */
#include "quoter/QuoterBase.h"

namespace quoter {

void QuoterBase::appendRawFields(bson::BSONObjBuilder&) const {}

}  // namespace quoter
