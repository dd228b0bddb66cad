#pragma once
// The module functions of the data source's reference data and downloads: ETF creation and
// redemption lists and indicative values, expired contracts, market times, synchronous history
// downloads, and the hand-over of externally kept transactions to the host. Unparseable
// arguments give neutral answers ({}, 0.0, False).
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace se {

// "CODE.MARKET" split at the first dot; {} for no dot, a dot at the end, or no such ETF.
pybind11::dict getEtfInfo(const std::string& etfCode);
// The ETF's indicative value: the host primitive's price record's, else the data source's latest
// quote's; 0.0 when neither holds one.
double getEtfIopv(const std::string& etfCode);
std::vector<std::string> getHisContractsList(const std::string& market);
// Downloads the series of the period between the times (empty: the whole history) and returns
// when done; false for a period or a time text that does not parse.
bool downloadHistoryData(const std::string& stockCode, const std::string& period, const std::string& startTime,
                         const std::string& endTime);
// The time of day (hhmmss) of the market's latest quote; 0 when unknown.
int getMarketTime(const std::string& market);
// Each element of 5 bytes or more is one serialised BSON document (shorter ones are skipped);
// raises ValueError for one whose length is not its own or that is not sound, before the host
// sees any, and RuntimeError with the host's error text when it refuses them.
void syncTransactionFromExternal(const std::string& a, const std::string& b, const std::string& c,
                                 const std::string& d, std::vector<std::string> documents);

}  // namespace se
