/*
 * Checks the exact text, level and logger of the lines that LOGPRINT writes for deals, orders and
 * funds, and the text it returns for query replies. Records are filled with recognisable values,
 * the printing function runs while a capture listens on the standard logger, and the captured line
 * is compared as a whole or in part. Reply records are filled from their own field descriptions,
 * so a swapped field shows up in the text. The tests share the process locale and the optional-key
 * switch, which the fixture puts back after each test.
 */
#include "logprint/LogPrint.h"

#include "corerecs/AccountInfo.h"
#include "corerecs/CoreConstants.h"
#include "dealrecs/AccountFunds.h"
#include "dealrecs/OrderDetail.h"
#include "dealrecs/QueryReplies.h"
#include "termrecs/AbroadFutureReplies.h"

#include "utils/Log.h"
#include "utils/LogCapture.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cfloat>
#include <clocale>
#include <functional>
#include <string>

namespace kdservice {
namespace {

// Fills every field from its id, so that a line shows which field stands at each position:
// texts "s<id>", int and int64 <id>, doubles <id>.5, bools true.
template <class Record>
boost::shared_ptr<Record> numbered() {
    // Fields are reached through the record's own description, so a field added to a record is
    // filled without a change here. Field 4 of a text type becomes "s4", and of a double type 4.5.
    auto record = boost::make_shared<Record>();
    for (const FieldDes& field : record->getStructDes().m_fields) {
        switch (field.m_nType) {
            case FT_STRING: record->setData(field.m_nId, "s" + std::to_string(field.m_nId)); break;
            case FT_INT: record->setData(field.m_nId, field.m_nId); break;
            case FT_LONG: record->setData(field.m_nId, static_cast<int64_t>(field.m_nId)); break;
            // Adding a half tells a double from an integer in the line, and a half is exact in
            // binary, so no rounding disturbs the expected digits.
            case FT_DOUBLE: record->setData(field.m_nId, field.m_nId + 0.5); break;
            // A bool cannot carry its id, so the line shows just that it was set.
            case FT_BOOL: record->setData(field.m_nId, true); break;
            // A field of another type fails the test instead of silently keeping its default.
            default: ADD_FAILURE() << "no fixture value for field " << field.m_strName;
        }
    }
    return record;
}

// Counts matches that do not overlap, since the search resumes after the last match. The part must
// not be empty, or the search would never advance.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class LogPrintTest : public ::testing::Test {
protected:
    // log4cxx converts a line's bytes through the process locale; under "C" every non-ASCII byte
    // (the full-width commas of the order line) would reach the appender as '?'.
    void SetUp() override {
        // Called with a null pointer, setlocale only reports the current locale. The name is
        // copied because a later setlocale call may overwrite the buffer it returns.
        m_previousLocale = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "C.UTF-8");
    }
    void TearDown() override {
        // The switch is global to the process; left on, it would add the key to accounts in later
        // tests.
        g_useOptionalKey = false;
        std::setlocale(LC_ALL, m_previousLocale.c_str());
    }

    // The type code has two effects: it is the first part of the log key, and for FundPrint it
    // chooses the form of the line, as types 3 and 6 show below. The optional key is set here in
    // any case, so whether it appears depends on the switch alone.
    static boost::shared_ptr<CAccountInfo> account(int typeCode) {
        auto a = boost::make_shared<CAccountInfo>();
        a->m_nBrokerType = typeCode;
        a->m_nPlatformID = 11;
        a->m_strBrokerID = "B1";
        a->m_strAccountId = "A1";
        a->m_strOptionalKey = "K";
        return a;
    }

    // Each text and number differs from the others, so a value printed under the wrong label would
    // be noticed. The price is left to the caller because its formatting is tested separately.
    static boost::shared_ptr<CDealDetail> deal(double price) {
        auto d = boost::make_shared<CDealDetail>();
        d->m_strAccountID = "A1";
        d->m_strOrderSysID = "S1";
        d->m_strTradeID = "T1";
        d->m_strExchangeID = "SH";
        d->m_strInstrumentID = "600000";
        d->m_nVolume = 200;
        d->m_dPrice = price;
        d->m_strOrderRef = "R1";
        d->m_nTaskId = 7;
        return d;
    }

