#pragma once
// The data-source library's sector data: the instruments of a market, the members of its sectors,
// the downloads that refresh them, and the expired ("history") contracts with the sectors they are
// sorted into. What stands behind it is one process-wide backend that the host installs (a test
// installs its own); without one every list is empty, the downloads do nothing (WARN) and there is
// no data folder. Every function may be called from any thread at once.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ledgerwire/RPCFinanceDataParam.h"

namespace kdservice {
class CInstrumentDetail;
}  // namespace kdservice

namespace kolm {

using InstrumentList = std::vector<std::shared_ptr<kdservice::CInstrumentDetail>>;
// Sector name -> its contracts.
using HistorySectors = std::map<std::string, InstrumentList>;
// (total, finished, text) of a download in progress.
using DownloadProgress = std::function<void(int, int, std::string)>;

class SectorBackend {
public:
    virtual ~SectorBackend() = default;

    // Appends the instruments of the market (ExchangeID and InstrumentID set); nothing for a name
    // that is no market.
    virtual void getStockListByMarket(const std::string& market, InstrumentList& details) = 0;
    // Appends the member codes of the sector ("600000.SH"); refresh asks for the latest members
    // instead of the stored ones.
    virtual void getSectorStockList(const std::string& sector, std::vector<std::string>& codes, bool refresh) = 0;
    // Downloads all sector data; returns when done.
    virtual void downAllSectorData() = 0;
    // Downloads sector members and index weights (param empty: all of them); returns when done.
    virtual void downSectorStock(const kdservice::RPCFinanceDataParam* param, const DownloadProgress& progress) = 0;
    // Downloads the expired contracts of the list named key ("HISC"); returns when done.
    virtual void downloadHistoryContracts(const std::string& key) = 0;
    // Appends every expired contract downloaded so far.
    virtual void getAllHistoryContractsList(InstrumentList& list) = 0;
    // Appends each contract of the list to the history sectors it belongs to.
    virtual void incrementGenerateHistorySectorList(InstrumentList list, HistorySectors& sectors) = 0;
    // The library's data folder, where the history sector files go.
    virtual std::string getAppDataDir() = 0;
};

// Replaces the backend (empty: none).
void installSectorBackend(std::shared_ptr<SectorBackend> backend);
// The backend, empty while none is installed.
std::shared_ptr<SectorBackend> sectorBackend();

// The backend's operations, answered as described above when none is installed.
void getStockListByMarket(const std::string& market, InstrumentList& details);
void getSectorStockList(const std::string& sector, std::vector<std::string>& codes, bool refresh);
void downAllSectorData();
void downSectorStock(const kdservice::RPCFinanceDataParam* param, DownloadProgress progress);
void downloadHistoryContracts(const std::string& key);
void getAllHistoryContractsList(InstrumentList& list);
void incrementGenerateHistorySectorList(InstrumentList list, HistorySectors& sectors);
std::string getAppDataDir();

}  // namespace kolm
