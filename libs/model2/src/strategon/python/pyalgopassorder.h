#pragma once
// algo_passorder: a passorder that carries an algorithm parameter text for the host, which alone
// reads it. "python_work_thread", with the interpreter lock, inside the script's call; -1 (and an
// INFO line) without a strategy, else 0 once the order is handed to its receiver, as passorder
// hands it (pypassorder.h): the back test of a back-test run (without the text), the bar's
// algorithm queue (quickTrade 0) or an immediate send.
#include <pybind11/pybind11.h>

#include <string>

namespace se {

// The text layer: userParam is the parameter text.
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                  const std::string& userOrderId, const std::string& userParam, pybind11::object contextInfo);

// The dictionary layer: the parameter text from algoParam (algoParameterText). A key or value it
// cannot convert refuses the order: "algo_passorder param input error" to the host (message 23)
// and, after "algo passorder error:", to the strategy's output at level 2; -1.
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                  const std::string& userOrderId, pybind11::dict& algoParam, pybind11::object contextInfo);

// The shorter forms: empty texts, quickTrade 0 and an empty parameter text for what they lack.
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, const std::string& strategyName, pybind11::object contextInfo);
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                  pybind11::object contextInfo);
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, const std::string& strategyName, int quickTrade,
                  const std::string& userOrderId, pybind11::object contextInfo);
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, int quickTrade, pybind11::object contextInfo);
int algoPassorder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double modelPrice, double modelVolume, pybind11::object contextInfo);

// The parameter text of the dictionary: "<name>:<value>," per item whose lower-cased key is one
// of the 25 algorithm parameters, in the dictionary's order (integers in decimal, floats with six
// decimals); other keys are skipped. Throws pybind11::cast_error for a key that is no text or a
// value of the wrong kind (a float or text for an integer, an int beyond 32 bits).
std::string algoParameterText(const pybind11::dict& algoParam);

}  // namespace se
