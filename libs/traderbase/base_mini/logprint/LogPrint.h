#pragma once
// The fixed text layouts of trading records in the audit log: one INFO line per deal, order and
// funds snapshot on g_KDStdLogger, the log key of an account, and the one-line text of each
// broker query reply. The layouts are read by people and tools, so they never change.
//
// No state: everything may run on any thread at once.
#include <boost/shared_ptr.hpp>

#include <string>

namespace kdservice {
class CAccountDetail;
class CAccountInfo;
class CAccountInfoV2;
class CDealDetail;
class COrderDetail;
class AbroadFutureQueryBusinessResp;
class AbroadFutureQueryOrderResp;
class AbroadFutureQueryPositionResp;
class HGTQueryBusinessResp;
class HGTQueryOrderResp;
class HGTQueryPositionResp;
class SgtQueryBusinessResp;
class SgtQueryOrderResp;
class SgtQueryPositionResp;
class StockOptionQueryBusinessResp;
class StockOptionQueryOrderResp;
class StockOptionQueryPositionResp;
class StockQueryBusinessResp;
class StockQueryOrderResp;
class StockQueryPositionResp;
class StockSMTQueryPositionResp;
class SwapQueryBusinessResp;
class SwapQueryOrderResp;
class SwapQueryPositionResp;
}  // namespace kdservice

namespace LOGPRINT {

// The log writers format nothing unless g_KDStdLogger is enabled for INFO; the prefix is written
// unchanged in front of the line. An empty record (or account) writes an ERROR line instead.
void BizLogPrint(const std::string& prefix, const boost::shared_ptr<kdservice::CDealDetail>& deal);
void OrderLogPrint(const std::string& prefix, const boost::shared_ptr<kdservice::COrderDetail>& order);
// Accounts of type code 6 get the margin layout (28 amounts), every other account the stock
// layout (21 amounts).
void FundPrint(const std::string& prefix, const boost::shared_ptr<kdservice::CAccountDetail>& detail,
               const boost::shared_ptr<kdservice::CAccountInfo>& account);

// "<type code>_<platform>_<broker>_<account>", with "_<optional key>" appended while
// kdservice::g_useOptionalKey is on; "" for an empty pointer.
std::string accountLogKey(const boost::shared_ptr<kdservice::CAccountInfo>& account);
std::string accountLogKey(const boost::shared_ptr<kdservice::CAccountInfoV2>& account);
std::string accountLogKey(const kdservice::CAccountInfo& account);

// The reply as one line of text, "" for an empty pointer; nothing is logged.
std::string getLogString(const boost::shared_ptr<kdservice::AbroadFutureQueryBusinessResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::AbroadFutureQueryOrderResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::AbroadFutureQueryPositionResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::HGTQueryBusinessResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::HGTQueryOrderResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::HGTQueryPositionResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::SgtQueryBusinessResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::SgtQueryOrderResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::SgtQueryPositionResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::StockOptionQueryBusinessResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::StockOptionQueryOrderResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::StockOptionQueryPositionResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::StockQueryBusinessResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::StockQueryOrderResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::StockQueryPositionResp>& reply);
// The StockQueryPositionResp line of the same record, followed by the credit-account fields.
std::string getLogString(const boost::shared_ptr<kdservice::StockSMTQueryPositionResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::SwapQueryBusinessResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::SwapQueryOrderResp>& reply);
std::string getLogString(const boost::shared_ptr<kdservice::SwapQueryPositionResp>& reply);

}  // namespace LOGPRINT
