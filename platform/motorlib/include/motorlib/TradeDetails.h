#pragma once
// The trade records the host pushes to strategies (TradeCommander.h): orders, deals, tasks and
// positions. The host shares one object of a push among its subscribers, which only read it.
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace se {

// What the sender of an order, a deal's order or a task wrote on it; the host keeps it with the
// order and hands it back with every record that stems from it.
struct CZuOrderTag {
    std::string m_strRemark;
    std::string m_strOrderStrategyType;
    int m_nOpType = 0;          // operation code of the order
    std::string m_strSource;    // the sender, e.g. a strategy's request id
    int m_eOrderType = 0;       // order type code of the task
    int m_eOperationType = 0;   // operation type code of the task
};

struct COrderDetail {
    std::string m_strAccountID;
    std::string m_strExchangeID;
    std::string m_strInstrumentID;
    int m_nRef = 0;             // the sender's order reference; 0 or less when it gave none
    std::string m_strOrderSysID;  // the exchange's order number
    std::string m_strRemark;
    std::string m_strOrderStrategyType;
    int m_nOpType = 0;
    std::string m_strSource;
    boost::shared_ptr<CZuOrderTag> m_zuTag;  // empty for an order that carries no tag
};

// One fill of an order.
struct CDealDetail {
    std::string m_strAccountID;
    std::string m_strExchangeID;
    std::string m_strInstrumentID;
    std::string m_strTradeID;   // the exchange's fill number
    int m_nRef = 0;
    std::string m_strOrderSysID;
    std::string m_strRemark;
    std::string m_strOrderStrategyType;
    std::string m_strSource;
    boost::shared_ptr<CZuOrderTag> m_zuTag;
};

// A trading task of the host (an order the host executes in steps).
struct CTaskDetail {
    std::string m_strRemark;
    int m_eOrderType = 0;
    int m_eOperationType = 0;
    boost::shared_ptr<CZuOrderTag> m_zuTag;
};

// The holding of one instrument in one account.
struct CPositionDetail {
    std::string m_strAccountID;
    std::string m_strExchangeID;
    std::string m_strInstrumentID;
    int64_t m_nVolume = 0;
    int64_t m_nCanUseVolume = 0;   // of m_nVolume, what may be sold now
    int64_t m_nOnRoadVolume = 0;   // bought or transferred, not yet settled
};

// Every field equal.
bool operator==(const CPositionDetail& a, const CPositionDetail& b);

}  // namespace se
