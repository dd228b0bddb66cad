#pragma once
// The paper broker's service book beside the simulated broker counter: the bank accounts bound to
// each counter account with their balances and the transfers made, and the securities-lending
// quotes, applications and cash compacts of each account. Account funds are the counter's own:
// a bank transfer moves money between a bank balance and the counter's funds, an option/futures
// transfer between two counter accounts. Every answer is (true, records or result) or (false, the
// text of the refusal): "account not found", "the amount must be above 0", the counter's "not
// enough funds", "not enough bank balance", "bank account not bound", "compact not found",
// "application not found", "unknown transfer type". Passwords are not kept and not checked.
//
// Every operation is thread-safe (one lock) and returns copies.
#include "BrokerCounter.h"

#include "motorlib/BrokerServiceRecords.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

// A bank account bound to a counter account, with what it holds at the bank.
struct BankBinding {
    std::string bankNo;
    std::string bankAccount;
    std::string bankName;
    std::string moneyType;
    double balance = 0;
};

class PaperServiceBook {
public:
    // The date (yyyymmdd) and time (hhmmss) records are stamped with.
    using Clock = std::function<void(int& date, int& time)>;
    static constexpr int kBankToAccount = 501;
    static constexpr int kAccountToBank = 502;
    static constexpr int kOptionToFuture = 515;
    static constexpr int kFutureToOption = 516;

    // counter: whose accounts and funds the book serves; without one every account is unknown.
    explicit PaperServiceBook(std::shared_ptr<BrokerCounter> counter);
    // The local wall clock unless set.
    void setClock(Clock clock);

    // Binds the bank account (replacing the binding of the same bank number and bank account).
    void bindBankAccount(const std::string& accountId, const BankBinding& bank);
    // The bindings in the money type (every one for an empty type).
    bool bankAccounts(const std::string& accountId, const std::string& moneyType,
                      std::vector<se::StockQueryTransferBanksResp>& out, std::string& error) const;
    // The balance of the bound bank account; the money type, when given, must be its own.
    bool bankBalance(const std::string& accountId, const std::string& bankNo, const std::string& bankAccount,
                     const std::string& moneyType, std::vector<se::StockQueryBankAmountResp>& out,
                     std::string& error) const;
    // The account's transfers in the order made, dated from startDate to endDate (yyyymmdd, either
    // empty for no bound), of the bank number, bank account and money type when given.
    bool transferRecords(const std::string& accountId, const std::string& startDate, const std::string& endDate,
                         const std::string& bankNo, const std::string& bankAccount, const std::string& moneyType,
                         std::vector<se::StockQueryTransferSerialResp>& out, std::string& error) const;
    // 501 moves amount from the bound bank account to the counter's funds, 502 back; either adds a
    // transfer record (direction "in" or "out", the amount as balance).
    bool bankTransfer(const std::string& accountId, const std::string& bankNo, int transferType,
                      const std::string& bankAccount, double amount, const std::string& moneyType, std::string& error);
    // 515 moves amount from the option account's funds to the futures account's, 516 back.
    bool fundTransfer(const std::string& optionAccountId, const std::string& futureAccountId, int transferType,
                      double amount, std::string& error);

    // The lending quotes and compacts the broker offers and holds for an account, replacing the ones
    // it had.
    void setLendingQuotes(const std::string& accountId, const std::vector<se::SmtQueryQuoterResp>& quotes);
    void setCompacts(const std::string& accountId, const std::vector<se::SmtQueryCashcompactResp>& compacts);
    bool lendingQuotes(const std::string& accountId, std::vector<se::SmtQueryQuoterResp>& out,
                       std::string& error) const;
    bool applications(const std::string& accountId, std::vector<se::SmtQueryApplyResp>& out,
                      std::string& error) const;
    bool compacts(const std::string& accountId, std::vector<se::SmtQueryCashcompactResp>& out,
                  std::string& error) const;
    // One application ("negotiate", "bid" or "appointment" as its mode) of amount of code for date
    // days at the rate; the code's quote, when the account has one, gives its name, exchange and
    // kind. The result is its apply id.
    bool apply(const std::string& accountId, const std::string& mode, const std::string& srcGroupId,
               const std::string& code, int date, int amount, double rate, std::string& result, std::string& error);
    // Appointments under one new batch number, which is the result; refused whole when one is.
    bool applyBatch(const std::string& accountId, const std::vector<se::SmtAppointmentReq>& appointments,
                    std::string& result, std::string& error);
    // Cancels the open appointment of the apply id, or every open one of the batch (result: the id
    // or batch number).
    bool cancelAppointment(const std::string& accountId, const std::string& applyId, std::string& result,
                           std::string& error);
    bool cancelBatch(const std::string& accountId, const std::string& batchNo, std::string& result,
                     std::string& error);
    // A renewal of amount of the compact for term days at the rate: in transit until the broker
    // decides, the compact's postpone status "applied". A return of amount of the compact's open
    // amount (not above it); the compact closes when nothing is left. The result is the compact id.
    bool renewCompact(const std::string& accountId, const std::string& compactId, int term, int amount, double rate,
                      std::string& result, std::string& error);
    bool returnCompact(const std::string& accountId, const std::string& compactId, int amount, std::string& result,
                       std::string& error);

private:
    struct Book {
        std::vector<BankBinding> banks;
        std::vector<se::StockQueryTransferSerialResp> transfers;
        std::vector<se::SmtQueryQuoterResp> quotes;
        std::vector<se::SmtQueryApplyResp> applications;
        std::vector<se::SmtQueryCashcompactResp> compacts;
    };

    // False with "account not found" when the counter does not know the account.
    bool knownAccount(const std::string& accountId, std::string& error) const;
    // The account's book (made when missing); under m_lock.
    Book& bookLocked(const std::string& accountId);
    const Book* findBookLocked(const std::string& accountId) const;
    // The application record of one request, stamped now; under m_lock.
    se::SmtQueryApplyResp applicationLocked(const Book& book, const std::string& mode, const std::string& srcGroupId,
                                           const std::string& code, int date, int amount, double rate);
    // The compact when amount fits its open amount; else null with the reason. Under m_lock.
    se::SmtQueryCashcompactResp* openCompactLocked(const std::string& accountId, const std::string& compactId,
                                                   int amount, std::string& error);

    const std::shared_ptr<BrokerCounter> m_counter;
    mutable std::mutex m_lock;  // everything below
    Clock m_clock;
    std::map<std::string, Book> m_books;  // by counter account
    int m_nSerial = 0;                    // of transfer numbers, apply ids and batch numbers
};

}  // namespace host
