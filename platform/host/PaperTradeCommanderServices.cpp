// The paper commander's broker services: securities lending, bank queries and transfers and
// option/futures transfers, answered from its service book as the answer mode says.
#include "PaperTradeCommander.h"

#include "utils/Log.h"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <thread>
#include <utility>

namespace se {
namespace {

// Called before the service book is touched, so a request with an empty reply function throws and
// changes nothing. The message names the operation, as in "PaperTradeCommander::bankTransfer: an
// empty function".
template <class F>
void requireAnswer(const F& f, const char* operation) {
    if (!f) throw std::invalid_argument(std::string("PaperTradeCommander::") + operation + ": an empty function");
}

// Gives each record its own shared object, so the reply can keep the records after the local
// vector they were read into is gone.
template <class Record>
std::vector<boost::shared_ptr<Record>> sharedCopies(const std::vector<Record>& records) {
    std::vector<boost::shared_ptr<Record>> copies;
    copies.reserve(records.size());
    for (const auto& record : records) copies.push_back(boost::make_shared<Record>(record));
    return copies;
}

// An answer runs on the commander's thread, which must go on whatever the answer function does.
void answerGuarded(const std::function<void()>& answer) {
    // Both handlers are needed: the second catches thrown values that do not derive from
    // std::exception. Either way the error is logged and goes no further.
    try {
        answer();
    } catch (const std::exception& e) {
        KD_LOG_ERROR(g_KDStdLogger, "PaperTradeCommander: a service answer threw: {0}", e.what());
    } catch (...) {
        KD_LOG_ERROR(g_KDStdLogger, "PaperTradeCommander: a service answer threw");
    }
}

}  // namespace

// Applies to answers started from now on; those already posted keep the delay they were posted
// with. Both values are set under one lock, so answerService never pairs a new mode with an old
// delay.
void PaperTradeCommander::setServiceAnswers(ServiceAnswers answers, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_serviceAnswers = answers;
    m_serviceDelay = delay;
}

// Decides when and where a finished answer is delivered: not at all, at once on the caller's
// thread, or later on the commander's thread. The service book's work is done before this point,
// so the mode affects only the delivery.
void PaperTradeCommander::answerService(std::function<void()> answer) {
    ServiceAnswers answers;
    std::chrono::milliseconds delay;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        answers = m_serviceAnswers;
        delay = m_serviceDelay;
        if (answers == ServiceAnswers::Never) {
            // The answer is stored rather than destroyed, so the reply function and whatever it
            // captured stay alive.
            m_unanswered.push_back(std::move(answer));
            return;
        }
    }
    // Runs after the lock is released, so the reply may call the commander again. The delay is not
    // applied, and an exception from the reply reaches the caller, as answerGuarded is not used on
    // this path.
    if (answers == ServiceAnswers::Inline) return answer();
    m_thread.post([answer = std::move(answer), delay] {
        // The sleep takes place on the commander's thread, so it also holds up the work queued
        // there behind this answer.
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        answerGuarded(answer);
    });
}

// Reads the records at once, on the caller's thread, and delivers them through answerService. A
// delayed answer thus shows the book as it was at the time of the query, not at the time of
// delivery.
template <class Record, class Read>
void PaperTradeCommander::answerRecords(const ServiceRecordsReply<Record>& reply, const char* operation, Read read) {
    requireAnswer(reply, operation);
    std::vector<Record> records;
    std::string error;
    const bool success = read(records, error);
    // Everything is captured by value, because the answer may run long after this method and its
    // locals are gone. The error text is passed on as read left it, even on success.
    answerService([reply, success, error, copies = sharedCopies(records)] { reply(success, error, copies); });
}

// Carries out the request before any answer is arranged. Even in the mode that never answers, the
// service book has already acted, which lets a caller meet a request that took effect without a
// reply.
template <class Act>
void PaperTradeCommander::answerRequest(const ServiceResultReply& reply, const char* operation, Act act) {
    requireAnswer(reply, operation);
    std::string result, error;
    const bool success = act(result, error);
    // On success the error is blanked, so the reply never gets a leftover text beside true; the
    // result text is passed in both cases.
    answerService([reply, success, result, error] { reply(success, success ? std::string() : error, result); });
}

