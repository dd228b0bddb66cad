/*
 * Takes over both pointers by move; the remaining members keep their in-class or default values.
 */
#include "basetask/BaseTaskLogic.h"

#include <utility>

namespace kdservice {

BaseTaskLogic::BaseTaskLogic(boost::shared_ptr<Strand> strand, boost::shared_ptr<CTaskDetail> detail)
    : m_strand(std::move(strand)), m_taskDetail(std::move(detail)) {}

}  // namespace kdservice
