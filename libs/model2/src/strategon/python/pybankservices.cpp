/*
 * Connects the script's bank functions to the trade commander through two helpers. The queries
 * give blockingQuery a lambda that starts the request and a converter that turns each record into
 * a dict, and they return a list. The transfers go through bankTransfer or ctpTransfer, which give
 * requestService the script's callback and a lambda that passes on the handler. The public
 * transfer functions differ only in the label and the transfer type they choose.
 */
#include "python/pybankservices.h"

#include "python/brokerservicecall.h"

#include <utility>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kBankToAccount = 501;
constexpr int kAccountToBank = 502;
constexpr int kOptionToFuture = 515;
constexpr int kFutureToOption = 516;

// Nothing else here reads record or fills dict, so the field macro depends on both names; keep
// them when changing this function.
py::dict bankAccountDict(const StockQueryTransferBanksResp& record) {
    py::dict dict;
    SE_STOCK_QUERY_TRANSFER_BANKS_RESP_FIELDS(SE_SERVICE_DICT_ENTRY_)
    return dict;
}

// Built like bankAccountDict, from the field list of the balance record.
py::dict bankBalanceDict(const StockQueryBankAmountResp& record) {
    py::dict dict;
    SE_STOCK_QUERY_BANK_AMOUNT_RESP_FIELDS(SE_SERVICE_DICT_ENTRY_)
    return dict;
}

// Scripts read a transfer record in an order of their own, date and time as texts.
py::dict transferRecordDict(const StockQueryTransferSerialResp& record) {
    // The keys are written out by hand, so a new field in the record does not reach scripts until
    // a line is added here.
    py::dict dict;
    dict["date"] = strictText(std::to_string(record.m_nDate));
    // The integer has no leading zero, so a time of 90500 becomes "90500" and not "090500"; the
    // text can be shorter for early times.
    dict["time"] = strictText(std::to_string(record.m_nTime));
    dict["transfer_no"] = strictText(record.m_strTransferNo);
    dict["transfer_direction"] = strictText(record.m_strTransferDirection);
    dict["bank_no"] = strictText(record.m_strBankNo);
    dict["bank_name"] = strictText(record.m_strBankName);
    dict["bank_account"] = strictText(record.m_strBankAccount);
    dict["money_type"] = strictText(record.m_strMoneyType);
    dict["account_id"] = strictText(record.m_strAccountID);
    // The one entry that stays a number; the others are texts.
    dict["balance"] = py::float_(record.m_dBalance);
    dict["remark"] = strictText(record.m_strRemark);
    return dict;
}

// Shared by both directions, which transferType alone tells apart. The lambda holds the arguments
// by reference, so it must run before this function returns; code that keeps it for later would
// need copies.
void bankTransfer(const char* name, int transferType, const std::string& account, const std::string& bankNo,
                  const std::string& bankAccount, const std::string& bankPassword, double amount,
                  const std::string& fundPassword, const std::string& moneyType, py::object callback) {
    requestService<>(name, true, std::move(callback), &transferArguments,
                     [&](TradeCommander& commander, const auto& handler) {
                         // transferType goes between the bank number and the bank account. The
                         // neighbouring texts have the same type, so the compiler would not notice
                         // two of them swapped.
                         commander.bankTransfer(account, bankNo, transferType, bankAccount, bankPassword, amount,
                                                fundPassword, moneyType, handler);
                     });
}

// The option account comes first in both directions, and transferType says which way the money
// goes. The lambda borrows its arguments as in bankTransfer.
void ctpTransfer(const char* name, int transferType, const std::string& optionAccount,
                 const std::string& futureAccount, double amount, py::object callback) {
    requestService<>(name, true, std::move(callback), &transferArguments,
                     [&](TradeCommander& commander, const auto& handler) {
                         commander.ctpInternalTransfer(optionAccount, futureAccount, transferType, amount, handler);
                     });
}

}  // namespace

// The template argument names the record type of the reply, and the converter must accept that
// same type.
py::list queryBankInfo(const std::string& account, const std::string& moneyType) {
    return blockingQuery<StockQueryTransferBanksResp>(
        "query_bank_info",
        [&](TradeCommander& commander, const auto& reply) { commander.queryBankInfo(account, moneyType, reply); },
        &bankAccountDict);
}

// The bank password is passed on with the request and does not appear in the resulting dicts
// unless the record's field list has it.
py::list queryBankAmount(const std::string& account, const std::string& bankNo, const std::string& bankAccount,
                         const std::string& bankPassword, const std::string& moneyType) {
    return blockingQuery<StockQueryBankAmountResp>(
        "query_bank_amount",
        [&](TradeCommander& commander, const auto& reply) {
            commander.queryBankAmount(account, bankNo, bankAccount, bankPassword, moneyType, reply);
        },
        &bankBalanceDict);
}

// The dates are passed on as the script wrote them; nothing here checks their form or their order.
py::list queryBankTransferStream(const std::string& account, const std::string& startDate, const std::string& endDate,
                                 const std::string& bankNo, const std::string& bankAccount,
                                 const std::string& moneyType) {
    return blockingQuery<StockQueryTransferSerialResp>(
        "query_bank_transfer_stream",
        [&](TradeCommander& commander, const auto& reply) {
            commander.queryBankTransferStream(account, startDate, endDate, bankNo, bankAccount, moneyType, reply);
        },
        &transferRecordDict);
}

// The callback is moved along to requestService, so this function must not use it after the call.
void bankTransferIn(const std::string& account, const std::string& bankNo, const std::string& bankAccount,
                    const std::string& bankPassword, double amount, const std::string& fundPassword,
                    const std::string& moneyType, py::object callback) {
    bankTransfer("bank_transfer_in", kBankToAccount, account, bankNo, bankAccount, bankPassword, amount, fundPassword,
                 moneyType, std::move(callback));
}

// Takes the same arguments in the same order as bankTransferIn.
void bankTransferOut(const std::string& account, const std::string& bankNo, const std::string& bankAccount,
                     const std::string& bankPassword, double amount, const std::string& fundPassword,
                     const std::string& moneyType, py::object callback) {
    bankTransfer("bank_transfer_out", kAccountToBank, account, bankNo, bankAccount, bankPassword, amount, fundPassword,
                 moneyType, std::move(callback));
}

void ctpTransferOptionToFuture(const std::string& optionAccount, const std::string& futureAccount, double amount,
                               py::object callback) {
    ctpTransfer("ctp_transfer_option_to_future", kOptionToFuture, optionAccount, futureAccount, amount,
                std::move(callback));
}

// The option account is still the first argument although it receives the money here; swapping the
// two to match the direction would name the wrong accounts.
void ctpTransferFutureToOption(const std::string& optionAccount, const std::string& futureAccount, double amount,
                               py::object callback) {
    ctpTransfer("ctp_transfer_future_to_option", kFutureToOption, optionAccount, futureAccount, amount,
                std::move(callback));
}

}  // namespace se
