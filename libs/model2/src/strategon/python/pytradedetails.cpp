/*
 * Answers script queries about positions, orders, deals, accounts, tasks and position statistics.
 * Each public query puts dataType in capitals, picks the matching commander getter and lets
 * readRecords fill a fresh map with it. Small templates then walk that map to convert, filter or
 * search the records, with function pointers supplying what differs between kinds. Nothing is kept
 * between calls, so each query asks the commander again.
 */
#include "python/pytradedetails.h"

#include "python/pyfunctab.h"
#include "python/tradeobjects.h"
#include "utils/DateTime.h"
#include "utils/StringHelper.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>

namespace py = pybind11;

namespace se {
namespace {

// An ordered map, so walking it gives the key order that decides which record is first.
template <class Record>
using Records = std::map<std::string, boost::shared_ptr<Record>>;

// The kind's records of the account at the calling strategy's commander; none without one.
template <class Record>
Records<Record> readRecords(bool (TradeCommander::*read)(const std::string&, const std::string&, Records<Record>&),
                            const std::string& accountID, const std::string& accountType) {
    // The getter is passed as a member pointer so that one function serves the different kinds.
    // Its bool result is not used: the answer is whatever it put in the map, which stays empty
    // without a commander.
    Records<Record> records;
    if (const std::shared_ptr<TradeCommander> commander = getTradeCommander())
        ((*commander).*read)(accountID, accountType, records);
    return records;
}

// An empty name lets everything through, records without a tag included; with a name given, an
// untagged record is left out.
bool passesStrategyFilter(const boost::shared_ptr<CZuOrderTag>& tag, const std::string& strategyName) {
    return strategyName.empty() || (tag && tagStrategyName(tag.get()) == strategyName);
}

// The script's copy of an order or deal: the fields its tag holds for the script overwrite the
// record's own.
py::object orderObject(const COrderDetail& order) {
    // The fields are overwritten in a copy because the map holds the record by shared pointer, and
    // a change to it would show to every other holder.
    COrderDetail copy(order);
    if (const auto& tag = order.m_zuTag) {
        copy.m_strRemark = tag->m_strRemark;
        copy.m_strOrderStrategyType = tag->m_strOrderStrategyType;
        copy.m_strSource = tag->m_strSource;
        copy.m_nOpType = tag->m_nOpType;
    }
    return tradeRecordObject(copy);
}

py::object dealObject(const CDealDetail& deal) {
    CDealDetail copy(deal);
    // Without a tag the deal's own remark, strategy type and source stay as they are.
    if (const auto& tag = deal.m_zuTag) {
        copy.m_strRemark = tag->m_strRemark;
        copy.m_strOrderStrategyType = tag->m_strOrderStrategyType;
        copy.m_strSource = tag->m_strSource;
    }
    return tradeRecordObject(copy);
}

// Appends the orders or deals that pass the strategy filter.
template <class Record>
void appendTradeRecords(py::list& result, const Records<Record>& records, const std::string& strategyName,
                        py::object (*toObject)(const Record&)) {
    for (const auto& entry : records)
        if (entry.second && passesStrategyFilter(entry.second->m_zuTag, strategyName))
            result.append(toObject(*entry.second));
}

// Appends a copy of every record.
template <class Record>
void appendCopies(py::list& result, const Records<Record>& records, py::object (*toObject)(const Record&)) {
    // Null entries are skipped, so the list may be shorter than the map.
    for (const auto& entry : records)
        if (entry.second) result.append(toObject(*entry.second));
}

// Gives py::cast the plain signature that appendCopies takes as its toObject pointer.
py::object statisticsObject(const CFuturePositionStatics& statistics) { return py::cast(statistics); }

// Orders are dated by their insertion and deals by their trade, so the newest order and the newest
// deal may belong to different order ids.
int64_t orderInstant(const COrderDetail& order) { return recordInstant(order.m_strInsertDate, order.m_strInsertTime); }
int64_t dealInstant(const CDealDetail& deal) { return recordInstant(deal.m_strTradeDate, deal.m_strTradeTime); }

// The order id of the newest record that passes the filter; "-1" when none is newer than 0.
template <class Record>
std::string newestOrderId(const Records<Record>& records, const std::string& strategyName,
                          int64_t (*instant)(const Record&)) {
    std::string result = "-1";
    int64_t best = 0;
    for (const auto& entry : records) {
        if (!entry.second || !passesStrategyFilter(entry.second->m_zuTag, strategyName)) continue;
        const int64_t time = instant(*entry.second);
        // The strict comparison keeps the first of equal times and shuts out records whose date
        // cannot be read. Instants of -1, 500 and 500 select the second record; if all were -1,
        // the result would stay "-1".
        if (time > best) {
            best = time;
            result = entry.second->m_strOrderSysID;
        }
    }
    return result;
}

// Compares the order id of each record instead of looking up the map key. An order filled by
// several deals therefore yields just the first of them.
template <class Record>
py::object firstOfOrder(const Records<Record>& records, const std::string& orderId,
                        py::object (*toObject)(const Record&)) {
    for (const auto& entry : records)
        if (entry.second && entry.second->m_strOrderSysID == orderId) return toObject(*entry.second);
    return py::none();
}

}  // namespace

std::string tagStrategyName(const CZuOrderTag* tag) {
    if (!tag) return {};
    const std::string& user = tag->m_strCommandUser;
    // Only the first bar separates: "desk|alpha|x" gives "alpha|x", "alpha" stays "alpha", and
    // "desk|" gives an empty name.
    const size_t bar = user.find('|');
    return bar == std::string::npos ? user : user.substr(bar + 1);
}

int64_t recordInstant(const std::string& date, const std::string& time) {
    std::string digits;
    for (const char c : time)
        if (c != ':') digits += c;
    // Restores a leading zero lost from the hour: "9:30:05" becomes "93005" and then "093005". An
    // empty time becomes "000000", which is midnight; longer texts are left uncut.
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return utils::timeToMilliseconds(date + " " + digits);
}

py::list getTradeDetailData(const std::string& accountID, const std::string& accountType, const std::string& dataType,
                            const std::string& strategyName) {
    py::list result;
    // Lets scripts write the kind in either case, since the tags are compared in capitals. A text
    // that matches no tag passes all branches and returns the empty list without asking the
    // commander.
    const std::string tag = utils::toUpper(dataType);
    if (tag == TradeCommander::dataTagPosition) {
        appendCopies(result, readRecords(&TradeCommander::getPositionDetail, accountID, accountType),
                     &tradeRecordObject<CPositionDetail>);
    } else if (tag == TradeCommander::dataTagOrder) {
        appendTradeRecords(result, readRecords(&TradeCommander::getOrderDetail, accountID, accountType), strategyName,
                           &orderObject);
    } else if (tag == TradeCommander::dataTagDeal) {
        appendTradeRecords(result, readRecords(&TradeCommander::getDealDetail, accountID, accountType), strategyName,
                           &dealObject);
    } else if (tag == TradeCommander::dataTagAccount) {
        // Here and in the other appendCopies branches strategyName plays no part; only orders and
        // deals go through the tag filter.
        appendCopies(result, readRecords(&TradeCommander::getAccountDetail, accountID, accountType), &accountObject);
    } else if (tag == TradeCommander::dataTagTask) {
        appendCopies(result, readRecords(&TradeCommander::getTaskDetail, accountID, accountType),
                     &tradeRecordObject<CTaskDetail>);
    } else if (tag == TradeCommander::dataTagPositionStatistics) {
        appendCopies(result, readRecords(&TradeCommander::getPositionStatistics, accountID, accountType),
                     &statisticsObject);
    }
    return result;
}

std::string getLastOrderId(const std::string& accountID, const std::string& accountType, const std::string& dataType,
                           const std::string& strategyName) {
    const std::string tag = utils::toUpper(dataType);
    // Only orders and deals have an order id and a time to compare here; other kinds fall through
    // to "-1".
    if (tag == TradeCommander::dataTagOrder)
        return newestOrderId(readRecords(&TradeCommander::getOrderDetail, accountID, accountType), strategyName,
                             &orderInstant);
    if (tag == TradeCommander::dataTagDeal)
        return newestOrderId(readRecords(&TradeCommander::getDealDetail, accountID, accountType), strategyName,
                             &dealInstant);
    return "-1";
}

// Takes no strategy name, so it also finds orders and deals of the account that other strategies
// placed.
py::object getValueByOrderId(const std::string& orderId, const std::string& accountID, const std::string& accountType,
                             const std::string& dataType) {
    const std::string tag = utils::toUpper(dataType);
    if (tag == TradeCommander::dataTagOrder)
        return firstOfOrder(readRecords(&TradeCommander::getOrderDetail, accountID, accountType), orderId,
                            &orderObject);
    if (tag == TradeCommander::dataTagDeal)
        return firstOfOrder(readRecords(&TradeCommander::getDealDetail, accountID, accountType), orderId, &dealObject);
    return py::none();
}

}  // namespace se
