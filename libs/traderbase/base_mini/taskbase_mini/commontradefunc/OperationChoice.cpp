#include "commontradefunc/CommonTradeFunc.h"

#include "commontradefunc/AbsentValue.h"
#include "commontradefunc/AccountDataLookup.h"
#include "commontradefunc/InstrumentLookup.h"

#include "recordhub/DataHelper.h"
#include "recordhub/TradeRules.h"
#include "utils/KDError.h"

#include <boost/make_shared.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <functional>

namespace kdservice {

namespace {

// Extra-parameter bits of a parameter that change its candidates.
constexpr int EXTRA_NO_CANDIDATE = 1 << 12;
constexpr int EXTRA_PRIORITY_OPEN = 1 << 13;
// The account type whose open-with-priority-close operations close, then open, on any market.
constexpr int ACCOUNT_TYPE_8 = 8;

bool isExerciseEntrustType(int entrustType) { return entrustType == 59 || entrustType == 63; }

int asIntVolume(int64_t volume) { return static_cast<int>(std::min<int64_t>(volume, INT_MAX)); }

SOperation entryOf(EOperationType operation, int64_t volume) {
    SOperation entry;
    entry.m_eEntrustBS = DataHelper::isBuy(operation) ? ENTRUST_BUY : ENTRUST_SELL;
    entry.m_nOffsetFlag = DataHelper::getOffsetFlagByOperation(operation);
    entry.m_nVolume = volume;
    return entry;
}

// The candidates of the futures closes and opens by whether the market keeps today's and older
// positions apart; an operation without a row stands for itself.
std::vector<int> marketCandidates(int operation, bool distinguishing, int entrustType) {
    switch (operation) {
        case 6: return distinguishing ? std::vector<int>{2, 1} : std::vector<int>{2};
        case 7: return distinguishing ? std::vector<int>{1, 2} : std::vector<int>{2};
        case 8: return distinguishing ? std::vector<int>{5, 4} : std::vector<int>{5};
        case 9: return distinguishing ? std::vector<int>{4, 5} : std::vector<int>{5};
        case 10: return distinguishing ? std::vector<int>{2, 1, 3} : std::vector<int>{2, 3};
        case 11: return distinguishing ? std::vector<int>{1, 2, 3} : std::vector<int>{2, 3};
        case 12: return distinguishing ? std::vector<int>{5, 4, 0} : std::vector<int>{5, 0};
        case 13: return distinguishing ? std::vector<int>{4, 5, 0} : std::vector<int>{5, 0};
        case 50:
        case 1039:
            if (distinguishing && isExerciseEntrustType(entrustType)) return {1, 2};
            return {operation};
        default: return {operation};
    }
}

// The price the volume query of an agreement repurchase is asked with: the agreement's price per
// hundred; absent when the parameter's extra parameters do not carry it.
double agreementPrice(const boost::shared_ptr<CCodeOrderParam>& param) {
    auto agreement = boost::make_shared<CRepurchaseAgreementParam>();
    try {
        agreement->bsonValueFromObj(param->m_extraParams);
    } catch (const utils::KDError&) {
        return DBL_MAX;
    }
    return isAbsentValue(agreement->m_dAgreementPrice) ? DBL_MAX : agreement->m_dAgreementPrice * 100;
}

using CandidateRun = std::function<std::string(EOperationType, std::vector<SOperation>&)>;

// Runs the candidates in order and takes their entries of a volume above 0, each cut to what is
// left of the parameter's volume, until that volume is reached. The empty text once something is
// in the list, else the text of the last candidate's run.
std::string takeEntries(const std::vector<EOperationType>& candidates, int64_t volume, const CandidateRun& run,
                        std::vector<SOperation>& operations) {
    std::string text;
    int64_t sum = 0;
    for (const EOperationType candidate : candidates) {
        std::vector<SOperation> entries;
        text = run(candidate, entries);
        for (SOperation entry : entries) {
            if (entry.m_nVolume <= 0) continue;
            entry.m_nVolume = std::min(entry.m_nVolume, volume - sum);
            operations.push_back(entry);
            sum += entry.m_nVolume;
            if (sum >= volume) return "";
        }
    }
    return operations.empty() ? text : "";
}

}  // namespace

void CCommonTradeFunc::getOpType(const boost::shared_ptr<CAccountData>&, const boost::shared_ptr<CCodeOrderParam>& param,
                                 std::vector<EOperationType>& types) {
    const int operation = param->m_eOperationType;
    if (param->m_accountInfo && param->m_accountInfo->m_nBrokerType == ACCOUNT_TYPE_8) {
        if (operation == 11) {
            types.insert(types.end(), {EOperationType(1), EOperationType(3)});
        } else if (operation == 13) {
            types.insert(types.end(), {EOperationType(4), EOperationType(0)});
        } else {
            types.push_back(param->m_eOperationType);
        }
        return;
    }
    if (param->m_nExtraParamType & EXTRA_NO_CANDIDATE) return;
    if (param->m_nExtraParamType & EXTRA_PRIORITY_OPEN) {
        translatePriorityOpenOptType(types, param);
        return;
    }
    for (const int candidate :
         marketCandidates(operation, isDistinguishDay(param->m_strMarket), param->m_eEntrustType)) {
        types.push_back(EOperationType(candidate));
    }
}

void CCommonTradeFunc::translatePriorityOpenOptType(std::vector<EOperationType>& types,
                                                    const boost::shared_ptr<CCodeOrderParam>& param) {
    if (DataHelper::isBuy(param->m_eOperationType)) {
        types.insert(types.end(), {EOperationType(0), EOperationType(4), EOperationType(5)});
    } else {
        types.insert(types.end(), {EOperationType(3), EOperationType(1), EOperationType(2)});
    }
}

bool CCommonTradeFunc::getOperationsForOptCommission(const boost::shared_ptr<CAccountData>&,
                                                     const boost::shared_ptr<CCodeOrderParam>&,
                                                     std::vector<EOperationType>&) {
    return false;
}

std::string CCommonTradeFunc::getSimpleOperation(const boost::shared_ptr<CAccountData>& accountData,
                                                 const boost::shared_ptr<CCodeOrderParam>& param,
                                                 EOperationType operation, double price,
                                                 std::vector<SOperation>& operations, const std::string&,
                                                 const std::string&) {
    // An option combination's volume is asked as the exercise of its call or put.
    const EOperationType queried =
        operation == 1089 ? DataHelper::isCallOrPut(findInstrument(param->m_strMarket, param->m_strCode)) : operation;
    const auto account = accountData ? accountData->getAccountInfo() : nullptr;
    const int64_t orderable = account ? param->m_nVolume : 0;
    if (orderable <= 0) {
        const std::string accountId = account ? account->m_strAccountId
                                      : param->m_accountInfo ? param->m_accountInfo->m_strAccountId
                                                             : std::string();
        return fmt::format("[{0}] [{1}{2}] 可下单量为{3} {4}", accountId, param->m_strMarket, param->m_strCode,
                           static_cast<double>(orderable), "");
    }
    // Exercises of a futures option close what they close whole, as do combination builds and
    // releases: no single-order cap applies to them.
    const bool whole = (isExerciseEntrustType(param->m_eEntrustType) && (operation == 1 || operation == 2)) ||
                       operation == 1090 || operation == 1091;
    int64_t remaining = orderable;
    while (remaining > 0) {
        double volume = accountData->getSingleOpVolume(param->m_strMarket, param->m_strCode, queried,
                                                       param->m_nAuxFlag, price, asIntVolume(remaining),
                                                       param->m_ePriceType, param->m_nAuxValue7);
        if (whole) volume = static_cast<double>(remaining);
        // A fraction of a unit would never reduce what remains.
        if (isAbsentValue(volume) || volume < 1) break;
        const auto entry = static_cast<int64_t>(std::min(volume, static_cast<double>(remaining)));
        operations.push_back(entryOf(operation, entry));
        remaining -= entry;
    }
    return "";
}

std::string CCommonTradeFunc::getOrdinaryOperation(const boost::shared_ptr<CAccountData>&, const std::string& market,
                                                   const std::string& code, EOperationType operation, int, double,
                                                   int volume, std::vector<SOperation>& operations, EPriceType) {
    if (volume <= 0) return "";
    const auto instrument = findInstrument(market, code);
    if (!instrument) return fmt::format("不合法委托数量 num:{0} market:{1} code:{2}", volume, market, code);
    // A sell may take the instrument's own smaller minimum (odd lots of a position).
    const int minimum = DataHelper::isBuy(operation) ? instrument->MinLimitOrderVolume
                                                     : instrument->MinLimitSellOrderVolume;
    const int maximum = instrument->MaxLimitOrderVolume;
    // Above the largest single order the volume goes out as orders of that size and the rest; a
    // rest below the minimum would be refused, so the whole volume is refused instead.
    const int whole = maximum > 0 && volume > maximum ? volume / maximum : 0;
    const int rest = volume - whole * maximum;
    if (minimum > 0 && (volume < minimum || (rest > 0 && rest < minimum))) {
        return fmt::format("不合法委托数量 num:{0} market:{1} code:{2} minOrderVolume:{3} maxOrderVolume:{4}", volume,
                           market, code, minimum, maximum);
    }
    for (int i = 0; i < whole; ++i) operations.push_back(entryOf(operation, maximum));
    if (rest > 0) operations.push_back(entryOf(operation, rest));
    return "";
}

std::string CCommonTradeFunc::getOperations(const boost::shared_ptr<CCodeOrderParam>& param, const double& price,
                                            std::vector<SOperation>& operations, const OrderMap&) {
    if (!param || !param->m_accountInfo) return "参数账号为空!";
    const auto accountData = findAccountData(param->m_accountInfo);
    if (!accountData) return fmt::format("{0} 无有效数据!", paramLogTag(param));
    std::vector<EOperationType> candidates;
    getOpType(accountData, param, candidates);
    const double queryPrice = DataHelper::isAgreementRepurchase(param->m_eOperationType) ? agreementPrice(param) : price;
    return takeEntries(
        candidates, param->m_nVolume,
        [&](EOperationType candidate, std::vector<SOperation>& entries) {
            return getSimpleOperation(accountData, param, candidate, queryPrice, entries, "", "");
        },
        operations);
}

std::string CCommonTradeFunc::getOrdinaryOperations(const boost::shared_ptr<CCodeOrderParam>& param,
                                                    const double& price, std::vector<SOperation>& operations) {
    if (!param || !param->m_accountInfo) return "参数账号为空!";
    const auto accountData = findAccountData(param->m_accountInfo);
    if (!accountData) return fmt::format("{0} 无有效数据!", paramLogTag(param));
    std::vector<EOperationType> candidates;
    getOpType(accountData, param, candidates);
    const bool single = candidates.size() == 1;
    return takeEntries(
        candidates, param->m_nVolume,
        [&](EOperationType candidate, std::vector<SOperation>& entries) {
            if (!single) return getSimpleOperation(accountData, param, candidate, price, entries, "", "");
            return getOrdinaryOperation(accountData, param->m_strMarket, param->m_strCode, candidate,
                                        param->m_nAuxFlag, price, asIntVolume(param->m_nVolume), entries,
                                        param->m_ePriceType);
        },
        operations);
}

}  // namespace kdservice
