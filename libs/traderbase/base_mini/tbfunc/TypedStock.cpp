// The composite types of isTypedStock: one table from composite id to rule. Each rule combines
// the classifier, the market text, the instrument record of the call and the display name.
#include "tbfunc/InstrumentClassification.h"

#include "tbfunc/InstrumentRecord.h"
#include "tbfunc/MarketRules.h"

#include "utils/Clock.h"
#include "utils/DateTime.h"
#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <cassert>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kdservice {
namespace {

// One call of isTypedStock: its arguments and the instrument record looked up for them. The
// record tests are false without a record.
class Instrument {
public:
    // Keeps references to the caller's strings and a plain pointer to the record, so an Instrument
    // must not outlive the call that made it. Rules receive it by reference and must not store it.
    Instrument(const std::string& market, const std::string& code, const std::string& name,
               const CInstrumentDetail* record)
        : m_market(market), m_code(code), m_name(name), m_record(record) {}

    const std::string& market() const { return m_market; }
    const std::string& code() const { return m_code; }
    const CInstrumentDetail* record() const { return m_record; }

    // The classifier asked for (market, code), or with another market text for the code.
    bool C(int classifierId) const { return isStockType(classifierId, m_market, m_code); }
    // The market of the call is ignored here; only its code is used.
    bool C(int classifierId, const char* market) const { return isStockType(classifierId, market, m_code); }
    // The classifier asked for the underlying of an option record.
    bool U(int classifierId) const {
        // Asks about the security the option is written on, not the option itself, so the market
        // and code of the call play no part.
        return m_record && isStockType(classifierId, m_record->OptUndlMarket, m_record->OptUndlCode);
    }
    bool R() const { return m_record != nullptr; }

    bool marketIs(const char* market) const { return m_market == market; }
    bool marketIsOneOf(std::initializer_list<const char*> markets) const { return isTextOneOf(m_market, markets); }
    bool codeStartsWith(const char* prefix) const { return textStartsWith(m_code, prefix); }
    bool codeContains(const char* part) const { return m_code.find(part) != std::string::npos; }
    bool nameStartsWith(const char* prefix) const { return textStartsWith(m_name, prefix); }
    // The emptiness test comes first, so an empty name matches no letter.
    bool nameFirstIs(char c) const { return !m_name.empty() && m_name[0] == c; }

    // DayCountFromIPO is, or is not, the value.
    bool dayIs(int days) const { return m_record && m_record->DayCountFromIPO == days; }
    // Not the negation of dayIs: without a record both are false, so a rule that needs a known day
    // cannot pass for an unknown instrument.
    bool dayIsNot(int days) const { return m_record && m_record->DayCountFromIPO != days; }
    // The record's ExpireDate is a flag code whose last digit is `digit`.
    bool E(char digit) const {
        // Position 7 is the last of the eight digits: an ExpireDate of 10000002 satisfies E('2')
        // and fails E('0'), while a real date such as 20251231 fails for every digit.
        return m_record && m_record->ExpireDate != 0 && isSpecifiedValue(m_record->ExpireDate, 7, digit);
    }
    // The record was created today.
    bool createdToday() const { return m_record && utils::isToday(m_record->CreateDate); }
    bool attributeBit(int bit) const { return m_record && hasSecuAttriBit(*m_record, bit); }

