/*
 * Turns the market-time script's answers into status documents and decides which of them are news
 * for the modules. Each update walks the markets in answer order and compares them with two
 * memories: the last status per market, kept in the board, and the previous list, passed in by the
 * caller. The caller must therefore hand back the list of the last successful update.
 */
#include "MarketStatusBoard.h"

#include "RelayLog.h"

#include <bson/Json.h>

namespace broker {
namespace {

int statusNumber(const bson::BSONElement& value) { return value.isNumber() ? value.numberInt() : 0; }

}  // namespace

bson::BSONObj statusDocument(const std::string& market, int status) {
    bson::BSONObjBuilder document;
    {
        // The inner scope closes "data" before obj() finishes the outer document.
        bson::BSONObjBuilder data(document.subobjStart("data"));
        data.append("push_type", 3);
        data.append("ExchangeID", market);
        data.append("InstrumentStatus", status);
    }
    return document.obj();
}

bson::BSONObj statusAnswer(const std::vector<bson::BSONObj>& list) {
    bson::BSONObjBuilder answer;
    {
        bson::BSONArrayBuilder content(answer.subarrayStart("content"));
        for (const bson::BSONObj& document : list) {
            const bson::BSONObj data = document.getField("data").Obj();
            bson::BSONObjBuilder element(content.subobjStart());
            element.append("m_strExchangeId", data.getField("ExchangeID").str());
            element.append("m_nInstrumentStatus", data.getField("InstrumentStatus").numberInt());
            // statusDocument writes no "EnterTime", so for its documents this text is empty.
            element.append("m_strEnterTime", data.getField("EnterTime").str());
        }
    }
    return answer.obj();
}

MarketStatusBoard::Tick MarketStatusBoard::update(const std::string& answer, int timeOfDay,
                                                  const std::vector<bson::BSONObj>& previous) {
    const bson::BSONObj markets = answer.empty() ? bson::BSONObj() : bson::fromjson(answer);
    Tick tick;
    bson::BSONObjIterator field(markets);
    while (field.more()) {
        const bson::BSONElement value = field.next();
        const std::string market = value.fieldName();
        const int status = statusNumber(value);
        const size_t position = tick.list.size();
        tick.list.push_back(statusDocument(market, status));

        const auto seen = m_statuses.find(market);
        // Evaluated before the map is written below, since seen points at the entry that the write
        // replaces.
        const bool statusChanged = seen == m_statuses.end() || seen->second != status;
        if (statusChanged)
            RELAY_LOG_INFO("market status changed : market = %1%, time = %2%, status = %3%", market, timeOfDay,
                           status);
        m_statuses[market] = status;
        // Catches reordering: after SH=2, SZ=2 the answer SZ=2, SH=2 changes no status, yet both
        // positions differ and both documents go out. Positions beyond the previous list do not
        // count as moved.
        const bool movedOrChanged = position < previous.size() && previous[position] != tick.list.back();
        if (statusChanged || movedOrChanged) tick.changed.push_back(tick.list.back());
    }
    return tick;
}

}  // namespace broker