// Same course as answerRequest, for replies that carry no result text: act runs first, then
// success and error are delivered.
template <class Act>
void PaperTradeCommander::answerTransfer(const ServiceTransferReply& reply, const char* operation, Act act) {
    requireAnswer(reply, operation);
    std::string error;
    const bool success = act(error);
    answerService([reply, success, error] { reply(success, success ? std::string() : error); });
}

// The lambda captures by reference, which holds because answerRecords runs it before returning and
// never stores it. The same goes for the lambdas in the methods below.
void PaperTradeCommander::smtQueryQuoter(const std::string& account, const std::string&,
                                         const ServiceRecordsReply<SmtQueryQuoterResp>& reply) {
    answerRecords(reply, "smtQueryQuoter", [&](std::vector<SmtQueryQuoterResp>& out, std::string& error) {
        return m_serviceBook.lendingQuotes(account, out, error);
    });
}

// Negotiated, bid and appointment requests all go to the book's apply and are told apart by the
// text in its second argument. The unnamed parameters, among them the two doubles after applyRate,
// have no effect.
void PaperTradeCommander::smtNegotiateOrder(const std::string& account, const std::string&,
                                            const std::string& srcGroupId, const std::string& code, int date,
                                            int amount, double applyRate, double, double,
                                            const ServiceResultReply& reply) {
    answerRequest(reply, "smtNegotiateOrder", [&](std::string& result, std::string& error) {
        return m_serviceBook.apply(account, "negotiate", srcGroupId, code, date, amount, applyRate, result, error);
    });
}

void PaperTradeCommander::smtBidOrder(const std::string& account, const std::string&, const std::string& srcGroupId,
                                      const std::string& code, int date, int amount, double applyRate,
                                      const ServiceResultReply& reply) {
    answerRequest(reply, "smtBidOrder", [&](std::string& result, std::string& error) {
        return m_serviceBook.apply(account, "bid", srcGroupId, code, date, amount, applyRate, result, error);
    });
}

// An appointment has no source group to name, so an empty text takes its place in apply.
void PaperTradeCommander::smtAppointmentOrder(const std::string& account, const std::string&, const std::string& code,
                                              int date, int amount, double applyRate, const ServiceResultReply& reply) {
    answerRequest(reply, "smtAppointmentOrder", [&](std::string& result, std::string& error) {
        return m_serviceBook.apply(account, "appointment", "", code, date, amount, applyRate, result, error);
    });
}

void PaperTradeCommander::smtBatchAppointmentOrder(const std::string& account, const std::string&,
                                                   const std::vector<boost::shared_ptr<SmtAppointmentReq>>& requests,
                                                   const ServiceResultReply& reply) {
    answerRequest(reply, "smtBatchAppointmentOrder", [&](std::string& result, std::string& error) {
        std::vector<SmtAppointmentReq> appointments;
        // Null entries are skipped and the rest are copied by value: a list of two requests with a
        // null between them reaches the book as two. If all are null, the book gets an empty
        // batch.
        for (const auto& request : requests)
            if (request) appointments.push_back(*request);
        return m_serviceBook.applyBatch(account, appointments, result, error);
    });
}

void PaperTradeCommander::smtAppointmentCancel(const std::string& account, const std::string&,
                                               const std::string& applyId, const ServiceResultReply& reply) {
    answerRequest(reply, "smtAppointmentCancel", [&](std::string& result, std::string& error) {
        return m_serviceBook.cancelAppointment(account, applyId, result, error);
    });
}

// Works on a whole batch by its batch number, where smtAppointmentCancel takes the id of a single
// application.
void PaperTradeCommander::smtBatchAppointmentCancel(const std::string& account, const std::string&,
                                                    const std::string& batchNo, const ServiceResultReply& reply) {
    answerRequest(reply, "smtBatchAppointmentCancel", [&](std::string& result, std::string& error) {
        return m_serviceBook.cancelBatch(account, batchNo, result, error);
    });
}

void PaperTradeCommander::smtQueryApply(const std::string& account, const std::string&,
                                        const ServiceRecordsReply<SmtQueryApplyResp>& reply) {
    answerRecords(reply, "smtQueryApply", [&](std::vector<SmtQueryApplyResp>& out, std::string& error) {
        return m_serviceBook.applications(account, out, error);
    });
}

