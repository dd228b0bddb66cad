// ContextInfo.load_stk_list and load_stk_vol_list: lists of instruments (and quantities) that a
// user or another program leaves in a "txt" or "csv" file. Every code is looked up at the host's
// quote source; unknown codes and malformed quantities are reported to the strategy and left out.
// With the host's rename switch on, a file that passes the checks is first given a new, unique
// name in its folder, so that each file is consumed once.
//
// The path comes from the script, so the file-access guard's policy is asked before the file is
// opened (a read, and a write for the rename): native code must not let a script read around it.
#include "motorlib/DataRequest.h"
#include "motorlib/FormulaEnv.h"
#include "python/barmessage.h"
#include "python/contextinfo.h"
#include "python/pyfunctab.h"
#include "python/scriptguard.h"
#include "utils/DateTime.h"
#include "utils/StringHelper.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

const char* const kRenameFailed = "(文件重命名失败,所要操作的文件暂未产生)";
const char* const kCannotOpen = "文件不存在或路径有错";
const char* const kUnsupportedFormat = "不支持打开的文件格式";
const char* const kUnknownListCode = "不支持的股票代码";
const char* const kUnpaired = "请修正文档数据：文件每行数据应成对存在，在同一行最后一个字段后应该有分隔符";
const char* const kUnknownPairCode = "含有不支持的股票代码";
const char* const kUnknownCommaPairCode = "不支持的股票代码：";
const char* const kBadQuantity = "数据位数据值超过8位数据或数据位非数值数据";

constexpr uint64_t kLargestQuantity = 99999999;

// Each loader numbers its renames, process-wide; the first rename gets 1.
std::atomic<int> g_listRenames{0};
std::atomic<int> g_volumeRenames{0};

void report(const std::string& text) { sendBarMessage(text, findPyContext()); }

// Closes the descriptor when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Whether the file-access guard lets the script's code do this with the path; a refusal leaves
// the guard's log line and no Python error.
bool guardAllows(const std::filesystem::path& path, pyguard::FileUse use) {
    const py::str text(path.string());
    if (pyguard::checkPath(text.ptr(), use)) return true;
    PyErr_Clear();
    return false;
}

// Renames without replacing a file that holds the new name. Some file systems cannot rename
// that way: a hard link and the removal of the old name do the same there.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) == 0) return true;
    ::unlink(to.c_str());
    return false;
}

// The whole file behind the descriptor; nothing when a read fails.
std::optional<std::string> readAll(int fd) {
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return content;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
}

// The lines of the file as getline gives them: cut at each "\n" (a carriage return stays), no
// line after a final "\n".
std::vector<std::string> splitLines(const std::string& content) {
    std::vector<std::string> lines;
    utils::split(lines, content, "\n");
    if (lines.back().empty()) lines.pop_back();  // the end of the file, after its last "\n"
    return lines;
}

// The fields between every separator, empty ones included; nothing is trimmed.
std::vector<std::string> splitFields(const std::string& line, const char* separator) {
    std::vector<std::string> fields;
    utils::split(fields, line, separator);
    return fields;
}

// Whether the quote source knows the instrument of a "code.market" field (split at the first
// dot; a field without one is both).
bool knownInstrument(quoter::IQuoteSub& quotes, const std::string& field) {
    const size_t dot = field.find('.');
    const std::string market = dot == std::string::npos ? field : field.substr(dot + 1);
    const std::string code = dot == std::string::npos ? field : field.substr(0, dot);
    return quotes.getInstrumentDetail(market, code) != nullptr;
}

// An open list file and what it is read as.
struct ListFile {
    std::string content;
    bool txt = false;
};

