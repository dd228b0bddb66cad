#pragma once
// smart_algo_passorder: an order that the host executes with one of its named smart algorithms in
// a time window of today. "python_work_thread", with the interpreter lock, inside the script's
// call. Refusals (a price type other than market 12 or limit 11, a bad or empty time window, a
// parameter value of no accepted kind) go to the host as message 23 and, after
// "smart_algo_passorder error:", to the strategy's output at level 2, and return -1 with nothing
// queued, in a back test too. Otherwise the order goes as passorder sends it (pypassorder.h): to
// the back test (without the parameter record), the bar's smart-algorithm queue (quickTrade 0) or
// an immediate send; 0.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// The full form: algoParam becomes the parameter document; a key "strategyid" (any case) sets the
// record's strategy id instead. Keys that are no text, ints beyond 32 bits and a strategy id that
// is no integer raise pybind11::cast_error to the script.
int smartAlgoPypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                         int prType, double modelPrice, double modelVolume, const std::string& strategyName,
                         int quickTrade, const std::string& userOrderId, const std::string& algoType,
                         const std::string& start, const std::string& end, pybind11::dict& algoParam,
                         pybind11::object contextInfo);

// The short forms: the parameters become the dictionary "m_dLimitOverRate" (limitOverRate / 100),
// "m_dMinAmountPerOrder", "m_nTargetPriceLevel", "m_nStopTradeForOwnHiLow"; the shorter ones fill
// targetPriceLevel 0, the window 09:30:00 to 15:30:00 and stopTradeForOwnHiLow 1.
int smartAlgoPypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                         int prType, double modelPrice, double modelVolume, const std::string& strategyName,
                         int quickTrade, const std::string& userOrderId, const std::string& algoType,
                         double limitOverRate, int minAmountPerOrder, int targetPriceLevel, const std::string& start,
                         const std::string& end, int stopTradeForOwnHiLow, pybind11::object contextInfo);
int smartAlgoPypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                         int prType, double modelPrice, double modelVolume, const std::string& strategyName,
                         int quickTrade, const std::string& userOrderId, const std::string& algoType,
                         double limitOverRate, int minAmountPerOrder, int targetPriceLevel, const std::string& start,
                         const std::string& end, pybind11::object contextInfo);
int smartAlgoPypassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                         int prType, double modelPrice, double modelVolume, const std::string& strategyName,
                         int quickTrade, const std::string& userOrderId, const std::string& algoType,
                         double limitOverRate, int minAmountPerOrder, pybind11::object contextInfo);

// A clock text of the window: 8 characters whose hours (from position 0), minutes (from 3) and
// seconds (from 6) read as 0-23, 0-59 and 0-59.
bool isSmartAlgoClockText(const std::string& text);

}  // namespace se
