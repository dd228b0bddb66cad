/*
 * Keeps the bank, transfer and securities-lending records of the paper accounts, while the funds
 * themselves stay with the broker counter. A request first checks the account with the counter,
 * then takes m_lock and works on that account's Book; methods ending in Locked expect the lock to
 * be held already. Queries read bindings, quotes, compacts and earlier records; transfers,
 * applications, renewals and returns change them. Transfers, applications and batches draw their
 * numbers from one serial, so a number is not used twice across them. Failures return false with a
 * text in error.
 */
#include "PaperServiceBook.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace host {
namespace {

const char* const kUnknownAccount = "account not found";
const char* const kBadAmount = "the amount must be above 0";
const char* const kBankShort = "not enough bank balance";
const char* const kNotBound = "bank account not bound";
const char* const kUnknownCompact = "compact not found";
const char* const kUnknownApplication = "application not found";
const char* const kUnknownTransfer = "unknown transfer type";
const char* const kAppointment = "appointment";
const char* const kOpen = "reported";
const char* const kCancelled = "cancelled";

// Packs the local date and time into whole numbers, year first and hour first, so that later
// values compare as greater within a day. Half past nine and five seconds gives 93005, without a
// leading zero. The month is raised by 1 because tm_mon counts from 0.
void localClock(int& date, int& time) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form writes into the local struct; std::localtime would share one buffer
    // between threads.
    localtime_r(&now, &local);
    date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    time = local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
}

// Refuses infinity as well as zero and negative amounts; NaN fails too. One such value would spoil
// a balance for good.
bool positive(double amount) { return std::isfinite(amount) && amount > 0; }

// A filter text matches when it is empty or equal.
bool matches(const std::string& wanted, const std::string& value) { return wanted.empty() || wanted == value; }

// Reads a date bound as a whole number. An empty text gives the caller's open bound; a text that
// does not start with a number gives 0.
int dateOf(const std::string& text, int unbounded) { return text.empty() ? unbounded : std::atoi(text.c_str()); }

}  // namespace

PaperServiceBook::PaperServiceBook(std::shared_ptr<BrokerCounter> counter)
    : m_counter(std::move(counter)), m_clock(&localClock) {}

// An empty clock brings back the local one, so m_clock can be called without a test. The clock
// runs while m_lock is held and must not call back into the book.
void PaperServiceBook::setClock(Clock clock) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_clock = clock ? std::move(clock) : Clock(&localClock);
}

// Without a counter no account is known. Since the transfer methods call this first, they can use
// m_counter afterwards without testing it. It does not take m_lock, and callers run it before they
// do.
bool PaperServiceBook::knownAccount(const std::string& accountId, std::string& error) const {
    CounterAccount account;
    if (m_counter && m_counter->account(accountId, account)) return true;
    error = kUnknownAccount;
    return false;
}

// Creates an empty book on first use. The reference points into m_books, so it is to be used only
// while m_lock is held.
PaperServiceBook::Book& PaperServiceBook::bookLocked(const std::string& accountId) { return m_books[accountId]; }

// The read-only counterpart of bookLocked: a query about an account without a book gets null and
// leaves no empty book behind.
const PaperServiceBook::Book* PaperServiceBook::findBookLocked(const std::string& accountId) const {
    const auto found = m_books.find(accountId);
    return found == m_books.end() ? nullptr : &found->second;
}

// Bank number and bank account together identify a binding. Binding the same pair again replaces
// the whole entry, balance included, instead of adding a second one. The account is not checked
// with the counter here, so bindings can be set up before it exists there.
void PaperServiceBook::bindBankAccount(const std::string& accountId, const BankBinding& bank) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<BankBinding>& banks = bookLocked(accountId).banks;
    for (auto& bound : banks)
        if (bound.bankNo == bank.bankNo && bound.bankAccount == bank.bankAccount) {
            bound = bank;
            return;
        }
    banks.push_back(bank);
}

