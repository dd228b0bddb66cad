#pragma once
// The host stand-in's sector data for the data-source library (feedwell/SectorData.h), from the
// sample files: the markets' instruments (SampleSeries.h), the sectors and the expired contracts
// (SampleSectors.h). The samples are local, so the sector downloads have nothing to fetch; the
// expired contracts are listed once the list "HISC" has been downloaded. The data folder is the
// one the host gives, where the quote server's history sector files go.
#include "SampleSectors.h"
#include "SampleSeries.h"

#include "feedwell/SectorData.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace host {

class SampleSectorBackend final : public kolm::SectorBackend {
public:
    SampleSectorBackend(std::string dataDir, std::map<std::string, std::map<std::string, SampleInstrument>> instruments,
                        SampleSectors sectors);

    // The market's sample instruments, ascending by code.
    void getStockListByMarket(const std::string& market, kolm::InstrumentList& details) override;
    // The sample members of the sector; refresh changes nothing.
    void getSectorStockList(const std::string& sector, std::vector<std::string>& codes, bool refresh) override;
    void downAllSectorData() override;
    void downSectorStock(const kdservice::RPCFinanceDataParam* param, const kolm::DownloadProgress& progress) override;
    // "HISC" lists the sample contracts from then on; any other list is unknown (WARN).
    void downloadHistoryContracts(const std::string& key) override;
    void getAllHistoryContractsList(kolm::InstrumentList& list) override;
    // Each contract of the list joins the history sector of the sample contract with its exchange
    // and instrument id; one the samples lack joins none.
    void incrementGenerateHistorySectorList(kolm::InstrumentList list, kolm::HistorySectors& sectors) override;
    std::string getAppDataDir() override { return m_strDataDir; }

private:
    const std::string m_strDataDir;
    const std::map<std::string, std::map<std::string, SampleInstrument>> m_instruments;  // never changed
    const SampleSectors m_sectors;
    std::atomic<bool> m_bHistoryDownloaded{false};
};

}  // namespace host
