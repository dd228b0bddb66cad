/*
 * Forwards history downloads to whichever source the process has installed, kept in one shared
 * slot that is swapped and read atomically. Both kinds of fetch pass the same gate, which checks
 * the market and code first and only then looks for a source. If either step fails, the caller
 * gets false and a reason; otherwise the installed source gives the result and may write its own
 * reason.
 */
#include "feedwell/HistorySource.h"

#include "utils/FileHelper.h"

#include <utility>

namespace kolm {
namespace {

std::shared_ptr<HistorySource>& source() {
    static std::shared_ptr<HistorySource> current;  // read and written with the atomic functions
    return current;
}

// The installed source once market and code are known to be plain names; failure says why not.
std::shared_ptr<HistorySource> sourceFor(const std::string& market, const std::string& code, std::string& failure) {
    if (!utils::FileHelper::isPlainFileName(market) || !utils::FileHelper::isPlainFileName(code)) {
        failure = "not a valid instrument";
        return nullptr;
    }
    std::shared_ptr<HistorySource> installed = historySource();
    if (!installed) failure = "no data source to download from";
    return installed;
}

}  // namespace

void installHistorySource(std::shared_ptr<HistorySource> installed) {
    std::atomic_store(&source(), std::move(installed));
}

std::shared_ptr<HistorySource> historySource() { return std::atomic_load(&source()); }

bool fetchSeries(const quoter::TSMetaInfo& key, int64_t start, int64_t end, std::string& failure) {
    const auto installed = sourceFor(key.m_strMarket, key.m_strCode, failure);
    // The local shared pointer keeps the source alive for the whole call, even if another one is
    // installed meanwhile.
    return installed && installed->fetchSeries(key, start, end, failure);
}

bool fetchFinanceTables(const std::string& market, const std::string& code, const std::vector<int>& tableIds,
                        int64_t start, int64_t end, std::string& failure) {
    const auto installed = sourceFor(market, code, failure);
    return installed && installed->fetchFinanceTables(market, code, tableIds, start, end, failure);
}

}  // namespace kolm
