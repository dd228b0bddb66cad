/*
 * Connects the script's smt functions to the TradeCommander operations of the same family. Queries
 * go through lendingQuery, which answers a callback, or lendingQuerySync, which returns the list;
 * both take the same commander member and the same record-to-dict function. Orders, applications
 * and cancels go through lendingRequest, whose callback receives a single text result. The shared
 * helpers requestService and blockingQuery run the lambda that makes the commander call.
 */
#include "python/pylendingservices.h"

#include "python/brokerservicecall.h"

#include <boost/make_shared.hpp>

#include <utility>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

// Sent as the account type in each commander call here, which is why the script functions take an
// account but no type.
const std::string kCredit = "CREDIT";

template <class Record>
using Records = std::vector<boost::shared_ptr<Record>>;
// The common shape of the commander's query members: account, account type, reply handler. A query
// with further parameters does not fit lendingQuery and needs its own lambda.
template <class Record>
using LendingQuery = void (TradeCommander::*)(const std::string&, const std::string&,
                                               const TradeCommander::ServiceRecordsReply<Record>&);

// The field macro applies the entry macro to the record's fields. The names record and dict are
// used only inside that expansion, so they must stay as they are here and in the two functions
// below.
py::dict quoteDict(const SmtQueryQuoterResp& record) {
    py::dict dict;
    SE_SMT_QUERY_QUOTER_RESP_FIELDS(SE_SERVICE_DICT_ENTRY_)
    return dict;
}

py::dict applicationDict(const SmtQueryApplyResp& record) {
    py::dict dict;
    SE_SMT_QUERY_APPLY_RESP_FIELDS(SE_SERVICE_DICT_ENTRY_)
    return dict;
}

py::dict compactDict(const SmtQueryCashcompactResp& record) {
    py::dict dict;
    SE_SMT_QUERY_CASHCOMPACT_RESP_FIELDS(SE_SERVICE_DICT_ENTRY_)
    return dict;
}

template <class Record>
void lendingQuery(const char* name, const std::string& account, py::object callback, LendingQuery<Record> query,
                  py::dict (*toDict)(const Record&)) {
    // The lambda captures account and query by reference, so it is valid only until this function
    // returns and must not be stored. What outlives the call is the callback, which is moved into
    // requestService, and the handler passed on to the commander.
    requestService<Records<Record>>(name, true, std::move(callback), recordsArguments(toDict),
                                    [&](TradeCommander& commander, const auto& handler) {
                                        (commander.*query)(account, kCredit, handler);
                                    });
}

template <class Record>
py::list lendingQuerySync(const char* name, const std::string& account, LendingQuery<Record> query,
                          py::dict (*toDict)(const Record&)) {
    // Uses the same commander member as the callback form, but there is no callback: the records
    // come back through blockingQuery, converted by toDict.
    return blockingQuery<Record>(
        name, [&](TradeCommander& commander, const auto& reply) { (commander.*query)(account, kCredit, reply); },
        toDict);
}

// An order or application: send calls the commander's operation with the handler.
template <class Send>
void lendingRequest(const char* name, py::object callback, Send send, bool waitForScript = true) {
    // The result type is a plain string, turned into callback arguments by resultArguments. The
    // callers' send lambdas capture their arguments by reference, so they too must run before this
    // call returns.
    requestService<std::string>(name, waitForScript, std::move(callback), &resultArguments, send);
}

}  // namespace

void smtQueryQuoter(const std::string& account, py::object callback) {
    lendingQuery<SmtQueryQuoterResp>("smt_query_quoter", account, std::move(callback), &TradeCommander::smtQueryQuoter,
                                     &quoteDict);
}

py::list smtQueryQuoterSync(const std::string& account) {
    return lendingQuerySync<SmtQueryQuoterResp>("smt_query_quoter_sync", account, &TradeCommander::smtQueryQuoter,
                                                &quoteDict);
}

void smtNegotiateOrder(const std::string& account, const std::string& srcGroupId, const std::string& code, int date,
                       int amount, double applyRate, py::dict options, py::object callback) {
    lendingRequest("smt_negotiate_order", std::move(callback), [&](TradeCommander& commander, const auto& handler) {
        double subFareRate = 0.0, fineRate = 0.0;
        // Both options may be left out and then count as 0.0: {"fineRate": 0.02} sends 0.0 and
        // 0.02. Other keys are ignored. A value that does not convert to a number throws before
        // the commander is called.
        if (options.contains("subFareRate")) subFareRate = options["subFareRate"].cast<double>();
        if (options.contains("fineRate")) fineRate = options["fineRate"].cast<double>();
        commander.smtNegotiateOrder(account, kCredit, srcGroupId, code, date, amount, applyRate, subFareRate, fineRate,
                                    handler);
    });
}

void smtNegotiateOrder(const std::string& account, const std::string& srcGroupId, const std::string& code, int date,
                       int amount, double applyRate, py::object callback) {
    // The empty dict makes both optional rates 0.0.
    smtNegotiateOrder(account, srcGroupId, code, date, amount, applyRate, py::dict(), std::move(callback));
}

void smtBidOrder(const std::string& account, const std::string& srcGroupId, const std::string& code, int date,
                 int amount, double applyRate, py::object callback) {
    lendingRequest("smt_bid_order", std::move(callback), [&](TradeCommander& commander, const auto& handler) {
        commander.smtBidOrder(account, kCredit, srcGroupId, code, date, amount, applyRate, handler);
    });
}

