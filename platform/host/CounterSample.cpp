/*
 * Loads comma-separated tables into one sample, all or nothing. The tables are read in a fixed
 * order, accounts, instruments, positions and then the optional banks, because position and bank
 * rows are checked against ids gathered from the earlier tables. readTable walks a file and hands
 * each row's fields to a lambda, which stores the row and returns an empty string, or returns the
 * reason to refuse it. Everything gathers in a local sample that replaces the caller's only after
 * the last table is accepted.
 */
#include "CounterSample.h"

#include "SampleFile.h"

#include "utils/StringHelper.h"

#include <filesystem>
#include <set>
#include <utility>

namespace host {
namespace {

const char* const kAccountsHeader = "account,brokerType,platformId,brokerId,funds";
const char* const kPositionsHeader = "account,market,code,volume,openPrice";
const char* const kInstrumentsHeader = "market,code,lot,priceTick,downLimit,upLimit";
const char* const kBanksHeader = "account,bankNo,bankAccount,bankName,moneyType,balance";

// Reads the data lines of a file with the header, each split at commas into the number of fields
// the header has, handed to take; stops at the first line take refuses (with its reason).
template <class Take>
bool readTable(const std::string& path, const std::string& header, std::string& error, Take take) {
    SampleFile lines(path, error);
    if (!lines.readable()) return false;
    std::string line;
    // The header must match exactly, because the lambdas pick fields by position: swapped columns
    // would otherwise load into the wrong members. A file without any line fails here too.
    if (!lines.next(line) || line != header) return lines.fail("the header must be \"" + header + "\"");
    std::vector<std::string> names;
    utils::split(names, header, ",");
    while (lines.next(line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        utils::split(fields, line, ",");
        // This check lets take index its fields without testing the size: the accounts header has
        // 5 names, so f[0] to f[4] exist there.
        if (fields.size() != names.size())
            return lines.fail("expected " + std::to_string(names.size()) + " fields, found " +
                              std::to_string(fields.size()));
        const std::string wrong = take(fields);
        if (!wrong.empty()) return lines.fail(wrong);
    }
    return true;
}

// Builds a refusal such as: lot "0" is not a whole number of 1 or more.
std::string notA(const char* name, const std::string& value, const char* what) {
    return std::string(name) + " \"" + value + "\" is not " + what;
}

}  // namespace

bool readCounterSample(const std::string& folder, CounterSample& sample, std::string& error) {
    CounterSample read;
    std::map<std::string, size_t> accountAt;  // account id -> index in read.accounts
    std::set<std::pair<std::string, std::string>> instruments;
    const bool accounts = readTable(folder + "/accounts.csv", kAccountsHeader, error, [&](const auto& f) {
        SampleCounterAccount account;
        account.account.id = f[0];
        // The literal is wrapped in std::string because all returns of the lambda must have one
        // type for its return type to be deduced.
        if (f[0].empty()) return std::string("the account is empty");
        if (accountAt.count(f[0])) return "the account " + f[0] + " is listed twice";
        if (!parseNumber(f[1], account.brokerType)) return notA("brokerType", f[1], "a whole number");
        if (!parseNumber(f[2], account.platformId)) return notA("platformId", f[2], "a whole number");
        account.brokerId = f[3];
        if (!parseNumber(f[4], account.account.funds) || account.account.funds < 0)
            return notA("funds", f[4], "a number of 0 or more");
        // Taken before the push, the size is the index the account is about to get, 0 for the
        // first. An index stays valid when the vector grows, where a pointer would not.
        accountAt[f[0]] = read.accounts.size();
        read.accounts.push_back(std::move(account));
        return std::string();
    });
    // Each table is read only if the one before it succeeded, so error keeps the reason of the
    // first failure.
    const bool traded = accounts && readTable(folder + "/instruments.csv", kInstrumentsHeader, error, [&](const auto& f) {
        CounterInstrument instrument;
        instrument.exchangeId = f[0];
        instrument.instrumentId = f[1];
        if (f[0].empty() || f[1].empty()) return std::string("the market or the code is empty");
        // The insertion is also the duplicate test. The key is the pair, so one code may be listed
        // under two markets.
        if (!instruments.emplace(f[0], f[1]).second) return "the instrument " + f[1] + "." + f[0] + " is listed twice";
        if (!parseNumber(f[2], instrument.lot) || instrument.lot < 1) return notA("lot", f[2], "a whole number of 1 or more");
        if (!parseNumber(f[3], instrument.priceTick) || instrument.priceTick <= 0)
            return notA("priceTick", f[3], "a number above 0");
        if (!parseNumber(f[4], instrument.downLimit) || instrument.downLimit < 0)
            return notA("downLimit", f[4], "a number of 0 or more");
        if (!parseNumber(f[5], instrument.upLimit) || (instrument.upLimit > 0 && instrument.upLimit < instrument.downLimit))
            return notA("upLimit", f[5], "0 or a number of at least downLimit");
        read.instruments.push_back(instrument);
        return std::string();
    });
    const bool held = traded && readTable(folder + "/positions.csv", kPositionsHeader, error, [&](const auto& f) {
        const auto found = accountAt.find(f[0]);
        if (found == accountAt.end()) return "the account " + f[0] + " is not in accounts.csv";
        if (!instruments.count({f[1], f[2]})) return "the instrument " + f[2] + "." + f[1] + " is not in instruments.csv";
        SampleCounterAccount& account = read.accounts[found->second];
        int64_t volume = 0;
        if (!parseNumber(f[3], volume) || volume < 0) return notA("volume", f[3], "a whole number of 0 or more");
        double openPrice = 0;
        if (!parseNumber(f[4], openPrice) || openPrice < 0) return notA("openPrice", f[4], "a number of 0 or more");
        // The counter holds positions by code: one market per code and account.
        if (!account.positionMarkets.emplace(f[2], f[1]).second)
            return "the account " + f[0] + " holds the code " + f[2] + " twice";
        account.account.positions[f[2]] = volume;
        // The cost is the total paid, not the price: 200 at 10.5 is stored as 2100. A volume of 0
        // is accepted and keeps an entry with cost 0.
        account.account.costs[f[2]] = openPrice * static_cast<double>(volume);
        return std::string();
    });
    const std::string banksFile = folder + "/banks.csv";
    // A folder without the banks file counts as success with no banks, while a file that exists
    // must pass in full.
    const bool banked = held && (!std::filesystem::exists(banksFile) ||
                                 readTable(banksFile, kBanksHeader, error, [&](const auto& f) {
                                     if (!accountAt.count(f[0])) return "the account " + f[0] + " is not in accounts.csv";
                                     SampleBankAccount bank{f[0], {f[1], f[2], f[3], f[4], 0}};
                                     if (f[1].empty() || f[2].empty()) return std::string("the bank number or account is empty");
                                     if (!parseNumber(f[5], bank.bank.balance) || bank.bank.balance < 0)
                                         return notA("balance", f[5], "a number of 0 or more");
                                     // An account may appear in several rows, each adding a bank
                                     // of its own.
                                     read.banks.push_back(std::move(bank));
                                     return std::string();
                                 }));
    if (!banked) return false;
    sample = std::move(read);
    return true;
}

}  // namespace host
