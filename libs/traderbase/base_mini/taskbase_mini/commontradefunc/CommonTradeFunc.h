#pragma once
// The order functions of task logics: stateless but for the trade-error tables, which say per
// trading platform which error ids make an order final and which mean that an order was never
// sent. The tables are read once per process from "../luaScripts/task/Error.lua" (relative to
// the working directory) and only read afterwards.
#include "corerecs/PriceData.h"
#include "orderrecs/CodeOrderParam.h"
#include "orderrecs/ExtraParams.h"
#include "orderrecs/OrderInfo.h"

#include "basetask/OrderCallback.h"
#include "commontradefunc/SOperation.h"

#include "bson/BSONObj.h"
#include "utils/KDError.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct lua_State;

namespace kdservice {

class CAccountData;
class TaskImp;
struct SliceRun;

// The orders sent for one parameter, by their hash key (IData::getHashKey(0)).
using OrderMap = std::map<uint64_t, boost::shared_ptr<COrderInfo>>;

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
    // The error id of a restored order that the host's records of its account do not hold: it never
    // reached the broker, or the broker lost it.
    static constexpr int ERROR_ORDER_NOT_AT_HOST = 100012;
    // Whether an order refused with the error was never sent: a task's own not-sent id (see
    // g_zu_not_sent_order_errors) or an id of the not-sent table. Such an order is final at once.
    static bool isNeverSentError(int errorId);
    // Whether the order was never sent: it carries a never-sent error and no reference of the
    // broker's (a later cancel's refusal of an order the broker took leaves its error on it). It
    // counts as no order sent (getOrderCount, getTWapOrderCount).
    static bool wasNeverSent(const COrderInfo& order);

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

    // The account's available money for the operation: funds (field 1621406) for the buys, opens,
    // repayments and the sells of types 126 and 100017, margin (1390302) for the credit
    // operations; false with 0 for any other operation and without account data or funds.
    static bool getMoneyOrPosition(const boost::shared_ptr<CAccountInfo>& account, const std::string& market,
                                   const std::string& code, const EOperationType& operation, int auxFlag,
                                   double& money, const boost::shared_ptr<TaskImp>& task);
    // Whether the account's market is in continuous trading for the operation; true whenever it
    // cannot be told (exchange checking off, no account, no account data, no market record).
    static bool isTradingStatus(const boost::shared_ptr<CAccountInfoV2>& account, const std::string& market,
                                const std::string& code, EOperationType operation);

    // Orders sent: every order but those never sent (wasNeverSent).
    static int getOrderCount(const OrderMap& orders);
    static int64_t getOrderedTime2(const OrderMap& orders);
    // The volume that counts as ordered: the dealt volume of a finished order (its whole volume
    // when it finished with error 200003), the whole volume of any other.
    static int64_t getOrderedVolume(const OrderMap& orders);
    static int64_t getBusinessNum(const OrderMap& orders);
    // The dealt volume; `open` the volume still working in unfinished orders.
    static int64_t getBusinessAndOpenNum(const OrderMap& orders, int64_t& open);
    // The queued volume of the side (bid when set) over the first `count` levels, in the
    // instrument's units.
    static int64_t getTagVolume(const boost::shared_ptr<CPriceData>& quote, bool bid, int64_t count);

