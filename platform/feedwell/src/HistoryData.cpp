/*
 * Fetches history data and finance tables through the history source functions. getHistoryData
 * runs in the caller's thread and remembers its request for lastHistoryRequest, while
 * downFinanceData hands its work to the shared downloader's thread.
 */
#include "feedwell/HistoryData.h"

#include "FeedLog.h"
#include "feedwell/HistoryDataDownloader.h"
#include "feedwell/HistorySource.h"
#include "ledgerwire/RPCFinanceDataParam.h"
#include "utils/Log.h"
#include "utils/Singleton.h"

#include <mutex>
#include <utility>

namespace kolm {
namespace {

struct LastRequest {
    std::mutex lock;
    bool made = false;
    quoter::TSMetaInfo key;
    HistoryRange range;
};

LastRequest& lastRequest() {
    static LastRequest last;
    return last;
}

}  // namespace

void getHistoryData(const quoter::TSMetaInfo& key, const HistoryRange& range) {
    KD_LOG_INFO(feedLogger(), "getHistoryData {}.{} from {} to {}, at most {}", key.m_strCode, key.m_strMarket,
                range.m_nStartTime, range.m_nEndTime, range.m_nCount);
    {
        // The request is recorded before the fetch, so it is visible even if the fetch fails. The
        // lock ends with this block, and a long fetch does not block lastHistoryRequest.
        LastRequest& last = lastRequest();
        std::lock_guard<std::mutex> guard(last.lock);
        last.made = true;
        last.key = key;
        last.range = range;
    }
    std::string failure;
    if (!fetchSeries(key, range.m_nStartTime, range.m_nEndTime, failure))
        KD_LOG_WARN(feedLogger(), "getHistoryData {}.{}: {}", key.m_strCode, key.m_strMarket, failure);
}

bool lastHistoryRequest(quoter::TSMetaInfo& key, HistoryRange& range) {
    LastRequest& last = lastRequest();
    std::lock_guard<std::mutex> guard(last.lock);
    // Until a first request is made, both outputs stay untouched.
    if (!last.made) return false;
    key = last.key;
    range = last.range;
    return true;
}

void downFinanceData(const kdservice::RPCFinanceDataParam* param, FinanceProgress progress) {
    if (!param) return;
    // The job waits its turn behind other downloads, and progress is called on the download
    // thread.
    utils::CSingletonT<se::HistoryDataDownloader>::instance()->queue([param, progress = std::move(progress)] {
        const int total = static_cast<int>(param->m_vtCode.size());
        // Codes and markets are paired by position, up to the shorter list. A failed code reports
        // its failure text and the loop goes on.
        for (size_t i = 0; i < param->m_vtCode.size() && i < param->m_vtMarket.size(); ++i) {
            std::string failure;
            const bool fetched = fetchFinanceTables(param->m_vtMarket[i], param->m_vtCode[i], param->m_vtTableId,
                                                    param->m_nStartTime, param->m_nEndTime, failure);
            progress(total, static_cast<int>(i) + 1, param->m_vtCode[i] + "." + param->m_vtMarket[i],
                     fetched ? "done" : failure);
        }
    });
}

}  // namespace kolm
