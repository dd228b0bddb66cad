#include "CrashReport.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <typeinfo>

namespace broker {
namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

char g_folder[PATH_MAX];  // absolute, set once before the handlers are installed
std::atomic<bool> g_bReporting{false};
alignas(16) char g_alternateStack[64 * 1024];

// A fixed buffer that text and numbers are appended to without allocating.
class Text {
public:
    void add(const char* text) {
        while (*text && m_nLength + 1 < sizeof(m_buffer)) m_buffer[m_nLength++] = *text++;
        m_buffer[m_nLength] = '\0';
    }
    void add(long long value, int width = 0) {
        char digits[24];
        int count = 0;
        const bool negative = value < 0;
        unsigned long long rest = negative ? 0ull - static_cast<unsigned long long>(value) : value;
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest);
        while (count < width) digits[count++] = '0';
        if (negative) add("-");
        char single[2] = {0, 0};
        while (count) {
            single[0] = digits[--count];
            add(single);
        }
    }
    const char* str() const { return m_buffer; }
    size_t size() const { return m_nLength; }

private:
    char m_buffer[PATH_MAX + 256] = {};
    size_t m_nLength = 0;
};

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
    }
    return "signal";
}

// "YYYY-MM-DD hh:mm:ss" of the Unix time, UTC, by arithmetic alone (gmtime is not signal-safe).
void addUtcTime(Text& text, long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date of a day count from 1970-01-01 (proleptic Gregorian).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2);
    text.add(year, 4);
    text.add("-");
    text.add(month, 2);
    text.add("-");
    text.add(day, 2);
    text.add(" ");
    text.add(rest / 3600, 2);
    text.add(":");
    text.add(rest / 60 % 60, 2);
    text.add(":");
    text.add(rest % 60, 2);
}

void writeAll(int file, const char* bytes, size_t length) {
    while (length) {
        const ssize_t written = ::write(file, bytes, length);
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

// Writes "<folder>/crash-<time>-<pid>-<what>.txt"; what is the signal name or "terminate".
void writeReport(const char* what, int signal, const char* detail) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long pid = getpid();
    Text path;
    path.add(g_folder);
    path.add("/crash-");
    path.add(static_cast<long long>(now.tv_sec));
    path.add("-");
    path.add(pid);
    path.add("-");
    path.add(what);
    path.add(".txt");
    const int file = ::open(path.str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0) return;
    Text head;
    head.add(what);
    if (signal) {
        head.add(" (signal ");
        head.add(signal);
        head.add(")");
    }
    head.add("\npid: ");
    head.add(pid);
    head.add("\ntime: ");
    addUtcTime(head, now.tv_sec);
    head.add(" UTC\n");
    if (detail) {
        head.add("detail: ");
        head.add(detail);
        head.add("\n");
    }
    head.add("backtrace:\n");
    writeAll(file, head.str(), head.size());
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), file);
    ::close(file);
}

// Only the first fault reports; a later one waits for the first to end the process.
bool takeReport() {
    if (!g_bReporting.exchange(true)) return true;
    for (;;) pause();
}

void restoreDefault(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void onFault(int signal) {
    takeReport();
    writeReport(signalName(signal), signal, nullptr);
    // Back to the default action: a fault of the code runs again on return and ends the process;
    // a raised signal is raised once more and delivered when the handler returns.
    restoreDefault(signal);
    raise(signal);
}

void onTerminate() {
    takeReport();
    const std::type_info* exception = abi::__cxa_current_exception_type();
    writeReport("terminate", 0, exception ? exception->name() : "no active exception (pure virtual call?)");
    restoreDefault(SIGABRT);
    std::abort();
}

}  // namespace

void installCrashHandler(const std::string& folder) {
    ::mkdir(folder.c_str(), 0755);
    if (!realpath(folder.c_str(), g_folder)) {
        std::strncpy(g_folder, folder.c_str(), sizeof(g_folder) - 1);
    }
    // The first backtrace loads the unwinder, which allocates: do it now, not in a handler.
    void* frame[1];
    backtrace(frame, 1);

    stack_t stack {};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof(g_alternateStack);
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = onFault;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) sigaction(signal, &action, nullptr);
    std::set_terminate(onTerminate);
}

}  // namespace broker
