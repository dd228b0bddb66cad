#pragma once
// Questions scripts ask about instruments while sizing and routing orders, answered from the
// quote source and the security-type classifier. None needs the calling strategy; unknown codes,
// sectors and markets give 0 or "". "python_work_thread".
#include <string>

namespace se {

// 1 when the sector has the member b followed by the upper-cased a (code and market), else 0.
int isSectorStock(const std::string& sectorName, const std::string& a, const std::string& b);
// 1 when the instrument is of the classifier type, else 0; always 0 on the market "OTC" (any case).
// The fourth text has no effect.
int isTypedStock(int typeId, const std::string& market, const std::string& code, const std::string& extra);
// The first industry ("SW" or "CSRC" classification, any case; CSRC industries are those named
// "CS...") that has the stock ("code.market"); "" when none has.
std::string getIndustryNameOfStock(const std::string& classification, const std::string& codeMarket);
// The money of an order: price x volume, times the volume multiple on futures markets; volume x 100
// for instruments of types 126 and 100017.
double getAmount(const std::string& market, const std::string& code, double price, double volume);
// The commodity class of a futures code ("黑色组" ...); "" when it has none.
std::string getFutClassName(const std::string& market, const std::string& code);
// The display name of a futures contract's product; "" off the futures markets.
std::string getContractName(const std::string& market, const std::string& code);

}  // namespace se