    // Whether a working order is to be cancelled for a better price now: never once the parameter
    // has sent its most orders or the market takes no cancels; each answer is logged at INFO.
    // Places at most one slice of the parameter's volume through the task. `outcome`: 0 the split
    // cannot go on, 1 nothing sent now, 2 the slice was refused at once, 3 it was sent;
    // `placedOrder` the order sent (refused or not). The text is the reason, the refusal or the
    // order text; it is logged. `operations` is filled on the first call that finds it empty and
    // kept by the caller; the remaining volume is max(volumeFloor, the parameter's volume) less
    // what the orders account for.
    static std::string algorithmTrade(const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                      const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<TaskImp>& task,
                                      TaskOrderCallback callback, int& outcome, boost::shared_ptr<COrderInfo>& placedOrder,
                                      std::vector<SOperation>& operations, int64_t volumeFloor,
                                      const boost::shared_ptr<CPriceData>& previousQuote);
    // Sends the unfilled rest of a finished order again, at the price type of the parameter's
    // undealt-entrust rule, as one slice over the caller's orders (keeping the price band,
    // without super price). A refusal of the rest itself is outcome 0 with its text.
    // Places at most one slice of a random size: at least the parameter's m_nSingleNumMin and
    // below its m_nSingleNumMax, drawn from the caller's random number (a negative one counts by
    // its non-negative remainder; an unset minimum counts as 0), rounded to whole units where the
    // instrument takes no odd lots. Outcomes and texts as algorithmTrade; `operations` as there.
    static std::string randomTrade(const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                   const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<TaskImp>& task,
                                   TaskOrderCallback callback, int& outcome, boost::shared_ptr<COrderInfo>& placedOrder,
                                   int randomValue, std::vector<SOperation>& operations);
    // Places at most one slice of a time-weighted split: the remaining volume shared evenly over
    // the orders still planned (the parameter's m_nMaxOrderCount less getTWapOrderCount, at least
    // one), moved at random by less than m_dVolumeRate of the share. `splitFinished` ends the
    // split inside the valid time with outcome 3 and no order. Other outcomes as algorithmTrade;
    // the operations are found afresh on every call.
    static std::string twapTrade(const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                 const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<TaskImp>& task,
                                 TaskOrderCallback callback, int& outcome, boost::shared_ptr<COrderInfo>& placedOrder,
                                 int randomValue, bool splitFinished);
    // The slices of a time-weighted split sent so far: the orders sent whose unfilled rest was not
    // handed on to a new order.
    static int getTWapOrderCount(const OrderMap& orders);
    // Sends the whole volume of the parameter at once, one order per operation entry, at one price;
    // the orders that got a tag go into `orders`. `outcome`: 1 no price, 0 no entry, 2 every order
    // refused, 3 sent. The text is that of the last order.
    static std::string ordinaryTrade(const boost::shared_ptr<CCodeOrderParam>& param,
                                     const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<TaskImp>& task,
                                     TaskOrderCallback callback, OrderMap& orders, int& outcome);
    // Sends one order of the volume at the price (the priced operations take getOrderPrice's).
    // `outcome`: 1 no price or a volume an order cannot hold, 2 refused, 3 sent.
    static std::string singleOrder(const boost::shared_ptr<CCodeOrderParam>& param,
                                   const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<TaskImp>& task,
                                   TaskOrderCallback callback, int& outcome, boost::shared_ptr<COrderInfo>& placedOrder,
                                   double price, int64_t volume, const std::string& /*not read*/);
    // Sends an order built outside the task for the parameter: refused with 100016 (stamped final)
    // when its account, market or code are not the parameter's, its volume is 0 or less, or above
    // what the parameter has left. True when the task took it without an error.
    static bool externalOrder(const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                              const boost::shared_ptr<COrderInfo>& order, const boost::shared_ptr<TaskImp>& task,
                              TaskOrderCallback callback, utils::KDError& error);
    // Sends the direct repayment of the parameter's amount. `outcome`: 2 refused, 3 sent.
    static std::string directRepayTrade(const boost::shared_ptr<CCodeOrderParam>& param,
                                        const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                        int& outcome);
    // Sends one order of `orderVolume` at the quote's last price. `outcome`: 1 without a last price
    // or with a volume an order cannot hold, 2 refused, 3 sent. The map is read for the log only.
    static std::string timeIntervalTrade(int64_t orderVolume, const boost::shared_ptr<CCodeOrderParam>& param,
                                         const OrderMap& orders, const boost::shared_ptr<CPriceData>& quote,
                                         const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                         int& outcome, boost::shared_ptr<COrderInfo>& placedOrder);
    // The same for one broker: the unit word of the base library and the quote-timing log.
    static std::string pemoAlgorithmTrade(int64_t orderVolume, const boost::shared_ptr<CCodeOrderParam>& param,
                                          const OrderMap& orders, const boost::shared_ptr<CPriceData>& quote,
                                          const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                          int& outcome, boost::shared_ptr<COrderInfo>& placedOrder);
    static std::string dispatchUndeal(const boost::shared_ptr<CCodeOrderParam>& param,
                                      const boost::shared_ptr<COrderInfo>& order,
                                      const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<TaskImp>& task,
                                      TaskOrderCallback callback, int& outcome, boost::shared_ptr<COrderInfo>& placedOrder,
                                      const OrderMap& orders);
    // The same over no earlier orders, with the price band open to [0, 9999999] and the rule's
    // own super price.
    static std::string dispatchUndealed(const boost::shared_ptr<CCodeOrderParam>& param,
                                        const boost::shared_ptr<COrderInfo>& order,
                                        const boost::shared_ptr<CPriceData>& quote,
                                        const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                        int& outcome, boost::shared_ptr<COrderInfo>& placedOrder);