// Appends to out rather than replacing it. A known account without bindings succeeds and adds
// nothing.
bool PaperServiceBook::bankAccounts(const std::string& accountId, const std::string& moneyType,
                                    std::vector<se::StockQueryTransferBanksResp>& out, std::string& error) const {
    if (!knownAccount(accountId, error)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (const Book* book = findBookLocked(accountId))
        for (const auto& bank : book->banks)
            if (matches(moneyType, bank.moneyType))
                out.push_back({bank.moneyType, bank.bankNo, bank.bankAccount, bank.bankName});
    return true;
}

// Bank number and account must match exactly, while an empty money type accepts the binding
// whatever its currency. Unlike the list queries, finding nothing is an error here.
bool PaperServiceBook::bankBalance(const std::string& accountId, const std::string& bankNo,
                                   const std::string& bankAccount, const std::string& moneyType,
                                   std::vector<se::StockQueryBankAmountResp>& out, std::string& error) const {
    if (!knownAccount(accountId, error)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (const Book* book = findBookLocked(accountId))
        for (const auto& bank : book->banks)
            if (bank.bankNo == bankNo && bank.bankAccount == bankAccount && matches(moneyType, bank.moneyType)) {
                // The book keeps a single balance for a binding, so both amount fields of the
                // answer carry it.
                out.push_back({accountId, bank.bankAccount, bank.moneyType, bank.balance, bank.balance});
                return true;
            }
    error = kNotBound;
    return false;
}

// Both date bounds are inclusive, and the filters are combined: a record must pass all of them.
// Records come out in the order in which the transfers were made.
bool PaperServiceBook::transferRecords(const std::string& accountId, const std::string& startDate,
                                       const std::string& endDate, const std::string& bankNo,
                                       const std::string& bankAccount, const std::string& moneyType,
                                       std::vector<se::StockQueryTransferSerialResp>& out, std::string& error) const {
    if (!knownAccount(accountId, error)) return false;
    // An open start becomes 0 and an open end 99999999, which no eight-digit date exceeds, so one
    // comparison serves both bounded and unbounded queries.
    const int first = dateOf(startDate, 0), last = dateOf(endDate, 99999999);
    std::lock_guard<std::mutex> lock(m_lock);
    if (const Book* book = findBookLocked(accountId))
        for (const auto& record : book->transfers)
            if (record.m_nDate >= first && record.m_nDate <= last && matches(bankNo, record.m_strBankNo) &&
                matches(bankAccount, record.m_strBankAccount) && matches(moneyType, record.m_strMoneyType))
                out.push_back(record);
    return true;
}

// Moves money between a bound bank account and the trading account. With 1000 in the bank, 300 in
// leaves 700 there and adds 300 at the counter; 200 out then brings the bank to 900. A refused
// transfer changes neither side and leaves no record.
bool PaperServiceBook::bankTransfer(const std::string& accountId, const std::string& bankNo, int transferType,
                                    const std::string& bankAccount, double amount, const std::string& moneyType,
                                    std::string& error) {
    if (transferType != kBankToAccount && transferType != kAccountToBank) {
        error = kUnknownTransfer;
        return false;
    }
    if (!knownAccount(accountId, error)) return false;
    if (!positive(amount)) {
        error = kBadAmount;
        return false;
    }
    const bool in = transferType == kBankToAccount;
    // The book's lock is held across the counter's move, so that two transfers of one bank
    // account cannot both spend its balance.
    std::lock_guard<std::mutex> lock(m_lock);
    Book& book = bookLocked(accountId);
    BankBinding* bank = nullptr;
    // At most one binding can match, because bindBankAccount keeps one for each pair of bank
    // number and account.
    for (auto& bound : book.banks)
        if (bound.bankNo == bankNo && bound.bankAccount == bankAccount && matches(moneyType, bound.moneyType))
            bank = &bound;
    if (bank == nullptr) {
        error = kNotBound;
        return false;
    }
    // The bank's balance is checked for money coming in. For money going out the counter decides
    // whether the funds suffice.
    if (in && amount > bank->balance) {
        error = kBankShort;
        return false;
    }
    // The counter moves first because it can refuse; the bank balance changes only after it has
    // agreed, so there is nothing to undo.
    if (!m_counter->adjustFunds(accountId, in ? amount : -amount, error)) return false;
    bank->balance += in ? -amount : amount;
    se::StockQueryTransferSerialResp record;
    // Fills both numbers from one reading of the clock, so date and time belong together even at
    // midnight.
    m_clock(record.m_nDate, record.m_nTime);
    record.m_strBankNo = bank->bankNo;
    record.m_strMoneyType = bank->moneyType;
    record.m_strTransferNo = std::to_string(++m_nSerial);
    record.m_strTransferDirection = in ? "in" : "out";
    record.m_dBalance = amount;
    record.m_strBankAccount = bank->bankAccount;
    record.m_strBankName = bank->bankName;
    record.m_strRemark = in ? "bank to account" : "account to bank";
    record.m_strAccountID = accountId;
    book.transfers.push_back(std::move(record));
    return true;
}

// Moves money between two trading accounts, both of which the counter must know. No bank is
// involved, so the book's lock is not needed, and the move does not show up in transferRecords.
bool PaperServiceBook::fundTransfer(const std::string& optionAccountId, const std::string& futureAccountId,
                                    int transferType, double amount, std::string& error) {
    if (transferType != kOptionToFuture && transferType != kFutureToOption) {
        error = kUnknownTransfer;
        return false;
    }
    if (!knownAccount(optionAccountId, error) || !knownAccount(futureAccountId, error)) return false;
    if (!positive(amount)) {
        error = kBadAmount;
        return false;
    }
    // The first account named is the one that pays, so the two directions differ in the order of
    // the arguments.
    return transferType == kOptionToFuture ? m_counter->transferFunds(optionAccountId, futureAccountId, amount, error)
                                           : m_counter->transferFunds(futureAccountId, optionAccountId, amount, error);
}

// Replaces the account's whole list, without asking the counter whether the account exists.
// Applications made earlier keep the names copied from the old quotes.
void PaperServiceBook::setLendingQuotes(const std::string& accountId, const std::vector<se::SmtQueryQuoterResp>& quotes) {
    std::lock_guard<std::mutex> lock(m_lock);
    bookLocked(accountId).quotes = quotes;
}

// Replaces the compacts together with the returns and renewals recorded in them.
void PaperServiceBook::setCompacts(const std::string& accountId,
                                   const std::vector<se::SmtQueryCashcompactResp>& compacts) {
    std::lock_guard<std::mutex> lock(m_lock);
    bookLocked(accountId).compacts = compacts;
}

// Copies the list into out in place of its contents. If the account has no book yet, the call
// still succeeds and out stays as it came.
bool PaperServiceBook::lendingQuotes(const std::string& accountId, std::vector<se::SmtQueryQuoterResp>& out,
                                     std::string& error) const {
    if (!knownAccount(accountId, error)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (const Book* book = findBookLocked(accountId)) out = book->quotes;
    return true;
}

bool PaperServiceBook::applications(const std::string& accountId, std::vector<se::SmtQueryApplyResp>& out,
                                    std::string& error) const {
    if (!knownAccount(accountId, error)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (const Book* book = findBookLocked(accountId)) out = book->applications;
    return true;
}

bool PaperServiceBook::compacts(const std::string& accountId, std::vector<se::SmtQueryCashcompactResp>& out,
                                std::string& error) const {
    if (!knownAccount(accountId, error)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (const Book* book = findBookLocked(accountId)) out = book->compacts;
    return true;
}

// Builds the record but does not store it; the caller adds it to the book. It takes a new serial
// number, so it should be called once the request has passed its checks.
se::SmtQueryApplyResp PaperServiceBook::applicationLocked(const Book& book, const std::string& mode,
                                                         const std::string& srcGroupId, const std::string& code,
                                                         int date, int amount, double rate) {
    se::SmtQueryApplyResp application;
    m_clock(application.m_nCurrDate, application.m_nCurrTime);
    application.m_nInitDate = application.m_nCurrDate;
    application.m_strApplyId = std::to_string(++m_nSerial);
    // There is no separate entrust number: the application's own ID serves for both.
    application.m_strEntrustNo = application.m_strApplyId;
    application.m_strSrcGroupId = srcGroupId;
    application.m_strApplyMode = mode;
    application.m_strCode = code;
    // Name, exchange and type are copied from the quote with the same code. If several match, the
    // last one counts; if none does, the application is still made and these fields keep their
    // defaults.
    for (const auto& quote : book.quotes)
        if (quote.m_strCode == code) {
            application.m_strCodeName = quote.m_strCodeName;
            application.m_strExchangeType = quote.m_strExchangeType;
            application.m_strFinType = quote.m_strFinType;
        }
    application.m_nDate = date;
    application.m_dApplyRate = rate;
    application.m_dEntrustAmount = amount;
    application.m_strApplyStatus = kOpen;
    return application;
}

// Records one application as open and returns its ID in result, which cancelAppointment takes
// later if the mode is an appointment. Amounts must be above 0; the rate, date and code are taken
// as given.
bool PaperServiceBook::apply(const std::string& accountId, const std::string& mode, const std::string& srcGroupId,
                             const std::string& code, int date, int amount, double rate, std::string& result,
                             std::string& error) {
    if (!knownAccount(accountId, error)) return false;
    if (amount <= 0) {
        error = kBadAmount;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    Book& book = bookLocked(accountId);
    // The application is complete before push_back runs, so it may read the book's quotes while
    // being built.
    book.applications.push_back(applicationLocked(book, mode, srcGroupId, code, date, amount, rate));
    result = book.applications.back().m_strApplyId;
    return true;
}

bool PaperServiceBook::applyBatch(const std::string& accountId, const std::vector<se::SmtAppointmentReq>& appointments,
                                  std::string& result, std::string& error) {
    if (!knownAccount(accountId, error)) return false;
    if (appointments.empty()) {
        error = "no appointment in the batch";
        return false;
    }
    // The whole batch is checked before the first application is made, so one bad amount leaves
    // the book and the serial untouched.
    for (const auto& appointment : appointments)
        if (appointment.m_nAmount <= 0) {
            error = kBadAmount;
            return false;
        }
    std::lock_guard<std::mutex> lock(m_lock);
    Book& book = bookLocked(accountId);
    // The batch takes a serial number of its own, before those of its applications. If the serial
    // stands at 7, a batch of two is B8 with applications 9 and 10.
    const std::string batchNo = "B" + std::to_string(++m_nSerial);
    for (const auto& appointment : appointments) {
        book.applications.push_back(applicationLocked(book, kAppointment, "", appointment.m_strOrderCode,
                                                      appointment.m_nDate, appointment.m_nAmount,
                                                      appointment.m_dApplyRate));
        book.applications.back().m_strBatchNo = batchNo;
    }
    result = batchNo;
    return true;
}

// Works on single applications made as appointments, including those that came in with a batch.
// One that is already cancelled no longer counts as open, so a second call fails as if the ID were
// unknown.
bool PaperServiceBook::cancelAppointment(const std::string& accountId, const std::string& applyId,
                                         std::string& result, std::string& error) {
    if (!knownAccount(accountId, error)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& application : bookLocked(accountId).applications)
        if (application.m_strApplyId == applyId && application.m_strApplyMode == kAppointment &&
            application.m_strApplyStatus == kOpen) {
            application.m_strApplyStatus = kCancelled;
            result = applyId;
            return true;
        }
    error = kUnknownApplication;
    return false;
}

// Cancels what is still open in the batch and succeeds if that was at least one application.
// Members cancelled singly before are passed over; once none is open, the call reports the
// application as not found.
bool PaperServiceBook::cancelBatch(const std::string& accountId, const std::string& batchNo, std::string& result,
                                   std::string& error) {
    if (!knownAccount(accountId, error)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    bool cancelled = false;
    // An empty batch number must match nothing: applications made singly carry no batch number,
    // and an equal comparison would cancel them together.
    for (auto& application : bookLocked(accountId).applications)
        if (!batchNo.empty() && application.m_strBatchNo == batchNo && application.m_strApplyStatus == kOpen) {
            application.m_strApplyStatus = kCancelled;
            cancelled = true;
        }
    if (!cancelled) {
        error = kUnknownApplication;
        return false;
    }
    result = batchNo;
    return true;
}

// Finds a compact and checks the amount against what is still open, which is its amount less what
// was returned. With 1000 lent and 400 returned, 600 passes and 601 is refused. The pointer leads
// into the book's own list and is valid only while the caller holds m_lock.
se::SmtQueryCashcompactResp* PaperServiceBook::openCompactLocked(const std::string& accountId,
                                                                const std::string& compactId, int amount,
                                                                std::string& error) {
    for (auto& compact : bookLocked(accountId).compacts) {
        if (compact.m_strCashcompactId != compactId) continue;
        if (amount > 0 && amount <= compact.m_dCompacAmount - compact.m_dReturnAmount) return &compact;
        error = amount <= 0 ? kBadAmount : "the amount is above the compact's open amount";
        // The search ends at the compact with this ID, so the caller learns that the amount was
        // wrong and not that the compact is missing.
        return nullptr;
    }
    error = kUnknownCompact;
    return nullptr;
}

// Notes a renewal as applied for; the compact's amount and returned amount stay as they are.
// Quantities of repeated renewals add up, while term and rate are those of the latest one.
bool PaperServiceBook::renewCompact(const std::string& accountId, const std::string& compactId, int term, int amount,
                                    double rate, std::string& result, std::string& error) {
    if (!knownAccount(accountId, error)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    se::SmtQueryCashcompactResp* compact = openCompactLocked(accountId, compactId, amount, error);
    if (compact == nullptr) return false;
    compact->m_dInTransitRenewalQty += amount;
    compact->m_nRenewalTerm = term;
    compact->m_dRenewalIntrRate = rate;
    compact->m_strPostponeStatus = "applied";
    result = compactId;
    return true;
}

// Books a partial or full return. After it the open amount is smaller, which limits later returns
// and renewals through openCompactLocked.
bool PaperServiceBook::returnCompact(const std::string& accountId, const std::string& compactId, int amount,
                                     std::string& result, std::string& error) {
    if (!knownAccount(accountId, error)) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    se::SmtQueryCashcompactResp* compact = openCompactLocked(accountId, compactId, amount, error);
    if (compact == nullptr) return false;
    compact->m_dReturnAmount += amount;
    // Returning 600 on a compact of 1000 with 400 already returned closes it. Nothing is open
    // after that, so further returns and renewals are refused.
    if (compact->m_dReturnAmount >= compact->m_dCompacAmount) compact->m_strCompactStatus = "closed";
    result = compactId;
    return true;
}

}  // namespace host