void PaperTradeCommander::smtQueryCashCompact(const std::string& account, const std::string&,
                                              const ServiceRecordsReply<SmtQueryCashcompactResp>& reply) {
    answerRecords(reply, "smtQueryCashCompact", [&](std::vector<SmtQueryCashcompactResp>& out, std::string& error) {
        return m_serviceBook.compacts(account, out, error);
    });
}

// The compact is identified to the book by cashcompactId alone; the unnamed text after it is
// ignored.
void PaperTradeCommander::smtCompactRenewalApply(const std::string& account, const std::string&,
                                                 const std::string& cashcompactId, const std::string&, int term,
                                                 int amount, double rate, const ServiceResultReply& reply) {
    answerRequest(reply, "smtCompactRenewalApply", [&](std::string& result, std::string& error) {
        return m_serviceBook.renewCompact(account, cashcompactId, term, amount, rate, result, error);
    });
}

// Passes only the compact's id and the amount to the book; both unnamed texts between them are
// ignored.
void PaperTradeCommander::smtReturnApply(const std::string& account, const std::string&,
                                         const std::string& cashcompactId, const std::string&, const std::string&,
                                         int amount, const ServiceResultReply& reply) {
    answerRequest(reply, "smtReturnApply", [&](std::string& result, std::string& error) {
        return m_serviceBook.returnCompact(account, cashcompactId, amount, result, error);
    });
}

void PaperTradeCommander::queryBankInfo(const std::string& account, const std::string& moneyType,
                                        const ServiceRecordsReply<StockQueryTransferBanksResp>& reply) {
    answerRecords(reply, "queryBankInfo", [&](std::vector<StockQueryTransferBanksResp>& out, std::string& error) {
        return m_serviceBook.bankAccounts(account, moneyType, out, error);
    });
}

// The unnamed text between the bank account and the money type does not reach the book, so its
// value cannot affect the answer.
void PaperTradeCommander::queryBankAmount(const std::string& account, const std::string& bankNo,
                                          const std::string& bankAccount, const std::string&,
                                          const std::string& moneyType,
                                          const ServiceRecordsReply<StockQueryBankAmountResp>& reply) {
    answerRecords(reply, "queryBankAmount", [&](std::vector<StockQueryBankAmountResp>& out, std::string& error) {
        return m_serviceBook.bankBalance(account, bankNo, bankAccount, moneyType, out, error);
    });
}

// The two dates go to the book as the texts they came in, with no check or conversion on the way.
void PaperTradeCommander::queryBankTransferStream(const std::string& account, const std::string& startDate,
                                                  const std::string& endDate, const std::string& bankNo,
                                                  const std::string& bankAccount, const std::string& moneyType,
                                                  const ServiceRecordsReply<StockQueryTransferSerialResp>& reply) {
    answerRecords(reply, "queryBankTransferStream",
                  [&](std::vector<StockQueryTransferSerialResp>& out, std::string& error) {
                      return m_serviceBook.transferRecords(account, startDate, endDate, bankNo, bankAccount, moneyType,
                                                           out, error);
                  });
}

// The two unnamed texts are ignored, so the book decides on the transfer without them. The outcome
// goes back as success and error only, with no transfer id.
void PaperTradeCommander::bankTransfer(const std::string& account, const std::string& bankNo, int transferType,
                                       const std::string& bankAccount, const std::string&, double amount,
                                       const std::string&, const std::string& moneyType,
                                       const ServiceTransferReply& reply) {
    answerTransfer(reply, "bankTransfer", [&](std::string& error) {
        return m_serviceBook.bankTransfer(account, bankNo, transferType, bankAccount, amount, moneyType, error);
    });
}

// Names two accounts, and transferType is left for the book's fundTransfer to interpret. As with
// the other transfers, any movement in the book happens before the reply is delivered.
void PaperTradeCommander::ctpInternalTransfer(const std::string& optionAccount, const std::string& futureAccount,
                                              int transferType, double amount, const ServiceTransferReply& reply) {
    answerTransfer(reply, "ctpInternalTransfer", [&](std::string& error) {
        return m_serviceBook.fundTransfer(optionAccount, futureAccount, transferType, amount, error);
    });
}

}  // namespace se
