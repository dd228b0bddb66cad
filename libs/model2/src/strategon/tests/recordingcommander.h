#pragma once
// The trade commander the engine tests share: a back-test object (so it can stand for a back test
// too) that records the order calls it receives. Calls from one thread at a time.
#include "motorlib/BackTest.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// One call the host's order channel received.
struct SentOrder {
    std::string kind;  // the order kind the engine names
    std::string accountID;
    std::string code;
    std::string extraText;
    int64_t extraId;
    std::string extraParam;  // JSON
    std::string algoName;    // smart-algorithm orders
    bool operator==(const SentOrder& o) const {
        return kind == o.kind && accountID == o.accountID && code == o.code && extraText == o.extraText &&
               extraId == o.extraId && extraParam == o.extraParam && algoName == o.algoName;
    }
};

inline std::ostream& operator<<(std::ostream& out, const SentOrder& o) {
    return out << o.kind << " " << o.accountID << " " << o.code << " '" << o.extraText << "' " << o.extraId << " "
               << o.extraParam << " " << o.algoName;
}

class RecordingCommander : public se::BackTest {
public:
    RecordingCommander() : se::BackTest(std::make_shared<se::BackTestParam>()) {}
    int placeOrder(int, int, const std::string& orderCode, const std::string& orderParam, const std::string& orderKey,
                   const std::string& kind) override {
        sent.push_back({kind, orderKey, orderCode, orderParam, 0, "", ""});
        return 0;
    }
    int passOrder(int, int, const std::string& accountID, const std::string& orderCode, int, double, double,
                  const std::string& kind, const std::string&, const std::string& extraText, int64_t extraId,
                  const bson::BSONObj& extraParam) override {
        sent.push_back({kind, accountID, orderCode, extraText, extraId, extraParam.jsonString(), ""});
        return 0;
    }
    int smartAlgoPassOrder(int, int, const std::string& accountID, const std::string& orderCode, int, double, double,
                           const std::string& kind, const std::string&, boost::shared_ptr<se::CSmartAlgoParam> smartParam,
                           const bson::BSONObj& extraParam) override {
        sent.push_back({kind, accountID, orderCode, "", 0, extraParam.jsonString(), smartParam->m_strAlgoName});
        lastSmartParam = smartParam;
        return 0;
    }
    std::vector<SentOrder> sent;
    boost::shared_ptr<se::CSmartAlgoParam> lastSmartParam;
};
