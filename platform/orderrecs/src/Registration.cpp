/*
 * Enters enumerations and record descriptors in the process's TypeManager, so that a record can be
 * created from its type id and an enum value turned into its name. A type added to this library
 * has to join one of the two lists to be found that way.
 */
#include "orderrecs/Registration.h"

#include "orderrecs/CodeOrderParam.h"
#include "orderrecs/ExtraParams.h"
#include "orderrecs/OrderInfo.h"
#include "orderrecs/TaskCodes.h"
#include "orderrecs/TaskDetail.h"
#include "orderrecs/TaskOpRecord.h"

#include "corerecs/Registration.h"

#include "recbag/TypeManager.h"

namespace kdservice {

bool regist_StructsStkInfo() {
    regist_StructsCommon();
    TypeManager* types = TypeManager::instance();
    // Each argument only picks the descriptor by its type; its value 0 carries no meaning.
    for (const EnumDes* des : {&enumDes(ETaskStatus()), &enumDes(ETaskOperator()), &enumDes(ETaskOptType()),
                               &enumDes(ESCRIPT_RUN_TYPE())}) {
        types->registerEnum(*des);
    }
    for (const StructDes* des :
         {&CTaskOpRecord::structDes(), &CCodeOrderParam::structDes(), &CCodeOrderParamList::structDes(),
          &CTaskDetail::structDes(), &COrderInfo::structDes(), &COptionCombExerciseParam::structDes(),
          &COptionCombStrategyParam::structDes(), &CTransactionInCashExtraParam::structDes(),
          &CRepurchaseAgreementParam::structDes(), &CAutoPriceParam::structDes()}) {
        types->registerStruct(*des);
    }
    return true;
}

}  // namespace kdservice
