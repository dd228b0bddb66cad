/*
 * Serves reference data from maps that a test fills beforehand, in place of the real quote source
 * and data backend. The lookups share findOr, which turns an unknown key into an empty value,
 * while getFinancialTable reports a miss by returning false. Several questions are also logged
 * under m_askLock and read back as copies. The fixture puts both fakes in place after the base
 * fixture is up and withdraws the backend after the base is down.
 */
#include "ReferenceDataFixture.h"

namespace tickhub_test {
namespace {

// Returns a copy of the stored value, or a default one on a miss: a null pointer for instruments,
// an empty series for financial fields. Unlike operator[], it adds no entry to the map.
template <class Map>
typename Map::mapped_type findOr(const Map& map, const typename Map::key_type& key) {
    const auto found = map.find(key);
    return found == map.end() ? typename Map::mapped_type() : found->second;
}

}  // namespace

// The answer is computed, so no setup is needed: market "SH" and code "600000" give
// "main:600000.SH".
std::string ReferenceQuoteSource::getMainContract(const std::string& market, const std::string& code) {
    std::lock_guard<std::mutex> lock(m_askLock);
    m_mainContractAsks.emplace_back(market, code);
    return "main:" + code + "." + market;
}

std::shared_ptr<kdservice::CInstrumentDetail> ReferenceQuoteSource::getInstrumentDetail(const std::string& market,
                                                                                         const std::string& code) {
    return findOr(m_instruments, code + "." + market);
}

// Gives the same list whatever instrument meta names; only the log tells the questions apart.
std::vector<std::shared_ptr<quoter::DividendRecord>> ReferenceQuoteSource::getDividendRecords(
    const quoter::TSMetaInfo& meta) {
    std::lock_guard<std::mutex> lock(m_askLock);
    m_dividendAsks.push_back(meta);
    return m_dividends;
}

void ReferenceQuoteSource::queryFinancialRecords(const std::string& table, const std::string& column, int,
                                                 const std::string& market, const std::string& code,
                                                 kolm::FinanceSeries& out) {
    // Adds to out instead of replacing it, so entries already there stay. The flag argument has no
    // influence on the result.
    const kolm::FinanceSeries series = findOr(m_financials, {table, column, market, code});
    out.insert(series.begin(), series.end());
}

std::vector<Asked> ReferenceQuoteSource::mainContractAsks() {
    std::lock_guard<std::mutex> lock(m_askLock);
    return m_mainContractAsks;
}

std::vector<quoter::TSMetaInfo> ReferenceQuoteSource::dividendAsks() {
    std::lock_guard<std::mutex> lock(m_askLock);
    return m_dividendAsks;
}

std::shared_ptr<kdservice::CInstrumentDetail> FakeReferenceBackend::getInstrumentDetail(const std::string& market,
                                                                                        const std::string& code) {
    {
        // The lock covers only the log. The instrument map is read without it, which holds as long
        // as no test changes the map during calls.
        std::lock_guard<std::mutex> lock(m_askLock);
        m_instrumentAsks.emplace_back(market, code);
    }
    return findOr(m_instruments, code + "." + market);
}

bool FakeReferenceBackend::getFinancialTable(const se::FinancialDataParam& param, kolm::FinancialTable& table) {
    {
        std::lock_guard<std::mutex> lock(m_askLock);
        m_tableAsks.push_back(param);
    }
    // The key order here is market, code, table, while the series maps start with table and
    // column. On a miss the question is already logged and table is left as it was.
    const auto found = m_tables.find({param.market, param.code, param.tableName});
    if (found == m_tables.end()) return false;
    table = found->second;
    return true;
}

void FakeReferenceBackend::getFinanceSeries(const std::string& table, const std::string& column,
                                            const std::string& market, const std::string& code,
                                            kolm::FinanceSeries& series) {
    const kolm::FinanceSeries found = findOr(m_series, {table, column, market, code});
    series.insert(found.begin(), found.end());
}

std::vector<Asked> FakeReferenceBackend::instrumentAsks() {
    std::lock_guard<std::mutex> lock(m_askLock);
    return m_instrumentAsks;
}

std::vector<se::FinancialDataParam> FakeReferenceBackend::tableAsks() {
    std::lock_guard<std::mutex> lock(m_askLock);
    return m_tableAsks;
}

void ReferenceDataFixture::SetUp() {
    // Leaves SetUp if the base failed fatally, so server() is not used half set up.
    ASSERT_NO_FATAL_FAILURE(QuoteSubscriptionFixture::SetUp());
    kolm::installReferenceBackend(m_reference);
    server().setQuoteSubscriber(m_quotes);
}

void ReferenceDataFixture::TearDown() {
    // The base goes down first, while the fake backend is still installed; the installation is
    // then undone so it does not reach the next test.
    QuoteSubscriptionFixture::TearDown();
    kolm::installReferenceBackend(nullptr);
}

bson::BSONObj ReferenceDataFixture::resultOf(const std::string& method, const bson::BSONObj& params) {
    const bson::BSONObj reply = call(method, params);
    // An EXPECT does not stop the function: after a failed call the test goes on with whatever
    // result the reply held, or with an empty document if it held none.
    EXPECT_EQ(reply["status"].numberInt(), 0) << reply.jsonString();
    bson::BSONObjBuilder result;
    if (reply["params"].isABSONObj() && reply["params"].Obj().hasField("result"))
        result.append(reply["params"].Obj()["result"]);
    return result.obj();
}

}  // namespace tickhub_test
