#pragma once
// The script's securities-lending functions (the smt_ family): lending quotes, negotiated, bid and
// appointment orders, appointment cancels, application and compact queries, compact renewals and
// returns. Each is one request to the calling strategy's trade commander with the account type
// "CREDIT" after the account id (brokerservicecall.h); the asynchronous ones answer the callback
// later, the _sync ones wait for the answer. "python_work_thread", inside the script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

void smtQueryQuoter(const std::string& account, pybind11::object callback);
pybind11::list smtQueryQuoterSync(const std::string& account);
// options: "subFareRate" and "fineRate" (floats, 0.0 when absent; other keys are ignored).
void smtNegotiateOrder(const std::string& account, const std::string& srcGroupId, const std::string& code, int date,
                       int amount, double applyRate, pybind11::dict options, pybind11::object callback);
// Both rates 0.0.
void smtNegotiateOrder(const std::string& account, const std::string& srcGroupId, const std::string& code, int date,
                       int amount, double applyRate, pybind11::object callback);
void smtBidOrder(const std::string& account, const std::string& srcGroupId, const std::string& code, int date,
                 int amount, double applyRate, pybind11::object callback);
void smtAppointmentOrder(const std::string& account, const std::string& code, int date, int amount, double applyRate,
                         pybind11::object callback);
// Each element a dict, or what dict() makes one of, with "orderCode", "date", "amount" and
// "applyRate"; a missing key or a value that does not convert raises before anything is sent.
void smtBatchAppointmentOrder(const std::string& account, const pybind11::list& appointments,
                              pybind11::object callback);
void smtAppointmentCancel(const std::string& account, const std::string& applyId, pybind11::object callback);
// Its answer does not wait for the strategy's running script.
void smtBatchAppointmentCancel(const std::string& account, const std::string& batchNo, pybind11::object callback);
void smtQueryApply(const std::string& account, pybind11::object callback);
pybind11::list smtQueryApplySync(const std::string& account);
void smtQueryCashCompact(const std::string& account, pybind11::object callback);
pybind11::list smtQueryCashCompactSync(const std::string& account);
void smtCompactRenewalApply(const std::string& account, const std::string& cashcompactId,
                            const std::string& srcGroupId, int term, int amount, double rate,
                            pybind11::object callback);
void smtReturnApply(const std::string& account, const std::string& cashcompactId, const std::string& srcGroupId,
                    const std::string& code, int amount, pybind11::object callback);

}  // namespace se
