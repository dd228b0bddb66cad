#pragma once
// The script's bank functions: the blocking bank queries (bound bank accounts, bank balances,
// transfer records) and the asynchronous transfers between bank and account and between the option
// and the futures account of a futures connection. The texts are handed to the calling strategy's
// trade commander unchanged (brokerservicecall.h); they may be credentials and are never logged.
// "python_work_thread", inside the script's call.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

pybind11::list queryBankInfo(const std::string& account, const std::string& moneyType);
pybind11::list queryBankAmount(const std::string& account, const std::string& bankNo, const std::string& bankAccount,
                               const std::string& bankPassword, const std::string& moneyType);
// A record's date and time reach the script as decimal texts ("93015").
pybind11::list queryBankTransferStream(const std::string& account, const std::string& startDate,
                                       const std::string& endDate, const std::string& bankNo,
                                       const std::string& bankAccount, const std::string& moneyType);
// Transfer types 501 (in) and 502 (out); the callback gets (success, error).
void bankTransferIn(const std::string& account, const std::string& bankNo, const std::string& bankAccount,
                    const std::string& bankPassword, double amount, const std::string& fundPassword,
                    const std::string& moneyType, pybind11::object callback);
void bankTransferOut(const std::string& account, const std::string& bankNo, const std::string& bankAccount,
                     const std::string& bankPassword, double amount, const std::string& fundPassword,
                     const std::string& moneyType, pybind11::object callback);
// Transfer types 515 and 516.
void ctpTransferOptionToFuture(const std::string& optionAccount, const std::string& futureAccount, double amount,
                               pybind11::object callback);
void ctpTransferFutureToOption(const std::string& optionAccount, const std::string& futureAccount, double amount,
                               pybind11::object callback);

}  // namespace se
