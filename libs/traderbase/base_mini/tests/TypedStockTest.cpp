/*
 * Checks isTypedStock against hand-written cases, each giving an id, a market, a code, a name and
 * the answer wanted. A case carries its whole world with it: classifier rows as text, an optional
 * instrument record and a date. tableOf turns the rows into one table, and ask() installs that
 * table, replaces the stored instruments, fixes the clock and only then puts the question. The
 * composite, single-classifier, venue, unknown-id and lookup-count tests go through ask(), so
 * their cases do not depend on order. The last two tests fill the fixture by hand, because they
 * need a record under another market or no instrument centre.
 */
#include "InstrumentFixture.h"

#include "tbfunc/InstrumentClassification.h"

#include "utils/Clock.h"
#include "utils/DateTime.h"

#include <sstream>
#include <vector>

namespace kdservice {
namespace {

// Dates here are integers of the form yyyymmdd, and the bounds in the case table are literals
// worked out from this one: 20240315 + 10000 = 20250315 for ids 1044 and 1045, and 20240315 + 100
// = 20240415 for 2014. Moving this date means recomputing those literals.
constexpr int kToday = 20240315;      // the fixture's today, unless a case sets another
// Stands for "created, but not today". With expire(10000001) and day(-1), a record created on this
// date satisfies 1127, while one created on kToday satisfies 1130 instead.
constexpr int kYesterday = 20240314;

// An instrument record of a case, built field by field; none() is no record at all.
class Rec {
public:
    // Leaves the pointer empty, so ask() stores nothing for the case. Setters must not be chained
    // onto it, since they write through that pointer. It differs from a blank record: 1252 with
    // classifier 20007 is true for rec() and false for none().
    static Rec none() { return Rec(nullptr); }
    // Allocates a fresh record, and fields a case does not set keep the values CInstrumentDetail
    // starts with. Some cases rest on that start, such as 1150 being false for a plain rec().
    Rec() : m_record(std::make_shared<CInstrumentDetail>()) {}

    // Days counted from listing; the cases use negative values for an instrument not listed yet.
    // The exact number matters: 10001 accepts 10 and rejects 11, 1097 accepts -1 and rejects 0,
    // and 1151 accepts -4 but not -1. Like the other setters it returns the same object, so calls
    // can be chained.
    Rec& day(int days) { m_record->DayCountFromIPO = days; return *this; }
    // Holds either a real date or an eight-digit flag code whose last digit is read. With day(5),
    // 10000001 makes 1124 true and 10000000 does not; with day(3), 10000000 makes 1136 true and
    // 10000001 does not. 1000002 has too few digits to count as a code, and 20230102 is taken as a
    // date although it also ends in 2.
    Rec& expire(int date) { m_record->ExpireDate = date; return *this; }
    // Compared with the clock's date rather than with kToday itself, so a case that changes
    // `today` must choose this value to match.
    Rec& created(int date) { m_record->CreateDate = date; return *this; }
    // Packs both numbers into one field and overwrites what was there: category(3, 0) stores 3 <<
    // 20 = 3145728. Only eight bits lie between the two shifts, so sub must stay below 256; 256 <<
    // 12 would equal 1 << 20 and run into main.
    Rec& category(int main, int sub) { m_record->secuCategory = (main << 20) | (sub << 12); return *this; }
    // Bits count from 0, so 11 adds 2048 and 16 adds 65536. This setter adds to the field where
    // the others replace theirs, so two calls on one record leave both bits set.
    Rec& attributeBit(int bit) { m_record->secuAttri |= 1 << bit; return *this; }
    // 1102 needs the value 1 here together with classifier 100003; 0 makes it false, and so does
    // having no record.
    Rec& status(int status) { m_record->InstrumentStatus = status; return *this; }
    // Ids 2009 to 2013 expect 1 to 5 in turn, each on a futures market. The rank alone is not
    // enough: 2013 is false on SH with rank 5, and 2009 is false for an option code with rank 1.
    Rec& mainContract(int rank) { m_record->MainContract = rank; return *this; }
    // 1751 accepts 1 and 5 but not 3, and 1851 is shown with 4. Both are asked with category(3,
    // 0), and the market has to fit as well: 1751 with flag 1 is true on HGT and false on SGT.
    Rec& hsgt(int flag) { m_record->HSGTFlag = flag; return *this; }
    // 1605, 1606 and 1607 want 5, while 1608, 1609 and 1610 are shown with 3, 2 and 4. The value
    // is read together with the market, so 1605 with 5 is true on BJ and NEEQ but false on SH.
    Rec& neeq(int exeType) { m_record->NeeqExeType = exeType; return *this; }
    // A second way to satisfy 1610: product "B" is enough there without neeq() being called.
    Rec& product(const char* id) { m_record->ProductID = id; return *this; }
    // Splits records with neeq(5) in two: "I" satisfies 1606 and "F" satisfies 1607, and neither
    // id accepts the other's letter.
    Rec& trading(const char* status) { m_record->tradingStatus = status; return *this; }
    // Both parts are set together because the option rules use them as one key into the
    // classifier. A case such as 1502 therefore needs a row for SH 510050 in `rows`; naming 100100
    // in `types` would attach it to the option's own code and give false.
    Rec& underlying(const char* market, const char* code) {
        m_record->OptUndlMarket = market;
        m_record->OptUndlCode = code;
        return *this;
    }
    // "I" satisfies 1603 and "B" satisfies 1604, both on NEEQ; the same "I" on BJ gives false.
    Rec& letter(const char* letter) { m_record->CategoryLetter = letter; return *this; }

