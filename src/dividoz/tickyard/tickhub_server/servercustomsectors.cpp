// The user's custom sectors: addSector creates, replaces or deletes one line of the custom list
// file and writes the whole file again, its lines sorted by name.
#include "ipythonapiserver.h"

#include "sectordata.h"
#include "sectorfile.h"
#include "serverlog.h"
#include "utils/FileHelper.h"
#include "utils/KDError.h"
#include "utils/Log.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace se {
namespace {

constexpr int kRefusedCode = 300000;
constexpr int kDeleteSector = -1;
// The weight of every member of a custom sector.
constexpr const char* kMemberWeight = "1";

// One read-modify-write of the custom list at a time, for every server of the process.
std::mutex& customListLock() {
    static std::mutex lock;
    return lock;
}

[[noreturn]] void refuse(const std::string& message) {
    KD_LOG_ERROR(serverLogger(), "IPythonApiServer::addSector {}", message);
    throw utils::KDError(kRefusedCode, "[qalvo]addSector " + message);
}

// A name or code that would break the line format: line ends, field and member separators, NUL.
bool breaksLineFormat(const std::string& text) {
    return text.find_first_of(std::string("\n\r;,\0", 5)) != std::string::npos;
}

std::string sectorLine(const std::string& sectorName, const std::vector<std::string>& stockList) {
    std::string line = sectorName + ";";
    for (const std::string& code : stockList) line += code + "," + kMemberWeight + ";";
    return line;
}

// Whether something is at the path, or its state cannot be read.
bool pathTaken(const std::string& path) {
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, failure);
    if (failure) return failure != std::errc::no_such_file_or_directory;
    return std::filesystem::exists(status);
}

}  // namespace

// The file is only rewritten from what was read: a file that exists but cannot be read is left
// as it is and the call fails, so no other sector is lost.
bool IPythonApiServer::addSector(std::string sectorName, const Texts& stockList, int opType, long long,
                                 kdservice::ConnectionPtr) {
    if (breaksLineFormat(sectorName)) refuse("refused: the sector name holds a line end, \";\", \",\" or NUL");
    for (const std::string& code : stockList)
        if (breaksLineFormat(code)) refuse("refused: a code of " + sectorName + " holds a line end, \";\", \",\" or NUL");

    const std::string folder = weightFolder(sectorDataRoot(m_strEdition));
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored)) std::filesystem::create_directories(folder, ignored);
    const std::string path = folder + "/" + kCustomSectorFile;

    const std::lock_guard<std::mutex> hold(customListLock());
    std::map<std::string, std::string> lines;  // name -> its whole line; the first line of a name wins
    std::string content;
    if (utils::FileHelper::open(path, content))
        forEachSectorLine(content, [&lines](const std::string& name, const std::string& line) { lines.emplace(name, line); });
    else if (pathTaken(path))
        refuse("failed: " + path + " cannot be read and is left unchanged");

    if (opType == kDeleteSector)
        lines.erase(sectorName);
    else
        lines[sectorName] = sectorLine(sectorName, stockList);

    std::string written;
    for (const auto& entry : lines) written += entry.second + "\n";
    if (!utils::FileHelper::write(path, written)) refuse("failed: " + path + " cannot be written");
    return true;
}

}  // namespace se
