// The paper broker's service book (bank, fund transfers, securities lending) over the simulated
// counter, and how the paper commander delivers its answers.
#include "PaperServiceBook.h"
#include "PaperTradeCommander.h"

#include "utils/ThreadName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using Answers = se::PaperTradeCommander::ServiceAnswers;

// Starts each test from the same state, since gtest builds a new fixture for each one: account A
// with 500 and two bound bank accounts, B1 holding 2000 CNY and B2 holding 10 USD, and account F
// with 100. The sums expected in the tests are worked out from these figures, so a change here
// shifts them.
struct ServiceBook : ::testing::Test {
    ServiceBook() {
        counter->addAccount({"A", "", 500.0, {}});
        counter->addAccount({"F", "", 100.0, {}});
        book.bindBankAccount("A", {"B1", "6222", "Paper Bank", "CNY", 2000.0});
        book.bindBankAccount("A", {"B2", "6333", "Dollar Bank", "USD", 10.0});
        // A fixed clock makes the stamps on transfer records predictable; the date filters and the
        // 93015 checked later depend on it.
        book.setClock([](int& date, int& time) {
            date = 20261227;
            time = 93015;
        });
    }
    // Gives -1 when the counter has no such account, so a failed lookup cannot pass for one of the
    // expected balances, which are 0 or more.
    double funds(const std::string& id) const {
        host::CounterAccount account;
        return counter->account(id, account) ? account.funds : -1;
    }

    // Must stay declared above the book: members are initialised in declaration order, and the
    // book is built from this pointer. Both then share one counter, which is how a transfer made
    // by the book shows up in funds().
    std::shared_ptr<host::BrokerCounter> counter = std::make_shared<host::BrokerCounter>();
    host::PaperServiceBook book{counter};
};

TEST_F(ServiceBook, BankTransfersMoveMoneyBetweenBankAndCounterOrAreRefused) {
    // The rows run in order on one book, so funds and bank are running totals, and a refused row
    // repeats the figures of the row before it.
    struct Case {
        const char* account;
        const char* bankNo;
        int type;
        double amount;
        const char* moneyType;
        const char* error;  // empty: made
        double funds;       // of A afterwards
        double bank;        // of B1 afterwards
    };
    // Type 501 moves money from bank to counter and 502 moves it back. The first row takes 1000:
    // funds go from 500 to 1500, the bank from 2000 to 1000. That is why 1000.5 is then too much
    // for the bank and 1500.5 too much for the counter. Taking 200 back gives 1300 and 1200, and
    // the rows after it change nothing. An empty money type gets as far as the balance check,
    // while USD does not match B1.
    const std::vector<Case> cases = {
        {"A", "B1", 501, 1000.0, "CNY", "", 1500.0, 1000.0},
        {"A", "B1", 501, 1000.5, "", "not enough bank balance", 1500.0, 1000.0},
        {"A", "B1", 502, 1500.5, "CNY", "not enough funds", 1500.0, 1000.0},
        {"A", "B1", 502, 200.0, "CNY", "", 1300.0, 1200.0},
        {"A", "B1", 501, 0.0, "CNY", "the amount must be above 0", 1300.0, 1200.0},
        {"A", "B1", 501, -5.0, "CNY", "the amount must be above 0", 1300.0, 1200.0},
        {"A", "B9", 501, 1.0, "CNY", "bank account not bound", 1300.0, 1200.0},
        {"A", "B1", 501, 1.0, "USD", "bank account not bound", 1300.0, 1200.0},
        {"X", "B1", 501, 1.0, "CNY", "account not found", 1300.0, 1200.0},
        {"A", "B1", 503, 1.0, "CNY", "unknown transfer type", 1300.0, 1200.0},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(book.bankTransfer(c.account, c.bankNo, c.type, "6222", c.amount, c.moneyType, error), !*c.error)
            << c.amount;
        EXPECT_EQ(error, c.error) << c.amount;
        EXPECT_DOUBLE_EQ(funds("A"), c.funds) << c.amount;
        std::vector<se::StockQueryBankAmountResp> balance;
        ASSERT_TRUE(book.bankBalance("A", "B1", "6222", "", balance, error));
        ASSERT_EQ(balance.size(), 1u);
        EXPECT_DOUBLE_EQ(balance[0].m_dBalance, c.bank) << c.amount;
    }
    // Two transfers made, two records, in the order made.
    std::vector<se::StockQueryTransferSerialResp> records;
    std::string error;
    // The eight refused rows leave no record. The first date equals the clock's date, and that day
    // is still included.
    ASSERT_TRUE(book.transferRecords("A", "20261227", "", "", "", "", records, error));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_strTransferDirection, "in");
    EXPECT_EQ(records[1].m_strTransferDirection, "out");
    EXPECT_DOUBLE_EQ(records[1].m_dBalance, 200.0);
    EXPECT_EQ(records[1].m_nTime, 93015);
    EXPECT_EQ(records[1].m_strBankName, "Paper Bank");
    records.clear();
    // A second date one day before the clock's leaves out both records. The call still succeeds:
    // an empty result is not an error.
    ASSERT_TRUE(book.transferRecords("A", "", "20261226", "", "", "", records, error));
    EXPECT_TRUE(records.empty());
    std::vector<se::StockQueryTransferBanksResp> banks;
    ASSERT_TRUE(book.bankAccounts("A", "USD", banks, error));
    ASSERT_EQ(banks.size(), 1u);
    EXPECT_EQ(banks[0].m_strBankNo, "B2");
    EXPECT_FALSE(book.bankAccounts("X", "", banks, error));
}

