/*
 * Serves instrument lists, sector members and expired contracts from samples held in memory,
 * appending to the containers the caller passes in. The sector downloads just log. The one piece
 * of state that changes is a flag: downloadHistoryContracts sets it, and
 * getAllHistoryContractsList yields nothing before that. The contracts listed can then go to
 * incrementGenerateHistorySectorList, which sorts them into sectors by exchange and instrument id.
 */
#include "SampleSectorBackend.h"

#include "corerecs/InstrumentDetail.h"
#include "utils/Log.h"

#include <utility>

namespace host {
namespace {

const char* const kHistoryContractsKey = "HISC";

// The static is set up on the first call, not at program start, so it does not depend on the order
// in which other globals are initialised.
const log4cxx::LoggerPtr& logger() {
    static const log4cxx::LoggerPtr instance = utils::getLogger("SampleSectorBackend");
    return instance;
}

}  // namespace

SampleSectorBackend::SampleSectorBackend(std::string dataDir,
                                         std::map<std::string, std::map<std::string, SampleInstrument>> instruments,
                                         SampleSectors sectors)
    : m_strDataDir(std::move(dataDir)), m_instruments(std::move(instruments)), m_sectors(std::move(sectors)) {}

void SampleSectorBackend::getStockListByMarket(const std::string& market, kolm::InstrumentList& details) {
    const auto listed = m_instruments.find(market);
    if (listed == m_instruments.end()) return;
    for (const auto& instrument : listed->second) details.push_back(instrumentDetailOf(market, instrument.second));
}

void SampleSectorBackend::getSectorStockList(const std::string& sector, std::vector<std::string>& codes, bool) {
    // An unknown sector adds nothing and raises no error.
    const auto found = m_sectors.members.find(sector);
    if (found != m_sectors.members.end()) codes.insert(codes.end(), found->second.begin(), found->second.end());
}

void SampleSectorBackend::downAllSectorData() {
    KD_LOG_INFO(logger(), "downAllSectorData: the sample sectors are local, nothing to download");
}

void SampleSectorBackend::downSectorStock(const kdservice::RPCFinanceDataParam*, const kolm::DownloadProgress&) {
    KD_LOG_INFO(logger(), "downSectorStock: the sample sectors and weights are local, nothing to download");
}

void SampleSectorBackend::downloadHistoryContracts(const std::string& key) {
    if (key != kHistoryContractsKey) {
        KD_LOG_WARN(logger(), "downloadHistoryContracts: no contract list {}", key);
        return;
    }
    // Not set back anywhere, so a later call with an unknown key does not hide the contracts
    // again.
    m_bHistoryDownloaded = true;
    KD_LOG_INFO(logger(), "downloadHistoryContracts: {} sample contracts listed", m_sectors.historyContracts.size());
}

void SampleSectorBackend::getAllHistoryContractsList(kolm::InstrumentList& list) {
    if (!m_bHistoryDownloaded) return;
    for (const SampleHistoryContract& sample : m_sectors.historyContracts) {
        // A fresh record with three fields filled. The sample's sector is not carried along;
        // incrementGenerateHistorySectorList finds it again by the two ids.
        auto contract = std::make_shared<kdservice::CInstrumentDetail>();
        contract->ExchangeID = sample.exchange;
        contract->InstrumentID = sample.instrument;
        contract->UniCode = sample.uniCode;
        list.push_back(std::move(contract));
    }
}

void SampleSectorBackend::incrementGenerateHistorySectorList(kolm::InstrumentList list, kolm::HistorySectors& sectors) {
    for (const auto& contract : list) {
        if (!contract) continue;
        // No break on a match: a contract that the samples list under two sectors joins both.
        for (const SampleHistoryContract& sample : m_sectors.historyContracts)
            if (sample.exchange == contract->ExchangeID && sample.instrument == contract->InstrumentID)
                sectors[sample.sector].push_back(contract);
    }
}

}  // namespace host