    // All amounts are equal, so the tests can count how many a line carries.
    static boost::shared_ptr<CAccountDetail> funds(double amount) {
        auto f = boost::make_shared<CAccountDetail>();
        for (const FieldDes& field : f->getStructDes().m_fields) f->setData(field.m_nId, amount);
        return f;
    }

    // The one line the action writes to the standard logger.
    static utils::CapturedLine onlyLine(const std::function<void()>& action) {
        // The capture lives as long as this function, so the line is returned by value. EXPECT_EQ
        // lets the function go on after a wrong count, hence the empty line returned when nothing
        // was written.
        utils::ScopedLogCapture capture(g_KDStdLogger);
        action();
        const auto lines = capture.lines();
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? utils::CapturedLine{"", 0, ""} : lines[0];
    }

    std::string m_previousLocale;
};

TEST_F(LogPrintTest, AccountLogKeyWithAndWithoutOptionalKey) {
    const auto a = account(2);
    auto v2 = boost::make_shared<CAccountInfoV2>();
    // Assigning through the base reference fills the inherited fields of the V2 record, so both
    // types have to give the same key.
    static_cast<CAccountInfo&>(*v2) = *a;

    EXPECT_EQ(LOGPRINT::accountLogKey(a), "2_11_B1_A1");
    EXPECT_EQ(LOGPRINT::accountLogKey(*a), "2_11_B1_A1");
    EXPECT_EQ(LOGPRINT::accountLogKey(v2), "2_11_B1_A1");
    // The switch is read at each call: the same account objects now give a longer key.
    g_useOptionalKey = true;
    EXPECT_EQ(LOGPRINT::accountLogKey(a), "2_11_B1_A1_K");
    EXPECT_EQ(LOGPRINT::accountLogKey(*a), "2_11_B1_A1_K");
    EXPECT_EQ(LOGPRINT::accountLogKey(v2), "2_11_B1_A1_K");

    // A missing account gives empty text, not a key made of bare underscores.
    EXPECT_EQ(LOGPRINT::accountLogKey(boost::shared_ptr<CAccountInfo>()), "");
    EXPECT_EQ(LOGPRINT::accountLogKey(boost::shared_ptr<CAccountInfoV2>()), "");
}

TEST_F(LogPrintTest, DealLineAtInfo) {
    // The text passed first is written in front, followed by a space and the opening brace.
    const auto line = onlyLine([] { LOGPRINT::BizLogPrint("deal", deal(10.5)); });
    EXPECT_EQ(line.logger, "KDStd");
    EXPECT_EQ(line.level, utils::LOG_INFO);
    EXPECT_EQ(line.text,
              "deal { accountID: A1, orderSysID: S1, bizNo:T1, exchangeType:SH, stockCode:600000, bizAmount:200, "
              "bizPrice:10.5, orderRef:R1, taskid:7 }");
}

TEST_F(LogPrintTest, PlainDoublePlaceholderKeepsOneDecimal) {
    struct Case {
        double price;
        const char* printed;
    };
    // A price is printed with as many digits as are needed to read it back, and whole numbers keep
    // ".0". 0.1 + 0.2 therefore shows all its 17 digits, and 1e16 switches to an exponent without
    // ".0". The comma ends each expected text, so "100.0," would not match "100.00,".
    const Case cases[] = {{100.0, "bizPrice:100.0,"}, {0.25, "bizPrice:0.25,"}, {-3.0, "bizPrice:-3.0,"},
                          {0.1 + 0.2, "bizPrice:0.30000000000000004,"}, {1e16, "bizPrice:1e+16,"},
                          {DBL_MAX, "bizPrice:1.7976931348623157e+308,"}};
    for (const auto& c : cases) {
        const auto line = onlyLine([&] { LOGPRINT::BizLogPrint("", deal(c.price)); });
        EXPECT_NE(line.text.find(c.printed), std::string::npos) << line.text;
    }
}

