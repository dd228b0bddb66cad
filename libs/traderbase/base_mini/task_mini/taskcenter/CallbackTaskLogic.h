#pragma once
// The logic of every task of the task centre. It trades nothing itself: when the task runs it
// hands the attached trade driver (if any) the task and a fresh copy of the parameters, and leaves
// orders, cancels and pushes to that driver. Called through the task, one call at a time, on the
// task strand (runInstantly on the caller's thread).
#include "basetask/BaseTaskLogic.h"

namespace kdservice {

class CallbackTaskLogic : public BaseTaskLogic {
public:
    // The error code of order(): this logic sends no order of its own.
    static constexpr int ERROR_LOGIC_PLACES_NO_ORDERS = 100600;

    CallbackTaskLogic(boost::shared_ptr<Strand> strand, boost::shared_ptr<CTaskDetail> detail);
    CallbackTaskLogic(const CallbackTaskLogic&) = default;
    CallbackTaskLogic& operator=(const CallbackTaskLogic&) = default;
    ~CallbackTaskLogic() override = default;

    // Sets the running flag and posts doRun onto the strand; nothing while the flag is set.
    void run() override;
    // Sets the running flag and runs doRun at once; nothing while the flag is set.
    void runInstantly() override;
    // Clears the running flag; the driver ends with the task's timers.
    void stop() override;
    // Sends nothing and calls no callback: false, with the error saying so.
    bool order(const boost::shared_ptr<COrderInfo>& order, OrderCallback callback, utils::KDError& error) override;
    // Takes no update: false, the message untouched.
    bool update(const ETaskStatus& status, const std::string& first, const std::string& second,
                std::string& message) override;

protected:
    // Starts the driver while the flag is still set: the task, then init with a copy of the
    // parameters.
    void doRun();
    boost::shared_ptr<CallbackTaskLogic> self();
};

}  // namespace kdservice
