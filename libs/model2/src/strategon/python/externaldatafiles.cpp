/*
 * Keeps named data sets as JSON files in one process-wide folder and looks up single values in
 * them. In memory a data set is a vector whose first element is the flag and whose others are
 * records of four fields joined by newlines; on disk it is an object with the flag and one text
 * holding a JSON object per line. The file operations all get their path from one name check, and
 * a refused name makes them return false. The lookups read the whole file again on each call, so
 * they see the latest write, and turn failures into a default value.
 */
#include "python/externaldatafiles.h"

#include "bson/BSONObj.h"
#include "bson/BSONObjBuilder.h"
#include "bson/Json.h"
#include "utils/Codec.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>

namespace se {
namespace {

namespace fs = std::filesystem;

// The order is the record layout: readData joins the fields in it, writeData splits by it, and the
// lookups use the positions 0 to 3. The names are also the JSON keys, so changing one makes
// existing files read back with that field empty.
const char* const kRecordFields[] = {"market", "code", "dateOrstring", "value"};
constexpr size_t kRecordFieldCount = 4;

// The default is relative to the working directory and holds until setRootPath replaces it.
std::string& folder() {
    static std::string path = "../datadir/ED";
    return path;
}

void logError(const std::string& text) { kdStdLogNew(g_KDStdLogger, utils::LOG_ERROR, "%s", text.c_str()); }

// The file of a data set, or none (logged) for a name that is no plain file-name part or whose
// file would lie outside the folder.
std::optional<fs::path> fileOf(const std::string& name) {
    // The explicit length 3 puts the null character into the searched set; built from the literal
    // alone, the string would end before it.
    const bool plain = !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
                       name.find("..") == std::string::npos;
    if (plain) {
        std::error_code ignored;
        const fs::path root = fs::weakly_canonical(fs::absolute(folder()), ignored);
        // weakly_canonical resolves links and also accepts a file that does not exist yet, which a
        // first write needs. A link leading elsewhere ends up with a parent other than root and is
        // refused.
        const fs::path file = fs::weakly_canonical(root / CExternalDataFileManager::getFileName(name), ignored);
        if (file.parent_path() == root) return fs::path(folder()) / CExternalDataFileManager::getFileName(name);
    }
    logError("CExternalDataFileManager: refused data set name : " + name);
    return std::nullopt;
}

// A missing field reads as an empty text, not as an error.
std::string textField(const bson::BSONObj& object, const char* name) {
    const bson::BSONElement element = object[name];
    std::string value;
    if (!element.eoo()) utils::Codec<std::string>::instance().bsonValue(element, value);
    return value;
}

// The fields of an in-memory record (empty fields kept).
std::vector<std::string> fieldsOf(const std::string& record) {
    std::vector<std::string> fields;
    utils::split(fields, record, "\n");
    return fields;
}

// The fields of the first record of (market, code) whose third field passes, in a data set of the
// flag; none when the data set has another flag or no such record.
template <class Accept>
std::optional<std::vector<std::string>> findRecord(const std::string& name, const char* flag, const std::string& market,
                                                   const std::string& code, Accept acceptThird) {
    std::vector<std::string> datas;
    CExternalDataFileManager::readData(name, datas);
    // A data set that could not be read usually shows up here as an empty vector. The flag must
    // match exactly, so a "single" set is never searched as "kline".
    if (datas.empty() || datas.front() != flag) return std::nullopt;
    for (size_t i = 1; i < datas.size(); ++i) {
        if (datas[i].empty()) continue;
        std::vector<std::string> fields = fieldsOf(datas[i]);
        // The size is tested before the fields are indexed, and it also lets callers read field 3
        // of a returned record without a check.
        if (fields.size() >= kRecordFieldCount && fields[0] == market && fields[1] == code && acceptThird(fields[2]))
            return fields;
    }
    return std::nullopt;
}

}  // namespace

std::string CExternalDataFileManager::getFileName(const std::string& name) { return "external_" + name + ".dat"; }

void CExternalDataFileManager::setRootPath(const std::string& root) { folder() = root + "/ED"; }

// Loads a data set into datas. A refused name, a file that cannot be opened or an empty one leaves
// datas as it was. After a parse error the result is false, and datas may hold the flag and the
// records read before the error.
bool CExternalDataFileManager::readData(const std::string& name, std::vector<std::string>& datas) {
    const std::optional<fs::path> file = fileOf(name);
    if (!file) return false;
    std::string content;
    if (!utils::FileHelper::open(file->string(), content)) {
        logError("CExternalDataFileManager::readData open file error : " + file->string());
        return false;
    }
    if (content.empty()) {
        logError("CExternalDataFileManager::readData datas empty");
        return false;
    }
    datas.clear();
    try {
        const bson::BSONObj object = bson::fromjson(content);
        const std::string flag = textField(object, "flag");
        std::vector<std::string> parts;
        utils::split(parts, textField(object, "data"), "\n");
        datas.reserve(parts.size() + 1);
        datas.push_back(flag);
        for (const auto& part : parts) {
            if (part.empty()) continue;
            const bson::BSONObj record = bson::fromjson(part);
            std::string joined;
            // Exactly three newlines are written even when fields are missing, so positions stay
            // fixed: "SH", "600000", "20240102", "1.5" become "SH\n600000\n20240102\n1.5".
            for (size_t i = 0; i < kRecordFieldCount; ++i) joined += (i ? "\n" : "") + textField(record, kRecordFields[i]);
            datas.push_back(std::move(joined));
        }
        return true;
    } catch (const std::exception&) {
        logError("CExternalDataFileManager::readData parse json error");
    }
    return false;
}

// Replaces the file of a data set with datas, whose first element must be the flag. The whole text
// is built before the file is opened, because opening with "wb" empties it.
bool CExternalDataFileManager::writeData(const std::string& name, const std::vector<std::string>& datas) {
    const std::optional<fs::path> file = fileOf(name);
    if (!file) return false;
    std::error_code ignored;
    fs::create_directories(file->parent_path(), ignored);
    if (datas.empty()) {
        logError("CExternalDataFileManager::writeData datas empty");
        return false;
    }
    std::string records;
    for (size_t i = 1; i < datas.size(); ++i) {
        const std::vector<std::string> fields = fieldsOf(datas[i]);
        // Records with fewer than four fields are left out without a message, and fields past the
        // fourth are dropped.
        if (fields.size() < kRecordFieldCount) continue;
        bson::BSONObjBuilder record;
        for (size_t f = 0; f < kRecordFieldCount; ++f) record.append(kRecordFields[f], fields[f]);
        if (!records.empty()) records += "\n";
        records += record.obj().jsonString();
    }
    bson::BSONObjBuilder whole;
    whole.append("flag", datas.front());
    whole.append("data", records);
    const std::string text = whole.obj().jsonString();
    std::FILE* out = std::fopen(file->c_str(), "wb");
    if (!out) {
        logError("CExternalDataFileManager::writeData open file error : " + file->string());
        return false;
    }
    // fwrite may take only part of the text, so the loop goes on from where it stopped; zero bytes
    // taken counts as an error.
    for (size_t written = 0; written < text.size();) {
        const size_t n = std::fwrite(text.data() + written, 1, text.size() - written, out);
        if (n == 0) {
            logError("CExternalDataFileManager::writeData write error");
            std::fclose(out);
            return false;
        }
        written += n;
    }
    // Buffered bytes may reach the file only on closing, so a failing fclose means a failed write.
    return std::fclose(out) == 0;
}

// Succeeds when the file is gone afterwards, which includes a file that never existed.
bool CExternalDataFileManager::removeData(const std::string& name) {
    const std::optional<fs::path> file = fileOf(name);
    if (!file) return false;
    std::error_code error;
    fs::create_directories(file->parent_path(), error);
    fs::remove(*file, error);
    return !error && !fs::exists(*file, error);
}

// Both names are checked before anything is touched. An existing data set under the new name is
// replaced, by the rename as well as by the copy.
bool CExternalDataFileManager::renameData(const std::string& oldName, const std::string& newName) {
    const std::optional<fs::path> from = fileOf(oldName);
    const std::optional<fs::path> to = fileOf(newName);
    if (!from || !to) return false;
    std::error_code error;
    fs::create_directories(from->parent_path(), error);
    fs::rename(*from, *to, error);
    if (error) {
        // Not movable in place (another file system): copy, then remove the old file.
        error.clear();
        fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, error);
        // The old file goes only after a complete copy. If this removal fails the result is false
        // although the new file exists.
        if (!error) fs::remove(*from, error);
    }
    return !error;
}

