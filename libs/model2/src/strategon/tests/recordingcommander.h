/*
 * Stands in for the order channel and the broker services: each order, cancel, task change and
 * service call is written down in a public list, and the answer comes from public fields that the
 * test fills beforehand. Orders become SentOrder values, while service calls become one line of
 * text built by callLine from the callValue overloads. Account queries copy held records into the
 * caller's map and leave no trace in the lists. Service replies run inside the call itself, so
 * their effects are there when the call returns. A test sets the held records and answers first,
 * lets the engine run, then compares the lists.
 */
#pragma once
// The trade commander the engine tests share: a back-test object (so it can stand for a back test
// too) that records the order calls it receives. Calls from one thread at a time.
#include "motorlib/BackTest.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// One call the host's order channel received.
struct SentOrder {
    std::string kind;  // the order kind the engine names
    // For an order sent through placeOrder this holds the order key.
    std::string accountID;
    std::string code;
    // placeOrder puts its order parameter here; a smart-algorithm order leaves it empty.
    std::string extraText;
    // Only passOrder sets this; the other two order calls record 0.
    int64_t extraId;
    std::string extraParam;  // JSON
    std::string algoName;    // smart-algorithm orders
    // Every field counts, so a test can compare a whole vector of orders with the expected one in
    // a single check.
    bool operator==(const SentOrder& o) const {
        return kind == o.kind && accountID == o.accountID && code == o.code && extraText == o.extraText &&
               extraId == o.extraId && extraParam == o.extraParam && algoName == o.algoName;
    }
};

// GoogleTest prints values through this operator when a comparison fails. The quotes round
// extraText make an empty one visible.
inline std::ostream& operator<<(std::ostream& out, const SentOrder& o) {
    return out << o.kind << " " << o.accountID << " " << o.code << " '" << o.extraText << "' " << o.extraId << " "
               << o.extraParam << " " << o.algoName;
}

// The values of a recorded service call: texts as they are, a double with ".0" when it is whole.
inline std::string callValue(const std::string& text) { return text; }
inline std::string callValue(int value) { return std::to_string(value); }
// Keeps doubles and ints apart in the recorded line: 100 as an int stays "100", while the double
// 100.0 prints as "100" and gains ".0". 0.05 is left as it is, and so is 1e+20, because of its
// exponent.
inline std::string callValue(double value) {
    char text[32];
    // Fifteen significant digits hide binary rounding noise, so 0.1 shows as 0.1. The longest such
    // text, with sign and exponent, fits well inside 32 characters.
    std::snprintf(text, sizeof text, "%.15g", value);
    const std::string shown = text;
    // The finite test comes first because "inf" contains neither a point nor an "e" and would
    // otherwise turn into "inf.0".
    return std::isfinite(value) && shown.find_first_of(".e") == std::string::npos ? shown + ".0" : shown;
}
// Joins a batch into one value, such as "[A 7 100 0.05; B 14 200 0.1]"; an empty batch gives "[]".
// The requests are dereferenced, so none may be null.
inline std::string callValue(const std::vector<boost::shared_ptr<se::SmtAppointmentReq>>& requests) {
    std::string text = "[";
    // A length above 1 means an entry already follows the opening bracket, so the separator is
    // due.
    for (const auto& r : requests)
        text += (text.size() > 1 ? "; " : "") + r->m_strOrderCode + " " + callValue(r->m_nDate) + " " +
                callValue(r->m_nAmount) + " " + callValue(r->m_dApplyRate);
    return text + "]";
}
// "operation(value, value, ...)".
template <class... Values>
std::string callLine(const char* operation, const Values&... values) {
    // The comma fold runs from left to right, so the values appear in argument order. For example,
    // callLine("smtBidOrder", "acc", 7, 5.0) gives "smtBidOrder(acc, 7, 5.0)".
    std::string line;
    ((line += (line.empty() ? "" : ", ") + callValue(values)), ...);
    return std::string(operation) + "(" + line + ")";
}

