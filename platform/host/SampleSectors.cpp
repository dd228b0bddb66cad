/*
 * Reads the sector sample files into lists, with readSampleSectors as the entry that looks for
 * each of the three files in turn. The two readers fill a local container and move it to the
 * caller's only when readRows succeeds, so a bad file leaves its target unchanged. One unusable
 * file does not keep the others from being read.
 */
#include "SampleSectors.h"

#include "SampleFile.h"

#include <filesystem>
#include <system_error>

namespace host {
namespace {

const char* const kSectorsFolder = "sectors";
const char* const kMembersFile = "members.csv";
const char* const kMembersHeader = "sector,code";
const char* const kIndustriesFile = "industries.csv";
const char* const kIndustriesHeader = "industry,code";
const char* const kHistoryContractsFile = "historycontracts.csv";
const char* const kHistoryContractsHeader = "sector,exchange,instrument,uniCode";

}  // namespace

bool readNamedMembers(const std::string& path, const std::string& header,
                      std::map<std::string, std::vector<std::string>>& lists, std::string& error) {
    std::map<std::string, std::vector<std::string>> read;
    if (!readRows(path, header, 2, 0, error, [&read](const std::vector<std::string>& fields) {
            // Lines of one name need not stand together: "A,1", "B,2", "A,3" give A -> 1, 3 and B
            // -> 2. A repeated code is kept twice.
            read[fields[0]].push_back(fields[1]);
        }))
        return false;
    lists = std::move(read);
    return true;
}

bool readHistoryContracts(const std::string& path, std::vector<SampleHistoryContract>& contracts, std::string& error) {
    std::vector<SampleHistoryContract> read;
    if (!readRows(path, kHistoryContractsHeader, 4, 1, error, [&read](const std::vector<std::string>& fields) {
            // Relies on the header's columns and the members of SampleHistoryContract having the
            // same order; change them together.
            read.push_back({fields[0], fields[1], fields[2], fields[3]});
        }))
        return false;
    contracts = std::move(read);
    return true;
}

void readSampleSectors(const std::string& samplesFolder, SampleSectors& sectors, std::vector<std::string>& errors) {
    const std::filesystem::path folder = std::filesystem::path(samplesFolder) / kSectorsFolder;
    const auto present = [&folder](const char* file) {
        // With an error_code, exists does not throw; a path that cannot be checked counts as
        // absent.
        std::error_code absent;
        return std::filesystem::exists(folder / file, absent);
    };
    std::string error;
    // present is tested first, so a missing file is skipped without an error text.
    if (present(kMembersFile) && !readNamedMembers((folder / kMembersFile).string(), kMembersHeader, sectors.members, error))
        errors.push_back(error);
    if (present(kIndustriesFile) &&
        !readNamedMembers((folder / kIndustriesFile).string(), kIndustriesHeader, sectors.industries, error))
        errors.push_back(error);
    if (present(kHistoryContractsFile) &&
        !readHistoryContracts((folder / kHistoryContractsFile).string(), sectors.historyContracts, error))
        errors.push_back(error);
}

}  // namespace host
