/*
 * Sends a script's algorithm order to the strategy that its context belongs to. The shorter
 * overloads fill in defaults and the dictionary overload first builds a parameter text; they all
 * end in the overload that takes userParam as text. That one reads the context, finds the
 * strategy, works out the target and then picks one receiver: the back test, the bar's queue or
 * the immediate send. The dictionary overload looks the strategy up beforehand, because it needs
 * somewhere to report a bad parameter.
 */
#include "python/pyalgopassorder.h"

#include "enginelog.h"
#include "motorlib/DataRequest.h"
#include "python/pypassorder.h"
#include "python/strategon.h"
#include "utils/Log.h"
#include "utils/StringHelper.h"

#include <cstdio>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kScriptMessage = 23;
constexpr int kSendOnAnyBar = 2;
const char* const kParamInputError = "algo_passorder param input error";
const char* const kLinePrefix = "algo_passorder cp, ";

// One accepted dictionary key, with the name it gets in the text and the conversion its value goes
// through.
struct AlgoParameter {
    const char* key;   // lower case
    const char* name;  // in the parameter text
    bool isFloat;
};

// Keys must be written in lower case here, because the lookup compares them exactly with a key
// that was already lowered. isFloat decides which Python values are accepted, so it has to suit
// the parameter.
const AlgoParameter kAlgoParameters[] = {
    {"ordertype", "m_eOrderType", false},
    {"pricetype", "m_ePriceType", false},
    {"maxordercount", "m_nMaxOrderCount", false},
    {"singlepricerange", "m_bSinglePriceRange", false},
    {"pricerangetype", "m_ePriceRangeType", false},
    {"pricerangevalue", "m_dPriceRangeValue", true},
    {"pricerangerate", "m_dPriceRangeRate", true},
    {"superpricetype", "m_eSuperPriceType", false},
    {"superpricevalue", "m_dSuperPriceValue", true},
    {"superpricerate", "m_dSuperPriceRate", true},
    {"volumetype", "m_eVolumeType", false},
    {"volumerate", "m_dVolumeRate", true},
    {"singlenummin", "m_nSingleNumMin", false},
    {"singlenummax", "m_nSingleNumMax", false},
    {"validtimetype", "m_eValidTimeType", false},
    {"validtimeelapse", "m_nValidTimeElapse", false},
    {"validtimestart", "m_nValidTimeStart", false},
    {"validtimeend", "m_nValidTimeEnd", false},
    {"undealtentrustrule", "m_eUndealtEntrustRule", false},
    {"placeorderinterval", "m_dPlaceOrderInterval", true},
    {"limitoverrate", "m_dLimitOverRate", true},
    {"usetrigger", "m_bUseTrigger", false},
    {"triggertype", "m_eTriggerType", false},
    {"triggerprice", "m_dTriggerPrice", true},
    {"superpriceenable", "m_nSuperPriceEnable", false},
};

// Linear search; null means the key is no algorithm parameter, and the caller skips the item.
const AlgoParameter* findAlgoParameter(const std::string& key) {
    for (const AlgoParameter& parameter : kAlgoParameters)
        if (key == parameter.key) return &parameter;
    return nullptr;
}

// Integer parameters give plain decimals, so 3 becomes "3"; float parameters give six decimals, so
// 0.05 becomes "0.050000". The cast throws when the value does not fit the kind.
std::string valueText(const AlgoParameter& parameter, const py::handle& value) {
    if (!parameter.isFloat) return std::to_string(value.cast<int>());
    char text[64];
    std::snprintf(text, sizeof text, "%f", value.cast<double>());
    return text;
}

}  // namespace

// For example {"OrderType": 2, "note": "x", "volumeRate": 0.1} gives
// "m_eOrderType:2,m_dVolumeRate:0.100000,". The comma after the last item stays, and a dictionary
// without known keys gives an empty text.
std::string algoParameterText(const py::dict& algoParam) {
    std::string text;
    for (const auto item : algoParam) {
        // The key is converted before the lookup, so even an unknown key must be text. The value
        // of an unknown key is never converted and may be of any type.
        const AlgoParameter* parameter = findAlgoParameter(utils::toLower(item.first.cast<std::string>()));
        if (parameter) text += std::string(parameter->name) + ":" + valueText(*parameter, item.second) + ",";
    }
    return text;
}