void smtAppointmentOrder(const std::string& account, const std::string& code, int date, int amount, double applyRate,
                         py::object callback) {
    lendingRequest("smt_appointment_order", std::move(callback), [&](TradeCommander& commander, const auto& handler) {
        commander.smtAppointmentOrder(account, kCredit, code, date, amount, applyRate, handler);
    });
}

void smtBatchAppointmentOrder(const std::string& account, const py::list& appointments, py::object callback) {
    lendingRequest("smt_batch_appointment_order", std::move(callback),
                   [&](TradeCommander& commander, const auto& handler) {
                       // The requests are built completely before the commander is called, so one
                       // bad element abandons the whole batch and nothing is sent. An empty list
                       // is still passed on, as an empty batch.
                       Records<SmtAppointmentReq> requests;
                       // The length is read again at every step: a conversion may run Python code.
                       for (size_t i = 0; i < appointments.size(); ++i) {
                           // Each element needs its own object, because the vector stores shared
                           // pointers; one reused object would make every entry show the last
                           // appointment.
                           auto request = boost::make_shared<SmtAppointmentReq>();
                           // Holds its own reference, so the element survives even if Python code
                           // run by a conversion removes it from the list.
                           const py::object element = appointments[i];
                           // A dict is used directly. Another mapping, or a sequence of key and
                           // value pairs, is copied into a new dict; anything else raises a Python
                           // error.
                           const py::dict fields = py::isinstance<py::dict>(element)
                                                       ? py::reinterpret_borrow<py::dict>(element)
                                                       : py::dict(element);
                           // All four keys are required, and a missing one raises KeyError. The
                           // int conversions refuse Python floats, so an amount of 100 is accepted
                           // and 100.0 is not.
                           request->m_strOrderCode = fields["orderCode"].cast<std::string>();
                           request->m_nDate = fields["date"].cast<int>();
                           request->m_nAmount = fields["amount"].cast<int>();
                           request->m_dApplyRate = fields["applyRate"].cast<double>();
                           requests.push_back(std::move(request));
                       }
                       commander.smtBatchAppointmentOrder(account, kCredit, requests, handler);
                   });
}

void smtAppointmentCancel(const std::string& account, const std::string& applyId, py::object callback) {
    lendingRequest("smt_appointment_cancel", std::move(callback), [&](TradeCommander& commander, const auto& handler) {
        commander.smtAppointmentCancel(account, kCredit, applyId, handler);
    });
}

void smtBatchAppointmentCancel(const std::string& account, const std::string& batchNo, py::object callback) {
    lendingRequest(
        "smt_batch_appointment_cancel", std::move(callback),
        [&](TradeCommander& commander, const auto& handler) {
            // Cancels by batch number, where smtAppointmentCancel takes the id of one application.
            // This is the only request here that passes false for waitForScript; the others keep
            // the default true.
            commander.smtBatchAppointmentCancel(account, kCredit, batchNo, handler);
        },
        false);
}

void smtQueryApply(const std::string& account, py::object callback) {
    // The service name passed on is "smt_query_order", not the function's own name; the blocking
    // form adds "_sync" to it. The compact query, renewal and return below also use names that
    // differ from their functions.
    lendingQuery<SmtQueryApplyResp>("smt_query_order", account, std::move(callback), &TradeCommander::smtQueryApply,
                                    &applicationDict);
}

py::list smtQueryApplySync(const std::string& account) {
    return lendingQuerySync<SmtQueryApplyResp>("smt_query_order_sync", account, &TradeCommander::smtQueryApply,
                                               &applicationDict);
}

void smtQueryCashCompact(const std::string& account, py::object callback) {
    lendingQuery<SmtQueryCashcompactResp>("smt_query_compact", account, std::move(callback),
                                          &TradeCommander::smtQueryCashCompact, &compactDict);
}

py::list smtQueryCashCompactSync(const std::string& account) {
    // compactDict serves both compact queries, so a script sees the same keys from the callback
    // and the blocking form.
    return lendingQuerySync<SmtQueryCashcompactResp>("smt_query_compact_sync", account,
                                                     &TradeCommander::smtQueryCashCompact, &compactDict);
}

void smtCompactRenewalApply(const std::string& account, const std::string& cashcompactId,
                            const std::string& srcGroupId, int term, int amount, double rate, py::object callback) {
    lendingRequest("smt_compact_renewal", std::move(callback), [&](TradeCommander& commander, const auto& handler) {
        // srcGroupId follows the compact id here and in smtReturnApply, but comes straight after
        // the account type in the order calls above. These neighbours are strings too, so the
        // compiler would not notice a swap.
        commander.smtCompactRenewalApply(account, kCredit, cashcompactId, srcGroupId, term, amount, rate, handler);
    });
}

void smtReturnApply(const std::string& account, const std::string& cashcompactId, const std::string& srcGroupId,
                    const std::string& code, int amount, py::object callback) {
    lendingRequest("smt_compact_return", std::move(callback), [&](TradeCommander& commander, const auto& handler) {
        commander.smtReturnApply(account, kCredit, cashcompactId, srcGroupId, code, amount, handler);
    });
}

}  // namespace se
