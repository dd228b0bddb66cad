/*
 * Defines seven plain records through macro lists, so that a record's members and its script keys
 * come from one place. Each list applies a macro F to its fields in turn. The structs below expand
 * the lists into data members, and code that needs the keys can expand the same list with its own
 * F. A field added to a list therefore reaches every expansion, but it also changes the struct's
 * layout, so all code using the record must be rebuilt together. The records hold values only and
 * do not point to one another.
 */
#pragma once
// The request and reply records of the host's broker services: securities-lending quotes,
// appointments, applications and cash compacts, and the bank side of an account (bound bank
// accounts, bank balances, transfer records). Each record's fields are listed once, in their
// declared order, as F(type, member, key): key is the name under which the strategy engine hands
// the field to scripts.
#include <string>

// A list is one logical line joined by backslashes. A // comment inside it would swallow the
// fields after it, and a field appended at the end needs a backslash on the line before. A type
// with a bare comma, such as std::map<int, int>, would be split into two macro arguments. Codes
// and group identifiers are strings, which keeps leading zeros: "000001" held as an int would
// become 1.
#define SE_SMT_QUERY_QUOTER_RESP_FIELDS(F)              \
    F(std::string, m_strFinType, "finType")             \
    F(std::string, m_strStockType, "stockType")         \
    F(int, m_nDate, "date")                             \
    F(std::string, m_strCode, "code")                   \
    F(std::string, m_strCodeName, "codeName")           \
    F(std::string, m_strExchangeType, "exchangeType")   \
    F(double, m_dFsmpOccupedRate, "fsmpOccupedRate")    \
    F(double, m_dFineRate, "fineRate")                  \
    F(double, m_dFsmpreendRate, "fsmpreendRate")        \
    F(double, m_dUsedRate, "usedRate")                  \
    F(double, m_dUnUsedRate, "unUusedRate")             \
    F(int, m_nInitDate, "initDate")                     \
    F(int, m_nEndDate, "endDate")                       \
    F(double, m_dEnableSloAmountT0, "enableSloAmountT0") \
    F(double, m_dEnableSloAmountT3, "enableSloAmountT3") \
    F(std::string, m_strSrcGroupId, "srcGroupId")       \
    F(std::string, m_strApplyMode, "applyMode")         \
    F(int, m_nLowDate, "lowDate")                       \
    F(std::string, m_strSlphqStatus, "slphqStatus")

// The field names differ from those of a quote: the security is m_strOrderCode here and m_strCode
// there, so copying between the two cannot pair fields by name alone. m_nAmount is an int, while
// the quote's amounts are doubles, so assigning 100.9 to it stores 100.
#define SE_SMT_APPOINTMENT_REQ_FIELDS(F)        \
    F(std::string, m_strOrderCode, "orderCode") \
    F(int, m_nDate, "date")                     \
    F(int, m_nAmount, "amount")                 \
    F(double, m_dApplyRate, "applyRate")

// m_strApplyId and m_strCashcompactId carry the same member names and keys in the cash compact
// list, so code relating the two records can use one name on both sides. Rename such a shared key
// in every list that has it, or scripts will need a different key for each record.
#define SE_SMT_QUERY_APPLY_RESP_FIELDS(F)               \
    F(int, m_nInitDate, "initDate")                     \
    F(int, m_nCurrDate, "currDate")                     \
    F(int, m_nCurrTime, "currTime")                     \
    F(std::string, m_strApplyId, "applyId")             \
    F(std::string, m_strSrcGroupId, "srcGroupId")       \
    F(std::string, m_strCashcompactId, "cashcompactId") \
    F(std::string, m_strApplyMode, "applyMode")         \
    F(std::string, m_strFinType, "finType")             \
    F(std::string, m_strExchangeType, "exchangeType")   \
    F(std::string, m_strCode, "code")                   \
    F(std::string, m_strCodeName, "codeName")           \
    F(int, m_nDate, "date")                             \
    F(double, m_dApplyRate, "applyRate")                \
    F(double, m_dEntrustBalance, "entrustBalance")      \
    F(double, m_dEntrustAmount, "entrustAmount")        \
    F(double, m_dBusinessBalance, "businessBalance")    \
    F(double, m_dBusinessAmount, "businessAmount")      \
    F(int, m_nValidDate, "validDate")                   \
    F(int, m_nDateClear, "dateClear")                   \
    F(std::string, m_strEntrustNo, "entrustNo")         \
    F(std::string, m_strApplyStatus, "applyStatus")     \
    F(double, m_dUsedRate, "usedRate")                  \
    F(double, m_dUnUsedRate, "unUusedRate")             \
    F(std::string, m_strComGroupId, "comGroupId")       \
    F(std::string, m_strBatchNo, "batchNo")

