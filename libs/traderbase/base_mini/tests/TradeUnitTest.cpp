/*
 * Runs the trade unit functions over tables of made-up instruments and compares lot sizes, ticket
 * steps, unit words and the rounding rule with fixed expectations. Most tests loop over cases:
 * place() turns an Instrument into a classifier table and an optional host record, then the
 * functions are asked by market and code. The fixture's state is shared by all cases in a loop, so
 * place() has to run before the queries and before any insert into m_kindA or m_kindB, which it
 * clears. The closing test needs no instrument and compares the buy and sell predicates with two
 * complete lists of operation numbers.
 */
#include "InstrumentFixture.h"

#include "tradeunit/TradeUnit.h"

#include <functional>
#include <set>
#include <sstream>
#include <vector>

namespace kdservice {
namespace {

using RecordSetup = std::function<void(CInstrumentDetail&)>;

// An instrument of a case: the classifier ids that hold for (market, code), further classifier
// rows, and the host's record (none when `record` is empty).
struct Instrument {
    const char* market;
    const char* code;
    // place() writes one "stock" row per id, using this instrument's own market and code. A row
    // for another market has to go into `rows`.
    std::vector<int> types = {};
    // Runs on a fresh record inside place(). Left null, no record is stored at all, which differs
    // from a stored record with default fields.
    RecordSetup record = nullptr;
    std::string rows = "";
};

// Market numbers for the unit words; every table starts with them.
const char kMarketRows[] =
    "market SH 0\nmarket SZ 1\nmarket NYMEX 30 overseas\nmarket HK 31 overseas\nmarket HKFE 32 overseas\n"
    "market M39 39\nmarket M63 63\n";

// Captures by value because the returned function runs later, in place(), when the arguments are
// gone. The other setup helpers do the same.
RecordSetup minVolumes(int buy, int sell) {
    return [=](CInstrumentDetail& r) {
        r.MinLimitOrderVolume = buy;
        r.MinLimitSellOrderVolume = sell;
    };
}
RecordSetup volumeMultiple(int multiple) {
    return [=](CInstrumentDetail& r) { r.VolumeMultiple = multiple; };
}
RecordSetup category(int main, int sub) {
    // Packs the main number from bit 20 upwards and the sub number into bits 12 to 19, leaving the
    // low 12 bits zero. category(10, 31) gives 0xA1F000. A sub number above 255 would spill into
    // the main number.
    return [=](CInstrumentDetail& r) { r.secuCategory = (main << 20) | (sub << 12); };
}
// Sets the day count to -1. With classifier 159 on SH this turns the expected trading unit from
// 100 into 500.
RecordSetup unlisted() {
    return [](CInstrumentDetail& r) { r.DayCountFromIPO = -1; };
}
// The capture copies the two pointers, not their text, so pass string literals or other strings
// that outlive the call to place().
RecordSetup neeq(int exeType, const char* tradingStatus = "", const char* product = "") {
    return [=](CInstrumentDetail& r) {
        r.NeeqExeType = exeType;
        r.tradingStatus = tradingStatus;
        r.ProductID = product;
    };
}

// Adds the set-up step and the failure label shared by the table tests below.
class TradeUnitTest : public InstrumentFixture {
protected:
    // Makes the given instrument the one the queries will see: classifier rows first, then a clean
    // host store, then the record if there is one.
    void place(const Instrument& i) {
        std::ostringstream table;
        // The added newline ends `rows`, which callers write without one. Otherwise the first
        // "stock" row would run on from it.
        table << kMarketRows << i.rows << "\n";
        for (int type : i.types) table << "stock " << type << " " << i.market << " " << i.code << "\n";
        setClassifierTable(table.str());
        // Records and kind entries left by the previous case would change the answers for a reused
        // market and code, such as HK 00700.
        instruments().clear();
        instruments().m_kindA.clear();
        instruments().m_kindB.clear();
        // An empty std::function tests false, so a case without a setup leaves the store without a
        // record.
        if (i.record) {
            auto record = std::make_shared<CInstrumentDetail>();
            i.record(*record);
            instruments().put(i.market, i.code, record);
        }
    }

