#pragma once
// The order functions over one account of the data centre (AccountStatusFixture): a plain host
// primitive (its clock is the system's clock source, which the tests set), a recording task
// centre with exchange checking off, the classifier table below and a UTF-8 character type. Makes the parameters, orders
// and tasks the order functions take and files the account's positions.
#include "AccountStatusFixture.h"
#include "RecordingTaskCenter.h"

#include "commontradefunc/CommonTradeFunc.h"
#include "taskimp/TaskImp.h"

#include "dealrecs/Positions.h"

#include <boost/asio/io_service.hpp>
#include <boost/asio/strand.hpp>
#include <boost/make_shared.hpp>

#include <clocale>
#include <string>

namespace kdservice {

// 600000 an A share of type 100003, 510050 a fund (100004), 010107 a bond (100016), 204001 a
// repurchase (126), 830799 a Beijing share whose unit its instrument's minimum gives; cu2603 and
// m2605 futures without a type.
inline const char* const kOrderFunctionClassifier =
    "market SH 0\nmarket SZ 1\nmarket SF 3\nmarket DF 4\nmarket SHO 7\nmarket HGT 8\nmarket HK 9\nmarket SZO 67\n"
    "market BJ 70\nstock 10006 BJ 83####\n"
    "stock 100003 SH 600###\nstock 100004 SH 51####\nstock 100016 SH 01####\nstock 126 SH 204###\n"
    "stock 100013 SZ 16####\nstock 100024 SZ 15####\nstock 100017 SZ 1318##\nstock 142 SZ 1230##\n"
    "stock 100013 HGT 0####\nstock 100004 SHO 51####\n";

class OrderFunctionFixture : public AccountStatusFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AccountStatusFixture::SetUp());
        // The lines compared hold Chinese text, which the logger writes as UTF-8 only under a
        // UTF-8 character type (as the programs set it when they start logging).
        std::setlocale(LC_CTYPE, "C.UTF-8");
        setClassifierTable(kOrderFunctionClassifier);
        TraderCenter::instance()->setPrimitive(boost::make_shared<IPrimitive>());
        TraderCenter::instance()->setTaskCenter(m_taskCenter);
    }
    void TearDown() override {
        TraderCenter::instance()->setPrimitive(nullptr);
        utils::CSingletonT<StockTypeCenter>::instance()->load("../config/stocktypes.txt");
        AccountStatusFixture::TearDown();
    }

    // A parameter of the fixture's account.
    boost::shared_ptr<CCodeOrderParam> param(const std::string& market, const std::string& code, int operation,
                                             int64_t volume = 100, int priceType = 11) {
        auto result = boost::make_shared<CCodeOrderParam>();
        result->m_accountInfo = m_account;
        result->m_strMarket = market;
        result->m_strCode = code;
        result->m_eOperationType = EOperationType(operation);
        result->m_nVolume = volume;
        result->m_ePriceType = EPriceType(priceType);
        return result;
    }
    boost::shared_ptr<COrderInfo> order(double price, int volume) {
        auto result = boost::make_shared<COrderInfo>();
        result->m_accountInfo = m_account;
        result->m_strMarket = "SH";
        result->m_strCode = "600000";
        result->m_dPrice = price;
        result->m_nVolume = volume;
        return result;
    }
    // A task (never run) whose log tag the order functions' lines carry.
    boost::shared_ptr<TaskImp> task() {
        auto detail = boost::make_shared<CTaskDetail>();
        detail->m_nTaskId = 7;
        detail->m_nGroupId = 3;
        return boost::make_shared<TaskImp>(m_strand, detail);
    }
    // An instrument of the instrument centre with its order volume bounds and tick.
    void putInstrument(const std::string& market, const std::string& code, int minimum, int maximum,
                       int sellMinimum = 0, double tick = 0.01) {
        auto instrument = std::make_shared<CInstrumentDetail>();
        instrument->ExchangeID = market;
        instrument->InstrumentID = code;
        instrument->MinLimitOrderVolume = minimum;
        instrument->MinLimitSellOrderVolume = sellMinimum;
        instrument->MaxLimitOrderVolume = maximum;
        instrument->m_dPriceTick = tick;
        instruments().put(market, code, instrument);
    }
    // The account's position of the instrument on the side ('0' long, '1' short) as the host files
    // it: closable volume and, of it, the part opened today.
    void putPosition(const std::string& market, const std::string& code, int side, int64_t closable,
                     int64_t closableToday = 0) {
        auto position = boost::make_shared<CPosition>();
        position->m_nMarketType = utils::CSingletonT<StockTypeCenter>::instance()->getMarketEnumFromString(market);
        position->m_strCode = code;
        position->m_strAccountKey = m_account->getKey();
        position->m_nSide = side;
        position->m_nVolume = closable;
        position->m_nCanUseVolume = closable;
        position->m_nCanUseTodayVolume = closableToday;
        m_data->putData(position);
    }

    boost::asio::io_service m_loop;
    boost::shared_ptr<boost::asio::io_service::strand> m_strand =
        boost::make_shared<boost::asio::io_service::strand>(m_loop);
    boost::shared_ptr<RecordingTaskCenter> m_taskCenter = boost::make_shared<RecordingTaskCenter>();
};

}  // namespace kdservice