TEST_F(LogPrintTest, OrderLineWithFullWidthCommas) {
    // The traded price is not set, so the line shows the record's initial value, which prints as
    // 1.7976931348623157e+308. The status is cast from a plain number and is printed as that
    // number.
    auto o = boost::make_shared<COrderDetail>();
    o->m_strAccountID = "A1";
    o->m_strOrderSysID = "S1";
    o->m_strExchangeID = "SZ";
    o->m_strInstrumentID = "000001";
    o->m_nVolumeTotalOriginal = 300;
    o->m_dLimitPrice = 100;
    o->m_nVolumeTraded = 100;
    o->m_dCancelAmount = 0;
    o->m_eOrderStatus = static_cast<EEntrustStatus>(50);
    o->m_strOrderRef = "R2";
    o->m_nTaskId = 9;
    o->m_strCancelInfo = "none";
    const auto line = onlyLine([&] { LOGPRINT::OrderLogPrint("[order]", o); });
    EXPECT_EQ(line.level, utils::LOG_INFO);
    // The bytes EF BC 8C are the full-width comma in UTF-8. The literal is cut right after them
    // because a hex escape takes in every hex digit that follows, and "entrustPrice" begins with
    // one.
    EXPECT_EQ(line.text,
              "[order] { accountID: A1, orderSysID : S1, exchangeType : SZ, stockCode : 000001, entrustAmount : "
              "300\xEF\xBC\x8C"
              "entrustPrice : 100.0\xEF\xBC\x8C"
              "volumeTraded:100, tradedPrice:1.7976931348623157e+308, cancelAmount: 0.0,status : 50, orderRef : R2, "
              "taskid : 9 ,cancelInfo : none }");
}

TEST_F(LogPrintTest, StockFundsLineCarriesTwentyOneAmounts) {
    // Funds are printed with six fixed decimals, unlike the shortest form in the deal line, so
    // 0.25 becomes 0.250000. The doubled braces and the runs of spaces belong to the written text.
    const auto line = onlyLine([] { LOGPRINT::FundPrint("funds", funds(0.25), account(3)); });
    EXPECT_EQ(line.level, utils::LOG_INFO);
    EXPECT_EQ(line.text,
              "funds {{ accountID: 3_11_B1_A1, m_dBalance: 0.250000, m_dAvailable: 0.250000, m_dPreBalance: 0.250000, "
              "m_dPositionProfit: 0.250000,      m_dCloseProfit: 0.250000, m_dCommission: 0.250000, m_dDeposit: "
              "0.250000, m_dWithdraw: 0.250000, m_dPreCredit: 0.250000, m_dPreMortgage: 0.250000,      m_dMortgage: "
              "0.250000, m_dGoldValue: 0.250000, m_dGoldFrozen: 0.250000, m_dCurrMargin: 0.250000, "
              "m_dFrozenCommission: 0.250000, m_dCredit: 0.250000,      m_dAssetBalance: 0.250000, m_dFrozenMargin: "
              "0.250000 ,m_dInstrumentValue: 0.250000,m_dInstrumentValueRMB: 0.250000,m_dStockValue: 0.250000}}");
    EXPECT_EQ(occurrences(line.text, "0.250000"), 21u);
}