    // Builds the failure label, since a failing line inside a loop does not tell which case it
    // was. Tests without an operation pass -1.
    static std::string describe(const Instrument& i, int operation) {
        std::ostringstream text;
        text << i.market << " " << i.code << " op " << operation << " types";
        for (int type : i.types) text << " " << type;
        text << (i.record ? " with record" : " without record");
        return text.str();
    }
};

// Compares the trading unit with the ticket steps for buying and selling, which may all differ for
// one instrument and operation.
TEST_F(TradeUnitTest, TradingLotAndTicketStepsOverInstruments) {
    struct Case {
        Instrument instrument;
        int operation;
        int trade;
        int uiBuy;
        int uiSell;
    };
    // After the instrument come the operation, the trading unit, the buy step and the sell step.
    // SH A1 with volumes 200 and 50 trades in 200, steps by 200 when buying and by 50 when
    // selling. SH C1 shows the effect of the operation: its trading unit is 10 for -1, 500 for 57
    // and 1 for 51, while the ticket steps stay at 10 and 1.
    const Case cases[] = {
        // Smallest limit-order volumes of the record; 100 and 1 stand in for a 0.
        {{"SH", "A1", {10006}, minVolumes(0, 0)}, -1, 100, 100, 1},
        {{"SH", "A1", {10006}, minVolumes(200, 50)}, -1, 200, 200, 50},
        {{"SH", "A1", {10006}}, -1, 1, 1, 1},
        {{"SH", "B1", {124}}, -1, 10000, 10000, 10000},
        {{"SH", "B2", {126}}, -1, 1000, 1000, 1000},
        // Classifier 126 is asked with "SH" whatever the market.
        {{"HGT", "B3", {}, nullptr, "stock 126 SH B3"}, -1, 1000, 1000, 1000},
        {{"SZ", "B4", {100017}}, -1, 10, 10, 10},
        {{"SH", "C1", {100104}}, -1, 10, 10, 1},
        {{"SH", "C1", {100104}}, 57, 500, 10, 1},
        {{"SH", "C1", {100104}}, 1104, 500, 10, 1},
        {{"SH", "C1", {100104}}, 51, 1, 10, 1},
        {{"SZ", "C1", {100104}}, 46, 10, 10, 1},
        {{"BJ", "C1", {100104}}, 46, 1000, 1000, 1},
        {{"BJ", "C1", {100104}}, 52, 1, 1, 1},
        {{"BJ", "C1", {100104}}, -1, 10, 1000, 1},
        {{"SH", "D1", {100103}}, 1035, 1000, 100, 1},
        {{"SH", "D1", {100103}}, 1052, 1000, 100, 1},
        {{"SH", "D1", {100103}}, 1039, 100, 100, 1},
        {{"SH", "E1", {}, category(10, 31)}, -1, 500, 500, 500},
        {{"SZ", "E1", {}, category(10, 205)}, -1, 1, 1, 1},
        {{"SZ", "F1", {100016}}, 30, 1, 10, 1},
        {{"SH", "F1", {100016}}, 30, 10, 10, 1},
        {{"SH", "F1", {100016, 10019}}, 52, 1, 10, 1},
        {{"SH", "F1", {100016}}, 52, 10, 10, 1},
        {{"SH", "G1", {142}}, -1, 10, 10, 10},
        // Composite 1117 counts for trading only.
        {{"SH", "G2", {187}}, -1, 10, 100, 1},
        {{"SH", "G3", {290}}, -1, 500, 500, 500},
        {{"SZ", "G4", {278}}, -1, 500, 500, 500},
        {{"SH", "H1", {159}, unlisted()}, -1, 500, 500, 500},
        {{"SZ", "H1", {100003}, unlisted()}, -1, 500, 500, 500},
        {{"SH", "H1", {159}}, -1, 100, 100, 1},
        {{"NEEQ", "N1"}, -1, 1000, 1000, 1},
        {{"NEEQ", "N1"}, 1029, 1, 1, 1},
        {{"NEEQ", "N2", {20000}}, -1, 100, 100, 1},
        {{"NEEQ", "N3", {}, neeq(5, "I")}, -1, 100, 100, 1},
        {{"NEEQ", "N3", {}, neeq(5, "F")}, -1, 100, 100, 1},
        {{"NEEQ", "N4", {}, neeq(2)}, -1, 100, 1, 1},
        {{"NEEQ", "N5", {}, neeq(4)}, -1, 100, 1, 1},
        // Every BJ instrument counts as composite 1608.
        {{"BJ", "N6"}, -1, 100, 1, 1},
        {{"BJ", "N6"}, 1030, 1, 1, 1},
        {{"SH", "K1", {167}}, -1, 1, 1, 1},
        {{"SZ", "K2", {10075}}, -1, 1, 1, 1},
        {{"SH", "K3", {277}}, -1, 200, 1, 1},
        {{"SH", "600000"}, -1, 100, 100, 1},
        {{"SSE", "600000"}, -1, 100, 100, 1},
        {{"SH", "600001", {157}}, -1, 1, 1, 1},
        {{"HGT", "00700", {}, volumeMultiple(500)}, -1, 500, 500, 500},
        {{"SGT", "00700", {}, volumeMultiple(0)}, -1, 1, 1, 1},
        {{"SZSEHKEX", "00700"}, -1, 1, 1, 1},
        // Trading asks the market "HK", the ticket the host's instrument kinds.
        {{"HK", "00700", {}, volumeMultiple(400)}, -1, 400, 1, 1},
        {{"CFFEX", "IF2406", {}, volumeMultiple(300)}, -1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        place(c.instrument);
        const auto op = static_cast<EOperationType>(c.operation);
        // Binds a reference to a temporary std::string made from the char pointer. The reference
        // keeps it alive until the end of this loop pass.
        const std::string& market = c.instrument.market;
        const std::string& code = c.instrument.code;
        const std::string why = describe(c.instrument, c.operation);
        EXPECT_EQ(getTradeMinUnit(market, code, op), c.trade) << why;
        EXPECT_EQ(getUiMinUnit(market, code, true, op), c.uiBuy) << why;
        EXPECT_EQ(getUiMinUnit(market, code, false, op), c.uiSell) << why;
        // Leaving out the operation must mean the same as passing -1, so these cases are asked a
        // second time through the shorter calls.
        if (c.operation == -1) {
            EXPECT_EQ(getTradeMinUnit(market, code), c.trade) << why;
            EXPECT_EQ(getUiMinUnit(market, code, true), c.uiBuy) << why;
            EXPECT_EQ(getUiMinUnit(market, code, false), c.uiSell) << why;
        }
    }
}

TEST_F(TradeUnitTest, HostInstrumentKindsTakeTheBoardLot) {
    // Must come before the inserts, because place() empties both kind sets. The record's multiple
    // of 400 is the lot expected below.
    place({"HK", "00700", {}, volumeMultiple(400)});
    instruments().m_kindA.insert({"HK", "00700"});
    EXPECT_EQ(getUiMinUnit("HK", "00700", true), 400);
    EXPECT_EQ(getStockTradeUnit("HK", "00700"), 400);
    // Emptying the first set before filling the second shows that membership in either one is
    // enough.
    instruments().m_kindA.clear();
    instruments().m_kindB.insert({"HK", "00700"});
    EXPECT_EQ(getUiMinUnit("HK", "00700", false), 400);
    EXPECT_EQ(getStockTradeUnit("HK", "00700"), 400);
    EXPECT_EQ(getTradeMinUnit("HK", "00700"), 400);

    // Without an instrument centre there is no record and no kind.
    TraderCenter::instance()->setInstCenter(nullptr);
    // The record and the kind entry were set up above, yet the answer falls from 400 to 1 because
    // they can no longer be reached.
    EXPECT_EQ(getUiMinUnit("HK", "00700", true), 1);
    EXPECT_EQ(getTradeMinUnit("HK", "00700"), 1);
    // The 100 for this SH code does not depend on a host record, so it survives the missing
    // centre.
    EXPECT_EQ(getTradeMinUnit("SH", "600000"), 100);
}

TEST_F(TradeUnitTest, BoardLotOfStockLikeInstruments) {
    struct Case {
        Instrument instrument;
        bool hostKind;
        int unit;
    };
    // The two HK rows differ only in `hostKind`: the same multiple of 300 gives 300 with the kind
    // entry and 1 without. HGT and SGT need no entry, but a zero multiple or a missing record
    // gives 1. Classifier 159 gives 100 on OF and 1 on SHO.
    const Case cases[] = {
        {{"SH", "600000"}, false, 100},
        {{"BJ", "830000"}, false, 100},
        {{"OF", "F1", {159}}, false, 100},
        {{"SH", "A", {100016}}, false, 1},
        {{"SH", "A", {126}}, false, 1},
        {{"SZ", "A", {100017}}, false, 1},
        {{"SZ", "A", {142}}, false, 1},
        {{"SHO", "A", {159}}, false, 1},
        {{"SZ", "A", {100004}}, false, 1},
        {{"SZ", "A", {100013}}, false, 1},
        {{"SZ", "A", {100024}}, false, 1},
        {{"HGT", "00700", {}, volumeMultiple(200)}, false, 200},
        {{"SGT", "00700", {}, volumeMultiple(0)}, false, 1},
        {{"HGT", "00700"}, false, 1},
        {{"HK", "00700", {}, volumeMultiple(300)}, true, 300},
        {{"HK", "00700", {}, volumeMultiple(300)}, false, 1},
        {{"DCE", "m2409"}, false, 1},
    };
    for (const Case& c : cases) {
        place(c.instrument);
        // Has to follow place(), which would otherwise wipe the entry.
        if (c.hostKind) instruments().m_kindB.insert({c.instrument.market, c.instrument.code});
        EXPECT_EQ(getStockTradeUnit(c.instrument.market, c.instrument.code), c.unit) << describe(c.instrument, -1);
    }
}

TEST_F(TradeUnitTest, UnitWords) {
    struct Case {
        Instrument instrument;
        const char* word;
    };
    // Under NYMEX the end of the code matters: HSI.HKFE is counted in 手, but A.HKFE.NYSE in 股, so
    // an HKFE in the middle does not decide. TRANSFER has an empty word on both NYMEX and HK. An
    // unlisted market such as XX falls back to 股.
    const Case cases[] = {
        {{"SH", "600000", {100003}}, "股"},
        // A technology-board CDR (composite 1179 through classifier 288) is counted in units.
        {{"SH", "689009", {100003, 288}}, "份"},
        {{"SH", "510300", {100013}}, "份"},
        {{"SZ", "159915", {100036}}, "份"},
        {{"SH", "110001", {100016}}, "张"},
        {{"SZ", "X", {100017}}, "张"},
        {{"SHO", "10004000"}, "张"},
        {{"SZO", "90000001"}, "张"},
        {{"SH", "X", {100018}}, "张"},
        {{"DCE", "m2409"}, "手"},
        {{"ZF", "SR409"}, "手"},
        {{"CFFEX", "IF2406"}, "手"},
        {{"SGE", "Au99.99"}, "手"},
        {{"GLOBEX", "ES"}, "手"},
        {{"SH", "204001"}, "股"},
        {{"XX", "X"}, "股"},
        {{"M39", "X"}, "股"},
        {{"M63", "X"}, "股"},
        {{"NYMEX", "TRANSFER"}, ""},
        {{"NYMEX", "CL2501"}, "手"},
        {{"NYMEX", "00700.HK"}, "股"},
        {{"NYMEX", "HSI.HKFE"}, "手"},
        {{"NYMEX", "A.HKFE.NYSE"}, "股"},
        {{"NYMEX", "AAPL.NASDAQ"}, "股"},
        {{"NYMEX", "X.AMEX"}, "股"},
        {{"HK", "00700"}, "股"},
        {{"HKFE", "HSI2406"}, "股"},
        {{"HK", "TRANSFER"}, ""},
    };
    for (const Case& c : cases) {
        place(c.instrument);
        EXPECT_EQ(getStockUnit(c.instrument.market, c.instrument.code), c.word) << describe(c.instrument, -1);
    }
}

TEST_F(TradeUnitTest, LotRoundingAppliesExceptForSomeKinds) {
    struct Case {
        Instrument instrument;
        bool rounded;
    };
    // Classifier 290 keeps the rounding although its neighbours 289 and 291 switch it off. On
    // NEEQ, execution type 2 or 4 or product "B" switches it off, but classifier 20000 restores it
    // even with type 4.
    const Case cases[] = {
        {{"SH", "600000"}, true},
        {{"SH", "X", {277}}, false},
        {{"SH", "X", {288}}, false},
        {{"SH", "X", {289}}, false},
        {{"SH", "X", {291}}, false},
        {{"SH", "X", {290}}, true},
        {{"BJ", "830000"}, false},
        {{"NEEQ", "N", {}, neeq(2)}, false},
        {{"NEEQ", "N", {}, neeq(4)}, false},
        {{"NEEQ", "N", {}, neeq(0, "", "B")}, false},
        {{"NEEQ", "N", {20000}, neeq(4)}, true},
        {{"NEEQ", "N"}, true},
    };
    for (const Case& c : cases) {
        place(c.instrument);
        // Name and last argument are the same for all cases, so a different answer can come only
        // from the instrument that was placed.
        EXPECT_EQ(useTradeMinUnit(c.instrument.market, c.instrument.code, "name", nullptr), c.rounded)
            << describe(c.instrument, -1);
    }
}

// Empty market and code, and a default record instead of null, must not change the result.
TEST_F(TradeUnitTest, IpoUnitIsAlways500) {
    EXPECT_EQ(getIpoMinUnit("SH", "730000", nullptr), 500);
    EXPECT_EQ(getIpoMinUnit("", "", std::make_shared<CInstrumentDetail>()), 500);
}

// The two lists as they are written down for the operations.
std::set<int> expand(std::initializer_list<std::pair<int, int>> ranges) {
    // Both ends of a range are included: {205, 208} adds four values and {4, 4} adds one. A
    // reversed pair adds nothing, and repeated values collapse in the set.
    std::set<int> values;
    for (const auto& range : ranges)
        for (int v = range.first; v <= range.second; ++v) values.insert(v);
    return values;
}

// An operation may be in neither list, such as -1 or 1154, and must then be refused by both
// predicates.
TEST(TradeOperationSideTest, BuyAndSellListsAreExactAndDisjoint) {
    const std::set<int> buys = expand({{0, 0}, {4, 4}, {5, 5}, {8, 8}, {9, 9}, {12, 12}, {13, 13}, {15, 15},
        {18, 18}, {20, 20}, {22, 22}, {26, 26}, {28, 28}, {31, 31}, {32, 32}, {35, 35}, {37, 37}, {38, 38},
        {40, 40}, {42, 42}, {44, 44}, {46, 46}, {48, 48}, {51, 51}, {55, 55}, {57, 57}, {59, 59}, {61, 61},
        {63, 63}, {65, 65}, {67, 67}, {200, 200}, {201, 201}, {205, 208}, {1004, 1004}, {1006, 1006},
        {1011, 1011}, {1013, 1013}, {1015, 1015}, {1017, 1017}, {1019, 1019}, {1022, 1022}, {1025, 1025},
        {1027, 1027}, {1029, 1029}, {1032, 1032}, {1037, 1037}, {1043, 1043}, {1045, 1045}, {1048, 1048},
        {1050, 1050}, {1052, 1052}, {1054, 1054}, {1056, 1056}, {1058, 1058}, {1063, 1063}, {1087, 1087},
        {1091, 1091}, {1098, 1098}, {1099, 1099}, {1101, 1103}, {1114, 1117}, {1126, 1126}, {1128, 1128},
        {1129, 1129}, {1132, 1132}, {1134, 1134}, {1135, 1135}, {1138, 1138}, {1140, 1140}, {1141, 1141},
        {1144, 1144}, {1145, 1145}, {1148, 1148}, {1150, 1150}, {1152, 1152}, {1158, 1158}, {1175, 1175},
        {1178, 1178}, {1183, 1183}, {2601, 2601}, {2602, 2602}});
    const std::set<int> sells = expand({{1, 3}, {6, 6}, {7, 7}, {10, 10}, {11, 11}, {14, 14}, {16, 16},
        {17, 17}, {19, 19}, {21, 21}, {23, 25}, {27, 27}, {29, 29}, {30, 30}, {33, 33}, {34, 34}, {36, 36},
        {39, 39}, {41, 41}, {43, 43}, {45, 45}, {47, 47}, {49, 49}, {50, 50}, {52, 54}, {56, 56}, {58, 58},
        {60, 60}, {62, 62}, {64, 64}, {66, 66}, {68, 74}, {202, 204}, {209, 209}, {210, 210}, {230, 230},
        {231, 231}, {1001, 1003}, {1005, 1005}, {1007, 1010}, {1012, 1012}, {1014, 1014}, {1016, 1016},
        {1018, 1018}, {1020, 1020}, {1021, 1021}, {1023, 1023}, {1024, 1024}, {1026, 1026}, {1028, 1028},
        {1030, 1030}, {1031, 1031}, {1033, 1036}, {1038, 1042}, {1044, 1044}, {1046, 1046}, {1047, 1047},
        {1049, 1049}, {1051, 1051}, {1053, 1053}, {1055, 1055}, {1057, 1057}, {1059, 1062}, {1064, 1086},
        {1088, 1090}, {1092, 1097}, {1100, 1100}, {1104, 1113}, {1118, 1125}, {1127, 1127}, {1130, 1130},
        {1131, 1131}, {1133, 1133}, {1136, 1136}, {1137, 1137}, {1139, 1139}, {1142, 1142}, {1143, 1143},
        {1146, 1146}, {1147, 1147}, {1149, 1149}, {1151, 1151}, {1153, 1153}, {1155, 1155}, {1157, 1157},
        {1165, 1165}, {1166, 1166}, {1168, 1168}, {1171, 1171}, {1172, 1172}});
    // Runs past both ends of the lists, whose highest entry is 2602, so a number wrongly accepted
    // in a gap or just outside is caught as well.
    for (int op = -10; op <= 3000; ++op) {
        const auto operation = static_cast<EOperationType>(op);
        EXPECT_EQ(isBuyOpt(operation), buys.count(op) == 1) << op;
        EXPECT_EQ(isSellOpt(operation), sells.count(op) == 1) << op;
        // Holds independently of the lists: a number entered in both by mistake would pass the two
        // checks above but fail here.
        EXPECT_FALSE(isBuyOpt(operation) && isSellOpt(operation)) << op;
    }
    // Ties the enum's names to the sides, since the loop works with plain numbers.
    EXPECT_TRUE(isBuyOpt(OPT_OPEN_LONG));
    EXPECT_FALSE(isSellOpt(OPT_OPEN_LONG));
    EXPECT_TRUE(isBuyOpt(OPT_BUY));
    EXPECT_TRUE(isSellOpt(OPT_SELL));
}

}  // namespace
}  // namespace kdservice
