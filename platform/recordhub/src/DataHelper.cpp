/*
 * Answers small questions about operations, order types, bonds and extra-parameter documents,
 * names order statuses, and rebuilds an order's dealt totals from the account's deals. The
 * functions mostly stand alone and work from their arguments. getLocalInfo is the one that keeps
 * changing state between calls, behind its own mutex. updateOrderByDeal works in three steps: read
 * the order's number, sum the matching deals, write the totals back.
 */
#include "recordhub/DataHelper.h"

#include "recordhub/DataCenter.h"

#include "corerecs/TradePushes.h"
#include "tbfunc/InstrumentClassification.h"
#include "tbfunc/LocalInfo.h"
#include "tbfunc/TraderCenter.h"
#include "tradeunit/TradeUnit.h"

#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <mutex>

namespace kdservice {

namespace {

bool isOneOf(int value, std::initializer_list<int> values) {
    for (int candidate : values)
        if (candidate == value) return true;
    return false;
}

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// The order's number (the decimal text its tag carries); false when it has none.
bool orderNumberOf(const COrderInfo& order, int64_t& number) {
    if (!order.m_zuTag || order.m_zuTag->m_strOrderNumber.empty()) return false;
    const std::string& text = order.m_zuTag->m_strOrderNumber;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an earlier error
    // would otherwise reject a good number.
    errno = 0;
    number = std::strtoll(text.c_str(), &end, 10);
    // The whole text has to be a number: "123" passes, "123A" fails although number already holds
    // 123 by then, so number counts only when the result is true.
    return errno == 0 && end == text.c_str() + text.size();
}

}  // namespace

bool DataHelper::isBuy(EOperationType operation) { return isBuyOpt(operation); }

// Today-first and history-first closes share flag 49 with the plain closes. Only the strict today
// and history closes get 51 and 52, the same four operations that CAccountData::getOrderableVolume
// bounds.
EOffset_Flag_Type DataHelper::getOffsetFlagByOperation(EOperationType operation) {
    switch (static_cast<int>(operation)) {
        case OPT_OPEN_LONG:
        case OPT_OPEN_SHORT:
        case OPT_OPEN:
        case OPT_OPTION_BUY_OPEN:
        case OPT_OPTION_SELL_OPEN:
        case OPT_OPTION_COVERED_OPEN:
            return OFFSET_FLAG_48;
        case OPT_CLOSE_LONG_TODAY_FIRST:
        case OPT_CLOSE_LONG_HISTORY_FIRST:
        case OPT_CLOSE_SHORT_TODAY_FIRST:
        case OPT_CLOSE_SHORT_HISTORY_FIRST:
        case OPT_CLOSE_LONG:
        case OPT_CLOSE_SHORT:
        case OPT_CLOSE:
        case OPT_OPTION_SELL_CLOSE:
        case OPT_OPTION_BUY_CLOSE:
        case OPT_OPTION_COVERED_CLOSE:
            return OFFSET_FLAG_49;
        case OPT_CLOSE_LONG_TODAY:
        case OPT_CLOSE_SHORT_TODAY:
            return OFFSET_FLAG_51;
        case OPT_CLOSE_LONG_HISTORY:
        case OPT_CLOSE_SHORT_HISTORY:
            return OFFSET_FLAG_52;
        default:
            return OFFSET_FLAG_INVALID;
    }
}

bool DataHelper::isDirectRepay(EOperationType operation) {
    return isOneOf(operation, {OPT_DIRECT_CASH_REPAY, OPT_DIRECT_CASH_REPAY_EX});
}

bool DataHelper::isAgreementRepurchase(EOperationType operation) {
    const int op = operation;
    // 1074 lies inside the second range but does not belong to the group: 1073 and 1075 give true,
    // 1074 gives false.
    return inRange(op, 1045, 1051) || (inRange(op, 1063, 1077) && op != 1074) || op == 1092 || op == 1093;
}

bool DataHelper::isQuotationRepurchase(EOperationType operation) { return inRange(operation, 1032, 1036); }

bool DataHelper::isAlgoTradePlatform(int platform) { return platform == 1; }

bool DataHelper::isAlgoOrderType(int orderType) {
    return orderType == ORDER_TYPE_ALGORITHM || orderType == ORDER_TYPE_RANDOM || orderType == ORDER_TYPE_TWAP;
}

bool DataHelper::isNewRulesBond(const std::string& market, const std::string& code, EOperationType,
                                EBondTradeType bondTradeType) {
    // The cheap tests come first, so a missing bond trade type or another market ends here without
    // a lookup in the type centre.
    if (bondTradeType == BOND_TRADE_NONE || (market != "SH" && market != "SZ")) return false;
    if (!utils::CSingletonT<StockTypeCenter>::instance()->isTypedStock(100016, market, code)) return false;
    // The exclusion list has the last word over the type. The instrument can be null here, when
    // there is no instrument centre, and is passed on as it is.
    return !isNewRulesBondMatchDealBlack(DataCenter::instance()->getInstrument(market, code));
}

// Gives the exercise operation that fits the option, not a yes or no. The letter is compared
// exactly, so a null instrument or any other category text ends as OPT_INVALID.
EOperationType DataHelper::isCallOrPut(const std::shared_ptr<CInstrumentDetail>& instrument) {
    if (!instrument) return OPT_INVALID;
    if (instrument->CategoryLetter == "C") return OPT_OPTION_CALL_EXERCISE;
    if (instrument->CategoryLetter == "P") return OPT_OPTION_PUT_EXERCISE;
    return OPT_INVALID;
}

bool DataHelper::isExitsExtraType(const bson::BSONObj& document, EZuExtraOrderParamType type) {
    // Fields are named by the decimal text of the type's number, so type 7 is looked up as "7";
    // extraDocument builds the name the same way.
    return document.hasField(std::to_string(static_cast<int>(type)));
}

bool DataHelper::extraDocument(const bson::BSONObj& document, EZuExtraOrderParamType type, bson::BSONObj& element) {
    const bson::BSONElement found = document.getField(std::to_string(static_cast<int>(type)));
    // getField returns an eoo element for a missing field. A field of another kind, an array
    // included, is refused too, and element is then left untouched.
    if (found.eoo() || found.type() != bson::Object) return false;
    element = found.Obj();
    return true;
}

std::string DataHelper::getLocalInfo() {
    static std::mutex mutex;
    static std::string address, info;
    static bool known = false;
    const auto primitive = TraderCenter::instance()->getPrimitive();
    // The address is fetched before the mutex is taken, so the calls into the trader centre do not
    // run under it.
    const std::string orderAddress = primitive ? primitive->getOrderAddr() : std::string();
    std::lock_guard<std::mutex> lock(mutex);
    // The text is rebuilt only when the address changes. The known flag is needed for the first
    // call, when an empty address would equal the initial empty one and the text would never be
    // made.
    if (!known || orderAddress != address) {
        info = genLocalInfo(orderAddress, "P", orderAddress, "");
        address = orderAddress;
        known = true;
    }
    // The caller's copy is made before the lock is released, so a rebuild by another thread cannot
    // change the text halfway through.
    return info;
}

std::string DataHelper::getOrderStatusString(int status) {
    static const std::map<int, std::string> names = {
        {ENTRUST_STATUS_48, "未报"}, {ENTRUST_STATUS_49, "待报"}, {ENTRUST_STATUS_50, "已报"},
        {ENTRUST_STATUS_51, "已报待撤"}, {ENTRUST_STATUS_52, "部成待撤"}, {ENTRUST_STATUS_53, "部撤"},
        {ENTRUST_STATUS_54, "已撤"}, {ENTRUST_STATUS_55, "部成"}, {ENTRUST_STATUS_SUCCEEDED, "已成"},
        {ENTRUST_STATUS_JUNK, "废单"}};
    const auto found = names.find(status);
    return found == names.end() ? "未知" : found->second;
}

void DataHelper::updateOrderByDeal(const boost::shared_ptr<CAccountData>& accountData,
                                   const boost::shared_ptr<COrderInfo>& order) {
    if (!accountData || !order) return;
    int64_t number = 0;
    {
        // The order is locked only while its number is read, then again for the final write, so
        // this function never holds an order's lock and a deal's lock together.
        IData::Lock lock(*order);
        if (!orderNumberOf(*order, number)) return;
    }
    std::vector<boost::shared_ptr<CDealDetailV2>> deals;
    accountData->getDatas(deals);
    int64_t volume = 0;
    double amount = 0;
    bool dealt = false;
    for (const auto& deal : deals) {
        IData::Lock lock(*deal);
        // The match is by value, not by text: an order tagged "007" takes the deals numbered 7.
        if (!deal->m_taskTag || deal->m_taskTag->m_nOrderNumber != number) continue;
        dealt = true;
        volume += deal->m_nVolume;
        amount += deal->m_dAmount;
    }
    // Without a matching deal the order keeps the figures it has instead of being set to zero.
    if (!dealt) return;
    IData::Lock lock(*order);
    // The totals are assigned, not added, so a repeated run gives the same result: deals of 300
    // and 200 make 500 each time.
    order->m_nDealtVolume = order->m_nBusinessVolume = static_cast<int>(volume);
    order->m_dDealtAmount = amount;
}

}  // namespace kdservice