    static bool shouldCancelOrder(const boost::shared_ptr<COrderInfo>& order,
                                  const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                  const boost::shared_ptr<CPriceData>& quote, const boost::shared_ptr<TaskImp>& task);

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

    // The fixed part of isNeverSentError: false for the ids of orders the task never sent
    // (100000, 100001, 100002, 100009, 100011, ERROR_ORDER_NOT_AT_HOST), true for every other id.
    static bool g_zu_not_sent_order_errors(int errorId);

    // Appends the operations of the parameter with their orderable volumes, in the order they are
    // to be sent, never more in sum than the parameter's volume; the empty text when something
    // was appended, else why not. The order map is not read.
    static std::string getOperations(const boost::shared_ptr<CCodeOrderParam>& param, const double& price,
                                     std::vector<SOperation>& operations, const OrderMap& orders);
    // The same for an ordinary order; a single candidate is checked against the instrument's
    // order volume bounds instead of split.
    static std::string getOrdinaryOperations(const boost::shared_ptr<CCodeOrderParam>& param, const double& price,
                                             std::vector<SOperation>& operations);
    // Splits one operation into entries of the sizes the account takes one order at a time.
    static std::string getSimpleOperation(const boost::shared_ptr<CAccountData>& accountData,
                                          const boost::shared_ptr<CCodeOrderParam>& param, EOperationType operation,
                                          double price, std::vector<SOperation>& operations,
                                          const std::string& /*not read*/, const std::string& /*not read*/);
    // One entry of the whole volume when the instrument's order volume bounds admit it, else the
    // reason; nothing and the empty text for a volume of 0 or less.
    static std::string getOrdinaryOperation(const boost::shared_ptr<CAccountData>& accountData,
                                            const std::string& market, const std::string& code,
                                            EOperationType operation, int auxFlag, double price, int volume,
                                            std::vector<SOperation>& operations, EPriceType priceType);
    // The candidate operation types of the parameter, in the order they are tried.
    static void getOpType(const boost::shared_ptr<CAccountData>& accountData,
                          const boost::shared_ptr<CCodeOrderParam>& param, std::vector<EOperationType>& types);
    // Opens first, then the closes: 0, 4, 5 for a buy, 3, 1, 2 for a sell.
    static void translatePriorityOpenOptType(std::vector<EOperationType>& types,
                                             const boost::shared_ptr<CCodeOrderParam>& param);
    static bool getOperationsForOptCommission(const boost::shared_ptr<CAccountData>& accountData,
                                              const boost::shared_ptr<CCodeOrderParam>& param,
                                              std::vector<EOperationType>& types);
    // The account detail's double of the field, 0 when it is not set or there is no detail.
    static double getMoney(const boost::shared_ptr<CAccountData>& accountData, const std::string& accountKey,
                           int fieldId, const boost::shared_ptr<TaskImp>& task);
    // The position count the algorithmic slicer works with: the available money of the operation,
    // 0 for the open-with-priority-close operations of a known account, INT_MAX (an invalid volume)
    // for money that is not a number.
    static int64_t getPositionNum(const boost::shared_ptr<CCodeOrderParam>& param,
                                  const boost::shared_ptr<TaskImp>& task);
    static int64_t getPosition(const boost::shared_ptr<CAccountData>& accountData, const std::string& market,
                               const std::string& code, const int& auxFlag, EEntrustBS direction, bool, bool);
    static double getMarketValue(const boost::shared_ptr<CAccountData>& accountData, const std::string& market,
                                 const std::string& code, const int& auxFlag, EEntrustBS direction, bool, bool);
    // The word of the instrument's quantity unit in messages.
    static std::string getCodeUnit(const std::string& market, const std::string& code);