    // Classifier 100011 with no listing day yet (N11), and a Shenzhen A-share without one (NSZ).
    bool N11() const { return C(100011) && dayIs(-1); }
    // Needs a record through dayIs, so for an unknown instrument this and N11 are false and the
    // rules that exclude them fall back to the classifier alone.
    bool NSZ() const { return isMarketSZ(m_market) && (C(100001) || C(100002)) && dayIs(-1); }
    // Looks at the code only; the futures rules pair it with their own market test.
    bool FO() const { return isFuturesOptionCode(m_code); }

private:
    const std::string& m_market;
    const std::string& m_code;
    const std::string& m_name;
    const CInstrumentDetail* m_record;
};

using Rule = std::function<bool(const Instrument&)>;

// Today as YYYYMMDD, from the clock of utils.
int today() { return utils::d8_secondToDate(utils::clockSource()->nowMs() / 1000); }

// Rules 1605, 1607 and 1608 read the record of the call or, without one, the record under "BJ",
// then under "NEEQ".
bool neeqRecordHas(const Instrument& q, int exeType, const char* tradingStatus = nullptr) {
    // Declared outside the if block so that a record found by the fallback stays alive while the
    // plain pointer below is read.
    std::shared_ptr<CInstrumentDetail> fallback;
    const CInstrumentDetail* record = q.record();
    if (!record) {
        fallback = findInstrument("BJ", q.code());
        if (!fallback) fallback = findInstrument("NEEQ", q.code());
        record = fallback.get();
    }
    // A null tradingStatus argument means that the status is not tested.
    return record && record->NeeqExeType == exeType && (!tradingStatus || record->tradingStatus == tradingStatus);
}

// The ExpireDate of the record is set and lies before `limit`.
bool expiresBefore(const Instrument& q, int limit) {
    // The limit itself is excluded, and 0 counts as no date.
    return q.R() && q.record()->ExpireDate != 0 && q.record()->ExpireDate < limit;
}

// The ExpireDate of the record is set and falls in this month.
bool expiresThisMonth(const Instrument& q) {
    // Dividing by 100 drops the day: 20250315 and 20250328 both give 202503. Days of this month
    // that have already passed therefore count too.
    return q.R() && q.record()->ExpireDate != 0 && q.record()->ExpireDate / 100 == today() / 100;
}

// The rules for overseas markets test ranges of the classifier's own market numbers, so they
// depend on how StockTypeCenter numbers its markets.
int marketNumber(const Instrument& q) {
    return utils::CSingletonT<StockTypeCenter>::instance()->getMarketEnumFromString(q.market());
}

// Filled once by the add functions and only read afterwards. Ids must be unique across all of
// those functions, since they share this one map.
class RuleTable {
public:
    void add(int id, Rule rule) {
        // The insertion stands outside the assert because a build with NDEBUG drops the asserted
        // expression. In such a build a repeated id keeps its first rule.
        const bool inserted = m_rules.emplace(id, std::move(rule)).second;
        assert(inserted && "a composite id has one rule");
        (void)inserted;
    }
    // The pointer leads into the map and stays valid as long as the table does; null means that
    // the id has no rule.
    const Rule* find(int id) const {
        const auto found = m_rules.find(id);
        return found == m_rules.end() ? nullptr : &found->second;
    }

private:
    std::unordered_map<int, Rule> m_rules;
};

// Ids whose rule is one classifier and nothing else.
void addSingleClassifierRules(RuleTable& rules) {
    // Composite id first, classifier id second. Several composite ids share a classifier, such as
    // 1082 and 1083 with 108. Many of these ids are also the plain member of a group whose
    // combined ids are added in addStockRules.
    static const std::pair<int, int> kSingle[] = {
        {1003, 101},    {1009, 102},    {1022, 100018}, {1023, 139},    {1024, 10020},  {1017, 127},
        {1020, 129},    {1026, 136},    {1029, 134},    {1032, 115},    {1036, 135},    {1039, 149},
        {1048, 140},    {1049, 10021},  {1051, 105},    {1052, 10008},  {1053, 100037}, {1054, 100036},
        {1057, 100024}, {1063, 157},    {1067, 100016}, {1069, 100015}, {1070, 106},    {1071, 10009},
        {1076, 100026}, {1077, 152},    {1078, 10029},  {1079, 100027}, {1080, 153},    {1081, 10030},
        {1082, 108},    {1083, 108},    {1086, 167},    {1087, 168},    {1088, 162},    {1089, 163},
        {1090, 164},    {1093, 100031}, {1091, 165},    {1094, 165},    {1092, 166},    {1095, 166},
        {1099, 185},    {1100, 10028},  {1106, 100022}, {1107, 100038}, {1116, 10050},  {1118, 10040},
        {1119, 10052},  {1120, 10053},  {1122, 10055},  {1123, 191},    {1126, 192},    {1129, 193},
        {1132, 194},    {1135, 195},    {1138, 196},    {1141, 197},    {1147, 199},    {1171, 100021},
        {1172, 277},    {1179, 288},    {1180, 290},    {1181, 289},    {1182, 291},    {1223, 100103},
        {1224, 302},    {1225, 10076},  {1265, 20008},  {10072, 10072},
    };
    // The classifier id is copied into the rule, because the rule outlives the loop variable.
    for (const auto& [id, classifierId] : kSingle) rules.add(id, [n = classifierId](const Instrument& q) { return q.C(n); });
    // The two ranges run in step: 1108 asks for 100040 and 1115 for 100047.
    for (int id = 1108; id <= 1115; ++id)
        rules.add(id, [n = id - 1108 + 100040](const Instrument& q) { return q.C(n); });
}

void addStockRules(RuleTable& rules) {
    // Holds for any input, even when the instrument has no record.
    rules.add(1, [](const Instrument&) { return true; });
    // Decided by the market text alone, so a code that does not exist still passes in a listed
    // market.
    rules.add(1001, [](const Instrument& q) {
        return q.marketIsOneOf({"SH", "SZ", "BJ", "NEEQ", "OTC", "WSS"}) || isConnectMarket(q.market()) ||
               isInterbankMarket(q.market());
    });
    // Shenzhen A-shares without a listing day are taken out of these types and are found through
    // 1096 instead. The exclusion needs a record; without one the classifier alone decides.
    for (const auto& [id, n] : {std::pair{1002, 100001}, {1004, 10001}, {1005, 10004}, {1006, 10005},
                                {1007, 10006}, {1008, 100002}, {1010, 10002}})
        rules.add(id, [n = n](const Instrument& q) { return q.C(n) && !q.NSZ(); });

    rules.add(1011, [](const Instrument& q) { return q.C(100003) && q.nameStartsWith("ST"); });
    rules.add(1012, [](const Instrument& q) { return q.C(100003) && q.nameStartsWith("*ST"); });
    rules.add(1075, [](const Instrument& q) { return q.C(100016) && q.nameStartsWith("ST"); });
    // A name that begins with S but not with "S*", "SS" or "ST"; the single letter S qualifies.
    rules.add(1013, [](const Instrument& q) {
        return q.C(100003) && q.nameFirstIs('S') && !q.nameStartsWith("S*") && !q.nameStartsWith("SS") &&
               !q.nameStartsWith("ST");
    });
    // These two prefixes are among those that 1013 leaves out, so a name counts in one of the
    // three types at most.
    rules.add(1014, [](const Instrument& q) { return q.C(100003) && q.nameStartsWith("SST"); });
    rules.add(1015, [](const Instrument& q) { return q.C(100003) && q.nameStartsWith("S*ST"); });

    // (a, b): C(a) or (C(b) and not N11), and the second id of the pair C(b) and not N11.
    for (const auto& [anyId, listedId, a, b] :
         {std::tuple{1016, 1018, 127, 10011}, {1019, 1021, 129, 10012}, {1025, 1027, 136, 10018},
          {1028, 1030, 134, 10014}, {1031, 1033, 115, 10013}, {1035, 1037, 135, 10019}, {1038, 1040, 149, 10015}}) {
        // The id between each pair is in the single-classifier table: 1016 covers 1017 (classifier
        // 127) and 1018 (classifier 10011 without N11). The exclusion applies to b only, so a
        // match on a passes whatever the listing day.
        rules.add(anyId, [a = a, b = b](const Instrument& q) { return q.C(a) || (q.C(b) && !q.N11()); });
        rules.add(listedId, [b = b](const Instrument& q) { return q.C(b) && !q.N11(); });
    }
    rules.add(1034, [](const Instrument& q) { return q.C(10016) || (q.C(151) && !q.N11()); });
    rules.add(1041, [](const Instrument& q) { return q.C(126) || q.C(100017); });
    // The market is fixed here and in 1043, so the market of the call does not matter: only the
    // code is looked up, under "SH" or "SZ".
    rules.add(1042, [](const Instrument& q) { return q.C(126, "SH"); });
    rules.add(1043, [](const Instrument& q) { return q.C(100017, "SZ"); });

    // Expiring within a year: ExpireDate before today + 10000.
    rules.add(1044, [](const Instrument& q) {
        // Adding 10000 to a YYYYMMDD number moves it one year on: with today at 20250315 the limit
        // is 20260315, and that day itself is outside. The record test must come first because the
        // date is read through the pointer.
        return q.R() && q.record()->ExpireDate < today() + 10000 && (q.C(137) || q.C(100010)) && !q.N11();
    });
    rules.add(1045, [](const Instrument& q) {
        return q.R() && q.record()->ExpireDate < today() + 10000 && q.C(137);
    });
    rules.add(1046, [](const Instrument& q) {
        return q.R() && q.record()->ExpireDate < today() + 10000 && q.C(100010) && !q.N11();
    });
    rules.add(1047, [](const Instrument& q) { return q.C(140) || q.C(10021); });
    rules.add(1050, [](const Instrument& q) { return q.C(105) || q.C(10008); });
    rules.add(1055, [](const Instrument& q) { return isAShareMarket(q.market()) && q.C(100035); });
    // An A-share market passes unless classifier 100035, or 142 asked under "SH", claims the code.
    // Connect markets pass without any classifier.
    rules.add(1056, [](const Instrument& q) {
        return (isAShareMarket(q.market()) && !q.C(100035) && !q.C(142, "SH")) || isConnectMarket(q.market());
    });
    rules.add(1058, [](const Instrument& q) { return (q.C(100001) || q.C(100002)) && q.nameFirstIs('N'); });
    // Kept as named rules because 1059 is the union of the two. Classifier 100024 spans both
    // exchanges, so the market decides: "SH" counts towards 1060 and "SZ" towards 1061.
    const Rule rule1060 = [](const Instrument& q) {
        return q.C(105) || (q.marketIs("SH") && q.C(100024)) || q.C(169) || q.C(170);
    };
    const Rule rule1061 = [](const Instrument& q) {
        return q.C(10008) || (q.marketIs("SZ") && q.C(100024)) || q.C(10022) || q.C(10023);
    };
    rules.add(1059, [rule1060, rule1061](const Instrument& q) { return rule1060(q) || rule1061(q); });
    rules.add(1060, rule1060);
    rules.add(1061, rule1061);
    // In "BJ" a NeeqExeType of 5 is enough; the other branch needs a DayCountFromIPO of -1. Rule
    // 1152 builds on this rule, so a change here changes both.
    const Rule rule1062 = [](const Instrument& q) {
        return q.R() && ((q.marketIs("BJ") && q.record()->NeeqExeType == 5) ||
                         ((q.C(159) || (q.marketIs("SZ") && q.C(100003))) && q.dayIs(-1)));
    };
    rules.add(1062, rule1062);
    rules.add(1064, [](const Instrument& q) { return q.C(158) || q.C(10037); });
    rules.add(1065, [](const Instrument& q) {
        // The market "OF" passes by its text alone; the other ways in go through the classifier.
        return q.C(100004) || q.marketIs("OF") || q.C(100014) || q.C(100013) || q.C(10022) || q.C(10023) ||
               q.C(100024);
    });
    rules.add(1066, [](const Instrument& q) { return q.C(100016) && !q.N11(); });
    rules.add(1068, [](const Instrument& q) {
        return q.marketIsOneOf({"SH", "SZ"}) && q.C(100016) && q.dayIs(-1);
    });
    // The union of 1073 and 1074, whose conditions are repeated here; a change to either belongs
    // here as well.
    rules.add(1072, [](const Instrument& q) { return q.C(141, "SH") || (q.C(10051, "SZ") && !q.N11()); });
    rules.add(1073, [](const Instrument& q) { return q.C(141, "SH"); });
    rules.add(1074, [](const Instrument& q) { return q.C(10051, "SZ") && !q.N11(); });
    // The first half is the same test as 1185. Type 100029 joins the same two classifiers without
    // either exclusion.
    rules.add(1085, [](const Instrument& q) { return (q.C(101) && !q.C(277)) || (q.C(10004) && !q.N11()); });
    // This rule and the next give the two unlisted conditions ids of their own, so callers can ask
    // for what other rules exclude.
    rules.add(1096, [](const Instrument& q) { return q.NSZ(); });
    rules.add(1097, [](const Instrument& q) { return q.N11(); });
    rules.add(1098, [](const Instrument& q) { return q.C(185) || q.C(10028); });
    rules.add(1101, [](const Instrument& q) { return q.C(100003) || isConnectMarket(q.market()); });
    rules.add(1102, [](const Instrument& q) {
        // Any status from 1 upwards counts; 0 and negative values do not.
        return q.R() && q.C(100003) && q.record()->InstrumentStatus >= 1;
    });
    rules.add(1103, [](const Instrument& q) { return q.C(171, "SH"); });
    rules.add(1104, [](const Instrument& q) { return q.C(10038, "SZ"); });
    rules.add(1105, [](const Instrument& q) { return q.C(171, "SH") || q.C(10038, "SZ"); });
    // Classifier 187 passes on any day, while 10054 passes only for a record created today. Rule
    // 1155 reuses this rule.
    const Rule rule1117 = [](const Instrument& q) { return q.C(187) || (q.C(10054) && q.createdToday()); };
    rules.add(1117, rule1117);
    rules.add(1121, [](const Instrument& q) { return q.C(10055) || q.C(191); });
    rules.add(1173, [](const Instrument& q) { return q.C(278) && q.dayIs(-1); });
    rules.add(1185, [](const Instrument& q) { return q.C(101) && !q.C(277); });
    rules.add(1201, [](const Instrument& q) { return q.C(20008) || q.C(303) || q.C(10077); });
    rules.add(1226, [](const Instrument& q) { return q.marketIs("SH") && q.C(100016); });
    rules.add(1227, [](const Instrument& q) { return q.marketIs("SZ") && q.C(100016); });
    // The classifier needs no record, so this test is what makes an unknown instrument false.
    rules.add(1252, [](const Instrument& q) { return q.R() && (q.C(20006) || q.C(20007)); });
    // Narrows 1173 to records whose attribute bit 1 is clear.
    rules.add(1268, [](const Instrument& q) { return q.C(278) && q.dayIs(-1) && !q.attributeBit(1); });
    // attributeBit is false without a record, which would make its negation true; the record test
    // prevents that. In 1268 the day test does the same job.
    rules.add(1269, [](const Instrument& q) { return q.R() && q.C(290) && !q.attributeBit(1); });
    rules.add(100029, [](const Instrument& q) { return q.C(10004) || q.C(101); });
    // The count has no lower bound, so -1 (no listing day yet) passes as well as 0 to 10. A name
    // that begins with N passes even without a record.
    rules.add(10001, [](const Instrument& q) {
        return (q.C(100001) || q.C(100002)) &&
               ((q.R() && q.record()->DayCountFromIPO <= 10) || q.nameFirstIs('N'));
    });

    // Flag-code families on Shenzhen stocks: (any, flagged, listed) = C(n) or flagged; "SZ" and
    // E(d) and the day rule; C(n) (a single-classifier id).
    using DayRule = bool (*)(const Instrument&);
    // The second and third tests split the records with day -1 by creation date, so one of the two
    // holds for each such record. The first accepts every other value, including -3, which the
    // last one also accepts.
    const DayRule listedDay = [](const Instrument& q) { return q.dayIsNot(-1); };
    const DayRule unlistedNotToday = [](const Instrument& q) { return q.dayIs(-1) && !q.createdToday(); };
    const DayRule unlistedToday = [](const Instrument& q) { return q.dayIs(-1) && q.createdToday(); };
    const DayRule dayMinus3 = [](const Instrument& q) { return q.dayIs(-3); };
    // The digit is the last one of the flag code, and n is the classifier that marks the same kind
    // without needing a flag.
    struct FlagFamily {
        int anyId, flaggedId, n;
        char digit;
        DayRule day;
    };
    for (const FlagFamily& family :
         {FlagFamily{1124, 1125, 192, '1', listedDay}, {1127, 1128, 193, '1', unlistedNotToday},
          {1130, 1131, 194, '1', unlistedToday}, {1133, 1134, 195, '1', dayMinus3},
          {1136, 1137, 196, '0', listedDay}, {1139, 1140, 197, '0', unlistedNotToday},
          {1145, 1146, 199, '0', dayMinus3}}) {
        // Take an "SZ" record with ExpireDate 10000001 and DayCountFromIPO 5: 1125 holds, and so
        // does 1124 through it, but 1128 fails because the day is not -1. With 10000000 the digit
        // is '0' and 1137 holds instead.
        const Rule flagged = [digit = family.digit, day = family.day](const Instrument& q) {
            return q.marketIs("SZ") && q.E(digit) && day(q);
        };
        rules.add(family.flaggedId, flagged);
        rules.add(family.anyId, [n = family.n, flagged](const Instrument& q) { return q.C(n) || flagged(q); });
    }
    // Kept out of the table above because its classifier half, 1144, also requires that the record
    // was created today, which the shared form cannot express.
    const Rule rule1143 = [unlistedToday](const Instrument& q) {
        return q.marketIs("SZ") && q.E('0') && unlistedToday(q);
    };
    const Rule rule1144 = [](const Instrument& q) { return q.C(198) && q.createdToday(); };
    rules.add(1142, [rule1143, rule1144](const Instrument& q) { return rule1144(q) || rule1143(q); });
    rules.add(1143, rule1143);
    rules.add(1144, rule1144);

    // Flag codes and record flags.
    rules.add(1150, [](const Instrument& q) { return q.E('2'); });
    // A stricter form of 1150: the same flag digit, but only with a DayCountFromIPO of -4.
    rules.add(1151, [](const Instrument& q) { return q.dayIs(-4) && q.E('2'); });
    // The record of this call serves the inner rule too: no second lookup.
    rules.add(1152, [rule1062](const Instrument& q) { return q.marketIs("SH") && rule1062(q) && q.E('2'); });
    rules.add(1153, [](const Instrument& q) { return q.C(167) && q.E('2'); });
    rules.add(1154, [](const Instrument& q) { return q.C(101) && q.E('2'); });
    rules.add(1155, [rule1117](const Instrument& q) { return q.marketIs("SH") && rule1117(q) && q.E('2'); });
    // Bits 11 and 16 are tested in any market here; 1208 to 1211, 1274 and 1275 test the same bits
    // for one market each.
    rules.add(1193, [](const Instrument& q) { return q.attributeBit(11); });
    rules.add(1212, [](const Instrument& q) { return q.attributeBit(16); });
    // Only market and name count in 1204 to 1207. Unlike 1011 and 1012 they ask no classifier, so
    // any security with such a name passes.
    for (const auto& [id, market] : {std::pair{1204, "SH"}, {1205, "SZ"}})
        rules.add(id, [market = market](const Instrument& q) { return q.marketIs(market) && q.nameStartsWith("ST"); });
    for (const auto& [id, market] : {std::pair{1206, "SH"}, {1207, "SZ"}})
        rules.add(id, [market = market](const Instrument& q) { return q.marketIs(market) && q.nameStartsWith("*ST"); });
    for (const auto& [id, market, bit] : {std::tuple{1208, "SH", 11}, {1209, "SZ", 11}, {1210, "SH", 16},
                                          {1211, "SZ", 16}, {1274, "BJ", 16}, {1275, "BJ", 11}})
        rules.add(id, [market = market, bit = bit](const Instrument& q) {
            return q.marketIs(market) && q.attributeBit(bit);
        });
    // "HK" is accepted both here and in 1851, so for that market HSGTFlag decides: 1 and 2 belong
    // here, 3 and 4 there, and 5 to both. The record test must precede the category test, which
    // dereferences the record.
    rules.add(1751, [](const Instrument& q) {
        return q.marketIsOneOf({"HGT", "SSEHKEX", "HK"}) && q.R() && mainCategory(*q.record()) == 3 &&
               (q.record()->HSGTFlag == 1 || q.record()->HSGTFlag == 2 || q.record()->HSGTFlag == 5);
    });
    rules.add(1851, [](const Instrument& q) {
        return q.marketIsOneOf({"SGT", "SZSEHKEX", "HK"}) && q.R() && mainCategory(*q.record()) == 3 &&
               (q.record()->HSGTFlag == 3 || q.record()->HSGTFlag == 4 || q.record()->HSGTFlag == 5);
    });
}

void addMarketAndOptionRules(RuleTable& rules) {
    rules.add(1148, [](const Instrument& q) { return q.marketIs("SH"); });
    rules.add(1149, [](const Instrument& q) { return q.marketIs("SZ"); });
    rules.add(1501, [](const Instrument& q) { return q.marketIsOneOf({"SHO", "SZO"}); });
    rules.add(1506, [](const Instrument& q) { return q.marketIs("SHO"); });
    rules.add(1507, [](const Instrument& q) { return q.marketIs("SZO"); });
    // These types describe an option by its underlying, so they are false for a record whose
    // underlying the classifier does not place in n. 1510 and 1511 split 1509 by option market.
    for (const auto& [id, n] : {std::pair{1502, 100100}, {1503, 100101}, {1504, 351}, {1505, 10071}, {1508, 10080},
                                {1509, 100109}, {1512, 100110}, {1513, 367}, {1514, 368}})
        rules.add(id, [n = n](const Instrument& q) { return q.U(n); });
    rules.add(1510, [](const Instrument& q) { return q.marketIs("SHO") && q.U(100109); });
    rules.add(1511, [](const Instrument& q) { return q.marketIs("SZO") && q.U(100109); });

    rules.add(1601, [](const Instrument& q) { return q.marketIs("NEEQ"); });
    rules.add(1603, [](const Instrument& q) {
        return q.marketIs("NEEQ") && q.R() && q.record()->CategoryLetter == "I";
    });
    rules.add(1604, [](const Instrument& q) {
        return q.marketIs("NEEQ") && q.R() && q.record()->CategoryLetter == "B";
    });
    // The market test comes first, so the extra lookups happen only for "BJ" and "NEEQ" calls that
    // have no record of their own.
    rules.add(1605, [](const Instrument& q) { return q.marketIsOneOf({"BJ", "NEEQ"}) && neeqRecordHas(q, 5); });
    // Reads the record of the call only; unlike 1605 and 1607 it does not fall back to the other
    // market.
    rules.add(1606, [](const Instrument& q) {
        return q.marketIsOneOf({"BJ", "NEEQ"}) && q.R() && q.record()->NeeqExeType == 5 &&
               q.record()->tradingStatus == "I";
    });
    rules.add(1607, [](const Instrument& q) {
        return q.marketIsOneOf({"BJ", "NEEQ"}) && neeqRecordHas(q, 5, "F");
    });
    // "BJ" passes without reading a record. Only "NEEQ" needs a NeeqExeType of 3, possibly from a
    // fallback record.
    rules.add(1608, [](const Instrument& q) { return q.marketIs("BJ") || (q.marketIs("NEEQ") && neeqRecordHas(q, 3)); });
    rules.add(1609, [](const Instrument& q) { return q.marketIs("NEEQ") && q.R() && q.record()->NeeqExeType == 2; });
    // Either mark is enough, the type or the ProductID, but both are read from the record, so an
    // unknown instrument fails.
    rules.add(1610, [](const Instrument& q) {
        return q.marketIs("NEEQ") && q.R() && (q.record()->NeeqExeType == 4 || q.record()->ProductID == "B");
    });
    rules.add(1611, [](const Instrument& q) { return q.marketIs("BJ") || (q.C(100001) && !q.NSZ()); });

    rules.add(1801, [](const Instrument& q) { return isGoldSpotCode(q.market(), q.code()); });
    // The metal is matched anywhere in the code and case-sensitively. "Au99.99" in "SGE" passes
    // 1802; "Au(T+D)" fails it, because its "(T+" makes it deferred, and passes 1806 below.
    for (const auto& [id, metal] : {std::pair{1802, "Au"}, {1803, "Ag"}, {1804, "Pt"}})
        rules.add(id, [metal = metal](const Instrument& q) {
            return isGoldSpotCode(q.market(), q.code()) && q.codeContains(metal);
        });
    rules.add(1805, [](const Instrument& q) { return isGoldDeferredCode(q.market(), q.code()); });
    for (const auto& [id, metal] : {std::pair{1806, "Au"}, {1807, "Ag"}})
        rules.add(id, [metal = metal](const Instrument& q) {
            return isGoldDeferredCode(q.market(), q.code()) && q.codeContains(metal);
        });
    rules.add(1990, [](const Instrument& q) { return isInterbankMarket(q.market()); });
}

void addFuturesRules(RuleTable& rules) {
    // 2001 and 4001 divide the futures markets between them: a code there is in exactly one,
    // depending on FO. 2004 and 4003 do the same for the commodity markets.
    rules.add(2001, [](const Instrument& q) { return isFuturesMarket(q.market()) && !q.FO(); });
    rules.add(4001, [](const Instrument& q) { return isFuturesMarket(q.market()) && q.FO(); });
    rules.add(2004, [](const Instrument& q) { return isCommodityFuturesMarket(q.market()) && !q.FO(); });
    rules.add(4003, [](const Instrument& q) { return isCommodityFuturesMarket(q.market()) && q.FO(); });
    // Each market gets one futures id and its option ids; "CFFEX" has two, 4002 and 4004, which
    // give the same answer.
    for (const auto& [futuresId, optionIds, market] :
         {std::tuple{2005, std::vector<int>{4002, 4004}, "CFFEX"}, {2006, {4005}, "SHFE"}, {2007, {4006}, "DCE"},
          {2008, {4007}, "CZCE"}, {2017, {4008}, "INE"}, {2030, {4009}, "GFEX"}}) {
        // The market pointer refers to a string literal, so copying it into the rule is enough to
        // keep it valid.
        rules.add(futuresId, [market = market](const Instrument& q) { return q.marketIs(market) && !q.FO(); });
        for (int optionId : optionIds)
            rules.add(optionId, [market = market](const Instrument& q) { return q.marketIs(market) && q.FO(); });
    }
    rules.add(2002, [](const Instrument& q) {
        return q.marketIs("CFFEX") && (q.codeStartsWith("IF") || q.codeStartsWith("IC") || q.codeStartsWith("IH") ||
                                       q.codeStartsWith("IM"));
    });
    // The prefix covers longer product codes too: "TF2506" passes as well as "T2506".
    rules.add(2003, [](const Instrument& q) { return q.marketIs("CFFEX") && q.codeStartsWith("T"); });
    // Ids 2009 to 2013 stand for MainContract 1 to 5, so a contract has at most one of them.
    for (int rank = 1; rank <= 5; ++rank)
        rules.add(2008 + rank, [rank](const Instrument& q) {
            return isFuturesMarket(q.market()) && q.R() && q.record()->MainContract == rank && !q.FO();
        });
    // Expiring before the same day of the next month, in YYYYMMDD arithmetic: + 100, or + 8900
    // from December to January of the next year.
    rules.add(2014, [](const Instrument& q) {
        // On 20241215 the month is 12 and the limit becomes 20250115. On 20250331 it is 20250431,
        // which is no real date but still works as a bound, because the dates are compared only as
        // numbers.
        const int now = today();
        const int limit = now / 100 % 100 == 12 ? now + 8900 : now + 100;
        return expiresBefore(q, limit) && q.marketIsOneOf({"SHFE", "DCE", "CZCE"});
    });
    // Reaches to the end of the calendar month, whereas 2014 looks about a month ahead from today.
    rules.add(2015, [](const Instrument& q) {
        return expiresThisMonth(q) && q.marketIsOneOf({"SHFE", "DCE", "CZCE"});
    });
    rules.add(2016, [](const Instrument& q) {
        return expiresThisMonth(q) && q.marketIs("CFFEX") && q.codeStartsWith("T");
    });
    // The space after "SP" is part of the prefix and keeps this type apart from 2302, whose codes
    // begin with "SPC". The "&" joins the two legs, as in "SP a2505&a2509".
    rules.add(2301, [](const Instrument& q) {
        return q.marketIs("DCE") && q.codeStartsWith("SP ") && q.codeContains("&") && !q.FO();
    });
    rules.add(2302, [](const Instrument& q) {
        return q.marketIs("DCE") && q.codeStartsWith("SPC") && q.codeContains("&") && !q.FO();
    });
    rules.add(2303, [](const Instrument& q) {
        return q.marketIs("CZCE") && q.codeStartsWith("SPD") && q.codeContains("&") && !q.FO();
    });
}

void addOverseasRules(RuleTable& rules) {
    // Number 39 is left out here and belongs to 90001 below, while 29 counts in both.
    rules.add(80001, [](const Instrument& q) {
        const int number = marketNumber(q);
        return (number >= 29 && number <= 38) || (number >= 40 && number <= 62);
    });
    rules.add(90001, [](const Instrument& q) {
        const int number = marketNumber(q);
        return number == 29 || number == 39 || (number >= 63 && number <= 65);
    });
    // One id for each market text, compared exactly: "SGX", "SGX-A" and "SGX-B" are three
    // different types. These rules do not use the market numbers above.
    for (const auto& [id, market] :
         {std::pair{80002, "HKIF"}, {80003, "LME"}, {80004, "NYMEX"}, {80005, "CBOT"}, {80006, "NYBOT"},
          {80007, "TOCOM"}, {80008, "MYX"}, {80009, "CME"}, {80010, "IPE"}, {80012, "DGCX"}, {80013, "EUREX"},
          {80014, "LIFFE"}, {80015, "MGEX"}, {80016, "MX"}, {80017, "OSE"}, {80018, "SGX-A"}, {80019, "SGX-B"},
          {80020, "TSE"}, {80021, "WCE"}, {80601, "ASX"}, {90002, "SGX"}, {90003, "GLOBEX"}})
        rules.add(id, [market = market](const Instrument& q) { return q.marketIs(market); });
}

// Built by the first call, with the language making concurrent first calls wait. After that it is
// constant, so threads read it without a lock. The order of the add calls does not matter, because
// no id may occur twice.
const RuleTable& compositeRules() {
    static const RuleTable table = [] {
        RuleTable rules;
        addSingleClassifierRules(rules);
        addStockRules(rules);
        addMarketAndOptionRules(rules);
        addFuturesRules(rules);
        addOverseasRules(rules);
        return rules;
    }();
    return table;
}

}  // namespace

// The record is fetched before the rule is looked up, so an unknown type still costs one lookup.
// The local shared pointer keeps the record alive until the rule returns, which the plain pointer
// inside Instrument relies on. A missing record is no early exit: rules based on market, name or
// classifier can still hold.
bool isTypedStock(int type, const std::string& market, const std::string& code, const std::string& name) {
    const std::shared_ptr<CInstrumentDetail> record = findInstrument(market, code);
    const Rule* rule = compositeRules().find(type);
    return rule && (*rule)(Instrument(market, code, name, record.get()));
}

}  // namespace kdservice
