/*
 * Passes sector and contract list requests to an installed backend, which is held in a slot read
 * and replaced atomically. The requests fall into two groups that differ in how a missing backend
 * shows: the downloads log a warning with their name and do nothing, while the queries stay silent
 * and leave the caller's containers untouched. No call returns a success flag, so the log is the
 * only trace of a skipped download.
 */
#include "feedwell/SectorData.h"

#include "FeedLog.h"
#include "utils/Log.h"

#include <utility>

namespace kolm {
namespace {

std::shared_ptr<SectorBackend>& backend() {
    static std::shared_ptr<SectorBackend> current;  // read and written with the atomic functions
    return current;
}

// The backend, or a WARN line naming the download that cannot run.
std::shared_ptr<SectorBackend> backendFor(const char* download) {
    // This local copy is both tested and returned, so the caller uses the very backend that was
    // checked, even if the slot changes in between.
    std::shared_ptr<SectorBackend> installed = sectorBackend();
    if (!installed) KD_LOG_WARN(feedLogger(), "{}: no sector data backend, nothing downloaded", download);
    return installed;
}

}  // namespace

void installSectorBackend(std::shared_ptr<SectorBackend> installed) {
    std::atomic_store(&backend(), std::move(installed));
}

std::shared_ptr<SectorBackend> sectorBackend() { return std::atomic_load(&backend()); }

void getStockListByMarket(const std::string& market, InstrumentList& details) {
    if (const auto installed = sectorBackend()) installed->getStockListByMarket(market, details);
}

void getSectorStockList(const std::string& sector, std::vector<std::string>& codes, bool refresh) {
    if (const auto installed = sectorBackend()) installed->getSectorStockList(sector, codes, refresh);
}

void downAllSectorData() {
    if (const auto installed = backendFor("downAllSectorData")) installed->downAllSectorData();
}

void downSectorStock(const kdservice::RPCFinanceDataParam* param, DownloadProgress progress) {
    if (const auto installed = backendFor("downSectorStock")) installed->downSectorStock(param, progress);
}

void downloadHistoryContracts(const std::string& key) {
    if (const auto installed = backendFor("downloadHistoryContracts")) installed->downloadHistoryContracts(key);
}

void getAllHistoryContractsList(InstrumentList& list) {
    if (const auto installed = sectorBackend()) installed->getAllHistoryContractsList(list);
}

void incrementGenerateHistorySectorList(InstrumentList list, HistorySectors& sectors) {
    // The list was taken by value, so it can be moved on to the backend without another copy.
    if (const auto installed = sectorBackend()) installed->incrementGenerateHistorySectorList(std::move(list), sectors);
}

std::string getAppDataDir() {
    const auto installed = sectorBackend();
    // An empty string means that no backend is installed, though a backend could also return one
    // itself.
    return installed ? installed->getAppDataDir() : std::string();
}

}  // namespace kolm
