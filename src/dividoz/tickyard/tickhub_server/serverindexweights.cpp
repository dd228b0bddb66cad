// The index weights of the quote server: the members of an index with their weights, from the
// weight list and the index's member file, and the download that refreshes them.
#include "ipythonapiserver.h"

#include "codetext.h"
#include "feedwell/SectorData.h"
#include "sectordata.h"
#include "sectorfile.h"
#include "serverlog.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"

#include <boost/lexical_cast.hpp>

namespace se {
namespace {

using Weights = std::map<std::string, double>;

// Sets the weight of the code; a weight text that is not a number skips it with a WARN line.
void setWeight(const std::string& indexName, const std::string& code, const std::string& weightText,
               Weights& weights) {
    double weight = 0.0;
    if (!boost::conversion::try_lexical_convert(weightText, weight)) {
        KD_LOG_WARN(serverLogger(), "IPythonApiServer::getWeightInIndex {}: the weight \"{}\" of \"{}\" is not a "
                    "number, skipped", indexName, weightText, code);
        return;
    }
    weights[code] = weight;
}

// The members of the weight list's line: "CODE.MARKET,weight" or "MARKET,CODE,weight"; a member
// without "," is the empty code with weight 0.
void readListedWeights(const std::vector<std::string>& fields, const std::string& indexName, Weights& weights) {
    for (std::size_t i = 1; i < fields.size(); ++i) {
        if (fields[i].empty()) continue;
        std::vector<std::string> parts;
        utils::split(parts, fields[i], ",");
        if (parts.size() >= 3)
            setWeight(indexName, parts[1] + "." + parts[0], parts[2], weights);
        else if (parts.size() == 2)
            setWeight(indexName, parts[0], parts[1], weights);
        else
            weights[std::string()] = 0.0;
    }
}

// The members of a member file's text with weights, "CODE|weight.MARKET" each; an item of another
// form is skipped with a WARN line.
void readMemberWeights(const std::string& text, const std::string& indexName, Weights& weights) {
    std::vector<std::string> items;
    utils::split(items, text, ",");
    for (const std::string& item : items) {
        std::string code, weight;
        if (splitWeightedItem(item, code, weight))
            setWeight(indexName, code, weight, weights);
        else
            KD_LOG_WARN(serverLogger(), "IPythonApiServer::getWeightInIndex {}: the member \"{}\" is not "
                        "CODE|weight.MARKET, skipped", indexName, item);
    }
}

}  // namespace

// The member file's weights replace those of the weight list. Only with a weight list is the index
// named by market and code (000300.SH as SH000300), in the list and for the member file alike.
bool IPythonApiServer::getWeightInIndex(std::string indexCode, std::map<std::string, double>& result, long long,
                                        kdservice::ConnectionPtr) {
    const std::string root = sectorDataRoot(m_strEdition);
    std::string content;
    if (utils::FileHelper::open(weightFolder(root) + "/" + kIndexWeightFile, content)) {
        std::string market, code;
        if (splitCodeMarket(indexCode, market, code)) indexCode = market + code;
        std::vector<std::string> fields;
        if (findSectorLine(content, indexCode, fields)) readListedWeights(fields, indexCode, result);
    }
    const std::string text = readSectorMemberFile(root, indexCode, true);
    if (!text.empty()) readMemberWeights(text, indexCode, result);
    return true;
}

bool IPythonApiServer::downIndexWeight(long long, kdservice::ConnectionPtr) {
    kolm::downSectorStock(nullptr, kolm::DownloadProgress());
    return true;
}

}  // namespace se
