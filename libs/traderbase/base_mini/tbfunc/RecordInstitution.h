#pragma once
#include "recbag/IData.h"

#include <boost/shared_ptr.hpp>

namespace kdservice {

// The institution that owns the record, for the record kinds that carry one (products,
// categories, account and product groups and the Vexa records); INVALID_INSTITUTION for an
// empty pointer, another kind, or an object that is not of the class its type id names.
int getInstitutionIdFromIData(boost::shared_ptr<IData> record);

}  // namespace kdservice