TEST_F(LogPrintTest, MarginFundsLineCarriesTwentyEightAmounts) {
    // Type 6 chooses the longer form, which adds amounts such as the hold margins and risk
    // degrees. It leaves out m_dInstrumentValueRMB and m_dStockValue, which the type 3 line
    // carries.
    const auto line = onlyLine([] { LOGPRINT::FundPrint("funds", funds(0.25), account(6)); });
    EXPECT_EQ(line.text,
              "funds {{ accountID: 6_11_B1_A1, m_dBalance: 0.250000, m_dAvailable: 0.250000, m_dPreBalance: 0.250000, "
              "m_dPositionProfit: 0.250000,  m_dCloseProfit: 0.250000, m_dCommission: 0.250000, m_dDeposit: 0.250000, "
              "m_dWithdraw: 0.250000, m_dPreCredit: 0.250000, m_dPreMortgage: 0.250000,  m_dMortgage: 0.250000, "
              "m_dGoldValue: 0.250000, m_dGoldFrozen: 0.250000, m_dCurrMargin: 0.250000, m_dFrozenCommission: "
              "0.250000, m_dCredit: 0.250000,  m_dAssetBalance: 0.250000, m_dFrozenMargin: 0.250000, "
              "m_dStaticHoldMargin:  0.250000, m_dRealHoldMargin:  0.250000, m_dPremiumNetExpense:  0.250000,  "
              "m_dRealUsedMargin:  0.250000, m_dShortOccupedMargin:  0.250000, m_dUsedMargin:  0.250000, "
              "m_dEnableMargin:  0.250000, m_dRiskDegree:  0.250000,  m_dRealRiskDegree:  0.250000,"
              "m_dInstrumentValue: 0.250000}}");
    EXPECT_EQ(occurrences(line.text, "0.250000"), 28u);
}

TEST_F(LogPrintTest, PrefixIsWrittenUnchanged) {
    // Holds placeholders of both the brace and the percent style. Were the prefix used as part of
    // a format string, they would be replaced or would fail.
    const std::string prefix = "{0} %s %d %% {{}}";
    EXPECT_EQ(onlyLine([&] { LOGPRINT::BizLogPrint(prefix, deal(1)); }).text.rfind(prefix + " { accountID", 0), 0u);
    EXPECT_EQ(onlyLine([&] { LOGPRINT::FundPrint(prefix, funds(1), account(2)); }).text.rfind(prefix + " {{ ", 0), 0u);
}

TEST_F(LogPrintTest, MissingRecordIsReportedNotWritten) {
    utils::ScopedLogCapture capture(g_KDStdLogger);
    // Each call lacks one record and has to write one error line instead of reading through the
    // null pointer. For funds a missing account and a missing funds record are tried separately,
    // since either one is enough.
    LOGPRINT::BizLogPrint("p ", nullptr);
    LOGPRINT::OrderLogPrint("p ", nullptr);
    LOGPRINT::FundPrint("p ", funds(1), nullptr);
    LOGPRINT::FundPrint("p ", nullptr, account(2));
    const auto lines = capture.lines();
    // The count has to be right before the lines are indexed, so this one is an ASSERT.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "p [BizLogPrint] no record to write");
    EXPECT_EQ(lines[1].text, "p [OrderLogPrint] no record to write");
    for (const auto& line : lines) EXPECT_EQ(line.level, utils::LOG_ERROR);
}

