#pragma once
#include "orderrecs/CodeOrderParam.h"
#include "orderrecs/OrderInfo.h"
#include "orderrecs/TaskCodes.h"
#include "orderrecs/TaskOpRecord.h"

#include "corerecs/OrderTags.h"

#include "recbag/Record.h"

#include <climits>
#include <vector>

namespace kdservice {

// The order parameters of a task with the task's tag.
#define KD_FIELDS_CCodeOrderParamList(F, FX)                                          \
    F(1, std::vector<boost::shared_ptr<CCodeOrderParam>>, m_params, KD_DEFAULT)       \
    F(2, boost::shared_ptr<CZuOrderTag>, m_pOrderTag, KD_DEFAULT)                     \
    F(3, bool, m_bTaskIdFromTag, false) /* the task keeps the id its tag gives */     \
    F(4, int, m_nGroupId, INT_MAX)

class CCodeOrderParamList : public IData {
    KD_RECORD(CCodeOrderParamList, IData, 20103, 20103, KD_FIELDS_CCodeOrderParamList)
};

// The persisted record of one task: its parameter list (the part it extends), its status and
// message, its orders and the operations it went through. Times are seconds since the epoch.
#define KD_FIELDS_CTaskDetail(F, FX)                                                  \
    F(101, int, m_nTaskId, INT_MAX)                                                   \
    F(102, ETaskStatus, m_eStatus, TASK_STATUS_CREATED)                               \
    F(103, std::string, m_strMsg, KD_DEFAULT)                                         \
    F(104, int, m_nCreateTime, 0)                                                     \
    F(105, int, m_endTime, 0)                                                         \
    F(106, int, m_cancelTime, INT_MAX)                                                \
    F(107, std::vector<boost::shared_ptr<COrderInfo>>, m_vOrders, KD_DEFAULT)         \
    F(108, std::vector<boost::shared_ptr<CTaskOpRecord>>, m_vOpRecords, KD_DEFAULT)   \
    F(109, int, m_nBusinessNum, 0) /* the task's dealt volume */                      \
    F(110, TStringMap, m_mapParamInfo, KD_DEFAULT) /* status text per parameter key */

class CTaskDetail : public CCodeOrderParamList {
    KD_RECORD(CTaskDetail, CCodeOrderParamList, 20104, 20104, KD_FIELDS_CTaskDetail)
    // The group id and the task id.
    std::string getKey() const override;
};

}  // namespace kdservice