    // Null for none(), which is how ask() tells a case without a record from one whose record is
    // blank.
    const std::shared_ptr<CInstrumentDetail>& record() const { return m_record; }

private:
    // The argument is used only to select this overload, and m_record stays null by its own
    // default construction. Being private and explicit, it makes none() the one way for a case to
    // ask for no record.
    explicit Rec(std::nullptr_t) {}
    // Copying a Rec copies the pointer and not the record, so the Case in the table and the
    // instrument store can end up with the same object. A test that changed a stored record could
    // change later uses of the case too.
    std::shared_ptr<CInstrumentDetail> m_record;
};

// Starts a chain on a new record with each call, so setters in one case cannot reach another's.
// The setters return a reference to this temporary, which is copied into the Case before the full
// expression ends.
Rec rec() { return Rec(); }

// One question to isTypedStock. `types` are the classifier ids that hold for (market, code);
// `rows` are further classifier rows (other markets, underlyings, option codes).
struct Case {
    // Read only by the composite test. ask() ignores it and returns the bare answer, so in the
    // other tests the EXPECT macro decides, whatever stands here.
    bool expected;
    // The id put to isTypedStock. It is not a classifier id, even where the numbers look alike:
    // 10001 here is asked with classifiers 100001 or 100002.
    int type;
    // These three are bare pointers that own nothing. The composite table lives until the program
    // ends, so they must point to literals or to constants like SZ and CODE, not to the buffer of
    // a temporary string.
    const char* market;
    const char* code;
    // Goes straight to isTypedStock as the last argument and is not stored in the record. Name
    // rules look at how it begins: "ST Alpha" satisfies 1011, while "*ST Alpha" satisfies 1012
    // instead.
    const char* name;
    // Each entry holds for this case's own market and code and for no other pair. A rule that asks
    // a fixed market needs a line in `rows` instead: 1042 asked on SZ is false with {126} here and
    // true with "stock 126 SH 000001" there.
    std::vector<int> types;
    // This and the members below have defaults, so a simple case can stop after `types`. Because
    // the values are positional, a case that only wants a note still has to spell out Rec::none(),
    // "" and kToday before it.
    Rec record = Rec::none();
    // Raw table text, passed on as it stands. An "option" line can change what a code is: with
    // "option 100050 SFO cu2405C70000", the pair SHFE and cu2405C70000 is false for 2001 and true
    // for 4001. The line names SFO although the question names SHFE.
    std::string rows = "";
    // Moved only where the calendar matters. With 20231215 the next month falls in the next year,
    // and 20231215 + 8900 = 20240115 is the first expiry date that 2014 rejects.
    int today = kToday;
    // Printed only when the case fails, so it should say what makes the case special.
    const char* note = "";
};

// Market numbers of the overseas rules; every case's table starts with them.
const char kMarketRows[] =
    "market HKIF 29 overseas\nmarket LME 30 overseas\nmarket DGCX 38 overseas\nmarket SGX 39 overseas\n"
    "market EUREX 40 overseas\nmarket M62 62\nmarket M63 63\nmarket M65 65\nmarket M66 66\n";

// Builds the classifier text for one case: the market rows, then the case's extra rows, then one
// line for each of its types. A case with types {10004, 100011} on SZ ends with "stock 10004 SZ
// 000001" and "stock 100011 SZ 000001".
std::string tableOf(const Case& c) {
    std::ostringstream table;
    // The market rows are included even when a case does not need them, because 80001 and 90001
    // judge by the number: SGX with 39 fails the first and passes the second. The newline ends the
    // last extra row, which the cases write without one; with no extra rows it leaves an empty
    // line.
    table << kMarketRows << c.rows << "\n";
    // Fields are separated by single spaces, so a market or code that contains a space would break
    // the line. The cases with such texts, "HKIF " and "SP m2405&m2409", leave `types` empty and
    // so produce no line here.
    for (int type : c.types) table << "stock " << type << " " << c.market << " " << c.code << "\n";
    return table.str();
}

// Names for the markets that recur in the table. Texts used to probe spelling, such as "sh" or
// "SSE", are written out in their cases so that the difference stays visible.
const char SZ[] = "SZ";
const char SH[] = "SH";
const char BJ[] = "BJ";
const char NEEQ[] = "NEEQ";
// One code shared by SZ, SH and BJ on purpose: the market is then the sole difference between two
// rows, and a rule that asks the wrong market gives a wrong answer instead of merely finding
// nothing.
const char CODE[] = "000001";

// Short forms used in the table's headings: C(n) means that classifier n holds for the market and
// code asked. NSZ is shown by 1002: {100001} with day(-1) is false on SZ but true on SH. N11 needs
// both classifier 100011 and a negative day count, so 1018 with {10011, 100011} is false for
// day(-1) and true for day(3), and 10011 alone is enough when 100011 does not hold.
const std::vector<Case>& compositeCases() {
    // Built once, on the first call, and kept for later ones. Most ids come as near pairs, where
    // one input changes and the answer flips; a new rule should bring both sides, and both sides
    // of a numeric bound. 1044, for instance, takes 20250314 and refuses 20250315.
    static const std::vector<Case> cases = {
        {true, 1, "XX", "anything", "", {}},
        // 1001: the listed markets, the connect and the interbank markets, nothing else.
        {true, 1001, "SH", CODE, "", {}},
        {true, 1001, "WSS", CODE, "", {}},
        {true, 1001, "SSEHKEX", CODE, "", {}},
        {true, 1001, "CFETS", CODE, "", {}},
        {false, 1001, "SSE", CODE, "", {}, Rec::none(), "", kToday, "an A-share market, but not in the list"},
        {false, 1001, "sh", CODE, "", {}, Rec::none(), "", kToday, "market texts compare case-sensitively"},
        // C(n) and not NSZ.
        {true, 1002, SZ, CODE, "", {100001}},
        {false, 1002, SZ, CODE, "", {100001}, rec().day(-1), "", kToday, "a Shenzhen stock not listed yet"},
        {true, 1002, SH, CODE, "", {100001}, rec().day(-1), "", kToday, "NSZ is Shenzhen only"},
        {true, 1004, SZ, CODE, "", {10001}},
        {false, 1004, SZ, CODE, "", {10001, 100002}, rec().day(-1)},
        {true, 1005, SZ, CODE, "", {10004}},
        {true, 1006, SZ, CODE, "", {10005}},
        {true, 1007, SZ, CODE, "", {10006}},
        {true, 1008, SZ, CODE, "", {100002}},
        {false, 1008, SZ, CODE, "", {100002}, rec().day(-1)},
        {true, 1010, SZ, CODE, "", {10002}},
        {false, 1010, SZ, CODE, "", {}},
        // Names.
        {true, 1011, SZ, CODE, "ST Alpha", {100003}},
        {false, 1011, SZ, CODE, "*ST Alpha", {100003}},
        {false, 1011, SZ, CODE, "ST Alpha", {}},
        {true, 1012, SZ, CODE, "*ST Alpha", {100003}},
        {false, 1012, SZ, CODE, "ST Alpha", {100003}},
        {true, 1075, SZ, CODE, "ST Alpha", {100016}},
        {false, 1075, SZ, CODE, "ST Alpha", {100003}},
        {true, 1013, SZ, CODE, "S", {100003}, Rec::none(), "", kToday, "the single letter S qualifies"},
        {true, 1013, SZ, CODE, "SA", {100003}},
        {false, 1013, SZ, CODE, "ST", {100003}},
        {false, 1013, SZ, CODE, "SS", {100003}},
        {false, 1013, SZ, CODE, "S*", {100003}},
        {false, 1013, SZ, CODE, "", {100003}},
        {false, 1013, SZ, CODE, "AS", {100003}},
        {true, 1014, SZ, CODE, "SST Alpha", {100003}},
        {false, 1014, SZ, CODE, "ST Alpha", {100003}},
        {true, 1015, SZ, CODE, "S*ST Alpha", {100003}},
        {false, 1015, SZ, CODE, "*ST Alpha", {100003}},
        // C(a) or (C(b) and not N11); C(b) and not N11.
        {true, 1016, SZ, CODE, "", {127}},
        {true, 1016, SZ, CODE, "", {10011}},
        {false, 1016, SZ, CODE, "", {10011, 100011}, rec().day(-1), "", kToday, "N11: 100011 without listing day"},
        {true, 1016, SZ, CODE, "", {127, 100011}, rec().day(-1)},
        {true, 1018, SZ, CODE, "", {10011}},
        {false, 1018, SZ, CODE, "", {10011, 100011}, rec().day(-1)},
        {true, 1018, SZ, CODE, "", {10011, 100011}, rec().day(3), "", kToday, "listed: not N11"},
        {false, 1018, SZ, CODE, "", {127}},
        {true, 1019, SZ, CODE, "", {129}},
        {true, 1021, SZ, CODE, "", {10012}},
        {true, 1025, SZ, CODE, "", {136}},
        {true, 1027, SZ, CODE, "", {10018}},
        {true, 1028, SZ, CODE, "", {134}},
        {true, 1030, SZ, CODE, "", {10014}},
        {true, 1031, SZ, CODE, "", {115}},
        {true, 1033, SZ, CODE, "", {10013}},
        {true, 1035, SZ, CODE, "", {135}},
        {true, 1037, SZ, CODE, "", {10019}},
        {true, 1038, SZ, CODE, "", {149}},
        {true, 1040, SZ, CODE, "", {10015}},
        {false, 1040, SZ, CODE, "", {10015, 100011}, rec().day(-1)},
        {true, 1034, SZ, CODE, "", {10016}},
        {true, 1034, SZ, CODE, "", {151}},
        {false, 1034, SZ, CODE, "", {151, 100011}, rec().day(-1)},
        {true, 1041, SZ, CODE, "", {126}},
        {true, 1041, SZ, CODE, "", {100017}},
        {false, 1041, SZ, CODE, "", {}},
        {true, 1042, SZ, CODE, "", {}, Rec::none(), "stock 126 SH 000001", kToday, "asked with SH"},
        {false, 1042, SZ, CODE, "", {126}},
        {true, 1043, SH, CODE, "", {}, Rec::none(), "stock 100017 SZ 000001", kToday, "asked with SZ"},
        {false, 1043, SH, CODE, "", {100017}},
        // Expiring within a year: ExpireDate < today + 10000 = 20250315.
        {true, 1044, SZ, CODE, "", {137}, rec().expire(20250314)},
        {false, 1044, SZ, CODE, "", {137}, rec().expire(20250315), "", kToday, "the bound itself is out"},
        {true, 1044, SZ, CODE, "", {100010}, rec().expire(20250101)},
        {false, 1044, SZ, CODE, "", {100010, 100011}, rec().expire(20250101).day(-1)},
        {false, 1044, SZ, CODE, "", {137}},
        {true, 1045, SZ, CODE, "", {137}, rec().expire(20250314)},
        {false, 1045, SZ, CODE, "", {100010}, rec().expire(20250314)},
        {false, 1045, SZ, CODE, "", {137}},
        {true, 1046, SZ, CODE, "", {100010}, rec().expire(20240101)},
        {false, 1046, SZ, CODE, "", {100010, 100011}, rec().expire(20240101).day(-1)},
        {true, 1047, SZ, CODE, "", {10021}},
        {true, 1047, SZ, CODE, "", {140}},
        {true, 1050, SZ, CODE, "", {10008}},
        {false, 1050, SZ, CODE, "", {}},
        {true, 1055, SH, CODE, "", {100035}},
        {false, 1055, "HGT", CODE, "", {100035}},
        {true, 1056, SH, CODE, "", {}},
        {false, 1056, SH, CODE, "", {100035}},
        {false, 1056, SZ, CODE, "", {}, Rec::none(), "stock 142 SH 000001"},
        {true, 1056, "SGT", CODE, "", {100035}, Rec::none(), "", kToday, "connect markets always"},
        {true, 1058, SZ, CODE, "N Alpha", {100001}},
        {true, 1058, SZ, CODE, "N", {100002}},
        {false, 1058, SZ, CODE, "Alpha", {100001}},
        {true, 1059, SH, CODE, "", {100024}},
        {true, 1059, SZ, CODE, "", {100024}},
        {false, 1059, BJ, CODE, "", {100024}},
        {true, 1060, SZ, CODE, "", {169}},
        {true, 1060, SZ, CODE, "", {170}},
        {false, 1060, SZ, CODE, "", {100024}},
        {true, 1061, SZ, CODE, "", {10023}},
        {false, 1061, SH, CODE, "", {100024}},
        {true, 1062, BJ, "830001", "", {}, rec().neeq(5)},
        {false, 1062, BJ, "830001", "", {}, rec().neeq(4)},
        {false, 1062, BJ, "830001", "", {}},
        {true, 1062, SZ, CODE, "", {100003}, rec().day(-1)},
        {false, 1062, SZ, CODE, "", {100003}, rec().day(0)},
        {true, 1062, SH, CODE, "", {159}, rec().day(-1)},
        {false, 1062, SH, CODE, "", {100003}, rec().day(-1)},
        {true, 1064, SZ, CODE, "", {10037}},
        {true, 1065, "OF", CODE, "", {}},
        {true, 1065, SZ, CODE, "", {100013}},
        {false, 1065, SZ, CODE, "", {}},
        {true, 1066, SZ, CODE, "", {100016}},
        {false, 1066, SZ, CODE, "", {100016, 100011}, rec().day(-1)},
        {true, 1068, SZ, CODE, "", {100016}, rec().day(-1)},
        {false, 1068, SZ, CODE, "", {100016}},
        {false, 1068, BJ, CODE, "", {100016}, rec().day(-1)},
        {true, 1072, SZ, CODE, "", {}, Rec::none(), "stock 141 SH 000001"},
        {true, 1072, SH, CODE, "", {}, Rec::none(), "stock 10051 SZ 000001"},
        {false, 1072, SH, CODE, "", {100011}, rec().day(-1), "stock 10051 SZ 000001"},
        {true, 1073, SZ, CODE, "", {}, Rec::none(), "stock 141 SH 000001"},
        {false, 1073, SZ, CODE, "", {141}},
        {true, 1074, SH, CODE, "", {}, Rec::none(), "stock 10051 SZ 000001"},
        {true, 1085, SZ, CODE, "", {101}},
        {false, 1085, SZ, CODE, "", {101, 277}},
        {true, 1085, SZ, CODE, "", {10004}},
        {false, 1085, SZ, CODE, "", {10004, 100011}, rec().day(-1)},
        {true, 1096, SZ, CODE, "", {100002}, rec().day(-1)},
        {false, 1096, SH, CODE, "", {100002}, rec().day(-1)},
        {true, 1097, SZ, CODE, "", {100011}, rec().day(-1)},
        {false, 1097, SZ, CODE, "", {100011}, rec().day(0)},
        {false, 1097, SZ, CODE, "", {100011}},
        {true, 1098, SZ, CODE, "", {10028}},
        {true, 1101, "HGT", CODE, "", {}},
        {true, 1101, SZ, CODE, "", {100003}},
        {false, 1101, SZ, CODE, "", {}},
        {true, 1102, SZ, CODE, "", {100003}, rec().status(1)},
        {false, 1102, SZ, CODE, "", {100003}, rec().status(0)},
        {false, 1102, SZ, CODE, "", {100003}},
        {true, 1103, SZ, CODE, "", {}, Rec::none(), "stock 171 SH 000001"},
        {true, 1104, SH, CODE, "", {}, Rec::none(), "stock 10038 SZ 000001"},
        {true, 1105, SZ, CODE, "", {}, Rec::none(), "stock 171 SH 000001"},
        {true, 1105, SH, CODE, "", {}, Rec::none(), "stock 10038 SZ 000001"},
        {false, 1105, BJ, CODE, "", {171, 10038}, Rec::none(), "", kToday, "asked with SH and SZ only"},
        {true, 1117, SZ, CODE, "", {187}},
        {true, 1117, SZ, CODE, "", {10054}, rec().created(kToday)},
        {false, 1117, SZ, CODE, "", {10054}, rec().created(kYesterday)},
        {false, 1117, SZ, CODE, "", {10054}},
        {true, 1121, SZ, CODE, "", {191}},
        {true, 1173, SZ, CODE, "", {278}, rec().day(-1)},
        {false, 1173, SZ, CODE, "", {278}},
        {true, 1185, SZ, CODE, "", {101}},
        {false, 1185, SZ, CODE, "", {101, 277}},
        {true, 1201, SZ, CODE, "", {10077}},
        {true, 1226, SH, CODE, "", {100016}},
        {false, 1226, SZ, CODE, "", {100016}},
        {true, 1227, SZ, CODE, "", {100016}},
        {true, 1252, SZ, CODE, "", {20007}, rec()},
        {false, 1252, SZ, CODE, "", {20007}},
        {true, 1268, SZ, CODE, "", {278}, rec().day(-1)},
        {false, 1268, SZ, CODE, "", {278}, rec().day(-1).attributeBit(1)},
        {true, 1269, SZ, CODE, "", {290}, rec()},
        {false, 1269, SZ, CODE, "", {290}, rec().attributeBit(1)},
        {false, 1269, SZ, CODE, "", {290}},
        {true, 100029, SZ, CODE, "", {10004}},
        {true, 100029, SZ, CODE, "", {101}},
        {false, 100029, SZ, CODE, "", {}},
        {true, 10001, SZ, CODE, "", {100001}, rec().day(10)},
        {false, 10001, SZ, CODE, "", {100001}, rec().day(11), "", kToday, "more than 10 days after listing"},
        {true, 10001, SZ, CODE, "N Alpha", {100002}},
        {false, 10001, SZ, CODE, "Alpha", {100002}},
        // Shenzhen flag-code families: the last digit of a flag code with the day rules.
        {true, 1124, SZ, CODE, "", {192}},
        {true, 1124, SZ, CODE, "", {}, rec().expire(10000001).day(5)},
        {false, 1124, SZ, CODE, "", {}, rec().expire(10000001).day(-1)},
        {false, 1124, SH, CODE, "", {}, rec().expire(10000001).day(5)},
        {false, 1124, SZ, CODE, "", {}, rec().expire(10000000).day(5)},
        {true, 1125, SZ, CODE, "", {}, rec().expire(10000001).day(0)},
        {false, 1125, SZ, CODE, "", {192}},
        {true, 1127, SZ, CODE, "", {}, rec().expire(10000001).day(-1).created(kYesterday)},
        {false, 1127, SZ, CODE, "", {}, rec().expire(10000001).day(-1).created(kToday)},
        {true, 1128, SZ, CODE, "", {}, rec().expire(10000001).day(-1).created(kYesterday)},
        {true, 1130, SZ, CODE, "", {}, rec().expire(10000001).day(-1).created(kToday)},
        {false, 1131, SZ, CODE, "", {}, rec().expire(10000001).day(-1).created(kYesterday)},
        {true, 1133, SZ, CODE, "", {}, rec().expire(10000001).day(-3)},
        {false, 1134, SZ, CODE, "", {}, rec().expire(10000001).day(-1)},
        {true, 1136, SZ, CODE, "", {}, rec().expire(10000000).day(3)},
        {false, 1136, SZ, CODE, "", {}, rec().expire(10000001).day(3)},
        {true, 1137, SZ, CODE, "", {}, rec().expire(10000000).day(3)},
        {true, 1139, SZ, CODE, "", {}, rec().expire(10000000).day(-1).created(kYesterday)},
        {false, 1140, SZ, CODE, "", {}, rec().expire(10000000).day(-1).created(kToday)},
        {true, 1145, SZ, CODE, "", {}, rec().expire(10000000).day(-3)},
        {true, 1146, SZ, CODE, "", {}, rec().expire(10000000).day(-3)},
        {true, 1142, SZ, CODE, "", {198}, rec().created(kToday)},
        {false, 1142, SZ, CODE, "", {198}},
        {true, 1142, SZ, CODE, "", {}, rec().expire(10000000).day(-1).created(kToday)},
        {true, 1143, SZ, CODE, "", {}, rec().expire(10000000).day(-1).created(kToday)},
        {false, 1143, SZ, CODE, "", {}, rec().expire(10000000).day(-1).created(kYesterday)},
        {true, 1144, SZ, CODE, "", {198}, rec().created(kToday)},
        {false, 1144, SZ, CODE, "", {198}, rec().created(kYesterday)},
        // Flag codes with last digit 2.
        {true, 1150, SZ, CODE, "", {}, rec().expire(10000002)},
        {true, 1150, SZ, CODE, "", {}, rec().expire(19000002), "", kToday, "below 19700000: a flag code"},
        {false, 1150, SZ, CODE, "", {}, rec().expire(20230102), "", kToday, "a real date is no flag code"},
        {false, 1150, SZ, CODE, "", {}, rec().expire(1000002), "", kToday, "seven digits"},
        {false, 1150, SZ, CODE, "", {}, rec()},
        {true, 1151, SZ, CODE, "", {}, rec().day(-4).expire(10000002)},
        {false, 1151, SZ, CODE, "", {}, rec().day(-1).expire(10000002)},
        {true, 1152, SH, CODE, "", {159}, rec().day(-1).expire(10000002)},
        {false, 1152, SH, CODE, "", {159}, rec().day(-1).expire(10000001)},
        {false, 1152, SZ, CODE, "", {159}, rec().day(-1).expire(10000002)},
        {true, 1153, SZ, CODE, "", {167}, rec().expire(10000002)},
        {true, 1154, SZ, CODE, "", {101}, rec().expire(10000002)},
        {false, 1154, SZ, CODE, "", {101}},
        {true, 1155, SH, CODE, "", {187}, rec().expire(10000002)},
        {false, 1155, SH, CODE, "", {187}},
        {false, 1155, SZ, CODE, "", {187}, rec().expire(10000002)},
        // Record flags.
        {true, 1193, SZ, CODE, "", {}, rec().attributeBit(11)},
        {false, 1193, SZ, CODE, "", {}, rec().attributeBit(16)},
        {true, 1212, SZ, CODE, "", {}, rec().attributeBit(16)},
        {false, 1212, SZ, CODE, "", {}},
        {true, 1204, SH, CODE, "ST Alpha", {}},
        {false, 1204, SZ, CODE, "ST Alpha", {}},
        {true, 1205, SZ, CODE, "ST Alpha", {}},
        {true, 1206, SH, CODE, "*ST Alpha", {}},
        {true, 1207, SZ, CODE, "*ST Alpha", {}},
        {false, 1207, SZ, CODE, "ST Alpha", {}},
        {true, 1208, SH, CODE, "", {}, rec().attributeBit(11)},
        {true, 1209, SZ, CODE, "", {}, rec().attributeBit(11)},
        {false, 1209, SH, CODE, "", {}, rec().attributeBit(11)},
        {true, 1210, SH, CODE, "", {}, rec().attributeBit(16)},
        {true, 1211, SZ, CODE, "", {}, rec().attributeBit(16)},
        {true, 1274, BJ, CODE, "", {}, rec().attributeBit(16)},
        {true, 1275, BJ, CODE, "", {}, rec().attributeBit(11)},
        {false, 1275, BJ, CODE, "", {}, rec().attributeBit(16)},
        {true, 1751, "HGT", "00700", "", {}, rec().category(3, 0).hsgt(1)},
        {true, 1751, "HK", "00700", "", {}, rec().category(3, 0).hsgt(5)},
        {false, 1751, "HGT", "00700", "", {}, rec().category(3, 0).hsgt(3)},
        {false, 1751, "HGT", "00700", "", {}, rec().category(2, 0).hsgt(1)},
        {false, 1751, "SGT", "00700", "", {}, rec().category(3, 0).hsgt(1)},
        {true, 1851, "SZSEHKEX", "00700", "", {}, rec().category(3, 0).hsgt(4)},
        {false, 1851, "SGT", "00700", "", {}, rec().category(3, 0).hsgt(1)},
        // Markets and options.
        {true, 1148, SH, CODE, "", {}},
        {false, 1148, SZ, CODE, "", {}},
        {true, 1149, SZ, CODE, "", {}},
        {true, 1501, "SHO", "10000001", "", {}},
        {true, 1501, "SZO", "90000001", "", {}},
        {false, 1501, SH, "10000001", "", {}},
        {true, 1506, "SHO", "10000001", "", {}},
        {true, 1507, "SZO", "90000001", "", {}},
        {true, 1502, "SHO", "10000001", "", {}, rec().underlying("SH", "510050"), "stock 100100 SH 510050"},
        {false, 1502, "SHO", "10000001", "", {100100}, rec().underlying("SH", "510050"), "", kToday,
         "the underlying is asked, not the option"},
        {false, 1502, "SHO", "10000001", "", {}, Rec::none(), "stock 100100 SH 510050"},
        {true, 1503, "SHO", "10000001", "", {}, rec().underlying("SH", "510050"), "stock 100101 SH 510050"},
        {true, 1504, "SHO", "10000001", "", {}, rec().underlying("SH", "510050"), "stock 351 SH 510050"},
        {true, 1505, "SZO", "90000001", "", {}, rec().underlying("SZ", "159919"), "stock 10071 SZ 159919"},
        {true, 1508, "SZO", "90000001", "", {}, rec().underlying("SZ", "159919"), "stock 10080 SZ 159919"},
        {true, 1509, "SHO", "10000001", "", {}, rec().underlying("SH", "510050"), "stock 100109 SH 510050"},
        {true, 1512, "SHO", "10000001", "", {}, rec().underlying("SH", "510050"), "stock 100110 SH 510050"},
        {true, 1513, "SHO", "10000001", "", {}, rec().underlying("SH", "510050"), "stock 367 SH 510050"},
        {true, 1514, "SHO", "10000001", "", {}, rec().underlying("SH", "510050"), "stock 368 SH 510050"},
        {true, 1510, "SHO", "10000001", "", {}, rec().underlying("SH", "510050"), "stock 100109 SH 510050"},
        {false, 1510, "SZO", "10000001", "", {}, rec().underlying("SH", "510050"), "stock 100109 SH 510050"},
        {true, 1511, "SZO", "90000001", "", {}, rec().underlying("SZ", "159919"), "stock 100109 SZ 159919"},
        {true, 1601, NEEQ, "430001", "", {}},
        {false, 1601, BJ, "430001", "", {}},
        {true, 1603, NEEQ, "430001", "", {}, rec().letter("I")},
        {false, 1603, NEEQ, "430001", "", {}, rec().letter("B")},
        {false, 1603, BJ, "430001", "", {}, rec().letter("I")},
        {true, 1604, NEEQ, "430001", "", {}, rec().letter("B")},
        {true, 1605, BJ, "430001", "", {}, rec().neeq(5)},
        {true, 1605, NEEQ, "430001", "", {}, rec().neeq(5)},
        {false, 1605, SH, "430001", "", {}, rec().neeq(5)},
        {true, 1606, BJ, "430001", "", {}, rec().neeq(5).trading("I")},
        {false, 1606, BJ, "430001", "", {}, rec().neeq(5).trading("F")},
        {false, 1606, BJ, "430001", "", {}},
        {true, 1607, NEEQ, "430001", "", {}, rec().neeq(5).trading("F")},
        {false, 1607, NEEQ, "430001", "", {}, rec().neeq(5).trading("I")},
        {true, 1608, BJ, "430001", "", {}, Rec::none(), "", kToday, "BJ needs no record"},
        {true, 1608, NEEQ, "430001", "", {}, rec().neeq(3)},
        {false, 1608, NEEQ, "430001", "", {}, rec().neeq(5)},
        {false, 1608, NEEQ, "430001", "", {}},
        {true, 1609, NEEQ, "430001", "", {}, rec().neeq(2)},
        {true, 1610, NEEQ, "430001", "", {}, rec().neeq(4)},
        {true, 1610, NEEQ, "430001", "", {}, rec().product("B")},
        {false, 1610, NEEQ, "430001", "", {}, rec().neeq(1)},
        {true, 1611, BJ, "430001", "", {}},
        {true, 1611, SZ, CODE, "", {100001}},
        {false, 1611, SZ, CODE, "", {100001}, rec().day(-1)},
        // Gold: spot codes have no "(T+", deferred codes have one.
        {true, 1801, "SGE", "Au99.99", "", {}},
        {false, 1801, "SGE", "Au(T+D)", "", {}},
        {false, 1801, SH, "Au99.99", "", {}},
        {true, 1802, "SGE", "Au99.99", "", {}},
        {false, 1802, "SGE", "Ag99.9", "", {}},
        {true, 1803, "SHGE", "Ag99.9", "", {}},
        {true, 1804, "SGE", "Pt99.95", "", {}},
        {true, 1805, "SHGE", "Au(T+D)", "", {}},
        {false, 1805, "SHGE", "Au99.99", "", {}},
        {true, 1806, "SGE", "Au(T+D)", "", {}},
        {false, 1806, "SGE", "Ag(T+D)", "", {}},
        {true, 1807, "SGE", "Ag(T+D)", "", {}},
        {true, 1990, "CFETS", "010011", "", {}},
        {false, 1990, SH, "010011", "", {}},
        // Futures, and futures options (FO: the code is an option of a futures-option exchange).
        {true, 2001, "SHFE", "cu2405", "", {}},
        {true, 2001, "CFFEX", "IF2405", "", {}},
        {false, 2001, "SHFE", "cu2405C70000", "", {}, Rec::none(), "option 100050 SFO cu2405C70000"},
        {false, 2001, SH, CODE, "", {}},
        {true, 4001, "SHFE", "cu2405C70000", "", {}, Rec::none(), "option 100050 SFO cu2405C70000"},
        {false, 4001, "SHFE", "cu2405", "", {}},
        {true, 2004, "DCE", "m2405", "", {}},
        {false, 2004, "CFFEX", "IF2405", "", {}},
        {true, 4003, "DCE", "m2405-C-3000", "", {}, Rec::none(), "option 100052 DFO m2405-C-3000"},
        {true, 2005, "CFFEX", "IF2405", "", {}},
        {true, 4002, "CFFEX", "IO2405-C-3600", "", {}, Rec::none(), "option 100053 IFO IO2405-C-3600"},
        {true, 4004, "CFFEX", "IO2405-C-3600", "", {}, Rec::none(), "option 100053 IFO IO2405-C-3600"},
        {false, 4004, "SHFE", "IO2405-C-3600", "", {}, Rec::none(), "option 100053 IFO IO2405-C-3600"},
        {true, 2006, "SHFE", "cu2405", "", {}},
        {true, 4005, "SHFE", "cu2405C70000", "", {}, Rec::none(), "option 100050 SFO cu2405C70000"},
        {true, 2007, "DCE", "m2405", "", {}},
        {true, 4006, "DCE", "m2405-C-3000", "", {}, Rec::none(), "option 100052 DFO m2405-C-3000"},
        {true, 2008, "CZCE", "SR405", "", {}},
        {true, 4007, "CZCE", "SR405C6000", "", {}, Rec::none(), "option 100051 ZFO SR405C6000"},
        {false, 2008, "CZCE", "SR405C6000", "", {}, Rec::none(), "option 100051 ZFO SR405C6000"},
        {true, 2017, "INE", "sc2405", "", {}},
        {true, 4008, "INE", "sc2405C500", "", {}, Rec::none(), "option 100058 INE sc2405C500"},
        {true, 2030, "GFEX", "si2405", "", {}},
        {true, 4009, "GFEX", "si2405-C-14000", "", {}, Rec::none(), "option 100060 GFO si2405-C-14000"},
        {false, 4009, "GFEX", "si2405", "", {}},
        {true, 2002, "CFFEX", "IF2405", "", {}},
        {true, 2002, "CFFEX", "IM2405", "", {}},
        {false, 2002, "CFFEX", "TF2406", "", {}},
        {false, 2002, "CFFEX", "I", "", {}, Rec::none(), "", kToday, "shorter than the prefix"},
        {false, 2002, "SHFE", "IF2405", "", {}},
        {true, 2003, "CFFEX", "T2406", "", {}},
        {true, 2003, "CFFEX", "TF2406", "", {}},
        {false, 2003, "CFFEX", "IF2406", "", {}},
        {true, 2009, "SHFE", "cu2405", "", {}, rec().mainContract(1)},
        {false, 2009, "SHFE", "cu2405", "", {}, rec().mainContract(2)},
        {false, 2009, "SHFE", "cu2405", "", {}},
        {false, 2009, "SHFE", "cu2405C70000", "", {}, rec().mainContract(1), "option 100050 SFO cu2405C70000"},
        {true, 2010, "DCE", "m2405", "", {}, rec().mainContract(2)},
        {true, 2011, "CZCE", "SR405", "", {}, rec().mainContract(3)},
        {true, 2012, "CFFEX", "IF2405", "", {}, rec().mainContract(4)},
        {true, 2013, "GFEX", "si2405", "", {}, rec().mainContract(5)},
        {false, 2013, SH, CODE, "", {}, rec().mainContract(5)},
        // 2014: expiring before the same day of the next month.
        {true, 2014, "SHFE", "cu2404", "", {}, rec().expire(20240414)},
        {false, 2014, "SHFE", "cu2404", "", {}, rec().expire(20240415), "", kToday, "15 April is the bound"},
        {false, 2014, "SHFE", "cu2404", "", {}, rec().expire(0)},
        {false, 2014, "CFFEX", "IF2404", "", {}, rec().expire(20240414)},
        {true, 2014, "DCE", "m2401", "", {}, rec().expire(20240114), "", 20231215, "December: + 8900"},
        {false, 2014, "DCE", "m2401", "", {}, rec().expire(20240115), "", 20231215, "15 January is the bound"},
        {true, 2015, "SHFE", "cu2403", "", {}, rec().expire(20240320)},
        {true, 2015, "CZCE", "SR403", "", {}, rec().expire(20240301)},
        {false, 2015, "SHFE", "cu2404", "", {}, rec().expire(20240401)},
        {false, 2015, "SHFE", "cu2403", "", {}, rec().expire(0)},
        {true, 2016, "CFFEX", "T2403", "", {}, rec().expire(20240320)},
        {false, 2016, "CFFEX", "IF2403", "", {}, rec().expire(20240320)},
        {false, 2016, "SHFE", "T2403", "", {}, rec().expire(20240320)},
        {true, 2301, "DCE", "SP m2405&m2409", "", {}},
        {false, 2301, "DCE", "SP m2405", "", {}},
        {false, 2301, "DCE", "SPC m2405&y2405", "", {}},
        {true, 2302, "DCE", "SPC m2405&y2405", "", {}},
        {true, 2303, "CZCE", "SPD SR405&SR409", "", {}},
        {false, 2303, "DCE", "SPD SR405&SR409", "", {}},
        // Overseas markets by number and by code.
        {true, 80001, "HKIF", "HSI2405", "", {}},
        {true, 80001, "DGCX", "GOLD", "", {}},
        {false, 80001, "SGX", "CN2405", "", {}},
        {true, 80001, "EUREX", "FDAX", "", {}},
        {true, 80001, "M62", "X", "", {}},
        {false, 80001, "M63", "X", "", {}},
        {false, 80001, "XXX", "X", "", {}, Rec::none(), "", kToday, "an unknown market has number -1"},
        {true, 90001, "SGX", "CN2405", "", {}},
        {true, 90001, "HKIF", "HSI2405", "", {}},
        {true, 90001, "M63", "X", "", {}},
        {true, 90001, "M65", "X", "", {}},
        {false, 90001, "M66", "X", "", {}},
        {false, 90001, "LME", "CA", "", {}},
        {true, 80002, "HKIF", "HSI2405", "", {}},
        {false, 80002, "HKIF ", "HSI2405", "", {}},
        {true, 80018, "SGX-A", "X", "", {}},
        {true, 80601, "ASX", "X", "", {}},
        {true, 90003, "GLOBEX", "X", "", {}},
    };
    return cases;
}

// Adds one helper to the shared fixture, so that the tests differ in the cases they build and not
// in how they prepare the world.
class TypedStockTest : public InstrumentFixture {
protected:
    // Prepares everything the question may read and returns the answer without judging it. Table,
    // instruments and clock are set anew on each call, which lets a loop run many cases inside one
    // test.
    bool ask(const Case& c) {
        // The cases count on this replacing the earlier table, not adding to it: 1010 is true with
        // {10002} and must be false for the same market and code in the next case, which lists no
        // types.
        setClassifierTable(tableOf(c));
        // Without this, a case with no record would find the one left by an earlier case under the
        // same key. 1045 with {137} and no record would then see expiry 20250314 from the case
        // before it and come out true instead of false.
        instruments().clear();
        // The record is filed under the market and code of the question, so a record under a
        // different market cannot be expressed as a Case; the NEEQ fallback test stores its
        // records itself for that reason.
        if (c.record.record()) instruments().put(c.market, c.code, c.record.record());
        // Has to be a named local declared before the call: a temporary would be destroyed at the
        // end of its own statement, before isTypedStock asks for the date.
        utils::ScopedTestClock clock(utils::timeToMilliseconds(c.today, 100000));
        return isTypedStock(c.type, c.market, c.code, c.name);
    }
};

// Covers the rules that combine classifiers with markets, names, dates or record fields. Ids that
// ask just one classifier have their own shorter table below.
TEST_F(TypedStockTest, CompositeIdsOnAFixtureOfInstruments) {
    // EXPECT_EQ lets the loop go on after a failure, so one run reports each wrong case. The
    // message repeats the inputs because the loop shares a single source line, and its quotes make
    // a trailing space visible, as in "HKIF ".
    for (const Case& c : compositeCases())
        EXPECT_EQ(c.expected, ask(c)) << "type " << c.type << " market \"" << c.market << "\" code \"" << c.code
                                      << "\" name \"" << c.name << "\" " << c.note;
}

// The ids whose rule is one classifier, with that classifier.
const std::vector<std::pair<int, int>> kSingleClassifierIds = {
    {1003, 101},    {1009, 102},    {1022, 100018}, {1023, 139},    {1024, 10020},  {1017, 127},
    {1020, 129},    {1026, 136},    {1029, 134},    {1032, 115},    {1036, 135},    {1039, 149},
    {1048, 140},    {1049, 10021},  {1051, 105},    {1052, 10008},  {1053, 100037}, {1054, 100036},
    {1057, 100024}, {1063, 157},    {1067, 100016}, {1069, 100015}, {1070, 106},    {1071, 10009},
    {1076, 100026}, {1077, 152},    {1078, 10029},  {1079, 100027}, {1080, 153},    {1081, 10030},
    {1082, 108},    {1083, 108},    {1086, 167},    {1087, 168},    {1088, 162},    {1089, 163},
    {1090, 164},    {1093, 100031}, {1091, 165},    {1094, 165},    {1092, 166},    {1095, 166},
    {1099, 185},    {1100, 10028},  {1106, 100022}, {1107, 100038}, {1108, 100040}, {1109, 100041},
    {1110, 100042}, {1111, 100043}, {1112, 100044}, {1113, 100045}, {1114, 100046}, {1115, 100047},
    {1116, 10050},  {1118, 10040},  {1119, 10052},  {1120, 10053},  {1122, 10055},  {1123, 191},
    {1126, 192},    {1129, 193},    {1132, 194},    {1135, 195},    {1138, 196},    {1141, 197},
    {1147, 199},    {1171, 100021}, {1172, 277},    {1179, 288},    {1180, 290},    {1181, 289},
    {1182, 291},    {1223, 100103}, {1224, 302},    {1225, 10076},  {1265, 20008},  {10072, 10072},
};

// Asks three questions for each pair: with the right classifier, with its neighbour, and with the
// right one under another market. An id that also accepts a second classifier belongs in the
// composite table, since the neighbour check could fail for it: 1060 takes both 169 and 170.
TEST_F(TypedStockTest, SingleClassifierIdsAskExactlyTheirClassifier) {
    for (const auto& [type, classifierId] : kSingleClassifierIds) {
        // No record is supplied, so this also shows that the classifier is enough by itself for
        // these ids.
        EXPECT_TRUE(ask({true, type, SZ, CODE, "", {classifierId}})) << "type " << type;
        // Only the next classifier number holds here. For 1003 that is 102 instead of 101, which
        // catches a table entry that is off by one or a rule that accepts a range.
        EXPECT_FALSE(ask({false, type, SZ, CODE, "", {classifierId + 1}})) << "type " << type;
        // The classifier holds on SZ while the question below names SH. A rule with a fixed market
        // would be exposed: 1043 asked on SH is true through a row for SZ, and so could not be
        // listed here.
        const std::string otherMarket = "stock " + std::to_string(classifierId) + " SZ 000001";
        EXPECT_FALSE(ask({false, type, SH, CODE, "", {}, Rec::none(), otherMarket})) << "type " << type;
    }
}

// For these ids the market text alone decides: no classifier is listed, no record is stored and
// the code is a placeholder.
TEST_F(TypedStockTest, OverseasVenueIdsMatchTheirExchangeCode) {
    // 80011 is left out on purpose and appears among the unknown ids in the next test. 80001 and
    // 90001 are missing too, because they go by market number and are checked in the composite
    // table.
    const std::vector<std::pair<int, const char*>> venues = {
        {80002, "HKIF"}, {80003, "LME"},   {80004, "NYMEX"}, {80005, "CBOT"},  {80006, "NYBOT"}, {80007, "TOCOM"},
        {80008, "MYX"},  {80009, "CME"},   {80010, "IPE"},   {80012, "DGCX"},  {80013, "EUREX"}, {80014, "LIFFE"},
        {80015, "MGEX"}, {80016, "MX"},    {80017, "OSE"},   {80018, "SGX-A"}, {80019, "SGX-B"}, {80020, "TSE"},
        {80021, "WCE"},  {80601, "ASX"},   {90002, "SGX"},   {90003, "GLOBEX"},
    };
    for (const auto& [type, venue] : venues) {
        EXPECT_TRUE(ask({true, type, venue, "X", "", {}})) << "type " << type;
        // "CME2" begins with a listed venue, so for 80009 this tells a full comparison from a
        // prefix match. For the other ids it is simply a market that is not theirs.
        EXPECT_FALSE(ask({false, type, "CME2", "X", "", {}})) << "type " << type;
    }
}

// Guards against a fallback that hands an unknown id straight to the classifier. 10072 is a known
// id that does ask the classifier of its own number, so such a fallback would look right there and
// wrong here.
TEST_F(TypedStockTest, UnknownIdsAreFalseEvenWhenTheSameClassifierIdHolds) {
    // Chosen mostly from the gaps and edges of the known ranges: 1000 lies just below 1001, 1084
    // between 1083 and 1085, 1602 between 1601 and 1603, and 100030 just above 100029. An id that
    // gains a rule has to leave this list.
    for (int type : {-5, 0, 2, 500, 1000, 1084, 1156, 1170, 1253, 1264, 1515, 1600, 1602, 5000, 80011, 100030}) {
        // As much as possible is made true, so that a false answer can come only from the id. The
        // classifier of the same number holds, the name is "ST", and the record is unlisted,
        // created today and carries a flag code; 1130 would be true with this record.
        const Case c{false, type, SZ, CODE, "ST", {type}, rec().day(-1).expire(10000001).created(kToday)};
        EXPECT_FALSE(ask(c)) << "type " << type;
    }
}

// Pins the cost of a call as well as its answer: the record is fetched once and then reused. The
// ids include 1, which is true without needing a record, and 5000, which has no rule, so the fetch
// is expected in those cases too.
TEST_F(TypedStockTest, OneInstrumentLookupPerCall) {
    for (int type : {1, 1003, 1152, 1155, 2014, 5000}) {
        // Zeroed for each id so that the count below belongs to one call and does not add up over
        // the loop.
        instruments().m_nLookups = 0;
        // The answer is dropped because only the counter matters here. SH and day(-1) suit 1152,
        // which looks at both the day count and the expiry field and still may not fetch the
        // record twice.
        ask({false, type, SH, CODE, "", {}, rec().day(-1)});
        // Exactly one, so storing the record in ask() must not count as a lookup. The NEEQ ids are
        // not in this list, because they may look again, as the next test shows.
        EXPECT_EQ(1, instruments().m_nLookups) << "type " << type;
    }
}

// Covers what ask() cannot set up: a record filed under a different market from the one asked.
// Some NEEQ rules then look under BJ and NEEQ themselves, while others stay with the record
// fetched for the call.
TEST_F(TypedStockTest, NeeqRulesFallBackToTheRecordsUnderBJAndNEEQ) {
    // Market rows only, with no stock lines, so the answers below come from the market and the
    // records alone.
    setClassifierTable(kMarketRows);
    // Filed under BJ, while the three questions that follow name NEEQ. Their own lookup therefore
    // finds nothing, and a true answer proves that the fallback was used.
    instruments().put(BJ, "430001", rec().neeq(5).trading("F").record());
    EXPECT_TRUE(isTypedStock(1605, NEEQ, "430001", ""));
    // Needs the trading status "F" as well as the type 5, so the fallback has to deliver the whole
    // record and not merely show that one exists.
    EXPECT_TRUE(isTypedStock(1607, NEEQ, "430001", ""));
    EXPECT_FALSE(isTypedStock(1606, NEEQ, "430001", ""));  // reads only the record of the call

    // Removes the BJ record, so that the next answer rests only on the one filed under NEEQ.
    instruments().clear();
    instruments().put(NEEQ, "430002", rec().neeq(3).record());
    // Without a record this id is false on NEEQ, as the composite table shows, so the true answer
    // here comes from the stored type 3.
    EXPECT_TRUE(isTypedStock(1608, NEEQ, "430002", ""));
    // The questions above have already moved the counter, so it starts again from zero for the
    // single call that is measured.
    instruments().m_nLookups = 0;
    // Nothing is stored for this code, so the search runs to its end and the answer is false. That
    // makes it the case with the full number of lookups.
    EXPECT_FALSE(isTypedStock(1605, BJ, "430003", ""));
    EXPECT_EQ(3, instruments().m_nLookups);  // (BJ, code) for the call, then BJ and NEEQ again
}

// Checks that a missing instrument centre behaves like an empty one: rules that need no record
// still work, and those that need one answer false instead of failing.
TEST_F(TypedStockTest, NoInstrumentCentreMeansNoRecord) {
    // Taken away before the first question, so each of the three calls below runs without a
    // centre.
    TraderCenter::instance()->setInstCenter(nullptr);
    // The conversion to std::string is needed because a character array and a literal cannot be
    // joined with +. The added row makes classifier 100003 hold, so 1011 and 1102 below have the
    // same start and differ only in needing a record.
    setClassifierTable(std::string(kMarketRows) + "stock 100003 SZ 000001\n");
    EXPECT_TRUE(isTypedStock(1011, SZ, CODE, "ST Alpha"));
    // The classifier part is met, but the status has to come from a record, so the answer turns
    // false. With status(1) on a stored record it would be true.
    EXPECT_FALSE(isTypedStock(1102, SZ, CODE, ""));
    // This id also goes through the fallback under BJ and NEEQ, so the later lookups must cope
    // with a missing centre just as the first one does.
    EXPECT_FALSE(isTypedStock(1605, NEEQ, CODE, ""));
}

}  // namespace
}  // namespace kdservice
