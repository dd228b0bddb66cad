/*
 * Checks how a folder of CSV files is read into a CounterSample, once with the sample set in the
 * repository and once with small folders built for each error. The first test pins the values
 * read; the second breaks one file at a time and expects the reader to name file and line, and to
 * leave the caller's sample as it was.
 */
#include "CounterSample.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace host {
namespace {

TEST(CounterSample, TheSampleSetReadsAsItsReadmeTellsIt) {
    CounterSample sample;
    std::string error;
    // The path is relative, so the test has to run from a directory that has the samples folder
    // beside it.
    ASSERT_TRUE(readCounterSample("../samples/counter", sample, error)) << error;
    ASSERT_EQ(1u, sample.accounts.size());
    const auto& account = sample.accounts[0];
    EXPECT_EQ("sample_account", account.account.id);
    EXPECT_EQ(2, account.brokerType);
    EXPECT_EQ("sample_broker", account.brokerId);
    EXPECT_EQ(100000, account.account.funds);
    EXPECT_EQ((std::map<std::string, int64_t>{{"000001", 2000}, {"600000", 5000}}), account.account.positions);
    // A cost is volume times open price, 2000 * 9.20 = 18400 and 5000 * 9.80 = 49000. The maps
    // compare doubles exactly, hence the products in place of rounded results.
    EXPECT_EQ((std::map<std::string, double>{{"000001", 2000 * 9.20}, {"600000", 5000 * 9.80}}), account.account.costs);
    EXPECT_EQ("SH", account.positionMarkets.at("600000"));
    ASSERT_EQ(2u, sample.instruments.size());
    EXPECT_EQ("600000", sample.instruments[0].instrumentId);
    EXPECT_EQ(100, sample.instruments[0].lot);
    EXPECT_DOUBLE_EQ(11.03, sample.instruments[0].upLimit);
    ASSERT_EQ(1u, sample.banks.size());
    EXPECT_EQ("sample_account", sample.banks[0].account);
    EXPECT_EQ("PB01", sample.banks[0].bank.bankNo);
    EXPECT_EQ("Paper Bank", sample.banks[0].bank.bankName);
    EXPECT_DOUBLE_EQ(5000, sample.banks[0].bank.balance);
}

TEST(CounterSample, ABrokenLineNamesItsFileAndLineAndChangesNothing) {
    const struct {
        const char* file;
        const char* content;
        const char* error;
    } cases[] = {
        {"accounts.csv", "account,brokerType,platformId,brokerId,funds\na,2,0,b,-1\n", "accounts.csv line 2: funds \"-1\""},
        {"accounts.csv", "account,funds\n", "accounts.csv line 1: the header must be"},
        {"instruments.csv", "market,code,lot,priceTick,downLimit,upLimit\nSH,600000,100,0,9,11\n",
         "instruments.csv line 2: priceTick \"0\""},
        {"positions.csv", "account,market,code,volume,openPrice\nsample_account,SZ,600000,1,9\n",
         "positions.csv line 2: the instrument 600000.SZ is not in instruments.csv"},
        {"positions.csv", "account,market,code,volume,openPrice\nother,SH,600000,1,9\n",
         "positions.csv line 2: the account other is not in accounts.csv"},
        {"positions.csv", "account,market,code,volume,openPrice\nsample_account,SH,600000,1,-9\n",
         "positions.csv line 2: openPrice \"-9\""},
        {"banks.csv", "account,bankNo,bankAccount,bankName,moneyType,balance\nother,B,1,N,CNY,5\n",
         "banks.csv line 2: the account other is not in accounts.csv"},
        {"banks.csv", "account,bankNo,bankAccount,bankName,moneyType,balance\nsample_account,B,1,N,CNY,-5\n",
         "banks.csv line 2: balance \"-5\""},
    };
    for (const auto& c : cases) {
        // A new folder per case, so a banks.csv written for one case cannot be read in another.
        TempFolder folder;
        const std::pair<const char*, const char*> files[] = {
            {"accounts.csv", "account,brokerType,platformId,brokerId,funds\nsample_account,2,0,b,10\n"},
            {"instruments.csv", "market,code,lot,priceTick,downLimit,upLimit\nSH,600000,100,0.01,9,11\n"},
            {"positions.csv", "account,market,code,volume,openPrice\n"},
        };
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk before the reader opens the file.
        for (const auto& file : files)
            std::ofstream(folder.path() + "/" + file.first) << (std::string(file.first) == c.file ? c.content : file.second);
        if (std::string(c.file) == "banks.csv") std::ofstream(folder.path() + "/banks.csv") << c.content;  // optional
        CounterSample sample;
        // A marker: the valid instruments.csv has one row, so a size still at 7 afterwards means
        // the failed read did not touch the list.
        sample.instruments.resize(7);
        std::string error;
        EXPECT_FALSE(readCounterSample(folder.path(), sample, error)) << c.error;
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
        EXPECT_EQ(7u, sample.instruments.size());
    }
}

}  // namespace
}  // namespace host
