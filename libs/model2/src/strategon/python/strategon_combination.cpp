// The stock-option combination requests of a strategy: one order record of its own kind each,
// sent to the host's commander and reported as order sends are.
#include "enginelog.h"
#include "function/pyfunction.h"
#include "motorlib/FormulaEnv.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <boost/thread/locks.hpp>

namespace se {
namespace {

// Builds an order record for making or releasing an option combination, then hands the request to
// the host's commander. Both entry points fill a record and wrap their commander call in a lambda,
// which the shared sender runs only while isRequested() holds and a commander is set. The record
// is stored and reported in either case, so the return value, not the record's presence, tells
// whether the commander was called.
constexpr int kMakeCombination = 1091;
constexpr int kReleaseCombination = 1092;
constexpr int kReleasePriceType = 5;

// "10001.SHO" and "10002.SHO" give "10001/10002"; a code without a market adds an empty item.
std::string legCodeList(const std::vector<std::pair<std::string, int>>& legs) {
    // Each leg appends its code and a slash, and the last slash is cut: an unsplittable first leg
    // before "10002.SHO" gives "/10002". No legs give an empty list.
    std::string list;
    for (const auto& leg : legs) {
        std::string market, code;
        if (splitStockCode(leg.first, market, code)) list += code;
        list += "/";
    }
    if (!list.empty()) list.pop_back();
    return list;
}

}  // namespace

// sentFlag follows isRequested() alone, while the result also needs a commander: a requested
// strategy without one records 1 and returns false.
bool Strategon::sendCombinationRecord(const std::shared_ptr<PassorderArguments>& record, const char* operation,
                                      const std::function<void(TradeCommander&)>& send) {
    bool sent = false;
    record->sentFlag = 0;
    if (isRequested()) {
        record->sentFlag = 1;
        // The local shared_ptr keeps the commander alive during the call, even if the global one
        // is replaced meanwhile.
        if (const std::shared_ptr<TradeCommander> commander = std::atomic_load(&FormulaEnv::s_tradeCommander)) {
            send(*commander);
            sent = true;
            KD_LOG_INFO(engineLogger(), ">>> [PYTHON PASSORDER] [{}] [ACCT|{}] trade passorder end: [{}]", operation,
                        record->accountID, record->strategyName);
        }
    }
    {
        // Held for the push only, so reporting runs after this lock is released.
        boost::unique_lock<boost::shared_mutex> lock(m_tradingRecordsLock);
        m_vecTradingRecords.push_back(record);
    }
    reportTradingRecords({record});
    KD_LOG_INFO(engineLogger(), "Send Trading Record, {}, requestId = {}", operation, m_strRequestId);
    return sent;
}

int Strategon::makeOptionCombination(const int combType, std::vector<std::pair<std::string, int>> legs,
                                     double volume, const std::string& accountID, const std::string& strategyName,
                                     const std::string& extraText) {
    auto record = std::make_shared<PassorderArguments>();
    record->opType = record->orderType = kMakeCombination;
    record->accountID = accountID;
    record->orderCode = legCodeList(legs);
    record->prType = combType;
    record->modelPrice = 0.0;
    record->modelVolume = volume;
    record->strategyName = strategyName;
    record->formulaName = m_strScriptName;
    record->currentTime = nowMilliseconds();
    // Capturing by reference works because the sender runs the lambda before it returns.
    const bool sent = sendCombinationRecord(record, "makeOptionCombination", [&](TradeCommander& commander) {
        commander.makeOptionCombination(combType, legs, volume, accountID, strategyName, extraText, m_strScriptName);
    });
    return sent ? 1 : 0;
}

bool Strategon::releaseOptionCombination(const std::string& accountID, const std::string& accountType,
                                         const std::string& comId, int count, const std::string& strategyName,
                                         const std::string& extraText) {
    auto record = std::make_shared<PassorderArguments>();
    record->opType = record->orderType = kReleaseCombination;
    record->accountID = accountID;
    record->orderCode = comId;
    record->prType = kReleasePriceType;
    record->modelPrice = 0.0;
    // The record's volume is fixed at 1.0; count reaches the commander but not the record.
    record->modelVolume = 1.0;
    record->strategyName = strategyName;
    record->formulaName = m_strScriptName;
    record->currentTime = nowMilliseconds();
    return sendCombinationRecord(record, "releaseOptionCombination", [&](TradeCommander& commander) {
        commander.releaseOptionCombination(accountID, accountType, comId, count, strategyName, extraText,
                                           m_strScriptName);
    });
}

}  // namespace se
