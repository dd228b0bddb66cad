/*
 * Turns a script's smart-algorithm order into a parameter record and hands it to the strategy. The
 * shorter overloads only fill in defaults and pack their numbers into a dictionary, so the checks
 * and the dispatch happen once, in the dictionary form. That form finds the strategy and the order
 * target, checks price type and time window, builds the document, and then chooses between back
 * test, bar queue and immediate send. Each check comes before the first call that hands the order
 * over, so a refused order leaves nothing behind in the strategy's queues.
 */
#include "python/pysmartalgopassorder.h"

#include "bson/BSONObjBuilder.h"
#include "enginelog.h"
#include "motorlib/CSmartAlgoParam.h"
#include "motorlib/DataRequest.h"
#include "python/pypassorder.h"
#include "python/strategon.h"
#include "utils/DateTime.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"

#include <boost/make_shared.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <map>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kScriptMessage = 23;
// The quickTrade value that clears the last flag of an immediate send; other nonzero values set
// it.
constexpr int kSendOnAnyBar = 2;
// These two are the accepted prType codes; the record has its own numbering for them, 1 for market
// and 2 for limit.
constexpr int kMarketPrice = 12;
constexpr int kLimitPrice = 11;
const char* const kParamInputError = "smart_algo_passorder algoParam input error";

// The document names of the parameters the host knows under another name.
const std::map<std::string, std::string> kParameterNames = {
    {"orderpricelevel", "m_nOrderPriceLevel"}, {"maxpercentagedeal", "m_dMaxPercentage"},
    {"maxpercentagepartin", "m_dMaxPercentage"}, {"pricepercentage", "m_dPricePercentage"},
    {"uplimit", "m_dUpLimit"},                   {"downlimit", "m_dDownLimit"},
    {"limitaction", "m_eLimitAction"},           {"afteraction", "m_eAfterAction"},
};

// The number at a place of a clock text, read as a leading decimal integer (0 without digits).
long clockField(const std::string& text, size_t at, size_t length) {
    // Base 10 is fixed so that a leading zero does not select octal: "09" reads as 9. The position
    // must not lie past the end of the text, or substr throws; isSmartAlgoClockText tests the
    // length first.
    return std::strtol(text.substr(at, length).c_str(), nullptr, 10);
}

// The lower bound matters because strtol accepts a sign: "-1" reads as -1 and is turned down.
bool inRange(long value, long highest) { return value >= 0 && value <= highest; }

// Refuses the order: the text to the host and to the strategy's output; -1.
int refuse(Strategon& strategy, const std::string& text) {
    // The host gets the bare text, while the strategy's output gets it with the function's prefix.
    // The fixed -1 lets callers refuse and return in one statement.
    DataRequest::sendMessage(kScriptMessage, text);
    strategy.sendOutputInfo("smart_algo_passorder error:" + text, STD_DATA_ERROR);
    return -1;
}

// Appends the dictionary's items to the document and takes its strategy id; false for a value of
// no accepted kind.
bool appendParameters(const py::dict& algoParam, bson::BSONObjBuilder& document, CSmartAlgoParam& record) {
    // Stops at the first value it cannot store, leaving the document half filled; the caller then
    // refuses the order and drops both document and record.
    for (const auto item : algoParam) {
        const auto key = item.first.cast<std::string>();
        const std::string lower = utils::toLower(key);
        const py::handle value = item.second;
        // The strategy id goes into the record alone, so the document never contains this key.
        if (lower == "strategyid") {
            record.m_nStrategyId = value.cast<int64_t>();
            continue;
        }
        // Only the lookup ignores case. "UpLimit" is stored as "m_dUpLimit", but a key missing
        // from the table keeps the script's own spelling, so "myKey" stays "myKey".
        const auto mapped = kParameterNames.find(lower);
        const std::string& name = mapped == kParameterNames.end() ? key : mapped->second;
        // A Python bool is stored as a number, True as 1 and False as 0.
        if (py::isinstance<py::bool_>(value) || py::isinstance<py::int_>(value)) {
            document.append(name, value.cast<int>());
        } else if (py::isinstance<py::float_>(value)) {
            document.append(name, value.cast<double>());
        } else if (py::isinstance<py::str>(value)) {
            document.append(name, value.cast<std::string>());
        } else {
            // None, lists and nested dictionaries end up here.
            return false;
        }
    }
    return true;
}

}  // namespace

// The length test comes first and guards the substr calls behind it. The minutes are cut as five
// characters, but strtol stops at the first non-digit: "09:30:00" yields "30:00", which reads as
// 30.
bool isSmartAlgoClockText(const std::string& text) {
    return text.size() == 8 && inRange(clockField(text, 0, 2), 23) && inRange(clockField(text, 3, 5), 59) &&
           inRange(clockField(text, 6, 2), 59);
}

int smartAlgoPypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                         int prType, double modelPrice, double modelVolume, const std::string& strategyName,
                         int quickTrade, const std::string& userOrderId, const std::string& algoType,
                         const std::string& start, const std::string& end, py::dict& algoParam,
                         py::object contextInfo) {
    const auto [requestId, barpos, totalBars] = readOrderContext(contextInfo);
    KD_LOG_INFO(engineLogger(),
                ">>> [PYTHON PASSORDER] [pyDoOrder] smartAlgoPypassorder start, opType:{}, orderType:{}, "
                "accountID:{}, orderCode:{}, prType:{}, modelPrice:{}, modelVolume:{}, strategyName1:{}, "
                "quickTrade:{}, userOrderId1:{}, algoType:{}, start:{}, end:{}, requestID:{}, barpos:{}, totalbar:{}",
                opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName, quickTrade,
                userOrderId, algoType, start, end, requestId, barpos, totalBars);
    const std::shared_ptr<Strategon> strategy = orderingStrategy(requestId, "");
    // Ends without going through refuse, since there is no strategy whose output could take a
    // message.
    if (!strategy) return -1;
    const auto [key, account, name] = passorderTarget(*strategy, opType, orderType, accountID, orderCode, prType,
                                                      modelVolume, strategyName, quickTrade, userOrderId);
    auto record = boost::make_shared<CSmartAlgoParam>();
    // The price type is settled before the window and the parameters, so an order with several
    // mistakes reports only this one.
    if (prType == kMarketPrice) {
        record->m_nPriceType = 1;
    } else if (prType == kLimitPrice) {
        record->m_nPriceType = 2;
    } else {
        return refuse(*strategy, fmt::format("智能算法的报价类型({})无效，仅支持市价或限价", prType));
    }
    record->m_strAlgoName = algoType;
    // Comparing the texts orders the times correctly because two-digit fields run from hours to
    // seconds. Equal times are refused, and so is a window across midnight: "22:00:00" is not less
    // than "02:00:00".
    if (!isSmartAlgoClockText(start) || !isSmartAlgoClockText(end) || !(start < end))
        return refuse(*strategy, "智能算法的时间范围无效");
    const std::string today = utils::getFormatedCurrentDate();
    // Both ends get the same date, read once, so the window cannot be split over two days if
    // midnight passes during the call.
    record->m_nValidTimeStart = utils::timeToSeconds(today + " " + start);
    record->m_nValidTimeEnd = utils::timeToSeconds(today + " " + end);
    bson::BSONObjBuilder document(512);
    if (!appendParameters(algoParam, document, *record)) return refuse(*strategy, kParamInputError);
    // The window is written to the document as well as to the record's fields, so both carry the
    // same seconds. It has to be appended before obj() below completes the document.
    document.append("m_nValidTimeStart", static_cast<long long>(record->m_nValidTimeStart));
    document.append("m_nValidTimeEnd", static_cast<long long>(record->m_nValidTimeEnd));
    record->m_param = document.obj();
    KD_LOG_INFO(engineLogger(), "smart_algo_passorder bsonParam: {}", record->m_param.jsonString());

    // A back-test run trades with its back test only, whatever the script made of do_back_test.
    if (strategy->getBackTest()) {
        // The back test gets strategy name and order id joined here, for example "s" and "7" as
        // "s_&&&_7", whereas the live calls below use the name from passorderTarget.
        strategy->setBacktestPassorderArguments(key, opType, orderType, account, orderCode, prType, modelPrice,
                                                modelVolume, strategyName + "_&&&_" + userOrderId);
        return 0;
    }
    // With 0 the order waits in the bar's queue. Otherwise it is sent at once, with the last flag
    // true for 1 and false for 2.
    if (quickTrade == 0)
        strategy->setSmartAlgoPassorderArguments(key, opType, orderType, account, orderCode, prType, modelPrice,
                                                 modelVolume, name, record);
    else
        strategy->setQuickSmartAlgoPassorderArguments(key, opType, orderType, account, orderCode, prType, modelPrice,
                                                      modelVolume, name, quickTrade != kSendOnAnyBar, record);
    return 0;
}

int smartAlgoPypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                         int prType, double modelPrice, double modelVolume, const std::string& strategyName,
                         int quickTrade, const std::string& userOrderId, const std::string& algoType,
                         double limitOverRate, int minAmountPerOrder, int targetPriceLevel, const std::string& start,
                         const std::string& end, int stopTradeForOwnHiLow, py::object contextInfo) {
    // Needs to be a named variable, because the dictionary form takes it by non-const reference.
    py::dict algoParam;
    // The rate arrives in percent and is stored as a fraction: 20 becomes 0.2. None of these four
    // keys is in kParameterNames, so they reach the document exactly as spelled here.
    algoParam["m_dLimitOverRate"] = limitOverRate / 100;
    algoParam["m_dMinAmountPerOrder"] = minAmountPerOrder;
    algoParam["m_nTargetPriceLevel"] = targetPriceLevel;
    algoParam["m_nStopTradeForOwnHiLow"] = stopTradeForOwnHiLow;
    return smartAlgoPypassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName,
                                quickTrade, userOrderId, algoType, start, end, algoParam, std::move(contextInfo));
}

int smartAlgoPypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                         int prType, double modelPrice, double modelVolume, const std::string& strategyName,
                         int quickTrade, const std::string& userOrderId, const std::string& algoType,
                         double limitOverRate, int minAmountPerOrder, int targetPriceLevel, const std::string& start,
                         const std::string& end, py::object contextInfo) {
    // The added 1 is stopTradeForOwnHiLow; this extra argument is what selects the longer overload
    // instead of this one again.
    return smartAlgoPypassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName,
                                quickTrade, userOrderId, algoType, limitOverRate, minAmountPerOrder, targetPriceLevel,
                                start, end, 1, std::move(contextInfo));
}

int smartAlgoPypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                         int prType, double modelPrice, double modelVolume, const std::string& strategyName,
                         int quickTrade, const std::string& userOrderId, const std::string& algoType,
                         double limitOverRate, int minAmountPerOrder, py::object contextInfo) {
    // The literals must pass the same window checks as a script's texts, so they keep the
    // eight-character form with leading zeros.
    return smartAlgoPypassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName,
                                quickTrade, userOrderId, algoType, limitOverRate, minAmountPerOrder, 0, "09:30:00",
                                "15:30:00", 1, std::move(contextInfo));
}

}  // namespace se
