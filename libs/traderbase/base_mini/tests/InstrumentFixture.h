#pragma once
// Test fixture of the classification rules: a host instrument centre that holds records set by
// the test and counts its lookups, and the classifier table set from text.
#include "tbfunc/TraderCenter.h"

#include "utils/Singleton.h"
#include "utils/StockTypeCenter.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace kdservice {

class FakeInstrumentCenter final : public IInstrumentCenter {
public:
    void reserved0() override {}
    std::shared_ptr<CInstrumentDetail> getInstrument(const std::string& market, const std::string& code) override {
        ++m_nLookups;
        const auto found = m_records.find({market, code});
        return found == m_records.end() ? nullptr : found->second;
    }
    bool isInstrumentOfKindA(const std::string& market, const std::string& code) override {
        return m_kindA.count({market, code}) > 0;
    }
    bool isInstrumentOfKindB(const std::string& market, const std::string& code) override {
        return m_kindB.count({market, code}) > 0;
    }

    void put(const std::string& market, const std::string& code, std::shared_ptr<CInstrumentDetail> record) {
        m_records[{market, code}] = std::move(record);
    }
    void clear() { m_records.clear(); }

    int m_nLookups = 0;
    // The instruments the host counts as of its kind A / kind B.
    std::set<std::pair<std::string, std::string>> m_kindA;
    std::set<std::pair<std::string, std::string>> m_kindB;

private:
    std::map<std::pair<std::string, std::string>, std::shared_ptr<CInstrumentDetail>> m_records;
};

// Wires a FakeInstrumentCenter into the process-wide locator for the test and unwires it after.
class InstrumentFixture : public ::testing::Test {
protected:
    void SetUp() override { TraderCenter::instance()->setInstCenter(m_instruments); }
    void TearDown() override { TraderCenter::instance()->setInstCenter(nullptr); }

    // Replaces the classifier's table; the test fails on a table the classifier refuses.
    static void setClassifierTable(const std::string& text) {
        const utils::KDError error = utils::CSingletonT<StockTypeCenter>::instance()->parse(text);
        ASSERT_TRUE(error.isSuccess()) << error.errorMsg();
    }

    FakeInstrumentCenter& instruments() { return *m_instruments; }

private:
    boost::shared_ptr<FakeInstrumentCenter> m_instruments = boost::make_shared<FakeInstrumentCenter>();
};

}  // namespace kdservice
