/*
 * Turns a script's order call into a key and a queued record. placeorder finds the context and its
 * strategy, getStrategyOrderFilePath derives a file name from the order and writes or reads the
 * key there, and the strategy then receives the arguments under that key. Since the name leaves
 * out the operation type, a cancel finds the key of an earlier order with the same remaining
 * parts.
 */
#include "python/placeorder.h"

#include "enginelog.h"
#include "python/owningstrategy.h"
#include "python/pyfunctab.h"
#include "python/strategon.h"
#include "utils/DateTime.h"
#include "utils/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kCancelOrder = 37;  // reads the key of the earlier request instead of writing one
constexpr size_t kMaxFileName = 127;
const char* const kOrderFolder = "../users/";
const char* const kDayPeriod = "86400000";

void replaceFirst(std::string& text, char from, char to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text[at] = to;
}

// The cast matters where char is signed: bytes from 0x80 up, as in Chinese names, would otherwise
// be negative and count as control characters.
bool canBeFileName(const std::string& name) {
    return name.size() <= kMaxFileName && std::none_of(name.begin(), name.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/' || c == '\\';
           });
}

// Milliseconds of the clock, each call above the one before.
int64_t nextKeyMilliseconds() {
    // Shared by all strategies and threads of the process.
    static std::atomic<int64_t> last{0};
    const auto now = static_cast<int64_t>(utils::clock() * 1000.0);
    int64_t previous = last.load();
    int64_t next;
    do {
        // If the clock reads 1000 and the last key used 1000, this gives 1001; a clock set back
        // also keeps counting up. A failed exchange reloads previous, so the next round starts
        // from the other thread's value.
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

// The whole content of the file, empty when it cannot be opened; symbolic links are not followed.
std::string readOrderFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // An absent file is the normal case of a cancel without an earlier order.
    if (fd < 0) return {};
    std::string content;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return content;
}

void writeOrderFile(const std::string& path, const std::string& content) {
    // Truncating leaves just the newest key in the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t written = 0;
    while (written < content.size()) {
        // One write may take only part of the bytes, so the loop continues from where it stopped.
        const ssize_t put = ::write(fd, content.data() + written, content.size() - written);
        if (put <= 0) break;
        written += static_cast<size_t>(put);
    }
    ::close(fd);
}

// "<exception class>:<text of the value>" of the error that Python raised.
std::string pythonErrorText(const py::error_already_set& error) {
    std::string text = py::str(error.type().attr("__name__"));
    return text + ":" + std::string(py::str(error.value()));
}

}  // namespace

std::string orderFileName(int orderType, const std::string& orderCode, const std::string& parameterText,
                          const py::object& context) {
    const std::string stock = context.attr("market").cast<std::string>() + context.attr("stockcode").cast<std::string>();
    std::string period = kDayPeriod, scriptName;
    if (const std::shared_ptr<Strategon> strategy = owningStrategy(context.attr("request_id").cast<std::string>())) {
        period = std::to_string(strategy->getPeriodInt());
        scriptName = strategy->getFormulaName();
    }
    // Code "600000.SH", type 1101, no parameter, script "demo", stock "SH600000" and period 60000
    // give "600000.SH_1101__demo_SH600000_60000"; the replacement below turns the first "." into
    // "_".
    std::string name = orderCode + "_" + std::to_string(orderType) + "_" + parameterText + "_" + scriptName + "_" +
                       stock + "_" + period;
    replaceFirst(name, ':', '_');
    replaceFirst(name, '.', '_');
    return name;
}

std::string getStrategyOrderFilePath(int opType, int orderType, const std::string& orderCode,
                                     const std::string& parameterText, const py::object& context) {
    const std::string name = orderFileName(orderType, orderCode, parameterText, context);
    const std::string path = kOrderFolder + name;
    // A name that cannot be a file of the folder counts as a file that cannot be opened.
    const bool usable = canBeFileName(name);
    if (opType == kCancelOrder) return usable ? readOrderFile(path) : std::string();
    // The key is returned even when it could not be stored, so the order itself still goes ahead.
    const std::string key = name + std::to_string(nextKeyMilliseconds());
    if (usable) writeOrderFile(path, key);
    return key;
}

int placeorder(int opType, int orderType, const std::string& orderCode, const std::string& parameterText) {
    try {
        const py::object context = findPyContext();
        const std::shared_ptr<Strategon> strategy = owningStrategy(context.attr("request_id").cast<std::string>());
        if (!strategy) return -1;
        const bool backTest = context.attr("do_back_test").cast<bool>();
        // Runs in back tests too, so the order file is read or written there; only the queueing is
        // skipped.
        const std::string key = getStrategyOrderFilePath(opType, orderType, orderCode, parameterText, context);
        if (!backTest) strategy->setOrderArguments(key, opType, orderType, orderCode, parameterText);
        return 0;
    } catch (const py::error_already_set& error) {
        // Only Python errors are logged; any other exception ends in -1 without a line, and none
        // reaches the script.
        KD_LOG_ERROR(engineLogger(), "order is error! the error errmsg is {}", pythonErrorText(error));
    } catch (...) {
    }
    return -1;
}

int placeorder(int opType, int orderType, const std::string& orderCode) {
    return placeorder(opType, orderType, orderCode, std::string());
}

}  // namespace se
