#pragma once
// The trading status of the markets, as the relay's market-time script answers it once a second:
// a JSON object whose field names are the markets and whose values are their status numbers.
//
// Each answer becomes one status document per market, in the answer's order:
//   {"data": {"push_type": 3, "ExchangeID": <market>, "InstrumentStatus": <status>}}
// A status is the value truncated toward zero for a double, the low 32 bits of a 64-bit integer,
// 0 for anything but a number. The board remembers the last status of every market it has seen.
#include <bson/bson.hpp>

#include <map>
#include <string>
#include <vector>

namespace broker {

bson::BSONObj statusDocument(const std::string& market, int status);

// The relay's answer to "queryExchangeStatus": {"content": [{"m_strExchangeId",
// "m_nInstrumentStatus", "m_strEnterTime"}, ...]}, one element per document in list order.
// Raises bson::assertion for a document without the document "data".
bson::BSONObj statusAnswer(const std::vector<bson::BSONObj>& list);

class MarketStatusBoard {
public:
    struct Tick {
        std::vector<bson::BSONObj> list;     // the new status list
        std::vector<bson::BSONObj> changed;  // the documents to hand to the modules, in list order
    };

    // Reads the script's answer (the empty text: no markets). A market seen for the first time or
    // with another status than last time gets the change line (INFO, the relay's logger) and is
    // handed on; so is every document that differs from the previous list's at its position.
    // Raises bson::assertion for a text that is not one JSON object, before anything changes.
    Tick update(const std::string& answer, int timeOfDay, const std::vector<bson::BSONObj>& previous);

private:
    std::map<std::string, int> m_statuses;  // only grows: a market that leaves keeps its entry
};

}  // namespace broker