// Several names differ only slightly and are separate fields, so check the whole name when
// editing: m_dCompactInterest and m_dCompactInterestx, m_strCashcompactId and
// m_strOriCashcompactId, m_dBeginCompacAmount and m_dCompacAmount.
#define SE_SMT_QUERY_CASHCOMPACT_RESP_FIELDS(F)                   \
    F(int, m_nCreateDate, "createDate")                           \
    F(std::string, m_strCashcompactId, "cashcompactId")           \
    F(std::string, m_strOriCashcompactId, "oriCashcompactId")     \
    F(std::string, m_strApplyId, "applyId")                       \
    F(std::string, m_strSrcGroupId, "srcGroupId")                 \
    F(std::string, m_strComGroupId, "comGroupId")                 \
    F(std::string, m_strFinType, "finType")                       \
    F(std::string, m_strExchangeType, "exchangeType")             \
    F(std::string, m_strCode, "code")                             \
    F(std::string, m_strCodeName, "codeName")                     \
    F(int, m_nDate, "date")                                       \
    F(double, m_dBeginCompacAmount, "beginCompacAmount")          \
    F(double, m_dBeginCompacBalance, "beginCompacBalance")        \
    F(double, m_dCompacAmount, "compacAmount")                    \
    F(double, m_dCompacBalance, "compacBalance")                  \
    F(double, m_dReturnAmount, "returnAmount")                    \
    F(double, m_dReturnBalance, "returnBalance")                  \
    F(double, m_dRealBuyAmount, "realBuyAmount")                  \
    F(double, m_dFsmpOccupedRate, "fsmpOccupedRate")              \
    F(double, m_dCompactInterest, "compactInterest")              \
    F(double, m_dCompactFineInterest, "compactFineInterest")      \
    F(double, m_dRepaidInterest, "repaidInterest")                \
    F(double, m_dRepaidFineInterest, "repaidFineInterest")        \
    F(double, m_dFineRate, "fineRate")                            \
    F(double, m_dPreendRate, "preendRate")                        \
    F(std::string, m_strCompactType, "compactType")               \
    F(int, m_nPostponeTimes, "postponeTimes")                     \
    F(std::string, m_strCompactStatus, "compactStatus")           \
    F(int, m_nLastInterestDate, "lastInterestDate")               \
    F(int, m_nInterestEndDate, "interestEndDate")                 \
    F(int, m_nValidDate, "validDate")                             \
    F(int, m_nDateClear, "dateClear")                             \
    F(double, m_dUsedAmount, "usedAmount")                        \
    F(double, m_dUsedBalance, "usedBalance")                      \
    F(double, m_dUsedRate, "usedRate")                            \
    F(double, m_dUnUsedRate, "unUusedRate")                       \
    F(std::string, m_strSrcGroupName, "srcGroupName")             \
    F(int, m_nRepaidDate, "repaidDate")                           \
    F(double, m_dPreOccupedInterest, "preOccupedInterest")        \
    F(double, m_dCompactInterestx, "compactInterestx")            \
    F(double, m_dEnPostponeAmount, "enPostponeAmount")            \
    F(std::string, m_strPostponeStatus, "postponeStatus")         \
    F(std::string, m_strApplyMode, "applyMode")                   \
    F(std::string, m_strAdvanceFinishSts, "advanceFinishSts")     \
    F(int, m_nRenewalExDate, "renewalExDate")                     \
    F(double, m_dInTransitRenewalQty, "inTransitRenewalQty")      \
    F(int, m_nUpContRenewalMaturity, "upContRenewalMaturity")     \
    F(std::string, m_strBatchNo, "batchNo")                       \
    F(std::string, m_strPkgFlag, "pkgFlag")                       \
    F(double, m_dRenewalIntrRate, "renewalIntrRate")              \
    F(int, m_nRenewalTerm, "renewalTerm")                         \
    F(int, m_nRecommRenewalTerm, "recommRenewalTerm")