// The common start of both loaders: the policy's say, the open, the extension and, with the
// host's switch on, the rename. Nothing (after the message) when the file is not to be read.
std::optional<ListFile> openListFile(const std::string& folder, const std::string& fileName,
                                     std::atomic<int>& renames) {
    const size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    const std::filesystem::path path = std::filesystem::path(folder) / fileName;
    const bool rename = FormulaEnv::s_bRenameStkFile;

    if (!guardAllows(path, rename ? pyguard::FileUse::ReadWrite : pyguard::FileUse::Read)) {
        report(kCannotOpen);
        return std::nullopt;
    }
    // Not blocking on the open of a pipe; only a regular file is read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        report(rename ? kRenameFailed : kCannotOpen);
        return std::nullopt;
    }
    if (extension != "txt" && extension != "csv") {
        report(kUnsupportedFormat);
        return std::nullopt;
    }
    if (rename) {
        const std::string stem = fileName.substr(0, dot);
        const std::string newName = stem + std::to_string(utils::millisecondsToTime(
                                               static_cast<int64_t>(utils::clockMSec()))) +
                                    "_" + std::to_string(++renames) + "." + extension;
        const std::filesystem::path newPath = std::filesystem::path(folder) / newName;
        if (!guardAllows(newPath, pyguard::FileUse::Write)) {
            report(kCannotOpen);
            return std::nullopt;
        }
        if (!renameWithoutReplacing(path, newPath)) {
            report(kRenameFailed);
            return std::nullopt;
        }
    }
    std::optional<std::string> content = readAll(file.get());
    if (!content) {
        report(kCannotOpen);
        return std::nullopt;
    }
    return ListFile{std::move(*content), extension == "txt"};
}

// A quantity field: empty, or digits of a value of at most eight digits.
bool validQuantity(const std::string& field) {
    uint64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > kLargestQuantity) return false;
    }
    return true;
}

int64_t quantityValue(const std::string& text) { return text.empty() ? 0 : std::stoll(text); }

// The code and quantity pairs of one line into the result; a code accepted again gets the sum of
// its quantities.
class VolumeListReader {
public:
    VolumeListReader(quoter::IQuoteSub& quotes, py::dict& result) : m_quotes(quotes), m_result(result) {}

    // False when the line does not hold pairs ended by a separator: the reading stops there.
    bool readLine(const std::string& line, bool txt) {
        std::vector<std::string> fields = splitFields(line, ",");
        const char* unknown = kUnknownPairCode;
        if (txt && fields.size() > 1)
            unknown = kUnknownCommaPairCode;
        else if (txt)
            fields = splitFields(line, " ");
        if (fields.size() == 1 || fields.size() % 2 == 0) {
            report(kUnpaired);
            return false;
        }
        for (size_t i = 0; i + 1 < fields.size(); i += 2) readPair(fields[i], fields[i + 1], unknown);
        return true;
    }

private:
    void readPair(const std::string& code, const std::string& quantity, const char* unknown) {
        if (!knownInstrument(m_quotes, code)) {
            report(unknown + code);
            return;
        }
        if (!validQuantity(quantity)) {
            report(kBadQuantity + quantity);
            return;
        }
        auto stored = m_quantities.find(code);
        if (stored == m_quantities.end())
            stored = m_quantities.emplace(code, quantity).first;
        else
            stored->second = std::to_string(quantityValue(stored->second) + quantityValue(quantity));
        m_result[py::str(code)] = py::str(stored->second);
    }

    quoter::IQuoteSub& m_quotes;
    py::dict& m_result;
    std::map<std::string, std::string> m_quantities;  // code field -> quantity text
};

}  // namespace

namespace contextmethods {

py::list loadStockList(const ContextInfo&, const std::string& folder, const std::string& fileName) {
    py::list result;
    const std::optional<ListFile> file = openListFile(folder, fileName, g_listRenames);
    if (!file) return result;
    const auto quotes = DataRequest::getIQuoteSub();
    if (!quotes) return result;
    for (const std::string& line : splitLines(file->content)) {
        std::vector<std::string> fields = splitFields(line, ",");
        if (file->txt && fields.size() < 2) fields = splitFields(line, " ");
        for (const std::string& field : fields) {
            if (field == "\r") continue;
            if (knownInstrument(*quotes, field))
                result.append(py::str(field));
            else
                report(kUnknownListCode + field);
        }
    }
    return result;
}

py::dict loadStockVolumeList(const ContextInfo&, const std::string& folder, const std::string& fileName) {
    py::dict result;
    const std::optional<ListFile> file = openListFile(folder, fileName, g_volumeRenames);
    if (!file) return result;
    const auto quotes = DataRequest::getIQuoteSub();
    if (!quotes) return result;
    VolumeListReader reader(*quotes, result);
    for (const std::string& line : splitLines(file->content))
        if (!reader.readLine(line, file->txt)) break;
    return result;
}

}  // namespace contextmethods

}  // namespace se
