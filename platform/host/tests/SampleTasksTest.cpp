/*
 * Reads task files through readSampleTasks and checks both outcomes: the parsed funds and tasks,
 * or a false return with a message that says where and why. The first test opens its file by a
 * relative path, so it depends on the folder the program is started in. The second writes one
 * broken file after another into a temporary folder and ends with a file that does not exist.
 */
#include "SampleTasks.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace host {
namespace {

TEST(SampleTasks, TheShippedFileHoldsTheAlgorithmicBuyAndTheTwapSell) {
    SampleTaskFile file;
    std::string error;
    ASSERT_TRUE(readSampleTasks("../samples/tasks/tasks.txt", file, error)) << error;
    // at() throws for an absent account and so fails the test, where operator[] would quietly add
    // it with 0.
    EXPECT_EQ(200000, file.funds.at("sample_account"));
    // Fatal, because the checks below index both tasks.
    ASSERT_EQ(2u, file.tasks.size());
    const SampleTask& buy = file.tasks[0];
    EXPECT_EQ("sample_account", buy.account);
    EXPECT_EQ("algorithmic", buy.kind);
    EXPECT_TRUE(buy.buy);
    EXPECT_EQ("SH", buy.market);
    EXPECT_EQ("600000", buy.code);
    EXPECT_EQ(10000, buy.volume);
    EXPECT_DOUBLE_EQ(10.50, buy.price);
    EXPECT_DOUBLE_EQ(0.2, buy.rate);
    const SampleTask& twap = file.tasks[1];
    EXPECT_EQ("twap", twap.kind);
    EXPECT_FALSE(twap.buy);
    EXPECT_EQ(3000, twap.volume);
    EXPECT_DOUBLE_EQ(10.00, twap.price);
    EXPECT_EQ(5, twap.orders);
    EXPECT_EQ(0, twap.rate);
}

// Each broken line is named with its number and what is wrong; the file read before is kept.
TEST(SampleTasks, ABrokenLineIsRefusedWithItsNumberAndReason) {
    // Cases about a task line put a valid account line before it, so that a missing account is not
    // itself a reason for refusal. Reasons are compared whole, so a changed wording has to be
    // changed here too.
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"task algorithmic buy SH 600000 100", "a task comes after the account line it trades for"},
        {"account a funds -5", "an account line is: account ID [funds AMOUNT above 0]"},
        {"account a funds nan", "an account line is: account ID [funds AMOUNT above 0]"},
        {"account a\ntask vwap buy SH 600000 100", "unknown task kind \"vwap\""},
        {"account a\ntask twap hold SH 600000 100", "a task buys or sells, not \"hold\""},
        {"account a\ntask twap buy SH 600000 10.5", "the volume is a whole number of shares from 1 to 1000000000"},
        {"account a\ntask twap buy SH 600000",
         "a task is: task algorithmic|twap buy|sell MARKET CODE VOLUME [options]"},
        {"account a\ntask twap buy SH 600000 100 orders=0", "the number of orders is a whole number from 1 to 1000"},
        {"account a\ntask twap buy SH 600000 100 rate=nan", "the rate is a number of 0 or more"},
        {"account a\ntask twap buy SH 600000 100 price=cheap", "the price is \"latest\" or a number above 0"},
        {"account a\ntask twap buy SH 600000 100 interval=0", "the interval is a number of seconds up to 3600"},
        {"account a\ntask twap buy SH 600000 100 speed=2", "unknown option \"speed\""},
        {"account a\ntask twap buy SH 600000 100 fast", "an option is key=value, not \"fast\""},
        {"order a", "a line starts with account or task, not \"order\""},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        // The comment and the blank line in front must count in the reported number although they
        // hold no data.
        const std::string text = std::string("# comment\n\n") + c.line + "\n";
        const std::string path = folder.write("tasks.txt", text);
        const int number = 3 + int(std::count(c.line, c.line + std::char_traits<char>::length(c.line), '\n'));
        SampleTaskFile file;
        // An entry put there before the read; a refusal must neither clear the funds nor add to
        // them, so the size stays 1.
        file.funds["kept"] = 1;
        std::string error;
        EXPECT_FALSE(readSampleTasks(path, file, error)) << c.line;
        EXPECT_EQ(path + " line " + std::to_string(number) + ": " + c.reason, error) << c.line;
        EXPECT_EQ(1u, file.funds.size()) << c.line;
    }
    std::string error;
    SampleTaskFile file;
    EXPECT_FALSE(readSampleTasks(folder.path("missing.txt"), file, error));
    EXPECT_EQ("cannot read " + folder.path("missing.txt"), error);
}

}  // namespace
}  // namespace host