// The keys of the bank lists are in snake case, unlike the camel case of the lending lists. This
// record has no account_id, so the caller must remember which trading account it asked about.
#define SE_STOCK_QUERY_TRANSFER_BANKS_RESP_FIELDS(F) \
    F(std::string, m_strMoneyType, "money_type")     \
    F(std::string, m_strBankNo, "bank_no")           \
    F(std::string, m_strBankAccount, "bank_account") \
    F(std::string, m_strBankName, "bank_name")

// Both balances start at 0.0, so the record alone cannot tell an empty bank account from one whose
// figures were not filled in.
#define SE_STOCK_QUERY_BANK_AMOUNT_RESP_FIELDS(F)    \
    F(std::string, m_strAccountID, "account_id")     \
    F(std::string, m_strBankAccount, "bank_account") \
    F(std::string, m_strMoneyType, "money_type")     \
    F(double, m_dBalance, "balance")                 \
    F(double, m_dEnableBalance, "enable_balance")

// A transfer record's fields in their declared order; scripts see them in another order
// (date and time first).
#define SE_STOCK_QUERY_TRANSFER_SERIAL_RESP_FIELDS(F)            \
    F(std::string, m_strBankNo, "bank_no")                       \
    F(std::string, m_strMoneyType, "money_type")                 \
    F(int, m_nDate, "date")                                      \
    F(int, m_nTime, "time")                                      \
    F(std::string, m_strTransferNo, "transfer_no")               \
    F(std::string, m_strTransferDirection, "transfer_direction") \
    F(double, m_dBalance, "balance")                             \
    F(std::string, m_strBankAccount, "bank_account")             \
    F(std::string, m_strBankName, "bank_name")                   \
    F(std::string, m_strRemark, "remark")                        \
    F(std::string, m_strAccountID, "account_id")

// Turns one list entry into a member and drops the key: F(int, m_nDate, "date") becomes int
// m_nDate{};. The empty braces start numbers at zero and strings empty. The semicolon is part of
// the macro, so the lists need no separators and the struct bodies below add none.
#define SE_BROKER_SERVICE_MEMBER_(type, member, key) type member{};

namespace se {

// One lending quote the broker offers a credit account.
struct SmtQueryQuoterResp {
    SE_SMT_QUERY_QUOTER_RESP_FIELDS(SE_BROKER_SERVICE_MEMBER_)
};

// One appointment of a batch appointment order.
struct SmtAppointmentReq {
    // Members follow the order of the list, so positional initialisation does too: the values are
    // order code, date, amount, rate. Swapping the two int entries would still compile and would
    // silently exchange date and amount in such code.
    SE_SMT_APPOINTMENT_REQ_FIELDS(SE_BROKER_SERVICE_MEMBER_)
};

// One lending application of a credit account.
struct SmtQueryApplyResp {
    SE_SMT_QUERY_APPLY_RESP_FIELDS(SE_BROKER_SERVICE_MEMBER_)
};

// One lending cash compact of a credit account.
struct SmtQueryCashcompactResp {
    SE_SMT_QUERY_CASHCOMPACT_RESP_FIELDS(SE_BROKER_SERVICE_MEMBER_)
};

// One bank account bound to a trading account.
struct StockQueryTransferBanksResp {
    SE_STOCK_QUERY_TRANSFER_BANKS_RESP_FIELDS(SE_BROKER_SERVICE_MEMBER_)
};

// The balance held at one bound bank account.
struct StockQueryBankAmountResp {
    SE_STOCK_QUERY_BANK_AMOUNT_RESP_FIELDS(SE_BROKER_SERVICE_MEMBER_)
};

// One transfer between a bank account and a trading account; date yyyymmdd, time hhmmss.
struct StockQueryTransferSerialResp {
    // As ints, the times lose their leading zero: 09:30:05 is held as 93005, so pad to six digits
    // before cutting it up as text, or divide by 10000 to get the hour 9.
    SE_STOCK_QUERY_TRANSFER_SERIAL_RESP_FIELDS(SE_BROKER_SERVICE_MEMBER_)
};

}  // namespace se
