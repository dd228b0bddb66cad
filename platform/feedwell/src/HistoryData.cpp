#include "feedwell/HistoryData.h"

#include "FeedLog.h"
#include "feedwell/HistoryDataDownloader.h"
#include "feedwell/HistorySource.h"
#include "ledgerwire/RPCFinanceDataParam.h"
#include "utils/Log.h"
#include "utils/Singleton.h"

#include <utility>

namespace kolm {

void getHistoryData(const quoter::TSMetaInfo& key, const HistoryRange& range) {
    std::string failure;
    if (!fetchSeries(key, range.m_nStartTime, range.m_nEndTime, failure))
        KD_LOG_WARN(feedLogger(), "getHistoryData {}.{}: {}", key.m_strCode, key.m_strMarket, failure);
}

void downFinanceData(const kdservice::RPCFinanceDataParam* param, FinanceProgress progress) {
    if (!param) return;
    utils::CSingletonT<se::HistoryDataDownloader>::instance()->queue([param, progress = std::move(progress)] {
        const int total = static_cast<int>(param->m_vtCode.size());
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
