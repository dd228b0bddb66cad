#include "taskcenter/CallbackTaskLogic.h"

#include "calgorithmtrade/CTrade.h"

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>

namespace kdservice {

CallbackTaskLogic::CallbackTaskLogic(boost::shared_ptr<Strand> strand, boost::shared_ptr<CTaskDetail> detail)
    : BaseTaskLogic(std::move(strand), std::move(detail)) {}

void CallbackTaskLogic::run() {
    if (m_bRunning) return;
    m_bRunning = true;
    // The bound pointer keeps the logic alive until doRun has run.
    const auto logic = self();
    boost::asio::post(*m_strand, [logic] { logic->doRun(); });
}

void CallbackTaskLogic::runInstantly() {
    if (m_bRunning) return;
    m_bRunning = true;
    doRun();
}

void CallbackTaskLogic::stop() { m_bRunning = false; }

bool CallbackTaskLogic::order(const boost::shared_ptr<COrderInfo>& /*order*/, OrderCallback /*callback*/,
                              utils::KDError& error) {
    error = utils::KDError(ERROR_LOGIC_PLACES_NO_ORDERS, "this task logic places no orders itself");
    return false;
}

bool CallbackTaskLogic::update(const ETaskStatus& /*status*/, const std::string& /*first*/,
                               const std::string& /*second*/, std::string& /*message*/) {
    return false;
}

void CallbackTaskLogic::doRun() {
    if (!m_bRunning || !m_trade) return;
    m_trade->setTaskImp(m_taskImp);
    // Each run starts the driver afresh from the parameters the logic holds.
    m_trade->init(boost::make_shared<CCodeOrderParamList>(m_paramList));
}

boost::shared_ptr<CallbackTaskLogic> CallbackTaskLogic::self() {
    return boost::static_pointer_cast<CallbackTaskLogic>(shared_from_this());
}

}  // namespace kdservice