TEST_F(LogPrintTest, NothingIsWrittenWhenInfoIsOff) {
    utils::ScopedLogCapture capture(g_KDStdLogger);
    // Error lines would still pass at this level, so an empty capture also shows that valid
    // records raise no complaint.
    g_KDStdLogger->setLevel(log4cxx::Level::getWarn());
    LOGPRINT::BizLogPrint("", deal(1));
    LOGPRINT::OrderLogPrint("", boost::make_shared<COrderDetail>());
    LOGPRINT::FundPrint("", funds(1), account(6));
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(LogPrintTest, ReplyLinesPutEachFieldAtItsPlace) {
    using LOGPRINT::getLogString;
    struct Case {
        const char* record;
        std::string line;
        std::string expected;
    };
    // Shared by two cases below: StockSMTQueryPositionResp prints the same text and then appends
    // its fields 101 to 106. The cost price has six decimals where the other amounts have three,
    // and the two volumes are whole numbers.
    const std::string stockPosition =
        "exch: s1, acc: s2, code: s3, TAmt: 4.500,eAmt: 5.500, lastP: 6.500, costP: 7.500000, income: 8.500, "
        "mkValue: 9.500, costB: 10.500, prEVol: 11,  notVol: 12";
    // The HGT and Sgt deal replies have to print alike, so one expected text serves both; the
    // order text below is shared in the same way.
    const std::string connectBusiness =
        "sys: s1 s2_s3 biz: s4 bizvol: 5 prz: 6.5 bal: 7.5 ref: s8 remark: s9 bizdate: 10 biztime: 11 bs: s12 "
        "prop: s13 propname: s14 flag: s15 info: s16 posstr: s17 secu: s18";
    // Labels and spacing are compared to the letter. In "bsnames19" the label bsname is followed
    // directly by the value s19, with no colon or space between.
    const std::string connectOrder =
        "sys: s1 s2_s3 stat: s4 vol: 5 bizvol: 6 cancelvol: 7 prz: 8.5 bizprz: 9.5 date: 10 time: 11 entype: s12 "
        "ref: s13 prop: s14 propname: s15 flag: s16 info: s17 bs: s18 bsnames19 posstr: s20 secu: s21";
    // The number inside each value is the id of the field printed there, so the expected text can
    // be read as a map from label to field. The HGT position reply has a "secu" field with id 3
    // that the Sgt one lacks, so the code is s4 in the first and s3 in the second. A new reply
    // type needs a row here and one in the test of empty replies.
    const Case cases[] = {
        {"AbroadFutureQueryBusinessResp", getLogString(numbered<AbroadFutureQueryBusinessResp>()),
         "sys: s1 s2_s3 biz: s4 bizvol: 5 prz: 6.5 ref: s7 bs: 8 propint: 9 bizdate: 10 biztime: 11 secu: 12"},
        {"AbroadFutureQueryOrderResp", getLogString(numbered<AbroadFutureQueryOrderResp>()),
         "sys: s1 s2_s3 stat: s4 vol: 5 bizvol: 6 lprz: 7.5 sprz: 8.5 bizprz: 9.5 date: 10 time: 11 ref: s12 "
         "propInt: 13 info: s14 bs: 15 secu: 16"},
        {"AbroadFutureQueryPositionResp", getLogString(numbered<AbroadFutureQueryPositionResp>()),
         "accid: s1, inst: s2, openP: 3.500, currency: s4, lNum: 5, sNum: 6, tradeDate: 7, isYest: true, id: s9, "
         "mak: s10, lastP: 11.500, dirct: 12, strategyId: 13"},
        {"HGTQueryBusinessResp", getLogString(numbered<HGTQueryBusinessResp>()), connectBusiness},
        {"SgtQueryBusinessResp", getLogString(numbered<SgtQueryBusinessResp>()), connectBusiness},
        {"HGTQueryOrderResp", getLogString(numbered<HGTQueryOrderResp>()), connectOrder},
        {"SgtQueryOrderResp", getLogString(numbered<SgtQueryOrderResp>()), connectOrder},
        {"HGTQueryPositionResp", getLogString(numbered<HGTQueryPositionResp>()),
         "fAcc: s1, exch: s2, secu: s3, code: s4, mType: s5, TAmt: 6, eAmount: 7, costP: 8.500, costB: 9.500, "
         "lastP: 10.500, mkValue: 11.500, income: 12.500"},
        {"SgtQueryPositionResp", getLogString(numbered<SgtQueryPositionResp>()),
         "fAcc: s1, exch: s2, code: s3, mType: s4, TAmt: 5, eAmount: 6, costP: 7.500, costB: 8.500, lastP: 9.500, "
         "mkValue: 10.500, income: 11.500"},
        {"StockOptionQueryBusinessResp", getLogString(numbered<StockOptionQueryBusinessResp>()),
         "sys: s1 s2_s3 biz: s4 bizvol: 5 prz: 6.5 bal: 7.5 ref: s8 bizdate: 9 biztime: 10 entype: s11 "
         "entypename: s12 bs: s13 prop: s14 propname: s15 flag: s16 coverflag: s17 posstr: s18 secu: s19"},
        {"StockOptionQueryOrderResp", getLogString(numbered<StockOptionQueryOrderResp>()),
         "sys: s1 s2_s3 undlcode: s4 stat: s5 vol: 6 bizvol: 7 cancelvol: 8 prz: 9.5 bizprz: 10.5 date: 11 "
         "time: 12 entype: s13 entypename: s14 ref: s15 prop: s16 propname: s17 flag: s18 info: s19 bs: s20 "
         "coverflag: s21 posstr: s22 secu: s23"},
        {"StockOptionQueryPositionResp", getLogString(numbered<StockOptionQueryPositionResp>()),
         "contraAcc: s1, exch: s2, code: s3, sFlag: s4, TAmt: 5, eAmt: 6, lastP: 7.500, mkValue: 8.500, "
         "costB: 9.500, income: 10.500, margin: 11.500, excdate: s12, ucode: s13, coveredAmt: 14, cFlag: s15, "
         "excP: 16.500, mRatio: 17.500,  stklastP:18.500, mPerHand: 19.500, aPerHand: 20.500, sticHMargin: 21.500, "
         "realHMargin: 22.500, eExerciseAmt: 23, combAmt: 24"},
        {"StockQueryBusinessResp", getLogString(numbered<StockQueryBusinessResp>()),
         "sys: s1 s2_s3 biz: s4 bizvol: 5.5 prz: 6.5 bal: 7.5 ref: s8 remark: s9 bizdate: 10 biztime: 11 "
         "entype: s12 entypename: s13 bs: s14 prop: s15 propint: 16 flag: s17 info: s18 posstr: s19 secu: s20 "
         "orderid: s21 biztype: 22"},
        {"StockQueryOrderResp", getLogString(numbered<StockQueryOrderResp>()),
         "sys: s1 s2_s3 stat: s4 vol: 5.5 bizvol: 6.5 cancelvol: 7.5 prz: 8.5 bizprz: 9.5 date: 10 time: 11 "
         "entype: s12 entypename: s13 ref: s14 prop: s15 propInt: 16 propname s17 flag: s18 info: s19 bs: s20 "
         "posstr: s21 secu: s22"},
        {"StockQueryPositionResp", getLogString(numbered<StockQueryPositionResp>()), stockPosition},
        {"StockSMTQueryPositionResp", getLogString(numbered<StockSMTQueryPositionResp>()),
         stockPosition + ", fAcc: s101, cAmount: 102.500, hAmount: 103.500, inB: 104.500, avBuy: 105.500, "
                         "avInB: 106.500"},
        {"SwapQueryBusinessResp", getLogString(numbered<SwapQueryBusinessResp>()),
         "sys: s1 s2_s3 biz: s4 bizvol: 5.5 prz: 6.5 bal: 7.5 ref: s8 remark: s9 bizdate: 10 biztime: 11 bs: s12 "
         "propint: s13 flag: s14 info: s15 secu: s16 strategyId: 17 cref: s18"},
        {"SwapQueryOrderResp", getLogString(numbered<SwapQueryOrderResp>()),
         "sys: s1 s2_s3 stat: s4 vol: 5.5 bizvol: 6.5 cancelvol: 7.5 prz: 8.5 bizprz: 9.5 date: 10 time: 11 "
         "ref: s12 propInt: 13 flag: s14 info: s15 bs: s16 posstr: s17 strategyId: 18 cref: s19"},
        {"SwapQueryPositionResp", getLogString(numbered<SwapQueryPositionResp>()),
         "cuid:s1, fAcc: s2, exch: s3, code: s4, settledAmt: 5, iniAmt: 6, fAmt: 7, intraOpAmt: 8, intrcloseAmt: 9, "
         "orOpAmt: 10, orcloseAmt: 11, avbAmt: 12, cumAmt: 13, strategyId: 14, dirct: 15, preBuyAmt: 16, "
         "eBuyAmt: 17, avOpenP: 18.500"},
    };
    // The texts were already made while the table was built; the record name tells which row
    // failed.
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected) << c.record;
}