// Nothing is passed on to the base class or matched as a trade: an override notes the call and
// returns the prepared answer. The lists grow for the life of the object, so a test that shares
// one has to allow for earlier entries.
class RecordingCommander : public se::BackTest {
public:
    // The base gets a parameter object of its own with default values, since no test here runs a
    // real back test through it.
    RecordingCommander() : se::BackTest(std::make_shared<se::BackTestParam>()) {}
    // This call has no account or extra id of its own, so the order key takes the accountID place
    // and the order parameter the extraText place. Expected values must be written that way round.
    int placeOrder(int, int, const std::string& orderCode, const std::string& orderParam, const std::string& orderKey,
                   const std::string& kind) override {
        sent.push_back({kind, orderKey, orderCode, orderParam, 0, "", ""});
        return 0;
    }
    // The unnamed arguments, among them both doubles, are not recorded, so comparing SentOrder
    // values says nothing about them.
    int passOrder(int, int, const std::string& accountID, const std::string& orderCode, int, double, double,
                  const std::string& kind, const std::string&, const std::string& extraText, int64_t extraId,
                  const bson::BSONObj& extraParam) override {
        sent.push_back({kind, accountID, orderCode, extraText, extraId, extraParam.jsonString(), ""});
        return 0;
    }
    // Records the algorithm name in the common list. smartParam is dereferenced, so it must not be
    // null.
    int smartAlgoPassOrder(int, int, const std::string& accountID, const std::string& orderCode, int, double, double,
                           const std::string& kind, const std::string&, boost::shared_ptr<se::CSmartAlgoParam> smartParam,
                           const bson::BSONObj& extraParam) override {
        sent.push_back({kind, accountID, orderCode, "", 0, extraParam.jsonString(), smartParam->m_strAlgoName});
        // The pointer is shared, not the object copied, so a test can look at the remaining fields
        // after the engine has let go of them.
        lastSmartParam = smartParam;
        return 0;
    }
    bool cancel(const std::string& accountID, const std::string& accountType, const std::string& orderId) override {
        // Noted before the answer is given, so a refused cancel shows up in the list as well.
        cancels.push_back(accountID + " " + accountType + " " + orderId);
        return cancelAnswer;
    }
    bool changeTaskStatus(const std::string& accountID, const std::string& accountType, int taskNo, int groupNo,
                          int operateType) override {
        taskChanges.push_back(accountID + " " + accountType + " task " + std::to_string(taskNo) + " group " +
                              std::to_string(groupNo) + " op " + std::to_string(operateType));
        // The refused change is already recorded above. This lets one call in a series fail while
        // the rest succeed.
        return taskNo != refusedTaskNo;
    }
    // The account queries answer with the held records, whatever the account.
    template <class Record>
    using Held = std::map<std::string, boost::shared_ptr<Record>>;
    // Account and type are neither checked nor recorded, so two accounts queried in turn see the
    // same records.
    bool getAccountDetail(const std::string&, const std::string&, Held<se::CAccountDetail>& out) override {
        return answer(heldAccounts, out);
    }
    bool getPositionDetail(const std::string&, const std::string&, Held<se::CPositionDetail>& out) override {
        return answer(heldPositions, out);
    }
    bool getOrderDetail(const std::string&, const std::string&, Held<se::COrderDetail>& out) override {
        return answer(heldOrders, out);
    }
    bool getDealDetail(const std::string&, const std::string&, Held<se::CDealDetail>& out) override {
        return answer(heldDeals, out);
    }
    bool getTaskDetail(const std::string&, const std::string&, Held<se::CTaskDetail>& out) override {
        return answer(heldTasks, out);
    }
    bool getPositionStatistics(const std::string&, const std::string&,
                               Held<se::CFuturePositionStatics>& out) override {
        return answer(heldStatistics, out);
    }
    // Baskets: each stored one is kept in storedBaskets; getBasket answers heldBasket for any name.
    bool setBasket(const se::CBasketSetting& basket) override {
        // A copy is kept even when basketAnswer is false, so a test can see what was offered in a
        // refused store.
        storedBaskets.push_back(basket);
        return basketAnswer;
    }
    bool getBasket(const std::string& name, se::CBasketSetting& basket) override {
        askedBaskets.push_back(name);
        // The answer is a copy and the call succeeds for every name, so an unknown basket cannot
        // be played with it; askedBaskets tells which name was wanted.
        basket = heldBasket;
        return true;
    }
    void getHKDCNYRate(const std::string& accountID, const std::string& accountType,
                       std::map<std::string, double>& rates) override {
        askedRates.push_back(accountID + " " + accountType);
        // Map insertion does not overwrite: a rate the caller already holds under the same key
        // stays.
        rates.insert(heldRates.begin(), heldRates.end());
    }
    bool querySwapStrategy(const std::string&,
                           std::vector<boost::shared_ptr<se::SwapQueryStrategyResp>>& strategies) override {
        // Appends after whatever the caller's list already holds, and does so even when swapAnswer
        // is false.
        strategies.insert(strategies.end(), heldSwapStrategies.begin(), heldSwapStrategies.end());
        return swapAnswer;
    }
    // Files the held white list, and a partial one with a false answer when whitelistAnswer is off.
    bool getDMAWhitelistInfo(const std::string& accountID, const std::string& accountType,
                             std::map<std::string, boost::shared_ptr<se::DMAWhitelistInfo>>& out) override {
        askedWhitelists.push_back(accountID + " " + accountType);
        // Filled before the answer is looked at, so a caller that ignores false would work with
        // these partial entries.
        out.insert(heldWhitelist.begin(), heldWhitelist.end());
        return whitelistAnswer;
    }

