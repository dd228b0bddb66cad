// The broker-service module functions of __main__, in their order of registration: securities
// lending, the bank transfers, the bank queries, the option/futures transfers. The seven bank and
// transfer functions take texts that may be credentials: their arguments are checked without
// showing a value (checkedarguments.h).
#include "python/checkedarguments.h"
#include "python/pybankservices.h"
#include "python/pylendingservices.h"
#include "python/pyregistrars.h"

#include <string>

namespace py = pybind11;

namespace se {
namespace {

using Text = const std::string&;
using NegotiateWithRates = void (*)(Text, Text, Text, int, int, double, py::dict, py::object);
using Negotiate = void (*)(Text, Text, Text, int, int, double, py::object);

}  // namespace

void registerBrokerServiceFunctions(py::module_& m) {
    m.def("smt_query_quoter", &smtQueryQuoter);
    m.def("smt_query_quoter_sync", &smtQueryQuoterSync);
    m.def("smt_negotiate_order", static_cast<Negotiate>(&smtNegotiateOrder));
    m.def("smt_negotiate_order", static_cast<NegotiateWithRates>(&smtNegotiateOrder));
    m.def("smt_bid_order", &smtBidOrder);
    m.def("smt_appointment_order", &smtAppointmentOrder);
    m.def("smt_batch_appointment_order", &smtBatchAppointmentOrder);
    m.def("smt_appointment_cancel", &smtAppointmentCancel);
    m.def("smt_batch_appointment_cancel", &smtBatchAppointmentCancel);
    m.def("smt_query_order", &smtQueryApply);
    m.def("smt_query_order_sync", &smtQueryApplySync);
    m.def("smt_query_compact", &smtQueryCashCompact);
    m.def("smt_query_compact_sync", &smtQueryCashCompactSync);
    m.def("smt_compact_renewal", &smtCompactRenewalApply);
    m.def("smt_compact_return", &smtReturnApply);
    defChecked(m, "bank_transfer_in", &bankTransferIn);
    defChecked(m, "bank_transfer_out", &bankTransferOut);
    defChecked(m, "query_bank_info", &queryBankInfo);
    defChecked(m, "query_bank_amount", &queryBankAmount);
    defChecked(m, "query_bank_transfer_stream", &queryBankTransferStream);
    defChecked(m, "ctp_transfer_option_to_future", &ctpTransferOptionToFuture);
    defChecked(m, "ctp_transfer_future_to_option", &ctpTransferFutureToOption);
}

}  // namespace se
