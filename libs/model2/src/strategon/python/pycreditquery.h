#pragma once
// The script's credit queries: the reply comes later to credit_account_callback /
// credit_opvolume_callback or into the strategy's reply caches, tagged with seq. Without a
// strategy for the context's request id: INFO "formula instance not found, <id>", nothing sent.
// "python_work_thread", inside the script's call.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace se {

void queryCreditAccount(const std::string& accountId, const int64_t seq, pybind11::object contextInfo);
// Refused, with script message 23 and an error line in the strategy's output, when the lists
// differ in length or hold 200 codes or more; nothing is sent then.
void queryCreditOpVolume(const std::string& accountId, const pybind11::list& stockList, const int opType,
                         const int prType, const pybind11::list& priceList, const int64_t seq,
                         pybind11::object contextInfo);
// The one-instrument form: the list form with one code and one price.
void queryCreditOpVolume(const std::string& accountId, const std::string& stockCode, const int opType,
                         const int prType, const double price, const int64_t seq, pybind11::object contextInfo);

}  // namespace se
