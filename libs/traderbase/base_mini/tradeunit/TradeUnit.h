#pragma once
// Lot rules: how many units make one tradable lot of an instrument, which quantity step an
// order ticket offers, which word names a quantity, whether lot rounding applies, and whether
// an operation buys or sells. Stateless; callable from any thread as far as the locator, the
// host's instrument centre and the classifier StockTypeCenter allow. Where a rule reads the
// host's instrument record and there is none, the result is 1.
#include "corerecs/InstrumentDetail.h"
#include "corerecs/OperationType.h"

#include <memory>
#include <string>

namespace kdservice {

// The lot size for trading; an operation of OPT_INVALID (-1) means none is given.
int getTradeMinUnit(const std::string& market, const std::string& code, EOperationType operationType);
int getTradeMinUnit(const std::string& market, const std::string& code);

// The quantity step of an order ticket of the given side. The sell side never gets the buy-only
// steps (100 for A-shares, the NEEQ/BJ steps, ...).
int getUiMinUnit(const std::string& market, const std::string& code, bool isBuy, EOperationType operationType);
int getUiMinUnit(const std::string& market, const std::string& code, bool isBuy);

// The board lot of a stock-like instrument.
int getStockTradeUnit(const std::string& market, const std::string& code);

// The word that names a quantity: "股" share, "份" unit, "张" certificate, "手" lot, or the empty
// text for the code "TRANSFER" of an overseas market.
std::string getStockUnit(const std::string& market, const std::string& code);

// The subscription unit of a new issue: always 500.
int getIpoMinUnit(const std::string& market, const std::string& code, std::shared_ptr<CInstrumentDetail> record);

// Whether orders are rounded to lots; `name` is the instrument's display name. The record is not
// read.
bool useTradeMinUnit(const std::string& market, const std::string& code, const std::string& name,
                     const std::shared_ptr<CInstrumentDetail>& record);

// Whether the operation buys / sells. No operation does both; many do neither.
bool isBuyOpt(EOperationType operation);
bool isSellOpt(EOperationType operation);

}  // namespace kdservice