    static int getCancelCount(const OrderMap& orders);
    // The queued volume of one level (1 to 5) of the side, in the instrument's units.
    static int64_t getTagItemVolume(const boost::shared_ptr<CPriceData>& quote, bool bid, int64_t level);
    // The volume traded between the two quotes, in the later quote's instrument's units.
    static int64_t getRealTradeVolume(const boost::shared_ptr<CPriceData>& earlier,
                                      const boost::shared_ptr<CPriceData>& later);

    // The slice's volume, direction and offset flag from the parameter's volume type, the
    // remaining volume and the first operation; the empty text, or why no slice can be formed.
    static std::string getOrderNum(const boost::shared_ptr<CCodeOrderParam>& param,
                                   const boost::shared_ptr<CPriceData>& previousQuote,
                                   const boost::shared_ptr<CPriceData>& quote, int64_t& remaining, double& price,
                                   EEntrustBS& direction, EOffset_Flag_Type& offsetFlag, int64_t& slice,
                                   const boost::shared_ptr<TaskImp>& task, const OrderMap& orders,
                                   std::vector<SOperation>& operations);
    // The volume a slice starts from by the parameter's volume type, in the instrument's units.
    static int64_t baseVolume(const boost::shared_ptr<CCodeOrderParam>& param,
                              const boost::shared_ptr<CPriceData>& previousQuote,
                              const boost::shared_ptr<CPriceData>& quote, int64_t remaining,
                              const boost::shared_ptr<TaskImp>& task, const OrderMap& orders);
    // The slice price with the super price from its start on, kept within the day's limits and
    // rounded to the tick; operations that take no adjustment keep the price as it is.
    static double adjustAlgorithmPrice(double price, const boost::shared_ptr<CPriceData>& quote,
                                       const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders);
    // The random slice of randomTrade and the time-weighted one of twapTrade, with direction and
    // offset flag from the first operation; the empty text, or why no slice can be formed.
    static std::string getRandOrderNum(const boost::shared_ptr<CCodeOrderParam>& param,
                                       const boost::shared_ptr<CPriceData>& quote, int64_t& remaining, double& price,
                                       EEntrustBS& direction, EOffset_Flag_Type& offsetFlag, int64_t& slice,
                                       const boost::shared_ptr<TaskImp>& task, const OrderMap& orders, int randomValue,
                                       std::vector<SOperation>& operations);
    static std::string getTWapOrderNum(const boost::shared_ptr<CCodeOrderParam>& param,
                                       const boost::shared_ptr<CPriceData>& quote, int64_t& remaining, double& price,
                                       EEntrustBS& direction, EOffset_Flag_Type& offsetFlag, int64_t& slice,
                                       const boost::shared_ptr<TaskImp>& task, const OrderMap& orders, int randomValue);

    // The slice of a random or time-weighted target: cut to the remaining volume, then taken on the
    // first operation of `operations` (filled when empty); the text of getOperations when none.
    static std::string targetSlice(const boost::shared_ptr<CCodeOrderParam>& param,
                                   const boost::shared_ptr<CPriceData>& quote, double price, int64_t target,
                                   int64_t remaining, const OrderMap& orders, std::vector<SOperation>& operations,
                                   EEntrustBS& direction, EOffset_Flag_Type& offsetFlag, int64_t& slice);

    // The body of timeIntervalTrade and pemoAlgorithmTrade; `withStockUnit` the latter's text and log.
    static std::string sendAtLastPrice(const char* function, int64_t orderVolume,
                                       const boost::shared_ptr<CCodeOrderParam>& param, const OrderMap& orders,
                                       const boost::shared_ptr<CPriceData>& quote,
                                       const boost::shared_ptr<TaskImp>& task, TaskOrderCallback callback,
                                       int& outcome, boost::shared_ptr<COrderInfo>& placedOrder, bool withStockUnit);
    // The text of an order placed whole, passed through logOrderInfo.
    static std::string wholeOrderText(const boost::shared_ptr<CCodeOrderParam>& param,
                                      const boost::shared_ptr<CPriceData>& quote,
                                      const boost::shared_ptr<COrderInfo>& order,
                                      const boost::shared_ptr<TaskImp>& task, double price);

