/*
 * Turns a plain text task file into funds per account and a list of tasks. Each line is cut at its
 * "#", split at white space and handled by its first word; the account named last carries over to
 * the task lines below it. The helpers return an empty text for success or say what is wrong, and
 * the reader puts the path and line number in front and stops at the first such line.
 */
#include "SampleTasks.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace host {

namespace {

// A finite number, the whole text.
bool finiteNumber(const std::string& text, double& value) {
    std::istringstream in(text);
    double read = 0;
    char rest = 0;
    // Reading one more character after the number must fail: "12" passes, while "12x" leaves the x
    // to be read and is refused. The output is written only after all three checks.
    if (!(in >> read) || in >> rest || !std::isfinite(read)) return false;
    value = read;
    return true;
}

// A finite number of 0 or less is still stored before the result turns false, so callers use the
// value only after true.
bool positiveNumber(const std::string& text, double& value) { return finiteNumber(text, value) && value > 0; }

// Sets the option of the task from "key=value"; the empty text, or what is wrong.
std::string readOption(const std::string& word, SampleTask& task) {
    // The split is at the first equals sign, so "orders=5" gives the key "orders" and the value
    // "5"; a further sign would stay in the value.
    const size_t equals = word.find('=');
    if (equals == std::string::npos) return "an option is key=value, not \"" + word + "\"";
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    double number = 0;
    if (key == "price") {
        // The comma expression sets the price and returns the empty text. 0 stands for the latest
        // price, which is why a fixed price must be above 0.
        if (value == "latest") return task.price = 0, "";
        if (!positiveNumber(value, number)) return "the price is \"latest\" or a number above 0";
        task.price = number;
    } else if (key == "rate") {
        if (!finiteNumber(value, number) || number < 0) return "the rate is a number of 0 or more";
        task.rate = number;
    } else if (key == "orders") {
        // Comparing with the floor refuses 2.5, and the upper limit keeps the conversion to int
        // below in range.
        if (!positiveNumber(value, number) || number != std::floor(number) || number > 1000)
            return "the number of orders is a whole number from 1 to 1000";
        task.orders = int(number);
    } else if (key == "interval") {
        if (!positiveNumber(value, number) || number > 3600) return "the interval is a number of seconds up to 3600";
        task.interval = number;
    } else {
        return "unknown option \"" + key + "\"";
    }
    return "";
}

// The task of the words after "task"; the empty text, or what is wrong.
std::string readTask(const std::vector<std::string>& words, const std::string& account, SampleTask& task) {
    if (account.empty()) return "a task comes after the account line it trades for";
    // The word "task" itself counts, so six words are the least, and the fixed indices 1 to 5
    // below are valid.
    if (words.size() < 6) return "a task is: task algorithmic|twap buy|sell MARKET CODE VOLUME [options]";
    task.account = account;
    task.kind = words[1];
    if (task.kind != "algorithmic" && task.kind != "twap") return "unknown task kind \"" + task.kind + "\"";
    if (words[2] != "buy" && words[2] != "sell") return "a task buys or sells, not \"" + words[2] + "\"";
    task.buy = words[2] == "buy";
    task.market = words[3];
    task.code = words[4];
    double volume = 0;
    // The text is read as a floating-point number, so "1e3" is taken as 1000. Whole numbers up to
    // the limit convert to int64_t exactly.
    if (!positiveNumber(words[5], volume) || volume != std::floor(volume) || volume > 1e9)
        return "the volume is a whole number of shares from 1 to 1000000000";
    task.volume = int64_t(volume);
    // Options apply from left to right, so a repeated key takes its last value, and a key left out
    // keeps the default of SampleTask. The kind of the task is not compared with the options.
    for (size_t i = 6; i < words.size(); ++i) {
        const std::string wrong = readOption(words[i], task);
        if (!wrong.empty()) return wrong;
    }
    return "";
}

}  // namespace

bool readSampleTasks(const std::string& path, SampleTaskFile& file, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Results gather here, so that an error on a later line leaves the caller's object as it was.
    SampleTaskFile read;
    std::string account;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Cutting before the split makes a line of comment alone yield no words and be skipped; it
        // has already been counted, so error messages keep the file's own line numbers.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string word; words >> word;) parts.push_back(word);
        if (parts.empty()) continue;
        std::string wrong;
        if (parts[0] == "account") {
            double funds = 0;
            if (parts.size() == 2) {
                account = parts[1];
            } else if (parts.size() == 4 && parts[2] == "funds" && positiveNumber(parts[3], funds)) {
                account = parts[1];
                // A later funds line for the same account replaces the amount, while an account
                // line without funds leaves it alone.
                read.funds[account] = funds;
            } else {
                wrong = "an account line is: account ID [funds AMOUNT above 0]";
            }
        } else if (parts[0] == "task") {
            SampleTask task;
            wrong = readTask(parts, account, task);
            if (wrong.empty()) read.tasks.push_back(task);
        } else {
            wrong = "a line starts with account or task, not \"" + parts[0] + "\"";
        }
        if (!wrong.empty()) {
            error = path + " line " + std::to_string(number) + ": " + wrong;
            return false;
        }
    }
    file = std::move(read);
    return true;
}

}  // namespace host