// The value of the record whose date text equals date exactly, or -1.0 when there is none or
// reading throws. A value that is not a number becomes 0.0 through atof.
double getExternalDataKline(const std::string& name, const std::string& market, const std::string& code,
                            const std::string& date) {
    try {
        const auto record =
            findRecord(name, "kline", market, code, [&](const std::string& recordDate) { return recordDate == date; });
        return record ? std::atof((*record)[3].c_str()) : -1.0;
    } catch (...) {
        logError("[getExternalDataKline] parse data error!");
    }
    return -1.0;
}

// Takes the value of the first record of the stock, whatever its third field holds. A missing
// record gives 0.0, which a caller cannot tell from a stored zero.
double getExternalDataSingleNumber(const std::string& name, const std::string& market, const std::string& code) {
    try {
        const auto record = findRecord(name, "single", market, code, [](const std::string&) { return true; });
        return record ? std::atof((*record)[3].c_str()) : 0.0;
    } catch (...) {
        logError("[getExternalDataSingle] parse data error!");
    }
    return 0.0;
}

std::string getExternalDataSingleString(const std::string& name, const std::string& market, const std::string& code) {
    try {
        const auto record = findRecord(name, "single", market, code, [](const std::string&) { return true; });
        // The text of a "single" record is in its third field, the one that holds the date in
        // "kline" sets; the fourth is the number.
        return record ? (*record)[2] : std::string();
    } catch (...) {
        logError("[getExternalDataSingle] parse data error!");
    }
    return std::string();
}

}  // namespace se
