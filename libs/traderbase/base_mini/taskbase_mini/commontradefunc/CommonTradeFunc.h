#pragma once
// The order functions of task logics: stateless but for the trade-error tables, which say per
// trading platform which error ids make an order final and which mean that an order was never
// sent. The tables are read once per process from "../luaScripts/task/Error.lua" (relative to
// the working directory) and only read afterwards.
#include "corerecs/PriceData.h"
#include "orderrecs/CodeOrderParam.h"
#include "orderrecs/ExtraParams.h"
#include "orderrecs/OrderInfo.h"

#include "bson/BSONObj.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

struct lua_State;

namespace kdservice {

class CCommonTradeFunc {
public:
    // Reads the tables from the script, on the first call only (the flag is set before reading,
    // so a failed read is not tried again). The script runs in a state with the base, table,
    // string and math libraries and without file or chunk loading; only a text chunk is loaded.
    // A failure leaves the tables empty and logs an ERROR line.
    static void initErrors();

    static bool s_bIsInitErrors;
    // Platform number (an account's m_nPlatformID) -> error id -> error text of the fatal errors.
    static std::map<int, std::map<int, std::string>> s_mTradeFatalErrors;
    // Error id -> error text of the errors that mean an order was not sent.
    static std::map<int, std::string> s_mZuNotSentOrderErrors;

    // Fills a new order from the parameter it is sent for: the identifying and business fields,
    // the entrust and broker price types, the covered flag, the carried text extra parameter and
    // the typed extra parameters of the operation. Price, volume, direction and offset flag are
    // the caller's. Reports nothing: an absent or undecodable extra parameter leaves its field.
    static void genOrderInfo(const boost::shared_ptr<COrderInfo>& order, const boost::shared_ptr<CCodeOrderParam>& param);

    // The broker price type of an operation by the fixed table; 50 for an operation not in it.
    static EBrokerPriceType getBrokerPriceType(EOperationType operation);
    // The broker price type of a parameter from its market, code, price type, operation and the
    // futures market-price variant of its extra parameters.
    static EBrokerPriceType getBrokerPriceType(const boost::shared_ptr<CCodeOrderParam>& param);
    // The broker's code of a market-price type; 50 for any other price type.
    static EBrokerPriceType getBrokerMarketPriceType(EPriceType priceType);
    // The business class of an operation for an account type; 48 for a pair not listed.
    static EEntrustTypes getEntrustType(int accountType, EOperationType operation);
    // For one broker: an order of broker price type 49 gets price 0 where the instrument takes
    // market orders, else its limit price on the order's side; fund subscriptions and
    // redemptions get broker price type 79. Changes the order in place and returns it; an empty
    // order gives an empty pointer and an INFO line.
    static boost::shared_ptr<COrderInfo> mirqOrderMarketPrice(const boost::shared_ptr<COrderInfo>& order);

    // The price of the parameter from its price type, its own price and the quote (which may be
    // empty); true with both prices set to the same rounded price, or false with `error`
    // replaced by the reason. Transfers, repurchases and cash bond orders take the parameter's
    // price as it is (agreement repurchases per hundred); combination orders leave the prices.
    static bool getOrderPrice(const boost::shared_ptr<CCodeOrderParam>& param, const boost::shared_ptr<CPriceData>& quote,
                              double& price, double& rawPrice, std::string& error,
                              const boost::shared_ptr<CAutoPriceParam>& autoPrice);
    // An ordinary order's price moved by the parameter's price offset (up for a buy), kept inside
    // the quote's limit prices and rounded to the tick. Without a quote it is only moved and rounded.
    static double adjustOrdinaryPrice(double price, const boost::shared_ptr<CPriceData>& quote,
                                      const boost::shared_ptr<CCodeOrderParam>& param);
    // The quote's price of the type for the side (`basePrice`) and that price moved by the offset
    // (`price`); price type 11 gives the specified price in both, unrounded.
    static void getCurrentPrice(EPriceType priceType, const boost::shared_ptr<CPriceData>& quote, double specifiedPrice,
                                bool isBuy, double offset, double& price, double& basePrice);
    // The price rounded half up to the instrument's tick (a fixed table where the instrument
    // centre has no detail); an absent price, a tick of 0 and the Hong Kong markets stay as given.
    static double getPriceByPrecision(const std::string& market, const std::string& code, const double& price);

private:
    friend struct CCommonTradeFuncTestAccess;

    // The Hong Kong broker price type of an order: the parameter's own 92 or 93, else 92 while
    // the exchange status of the instrument is 48 or 51 and 93 otherwise; a sell below the board
    // lot is an odd-lot order (94).
    static EBrokerPriceType getHKBrokerPriceType(const boost::shared_ptr<COrderInfo>& order,
                                                 const boost::shared_ptr<CCodeOrderParam>& param);
    // 93 from 09:22:01 to 15:59:59 (UTC+8) of the primitive's clock, else 92.
    static EBrokerPriceType getHKBrokerPriceTypeByMachTime();
    static EBrokerPriceType getStkOptionBrokerPriceType(EPriceType priceType);
    static bool isStkOptionPriceType(EPriceType priceType);

    // Whether the price lies in the band, within 1e-5; an absent (DBL_MAX) end is open.
    static bool isInRegion(double price, double low, double high);
    // False for the operations whose price is never moved nor required (transfers,
    // subscriptions, repayments, combination orders and the like).
    static bool needAdjustPrice(EOperationType operation);

    // The fixed test of the order counters: false for the ids of orders the task never sent
    // (100000, 100001, 100002, 100009, 100011), true for every other id.
    static bool g_zu_not_sent_order_errors(int errorId);
};

// Copies the table at the stack index into the map: each key as an integer (a numeric string
// counts as its number, anything else as 0), each string or number value as its text; a key
// already in the map keeps its text. Entries of other values are skipped. Reads raw, so no
// metamethod of the script runs.
void luaTable2Map(lua_State* state, int index, std::map<int, std::string>& map);

// How the order functions name a parameter in their messages: the account id alone for a direct
// repayment, else "[account] [instrument key] [price type]".
std::string paramLogTag(const boost::shared_ptr<CCodeOrderParam>& param);

// Reads the element under the key (a dotted path) into the value; false, the value unchanged,
// when it is absent or does not decode (a DEBUG line).
bool parserBsonParam(const bson::BSONObj& document, const std::string& key, int& value);
bool parserBsonParam(const bson::BSONObj& document, const std::string& key, std::string& value);
// Sets the text element of the key, which then stands last; the other elements keep their order.
// False for a null or empty key, or when the document cannot be rebuilt (it keeps its content).
bool fillOtherParam(bson::BSONObj& document, const char* key, const std::string& value);

// The decimal places shown for prices of an instrument with the tick: 2 for an unset tick, 11
// for a tick without a short decimal form.
int getPriceTickDigits(const double& tick);

}  // namespace kdservice