    // The steps the slicers share. Each returns the text that ends the call (its outcome written
    // through the run), or nothing to go on.
    // Without a task there is nobody to send a slice: outcome 0.
    static std::optional<std::string> checkSliceTask(const SliceRun& run);
    // The cancel and order limits over the orders: outcome 0 once reached.
    static std::optional<std::string> checkSliceLimits(const SliceRun& run, const OrderMap& orders);
    // The valid time window (past its end outcome 0, before its start 1) and the exchange status (1).
    static std::optional<std::string> checkSliceWindow(const SliceRun& run);
    // The volume left: max(floor, the parameter's volume) less what the orders account for; outcome
    // 1 when nothing is left.
    static std::optional<std::string> sliceRemaining(const SliceRun& run, const OrderMap& orders, int64_t floor,
                                                     int64_t& remaining);
    // The slice price with its adjustment; outcome 1 when it cannot be found or, where the band is
    // tested, lies outside the parameter's price band.
    static std::optional<std::string> slicePrice(const SliceRun& run, const boost::shared_ptr<CPriceData>& quote,
                                                 const OrderMap& orders,
                                                 const boost::shared_ptr<CAutoPriceParam>& autoPrice, bool testBand,
                                                 double& price);
    // A slice below the trade unit: held (1) while an order works or a unit is left, else stopped
    // (0), but for the last shares of a sell (operation 19).
    static std::optional<std::string> checkSliceUnit(const SliceRun& run, const OrderMap& orders, int64_t slice,
                                                     int64_t remaining);
    // Fills `operations` when empty, at the quote's price for calculation under a market-price
    // type, else at `price`; the text of getOperations, or empty when the list was kept.
    static std::string findSliceOperations(const boost::shared_ptr<CCodeOrderParam>& param,
                                           const boost::shared_ptr<CPriceData>& quote, double price,
                                           std::vector<SOperation>& operations, const OrderMap& orders);
    // The slice of `volume` on the first operation: at most its volume, rounded down to whole units
    // above one unit where the instrument takes no odd lots (unless `keepsRemaining` and it is the
    // whole `remaining`), and at most what a 32-bit order volume holds.
    static int64_t firstOperationSlice(const SOperation& first, int64_t volume, int64_t unit, bool oddLots,
                                       bool keepsRemaining, int64_t remaining);
    // Builds the order, sends it through the task and answers: the refusal text with outcome 2,
    // else `orderText` through logOrderInfo with outcome 3.
    static std::string sendSlice(const SliceRun& run, const boost::shared_ptr<CPriceData>& quote,
                                 TaskOrderCallback callback, boost::shared_ptr<COrderInfo>& placedOrder,
                                 EEntrustBS direction, EOffset_Flag_Type offsetFlag, int64_t slice, double price,
                                 const std::string& orderText);
    // The re-dispatch parameters of an unfilled rest, made over a full copy of the source.
    static void genUndealParam(boost::shared_ptr<CCodeOrderParam>& target,
                               const boost::shared_ptr<CCodeOrderParam>& source,
                               const boost::shared_ptr<COrderInfo>& order);
    static void genUndealtParam(boost::shared_ptr<CCodeOrderParam>& target,
                                const boost::shared_ptr<CCodeOrderParam>& source,
                                const boost::shared_ptr<COrderInfo>& order);

    // Logs the order with the age of the quote its price rests on; returns the text, with a
    // warning appended when the quote is 30 seconds old or older.
    static std::string logOrderInfo(const boost::shared_ptr<CCodeOrderParam>& param,
                                    const boost::shared_ptr<CPriceData>& quote,
                                    const boost::shared_ptr<COrderInfo>& order, const boost::shared_ptr<TaskImp>& task,
                                    const std::string& text);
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

// A bound of a task's valid time window for messages: its clock time "hh:mm:ss" (UTC+8), "--"
// when the bound is not set (INT_MAX).
std::string validTimeText(int seconds);

// Logs an order of the broker-specific routine with every part of its quote's age; returns the
// text, with a warning appended when the quote is more than 30 seconds old. The quote may be empty.
std::string logAndDealWithPriceTime(const boost::shared_ptr<CCodeOrderParam>& param,
                                    const boost::shared_ptr<CPriceData>& quote,
                                    const boost::shared_ptr<COrderInfo>& order, const boost::shared_ptr<TaskImp>& task,
                                    const std::string& text);

}  // namespace kdservice
