// The sector queries of the quote server: the sector names, the members of a sector, market or
// index, the members of an industry, and the refresh of the sector data.
#include "ipythonapiserver.h"

#include "codetext.h"
#include "corerecs/InstrumentDetail.h"
#include "feedwell/SectorData.h"
#include "quoter/IQuoteSub.h"
#include "sectordata.h"
#include "sectorfile.h"
#include "serverlog.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"

#include <filesystem>
#include <system_error>

namespace se {
namespace {

using Texts = std::vector<std::string>;

// The sector names of a list file, in file order; nothing when it cannot be read.
void appendListedNames(const std::string& path, Texts& names) {
    std::string content;
    if (!utils::FileHelper::open(path, content)) return;
    forEachSectorLine(content, [&names](const std::string& name, const std::string&) { names.push_back(name); });
}

// The names of the files in the folder and in its folders one level down, in listing order. A
// file-system error ends the folder's listing; a missing folder, or one that is a file, lists none.
void appendFileNames(const std::string& folder, Texts& names) {
    namespace fs = std::filesystem;
    std::error_code failure;
    if (!fs::is_directory(folder, failure)) return;
    fs::directory_iterator entries(folder, failure);
    for (const fs::directory_iterator end; !failure && entries != end; entries.increment(failure)) {
        std::error_code unreadable;
        if (entries->is_regular_file(unreadable)) {
            names.push_back(entries->path().filename().string());
        } else if (entries->is_directory(unreadable)) {
            fs::directory_iterator inner(entries->path(), failure);
            for (; !failure && inner != end; inner.increment(failure))
                if (inner->is_regular_file(unreadable)) names.push_back(inner->path().filename().string());
        }
    }
}

// The member codes of a member file's text: with weights each item's code, without them each item
// as it is. A weighted item that cannot be cut is skipped with a WARN line.
void appendMemberCodes(const std::string& sectorName, const std::string& text, Texts& codes) {
    std::vector<std::string> items;
    utils::split(items, text, ",");
    if (!hasMemberWeights(text)) {
        codes.insert(codes.end(), items.begin(), items.end());
        return;
    }
    for (const std::string& item : items) {
        std::string code, weight;
        if (splitWeightedItem(item, code, weight))
            codes.push_back(code);
        else
            KD_LOG_WARN(serverLogger(), "IPythonApiServer::getStockListInSector {}: the member \"{}\" is not "
                        "CODE|weight.MARKET, skipped", sectorName, item);
    }
}

}  // namespace

bool IPythonApiServer::getSectorList(Texts& result, long long, kdservice::ConnectionPtr) {
    const std::string root = sectorDataRoot(m_strEdition);
    appendListedNames(weightFolder(root) + "/" + kSystemSectorFile, result);
    appendListedNames(weightFolder(root) + "/" + kCustomSectorFile, result);
    appendFileNames(sectorFolder(root), result);
    appendFileNames(sectorFolder(root) + "/Temple", result);
    return true;
}

// The first source that has members answers: the data source's market list, its sector, the list
// files, the member file.
bool IPythonApiServer::getStockListInSector(std::string sectorName, int, Texts& result, long long,
                                            kdservice::ConnectionPtr) {
    kolm::InstrumentList instruments;
    kolm::getStockListByMarket(sectorName, instruments);
    if (!instruments.empty()) {
        for (const auto& instrument : instruments)
            if (instrument) result.push_back(instrument->InstrumentID + "." + instrument->ExchangeID);
        return true;
    }
    Texts codes;
    kolm::getSectorStockList(sectorName, codes, false);
    if (!codes.empty()) {
        result = std::move(codes);
        return true;
    }
    // The list files and member files key an index by market and code: 000300.SH is SH000300.
    std::string market, code;
    if (splitCodeMarket(sectorName, market, code)) sectorName = market + code;
    const std::string root = sectorDataRoot(m_strEdition);
    for (const char* file : {kSystemSectorFile, kCustomSectorFile, kIndexWeightFile}) {
        std::map<std::string, Texts> sectors;
        readSectorFile(weightFolder(root) + "/" + file, sectors, sectorName);
        const auto found = sectors.find(sectorName);
        if (found != sectors.end() && !found->second.empty()) {
            result = std::move(found->second);
            return true;
        }
    }
    const std::string text = readSectorMemberFile(root, sectorName, false);
    if (!text.empty()) appendMemberCodes(sectorName, text, result);
    return true;
}

bool IPythonApiServer::getIndustry(std::string industryName, Texts& result, long long, kdservice::ConnectionPtr) {
    const std::shared_ptr<quoter::IQuoteSub> source = quoteSubscriber();
    if (!source) return true;
    const auto industries = source->getIndustryStocks();
    const auto found = industries.find(industryName);
    if (found == industries.end()) return true;
    // Members are written market first: SH600000 is 600000.SH.
    for (const std::string& member : found->second) {
        if (member.size() < 2) {
            KD_LOG_WARN(serverLogger(), "IPythonApiServer::getIndustry {}: the member \"{}\" has no market, skipped",
                        industryName, member);
            continue;
        }
        result.push_back(member.substr(2) + "." + member.substr(0, 2));
    }
    return true;
}

bool IPythonApiServer::downAllSectorData(long long, kdservice::ConnectionPtr) {
    kolm::downAllSectorData();
    return true;
}

}  // namespace se