TEST_F(LogPrintTest, UnsetAmountIsInvalidOnlyWhereTheLineSaysSo) {
    // Starts from a fully numbered record and then changes single amounts, so the rest of the line
    // stays known. An ordinary 1500 is tried first and prints as 1500.000; DBL_MAX in the same
    // field then prints as "invalid".
    auto position = numbered<StockQueryPositionResp>();
    position->m_dTotalAmount = 1500;
    EXPECT_NE(LOGPRINT::getLogString(position).find("TAmt: 1500.000,eAmt: 5.500,"), std::string::npos);
    position->m_dTotalAmount = DBL_MAX;
    position->m_dEnableAmount = 1500;
    EXPECT_NE(LOGPRINT::getLogString(position).find("TAmt: invalid,eAmt: 1500.000,"), std::string::npos);
    // A fixed-precision position prints the marker as the number itself.
    position->m_dIncomeBalance = DBL_MAX;
    // The last price has no such word for an unset value, unlike the income set just above.
    position->m_dLastPrice = DBL_MAX;
    const std::string line = LOGPRINT::getLogString(position);
    EXPECT_NE(line.find("income: invalid,"), std::string::npos) << line;
    // Only the leading digits are compared; printed in full, the number has 309 digits before the
    // point.
    EXPECT_NE(line.find("lastP: 179769313486231570"), std::string::npos) << line;

    auto option = numbered<StockOptionQueryPositionResp>();
    option->m_dMargin = DBL_MAX;
    // Zero is a real amount and has to print as 0.000, not as "invalid".
    option->m_dExercisePrice = 0;
    const std::string optionLine = LOGPRINT::getLogString(option);
    EXPECT_NE(optionLine.find("margin: invalid,"), std::string::npos) << optionLine;
    EXPECT_NE(optionLine.find("excP: 0.000,"), std::string::npos) << optionLine;
}

