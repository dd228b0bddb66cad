/*
 * Forwards calls from the tests to the order functions and keeps no state of its own. The wrappers
 * take plain numbers and cast them to the enumerations, so that test tables can hold literals,
 * including values without an enumerator. Where a function hands back its results through
 * reference arguments, the wrapper supplies the variables and returns them as one value.
 */
#pragma once
// The private members of CCommonTradeFunc, for their tests.
#include "commontradefunc/CommonTradeFunc.h"

#include "recordhub/AccountData.h"

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace kdservice {

// The access depends on CCommonTradeFunc naming this struct as a friend, so a new name or
// namespace here has to be matched there.
struct CCommonTradeFuncTestAccess {
    static bool notSent(int errorId) { return CCommonTradeFunc::g_zu_not_sent_order_errors(errorId); }
    static EBrokerPriceType hkPriceType(const boost::shared_ptr<COrderInfo>& order,
                                        const boost::shared_ptr<CCodeOrderParam>& param) {
        return CCommonTradeFunc::getHKBrokerPriceType(order, param);
    }
    static EBrokerPriceType hkPriceTypeByMachTime() { return CCommonTradeFunc::getHKBrokerPriceTypeByMachTime(); }
    static EBrokerPriceType stkOptionPriceType(int priceType) {
        return CCommonTradeFunc::getStkOptionBrokerPriceType(EPriceType(priceType));
    }
    static bool isStkOptionPriceType(int priceType) { return CCommonTradeFunc::isStkOptionPriceType(EPriceType(priceType)); }
    static bool isInRegion(double price, double low, double high) { return CCommonTradeFunc::isInRegion(price, low, high); }
    static bool needAdjustPrice(int operation) { return CCommonTradeFunc::needAdjustPrice(EOperationType(operation)); }

    static std::string operations(const boost::shared_ptr<CCodeOrderParam>& param, double price,
                                  std::vector<SOperation>& list) {
        // The last argument is left empty, so tests through this wrapper cannot vary it. The
        // operations found are written to the caller's list, and the returned text comes beside
        // them.
        return CCommonTradeFunc::getOperations(param, price, list, {});
    }
    static std::string ordinaryOperations(const boost::shared_ptr<CCodeOrderParam>& param, double price,
                                          std::vector<SOperation>& list) {
        return CCommonTradeFunc::getOrdinaryOperations(param, price, list);
    }
    // Collects the operation types written to the out-argument and converts them to int, keeping
    // their order, so that a test can compare the list with literals.
    static std::vector<int> candidates(const boost::shared_ptr<CCodeOrderParam>& param) {
        std::vector<EOperationType> types;
        CCommonTradeFunc::getOpType(nullptr, param, types);
        return std::vector<int>(types.begin(), types.end());
    }
    // The field number chooses the amount to read. Null data gives 0, and a null task only leaves
    // the tag of the log line empty, so tests can try both.
    static double money(const boost::shared_ptr<CAccountData>& data, const std::string& key, int field,
                        const boost::shared_ptr<TaskImp>& task) {
        return CCommonTradeFunc::getMoney(data, key, field, task);
    }
    static int64_t positionNum(const boost::shared_ptr<CCodeOrderParam>& param) {
        // No second argument is taken from the caller: the count is always asked for with null
        // there.
        return CCommonTradeFunc::getPositionNum(param, nullptr);
    }
    static std::string codeUnit(const std::string& market, const std::string& code) {
        return CCommonTradeFunc::getCodeUnit(market, code);
    }
    static int cancelCount(const OrderMap& orders) { return CCommonTradeFunc::getCancelCount(orders); }
    static int64_t tagItemVolume(const boost::shared_ptr<CPriceData>& quote, bool bid, int64_t level) {
        return CCommonTradeFunc::getTagItemVolume(quote, bid, level);
    }
    static int64_t realTradeVolume(const boost::shared_ptr<CPriceData>& earlier,
                                   const boost::shared_ptr<CPriceData>& later) {
        return CCommonTradeFunc::getRealTradeVolume(earlier, later);
    }
    static std::string logOrderInfo(const boost::shared_ptr<CCodeOrderParam>& param,
                                    const boost::shared_ptr<CPriceData>& quote,
                                    const boost::shared_ptr<COrderInfo>& order, const boost::shared_ptr<TaskImp>& task,
                                    const std::string& text) {
        return CCommonTradeFunc::logOrderInfo(param, quote, order, task, text);
    }
    // The slice of getOrderNum for the remaining volume, with its direction and offset flag.
    struct Slice {
        // Names the reason when no slice can be given, as for funds that are not a number, where
        // the volume is then 0.
        std::string text;
        int64_t volume;
        // Kept as int, like the offset flag, so that tests can compare both with plain numbers.
        int direction;
        int offsetFlag;
    };
    static Slice orderNum(const boost::shared_ptr<CCodeOrderParam>& param, const boost::shared_ptr<CPriceData>& quote,
                          int64_t remaining, std::vector<SOperation>& operations, const OrderMap& orders = {},
                          const boost::shared_ptr<CPriceData>& previousQuote = nullptr) {
        // The price is a fixed starting value and is not returned, so a change that the call makes
        // to it cannot be seen through this wrapper.
        double price = 10.0;
        // Buy and flag 48 are only starting values. If the call leaves them alone they come back
        // in the slice as they are, so finding them there does not prove that the call chose them.
        EEntrustBS direction = ENTRUST_BUY;
        EOffset_Flag_Type offsetFlag = OFFSET_FLAG_48;
        int64_t slice = 0;
        // The function takes the previous quote before the current one, while this wrapper takes
        // it last so that it can be left out. Both have the same type, so swapping them would
        // compile without a complaint.
        std::string text = CCommonTradeFunc::getOrderNum(param, previousQuote, quote, remaining, price, direction,
                                                         offsetFlag, slice, nullptr, orders, operations);
        return {text, slice, direction, offsetFlag};
    }
    // The slices of getRandOrderNum and getTWapOrderNum, as orderNum gives that of getOrderNum.
    static Slice randOrderNum(const boost::shared_ptr<CCodeOrderParam>& param, int64_t remaining, int randomValue,
                              std::vector<SOperation>& operations) {
        double price = 10.0;
        EEntrustBS direction = ENTRUST_BUY;
        EOffset_Flag_Type offsetFlag = OFFSET_FLAG_48;
        int64_t slice = 0;
        // The empty braces stand where the other two slice wrappers pass their orders, so this
        // slice is worked out as if none had been placed before.
        std::string text = CCommonTradeFunc::getRandOrderNum(param, nullptr, remaining, price, direction, offsetFlag,
                                                             slice, nullptr, {}, randomValue, operations);
        return {text, slice, direction, offsetFlag};
    }
    // Takes the earlier orders, which a test may leave empty, but no list of operations, unlike
    // the two wrappers above.
    static Slice twapOrderNum(const boost::shared_ptr<CCodeOrderParam>& param, int64_t remaining, int randomValue,
                              const OrderMap& orders = {}) {
        double price = 10.0;
        EEntrustBS direction = ENTRUST_BUY;
        EOffset_Flag_Type offsetFlag = OFFSET_FLAG_48;
        int64_t slice = 0;
        std::string text = CCommonTradeFunc::getTWapOrderNum(param, nullptr, remaining, price, direction, offsetFlag,
                                                             slice, nullptr, orders, randomValue);
        return {text, slice, direction, offsetFlag};
    }
    // Returns the adjusted price and needs no out-argument, since the price is handed in and the
    // result handed back.
    static double adjustAlgorithmPrice(double price, const boost::shared_ptr<CPriceData>& quote,
                                       const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders) {
        return CCommonTradeFunc::adjustAlgorithmPrice(price, quote, param, orders);
    }
    // One wrapper serves two functions whose names differ by a single letter: `undealt` true calls
    // genUndealtParam and false calls genUndealParam. Mixing them up would still compile, as both
    // take the same arguments.
    static boost::shared_ptr<CCodeOrderParam> undealParam(const boost::shared_ptr<CCodeOrderParam>& source,
                                                          const boost::shared_ptr<COrderInfo>& order, bool undealt) {
        // The target starts as a copy of the source, so fields that the called function does not
        // write hold the source's values, and the test's own parameter is not used as the target.
        auto target = boost::make_shared<CCodeOrderParam>(*source);
        if (undealt) {
            CCommonTradeFunc::genUndealtParam(target, source, order);
        } else {
            CCommonTradeFunc::genUndealParam(target, source, order);
        }
        return target;
    }
};

}  // namespace kdservice
