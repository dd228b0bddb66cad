#pragma once
// External data sets: values a user keeps per market and code, in files of their own beside the
// market data, "<folder>/external_<name>.dat" (folder "../datadir/ED" from the working folder).
// A file holds one JSON object {"flag": "kline" | "single", "data": records}, the records joined
// by line feeds, each the JSON object {"market", "code", "dateOrstring", "value"} of texts. In
// memory a data set is its flag followed by one text per record, the four fields joined by line
// feeds. Failures are logged at ERROR on g_KDStdLogger and answered with a default, never thrown.
//
// A data-set name is a plain file-name part: a name holding "/", "\", "..", a NUL, or one whose
// file would resolve outside the folder, is refused (logged, default result), and no operation
// creates a folder outside it.
#include <string>
#include <vector>

namespace se {

class CExternalDataFileManager {
public:
    // Reads the data set; false (logged) when its file cannot be read, is empty or is not JSON
    // (records read before a broken one stay in datas).
    static bool readData(const std::string& name, std::vector<std::string>& datas);
    // Replaces the data set's file by datas; false (logged) for nothing to write or a failed write.
    static bool writeData(const std::string& name, const std::vector<std::string>& datas);
    // True when the file system reported no error.
    static bool renameData(const std::string& oldName, const std::string& newName);
    // True when the data set's file is gone afterwards (removed, or there was none).
    static bool removeData(const std::string& name);
    // The folder becomes root + "/ED".
    static void setRootPath(const std::string& root);
    static std::string getFileName(const std::string& name);
};

// The scripts' readers of the module functions get_external_data_kline,
// get_external_data_single_number and get_external_data_single_string: the value of the first
// record of (market, code) and, for K-line data, date; -1.0, 0.0 and "" when there is none.
double getExternalDataKline(const std::string& name, const std::string& market, const std::string& code,
                            const std::string& date);
double getExternalDataSingleNumber(const std::string& name, const std::string& market, const std::string& code);
std::string getExternalDataSingleString(const std::string& name, const std::string& market, const std::string& code);

}  // namespace se
