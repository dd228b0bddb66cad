#pragma once
// What kind of instrument, market, order type or user a value denotes. Stateless functions,
// callable from any thread; a missing record, user or range makes the rule that needs it false.
// The instrument records come from the host's instrument centre through TraderCenter; the
// security types from the classifier StockTypeCenter of utils; "today" from the clock of utils.
#include "corerecs/InstrumentDetail.h"
#include "corerecs/TradeCodes.h"
#include "corerecs/UserInfo.h"
#include "corerecs/ValueRange.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

namespace kdservice {

// Composite classification: whether (market, code), with the display name `name`, is of the
// composite type `type` (1 to 100029; an unknown id gives false). Composite ids are not
// classifier ids: the same number means different things in the two. Looks the instrument up
// once (types 1605, 1607 and 1608 may also look under "BJ" and "NEEQ").
bool isTypedStock(int type, const std::string& market, const std::string& code, const std::string& name);

// CDR codes: composite types 1136, 1139, 1142, 1145, 1150.
bool isCDRCode(const std::string& market, const std::string& code);
// Innovation-enterprise codes: composite types 1124, 1127, 1130, 1133.
bool isInnovateCode(const std::string& market, const std::string& code);
// Technology-board CDR codes: composite types 1179 to 1182.
bool isTechBoardCDRCode(const std::string& market, const std::string& code);
// Composite type 1150.
bool isHLTCDRCode(const std::string& market, const std::string& code);
// Classifier 10013 holds and the instrument's NeeqExeType is 1.
bool isDoubleTurnLoanCode(const std::string& market, const std::string& code);

// A futures-option contract code (a spread code is judged by its second leg).
bool isFtOptionInstrument(const std::string& code);

// Class codes of instruments (TypeCode): "1" and "3" futures, "2" and "6" futures options,
// "3" hedge, "201" stock. The record overloads are false without a record.
bool isFutureCode(const std::string& typeCode);
bool isFutureInstrument(const std::string& typeCode);
bool isFutureCode(const std::shared_ptr<CInstrumentDetail>& record);
bool isFutureOptionCode(const std::string& typeCode);
bool isFutureOptionCode(const std::shared_ptr<CInstrumentDetail>& record);
bool isHedgeCode(const std::string& typeCode);
bool isHedgeCode(const std::shared_ptr<CInstrumentDetail>& record);
bool isStockInstrument(const std::string& typeCode);

// Traded and settled on the same day: the markets "SGT", "HK", "HGT", "SHO", "SZO", or bit 8 of
// secuAttri.
bool isDayTrading(const std::shared_ptr<CInstrumentDetail>& record);
// Main category 10 with sub-category 31 or 205.
bool isIssueAdditionalStock(const std::shared_ptr<CInstrumentDetail>& record);
// Bonds left out of the new matching rules: sub-categories 16, 19, 20, 22, 66, 67, 68 in "SH",
// 12 in "SZ".
bool isNewRulesBondMatchDealBlack(const std::shared_ptr<CInstrumentDetail>& record);
// A financial-futures product code ("IF", "IC", "IH", "IM", not a contract) of "IF" or "CFFEX".
bool isZhongjinProduct(const std::string& market, const std::string& code);

bool isAlgoTradeType(EOrderType orderType);
bool isManagerUserType(EZuUserType userType);
bool isTradeUserType(EZuUserType userType);
bool isRiskcontrolUserType(EZuUserType userType);
bool isOperationUserType(EZuUserType userType);
// Superior institution -1 (or 2147483647, whose double wraps to -2 as well) and the root
// department.
bool isMasterRootInstitutionUser(boost::shared_ptr<CUserInfo>& user);

// Flag codes: an 8-digit text beginning with '1' whose value lies below 19700000 (a real date
// never passes), with `ch` at `position` (0 to 7). The text overload takes the value from the
// leading digits of the text.
bool isSpecifiedValue(const std::string& value, int position, char ch);
bool isSpecifiedValue(int value, int position, char ch);

// Whether x lies in the range, with a tolerance of 1e-5. Lower kind 4 means x equals the lower
// value; kind -1 leaves that end open to infinity; kind 3 closes an end, any other opens it.
bool isValueInRange(double x, const CValueRange* range);

}  // namespace kdservice