TEST_F(LogPrintTest, EmptyReplyGivesEmptyText) {
    using LOGPRINT::getLogString;
    // The pointers are typed because the type selects the overload; together they cover the same
    // reply types as the table of filled records. The result for a missing reply is empty text,
    // with no labels left in it.
    const std::string lines[] = {
        getLogString(boost::shared_ptr<AbroadFutureQueryBusinessResp>()),
        getLogString(boost::shared_ptr<AbroadFutureQueryOrderResp>()),
        getLogString(boost::shared_ptr<AbroadFutureQueryPositionResp>()),
        getLogString(boost::shared_ptr<HGTQueryBusinessResp>()),
        getLogString(boost::shared_ptr<HGTQueryOrderResp>()),
        getLogString(boost::shared_ptr<HGTQueryPositionResp>()),
        getLogString(boost::shared_ptr<SgtQueryBusinessResp>()),
        getLogString(boost::shared_ptr<SgtQueryOrderResp>()),
        getLogString(boost::shared_ptr<SgtQueryPositionResp>()),
        getLogString(boost::shared_ptr<StockOptionQueryBusinessResp>()),
        getLogString(boost::shared_ptr<StockOptionQueryOrderResp>()),
        getLogString(boost::shared_ptr<StockOptionQueryPositionResp>()),
        getLogString(boost::shared_ptr<StockQueryBusinessResp>()),
        getLogString(boost::shared_ptr<StockQueryOrderResp>()),
        getLogString(boost::shared_ptr<StockQueryPositionResp>()),
        getLogString(boost::shared_ptr<StockSMTQueryPositionResp>()),
        getLogString(boost::shared_ptr<SwapQueryBusinessResp>()),
        getLogString(boost::shared_ptr<SwapQueryOrderResp>()),
        getLogString(boost::shared_ptr<SwapQueryPositionResp>()),
    };
    for (const auto& line : lines) EXPECT_EQ(line, "");
}

}  // namespace
}  // namespace kdservice