    // The broker services record their call (callLine) and answer at once: success with the held
    // records (quotes, applications, compacts; null ones too) or the result text "done".
    template <class Record>
    using Reply = ServiceRecordsReply<Record>;
    void smtQueryQuoter(const std::string& a, const std::string& t, const Reply<se::SmtQueryQuoterResp>& reply) override {
        // Recorded before the reply runs, as in each service below. If the reply starts another
        // call, that one comes later in the list.
        serviceCalls.push_back(callLine("smtQueryQuoter", a, t));
        // Runs on the caller's thread before this call returns, so a reply must not wait for
        // anything the caller does afterwards.
        reply(true, "", heldQuotes);
    }
    void smtNegotiateOrder(const std::string& a, const std::string& t, const std::string& g, const std::string& c,
                           int date, int amount, double rate, double subFareRate, double fineRate,
                           const ServiceResultReply& reply) override {
        // Int and double arguments stay distinguishable in the line: an amount of 100 shows as
        // "100" and a rate of 5.0 as "5.0".
        serviceCalls.push_back(callLine("smtNegotiateOrder", a, t, g, c, date, amount, rate, subFareRate, fineRate));
        reply(true, "", "done");
    }
    void smtBidOrder(const std::string& a, const std::string& t, const std::string& g, const std::string& c, int date,
                     int amount, double rate, const ServiceResultReply& reply) override {
        serviceCalls.push_back(callLine("smtBidOrder", a, t, g, c, date, amount, rate));
        reply(true, "", "done");
    }
    void smtAppointmentOrder(const std::string& a, const std::string& t, const std::string& c, int date, int amount,
                             double rate, const ServiceResultReply& reply) override {
        // One text fewer than smtBidOrder records, so the date is the fourth value here and the
        // fifth there.
        serviceCalls.push_back(callLine("smtAppointmentOrder", a, t, c, date, amount, rate));
        reply(true, "", "done");
    }
    void smtBatchAppointmentOrder(const std::string& a, const std::string& t,
                                  const std::vector<boost::shared_ptr<se::SmtAppointmentReq>>& requests,
                                  const ServiceResultReply& reply) override {
        // The whole batch makes one entry, with the requests in brackets as its last value, so a
        // batch of three adds one call and not three.
        serviceCalls.push_back(callLine("smtBatchAppointmentOrder", a, t, requests));
        reply(true, "", "done");
    }
    void smtAppointmentCancel(const std::string& a, const std::string& t, const std::string& id,
                              const ServiceResultReply& reply) override {
        serviceCalls.push_back(callLine("smtAppointmentCancel", a, t, id));
        reply(true, "", "done");
    }
    void smtBatchAppointmentCancel(const std::string& a, const std::string& t, const std::string& id,
                                   const ServiceResultReply& reply) override {
        // The ids arrive as a single text and are recorded unsplit. Just the operation name sets
        // this line apart from a single cancel.
        serviceCalls.push_back(callLine("smtBatchAppointmentCancel", a, t, id));
        reply(true, "", "done");
    }
    void smtQueryApply(const std::string& a, const std::string& t, const Reply<se::SmtQueryApplyResp>& reply) override {
        serviceCalls.push_back(callLine("smtQueryApply", a, t));
        reply(true, "", heldApplications);
    }
    void smtQueryCashCompact(const std::string& a, const std::string& t,
                             const Reply<se::SmtQueryCashcompactResp>& reply) override {
        serviceCalls.push_back(callLine("smtQueryCashCompact", a, t));
        reply(true, "", heldCompacts);
    }
    void smtCompactRenewalApply(const std::string& a, const std::string& t, const std::string& x, const std::string& y,
                                int term, int amount, double rate, const ServiceResultReply& reply) override {
        // The two ints stand next to each other, term before amount; only their position in the
        // line tells them apart.
        serviceCalls.push_back(callLine("smtCompactRenewalApply", a, t, x, y, term, amount, rate));
        reply(true, "", "done");
    }
    void smtReturnApply(const std::string& a, const std::string& t, const std::string& x, const std::string& y,
                        const std::string& z, int amount, const ServiceResultReply& reply) override {
        serviceCalls.push_back(callLine("smtReturnApply", a, t, x, y, z, amount));
        reply(true, "", "done");
    }
    void queryBankInfo(const std::string& a, const std::string& b,
                       const Reply<se::StockQueryTransferBanksResp>& reply) override {
        serviceCalls.push_back(callLine("queryBankInfo", a, b));
        // The bank queries have no held records: they report success with an empty list, so a test
        // of them checks the call line and the handling of nothing found.
        reply(true, "", {});
    }
    void queryBankAmount(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                         const std::string& e, const Reply<se::StockQueryBankAmountResp>& reply) override {
        serviceCalls.push_back(callLine("queryBankAmount", a, b, c, d, e));
        reply(true, "", {});
    }
    void queryBankTransferStream(const std::string& a, const std::string& b, const std::string& c,
                                 const std::string& d, const std::string& e, const std::string& f,
                                 const Reply<se::StockQueryTransferSerialResp>& reply) override {
        serviceCalls.push_back(callLine("queryBankTransferStream", a, b, c, d, e, f));
        reply(true, "", {});
    }
    void bankTransfer(const std::string& a, const std::string& b, int type, const std::string& c, const std::string& d,
                      double amount, const std::string& e, const std::string& f,
                      const ServiceTransferReply& reply) override {
        serviceCalls.push_back(callLine("bankTransfer", a, b, type, c, d, amount, e, f));
        // A transfer reply carries no result text, so unlike the other services there is no "done"
        // to pass on.
        reply(true, "");
    }
    void ctpInternalTransfer(const std::string& a, const std::string& b, int type, double amount,
                             const ServiceTransferReply& reply) override {
        serviceCalls.push_back(callLine("ctpInternalTransfer", a, b, type, amount));
        reply(true, "");
    }

