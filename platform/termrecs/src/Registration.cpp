/*
 * Gives the TypeManager singleton the descriptions that let it create futures records by type id.
 */
#include "termrecs/Registration.h"

#include "termrecs/AbroadFutureReplies.h"

#include "recbag/TypeManager.h"

namespace kdservice {

bool regist_FtCommon() {
    TypeManager* types = TypeManager::instance();
    // Pointers, not copies: AllRecordsTest expects getStructDes to return these very objects.
    for (const StructDes* des : {&AbroadFutureQueryBusinessResp::structDes(), &AbroadFutureQueryOrderResp::structDes(),
                                 &AbroadFutureQueryPositionResp::structDes()}) {
        types->registerStruct(*des);
    }
    return true;
}

}  // namespace kdservice