int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                  const std::string& userOrderId, const std::string& userParam, py::object contextInfo) {
    const auto [requestId, barpos, totalBars] = readOrderContext(contextInfo);
    // Logged before the strategy lookup, so an order refused for want of a strategy still leaves
    // its arguments in the log.
    KD_LOG_INFO(engineLogger(),
                ">>> [PYTHON PASSORDER] [pyDoOrder] algoPassorder start, opType:{}, orderType:{}, accountID:{}, "
                "orderCode:{}, prType:{}, modelPrice:{}, modelVolume:{}, strategyName1:{}, quickTrade:{}, "
                "userOrderId1:{}, userParam1:{}, requestID:{}, barpos:{}, totalbar:{}",
                opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName, quickTrade,
                userOrderId, userParam, requestId, barpos, totalBars);
    const std::shared_ptr<Strategon> strategy = orderingStrategy(requestId, kLinePrefix);
    if (!strategy) return -1;
    // The target carries the key, account and name that the calls below use in place of the
    // script's own accountID, strategyName and userOrderId.
    const PassorderTarget target = passorderTarget(*strategy, opType, orderType, accountID, orderCode, prType,
                                                   modelVolume, strategyName, quickTrade, userOrderId);
    // Asked before quickTrade is looked at, so an order taken by the back test reaches neither the
    // queue nor the immediate send.
    if (passorderToRunBacktest(*strategy, target, opType, orderType, orderCode, prType, modelPrice, modelVolume))
        return 0;
    const auto& [key, account, name] = target;
    // 0 queues the order. Other values send it at once, with a last argument that is false for 2
    // and true otherwise: 1 gives true, 2 gives false.
    if (quickTrade == 0)
        strategy->setAlgoPassorderArguments(key, opType, orderType, account, orderCode, prType, modelPrice, modelVolume,
                                            name, userParam);
    else
        strategy->setQuickAlgoPassorderArguments(key, opType, orderType, account, orderCode, prType, modelPrice,
                                                 modelVolume, name, userParam, quickTrade != kSendOnAnyBar);
    return 0;
}

int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                  const std::string& userOrderId, py::dict& algoParam, py::object contextInfo) {
    // contextInfo must have a text attribute request_id. This read stands outside the try below,
    // so its failure is not reported as a parameter error.
    const std::shared_ptr<Strategon> strategy =
        orderingStrategy(contextInfo.attr("request_id").cast<std::string>(), kLinePrefix);
    if (!strategy) return -1;
    std::string userParam;
    // The try covers the conversion alone; a cast_error from placing the order is not mistaken for
    // bad parameters and goes on to the caller.
    try {
        userParam = algoParameterText(algoParam);
    } catch (const py::cast_error&) {
        DataRequest::sendMessage(kScriptMessage, kParamInputError);
        strategy->sendOutputInfo(std::string("algo passorder error:") + kParamInputError, STD_DATA_ERROR);
        return -1;
    }
    // Passing a std::string selects the text overload, not this one again. It reads the context
    // and finds the strategy anew.
    return algoPassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName,
                         quickTrade, userOrderId, userParam, std::move(contextInfo));
}

// With quickTrade 0 the order goes to the bar's queue unless the back test takes it.
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, const std::string& strategyName, py::object contextInfo) {
    return algoPassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName, 0,
                         std::string(), std::string(), std::move(contextInfo));
}

// Takes quickTrade from the script but leaves the order id and the parameter text empty.
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                  py::object contextInfo) {
    return algoPassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName,
                         quickTrade, std::string(), std::string(), std::move(contextInfo));
}

// Adds the script's order id; the empty std::string after it is the parameter text and selects the
// text overload.
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                  const std::string& userOrderId, py::object contextInfo) {
    return algoPassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName,
                         quickTrade, userOrderId, std::string(), std::move(contextInfo));
}

// Here an integer follows modelVolume directly, where the longer forms have the strategy name;
// that type difference keeps the overloads apart.
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, int quickTrade, py::object contextInfo) {
    return algoPassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, std::string(),
                         quickTrade, std::string(), std::string(), std::move(contextInfo));
}

// The shortest form: no name, no order id, no parameter text, and quickTrade 0.
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, py::object contextInfo) {
    return algoPassorder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, std::string(), 0,
                         std::string(), std::string(), std::move(contextInfo));
}

}  // namespace se