TEST_F(ServiceBook, FundTransfersMoveMoneyBetweenTwoCounterAccounts) {
    std::string error;
    // Type 515 moves money from the first account to the second and 516 the other way: 200 makes
    // it 300 and 300, then 300 back makes it 600 and 0. The next 516 of 0.01 is refused because F,
    // the paying side, is empty.
    EXPECT_TRUE(book.fundTransfer("A", "F", 515, 200.0, error));
    EXPECT_TRUE(book.fundTransfer("A", "F", 516, 300.0, error));
    EXPECT_DOUBLE_EQ(funds("A"), 600.0);
    EXPECT_DOUBLE_EQ(funds("F"), 0.0);
    EXPECT_FALSE(book.fundTransfer("A", "F", 516, 0.01, error));
    EXPECT_EQ(error, "not enough funds");
    EXPECT_FALSE(book.fundTransfer("A", "Z", 515, 1.0, error));
    EXPECT_EQ(error, "account not found");
    EXPECT_FALSE(book.fundTransfer("A", "F", 515, 0.0, error));
    EXPECT_EQ(error, "the amount must be above 0");
    EXPECT_DOUBLE_EQ(funds("A"), 600.0);
}

TEST_F(ServiceBook, LendingApplicationsAndCompactsChangeByTheirRequests) {
    se::SmtQueryQuoterResp quote;
    quote.m_strCode = "600000";
    quote.m_strCodeName = "PF Bank";
    quote.m_strExchangeType = "1";
    book.setLendingQuotes("A", {quote});
    se::SmtQueryCashcompactResp compact;
    compact.m_strCashcompactId = "C1";
    compact.m_dCompacAmount = 1000;
    book.setCompacts("A", {compact});
    std::string result, error;
    ASSERT_TRUE(book.apply("A", "negotiate", "g", "600000", 7, 100, 0.05, result, error));
    // Each call overwrites result, so the application's number is copied before the next one; the
    // cancellations below need it.
    const std::string negotiated = result;
    ASSERT_TRUE(book.apply("A", "appointment", "", "600036", 3, 200, 0.1, result, error));
    const std::string appointed = result;
    // Refused applications leave nothing behind: this one and the empty batch below are missing
    // from the four counted later, which are one negotiated, one appointment and two from the
    // batch.
    EXPECT_FALSE(book.apply("A", "bid", "g", "600000", 7, 0, 0.05, result, error));
    EXPECT_EQ(error, "the amount must be above 0");
    ASSERT_TRUE(book.applyBatch("A", {{"600000", 1, 100, 0.1}, {"600036", 2, 200, 0.2}}, result, error));
    const std::string batch = result;
    EXPECT_FALSE(book.applyBatch("A", {}, result, error));
    // A negotiated application is no appointment; a cancelled one cannot be cancelled again.
    EXPECT_FALSE(book.cancelAppointment("A", negotiated, result, error));
    EXPECT_EQ(error, "application not found");
    EXPECT_TRUE(book.cancelAppointment("A", appointed, result, error));
    EXPECT_FALSE(book.cancelAppointment("A", appointed, result, error));
    EXPECT_TRUE(book.cancelBatch("A", batch, result, error));
    EXPECT_EQ(result, batch);
    EXPECT_FALSE(book.cancelBatch("A", batch, result, error));
    std::vector<se::SmtQueryApplyResp> applications;
    ASSERT_TRUE(book.applications("A", applications, error));
    ASSERT_EQ(applications.size(), 4u);
    EXPECT_EQ(applications[0].m_strCodeName, "PF Bank");  // from the quote
    EXPECT_DOUBLE_EQ(applications[0].m_dEntrustAmount, 100);
    EXPECT_EQ(applications[0].m_strApplyStatus, "reported");
    // Index 1 is the appointment, and 2 and 3 are the batch's two entries, so cancelling by batch
    // number reaches both of them.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(applications[i].m_strApplyStatus, "cancelled") << i;
    EXPECT_EQ(applications[3].m_strBatchNo, batch);

    struct Case {
        bool renewal;
        const char* compactId;
        int amount;
        const char* error;
    };
    // The steps share compact C1, whose amount is 1000. Renewing 400 does not lower what can be
    // returned: 1001 is refused, 600 leaves 400 open, 400 leaves 0, and then even 1 is too much.
    // The final renewal of 0 is refused for its amount although the compact is closed by then.
    for (const Case& c : {Case{true, "C1", 400, ""}, Case{true, "C9", 1, "compact not found"},
                          Case{false, "C1", 1001, "the amount is above the compact's open amount"},
                          Case{false, "C1", 600, ""}, Case{false, "C1", 400, ""},
                          Case{false, "C1", 1, "the amount is above the compact's open amount"},
                          Case{true, "C1", 0, "the amount must be above 0"}}) {
        error.clear();
        const bool made = c.renewal ? book.renewCompact("A", c.compactId, 30, c.amount, 0.06, result, error)
                                    : book.returnCompact("A", c.compactId, c.amount, result, error);
        EXPECT_EQ(made, !*c.error) << c.compactId << " " << c.amount;
        EXPECT_EQ(error, c.error) << c.compactId << " " << c.amount;
    }
    std::vector<se::SmtQueryCashcompactResp> compacts;
    ASSERT_TRUE(book.compacts("A", compacts, error));
    ASSERT_EQ(compacts.size(), 1u);
    EXPECT_DOUBLE_EQ(compacts[0].m_dInTransitRenewalQty, 400);
    EXPECT_EQ(compacts[0].m_nRenewalTerm, 30);
    EXPECT_DOUBLE_EQ(compacts[0].m_dReturnAmount, 1000);
    EXPECT_EQ(compacts[0].m_strCompactStatus, "closed");
    EXPECT_FALSE(book.compacts("X", compacts, error));
    EXPECT_EQ(error, "account not found");
}

