// The history contract sectors: the data source downloads the expired contracts and sorts them into
// sectors; each sector becomes a file of the data folder, "Sector/Temple/系统/<sector>", holding its
// contracts as CODE.MARKET joined by ",", where futures exchanges carry the client's short market
// names.
#include "ipythonapiserver.h"

#include "corerecs/InstrumentDetail.h"
#include "feedwell/SectorData.h"
#include "sectordata.h"
#include "serverlog.h"
#include "utils/FileHelper.h"
#include "utils/KDError.h"
#include "utils/Log.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace se {
namespace {

constexpr int kFailedCode = 300000;
// The data source's list of expired contracts.
constexpr const char* kHistoryContractsKey = "HISC";

// The client's market text of an exchange id; an exchange not listed keeps its id.
std::string marketOfExchange(const std::string& exchange) {
    static const std::map<std::string, std::string> markets = {
        {"SHFE", "SF"}, {"DCE", "DF"}, {"CZCE", "ZF"}, {"CFFEX", "IF"}, {"GFEX", "GF"}, {"HKEX", "HKIF"},
    };
    const auto found = markets.find(exchange);
    return found == markets.end() ? exchange : found->second;
}

// The unified code when it is set and differs from the instrument id, else the instrument id.
std::string entryOf(const kdservice::CInstrumentDetail& contract) {
    const std::string& code = !contract.UniCode.empty() && contract.UniCode != contract.InstrumentID
                                  ? contract.UniCode
                                  : contract.InstrumentID;
    return code + "." + marketOfExchange(contract.ExchangeID);
}

std::string sectorContent(const kolm::InstrumentList& contracts) {
    std::string content;
    for (const auto& contract : contracts) {
        if (!contract) continue;
        if (!content.empty()) content += ",";
        content += entryOf(*contract);
    }
    return content;
}

// Whether the folder is there, made with its missing parents when it is not.
bool ensureFolder(const std::string& folder) {
    std::error_code failure;
    if (std::filesystem::is_directory(folder, failure)) return true;
    std::filesystem::create_directories(folder, failure);
    return std::filesystem::is_directory(folder, failure);
}

}  // namespace

// Runs to its end before it answers. A folder or file that cannot be written is logged and named
// in the error reply; the other sectors are still written.
bool IPythonApiServer::downHistoryContracts(long long, kdservice::ConnectionPtr) {
    kolm::downloadHistoryContracts(kHistoryContractsKey);
    kolm::InstrumentList contracts;
    kolm::getAllHistoryContractsList(contracts);
    kolm::HistorySectors sectors;
    kolm::incrementGenerateHistorySectorList(contracts, sectors);
    if (sectors.empty()) return true;

    const std::string dataDir = kolm::getAppDataDir();
    if (dataDir.empty()) {
        KD_LOG_ERROR(serverLogger(), "IPythonApiServer::downHistoryContracts: the data source has no data folder");
        throw utils::KDError(kFailedCode, "[qalvo]downHistoryContracts: the data source has no data folder");
    }
    const std::string folder = dataDir + "/Sector/Temple/系统";
    std::string failed;  // the folder or files that cannot be written
    const auto fail = [&failed](const std::string& path) { failed += (failed.empty() ? "" : ", ") + path; };
    for (const auto& sector : sectors) {
        if (!isPlainFileName(sector.first)) {
            KD_LOG_ERROR(serverLogger(), "IPythonApiServer::downHistoryContracts: the sector name \"{}\" is not a "
                         "plain file name, skipped", sector.first);
            continue;
        }
        if (!ensureFolder(folder)) {
            fail(folder);
            break;
        }
        const std::string file = folder + "/" + sector.first;
        if (!utils::FileHelper::write(file, sectorContent(sector.second))) fail(file);
    }
    if (!failed.empty()) {
        KD_LOG_ERROR(serverLogger(), "IPythonApiServer::downHistoryContracts: cannot write {}", failed);
        throw utils::KDError(kFailedCode, "[qalvo]downHistoryContracts: cannot write " + failed);
    }
    return true;
}

}  // namespace se
