/*
 * Builds the record definition of the user from its field list.
 */
#include "corerecs/UserInfo.h"

namespace kdservice {

KD_DEFINE_RECORD(CUserInfo, KD_FIELDS_CUserInfo)

}  // namespace kdservice