// Where and when the commander delivers a service answer.
TEST(PaperTradeCommanderServices, AnswersInlineOnItsThreadLateOrNever) {
    const auto counter = std::make_shared<host::BrokerCounter>();
    counter->addAccount({"A", "", 0.0, {}});
    se::PaperTradeCommander commander(counter);
    const std::string caller = utils::getThreadName();
    std::vector<std::string> threads;  // written by the answers, read after they were delivered
    const auto answer = [&threads](bool, const std::string& error) { threads.push_back(utils::getThreadName() + " " + error); };

    commander.setServiceAnswers(Answers::Inline);
    commander.ctpInternalTransfer("A", "A", 515, 0.0, answer);
    ASSERT_EQ(threads.size(), 1u);  // inside the call
    EXPECT_EQ(threads[0], caller + " the amount must be above 0");

    commander.setServiceAnswers(Answers::OwnThread);
    // Account B was never added, so this gets past the amount check and fails on the account,
    // giving an error that differs from the inline case.
    commander.ctpInternalTransfer("A", "B", 515, 1.0, answer);
    commander.waitUntilDelivered();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[1], "host_trade account not found");

    commander.setServiceAnswers(Answers::Late, std::chrono::milliseconds(300));
    // Taken before the call, so the elapsed time covers the whole delay. Just the lower bound is
    // checked, since a busy machine may deliver later.
    const auto start = std::chrono::steady_clock::now();
    commander.ctpInternalTransfer("A", "B", 515, 1.0, answer);
    commander.waitUntilDelivered();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(threads.size(), 3u);

    commander.setServiceAnswers(Answers::Never);
    commander.ctpInternalTransfer("A", "B", 515, 1.0, answer);
    // The wait must return although the answer is withheld.
    commander.waitUntilDelivered();
    EXPECT_EQ(threads.size(), 3u);
    // An empty answer function is rejected at the call itself, even in the mode that delivers no
    // answer.
    EXPECT_THROW(commander.bankTransfer("A", "B1", 501, "6222", "", 1.0, "", "", {}), std::invalid_argument);
}

}  // namespace