    // One list for all services, in call order, so a test can check the sequence across different
    // operations.
    std::vector<std::string> serviceCalls;
    // May contain null entries, to see how the engine treats them.
    std::vector<boost::shared_ptr<se::SmtQueryQuoterResp>> heldQuotes;
    std::vector<boost::shared_ptr<se::SmtQueryApplyResp>> heldApplications;
    std::vector<boost::shared_ptr<se::SmtQueryCashcompactResp>> heldCompacts;

    // Shared by the three order calls, in the order they came.
    std::vector<SentOrder> sent;
    // Null until the first smart-algorithm order; each later one replaces it.
    boost::shared_ptr<se::CSmartAlgoParam> lastSmartParam;
    std::vector<std::string> cancels;      // "<account> <type> <order id>"
    bool cancelAnswer = true;
    std::vector<std::string> taskChanges;  // "<account> <type> task <no> group <group> op <code>"
    // The default refuses no task but one numbered -1.
    int refusedTaskNo = -1;                // changeTaskStatus refuses the task of this number
    Held<se::CAccountDetail> heldAccounts;
    Held<se::CPositionDetail> heldPositions;
    Held<se::COrderDetail> heldOrders;
    Held<se::CDealDetail> heldDeals;
    Held<se::CTaskDetail> heldTasks;
    Held<se::CFuturePositionStatics> heldStatistics;
    std::vector<se::CBasketSetting> storedBaskets;
    // Sets just the return value of setBasket; the basket is stored either way.
    bool basketAnswer = true;
    std::vector<std::string> askedBaskets;
    se::CBasketSetting heldBasket;
    std::vector<std::string> askedRates;  // "<account> <type>"
    std::map<std::string, double> heldRates;
    std::vector<boost::shared_ptr<se::SwapQueryStrategyResp>> heldSwapStrategies;
    bool swapAnswer = true;
    std::vector<std::string> askedWhitelists;  // "<account> <type>"
    std::map<std::string, boost::shared_ptr<se::DMAWhitelistInfo>> heldWhitelist;
    bool whitelistAnswer = true;

private:
    template <class Record>
    static bool answer(const Held<Record>& held, Held<Record>& out) {
        // Adds to the caller's map without replacing: a key already present keeps its record. With
        // nothing held the query still succeeds and adds nothing.
        out.insert(held.begin(), held.end());
        return true;
    }
};
