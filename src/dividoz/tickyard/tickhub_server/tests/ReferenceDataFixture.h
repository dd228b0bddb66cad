#pragma once
// For tests: the quote server of QuoteSubscriptionFixture with the data source's reference data
// replaced by a fake, and a quote source that also answers instruments, corporate actions and
// financial fields. Both record what they are asked.
#include "QuoteSubscriptionFixture.h"

#include "feedwell/ReferenceData.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tickhub_test {

// (market, code) of one question.
using Asked = std::pair<std::string, std::string>;

class ReferenceQuoteSource : public FakeQuoteSource {
public:
    // Set before the calls: the instruments the source knows ("code.market"), the actions it gives
    // every instrument and the financial fields by {table, column, market, code}.
    std::map<std::string, std::shared_ptr<kdservice::CInstrumentDetail>> m_instruments;
    std::vector<std::shared_ptr<quoter::DividendRecord>> m_dividends;
    std::map<std::vector<std::string>, kolm::FinanceSeries> m_financials;

    // The main contract of (market, code) is "main:" code "." market.
    std::string getMainContract(const std::string& market, const std::string& code) override;
    std::shared_ptr<kdservice::CInstrumentDetail> getInstrumentDetail(const std::string& market,
                                                                      const std::string& code) override;
    std::vector<std::shared_ptr<quoter::DividendRecord>> getDividendRecords(const quoter::TSMetaInfo& meta) override;
    void queryFinancialRecords(const std::string& table, const std::string& column, int flag, const std::string& market,
                               const std::string& code, kolm::FinanceSeries& out) override;

    std::vector<Asked> mainContractAsks();
    std::vector<quoter::TSMetaInfo> dividendAsks();

private:
    std::mutex m_askLock;
    std::vector<Asked> m_mainContractAsks;
    std::vector<quoter::TSMetaInfo> m_dividendAsks;
};

class FakeReferenceBackend : public kolm::ReferenceBackend {
public:
    // Set before the calls: instruments by "code.market", the ETF lists, the tables by {market,
    // code, table} and the field series by {table, column, market, code}.
    std::map<std::string, std::shared_ptr<kdservice::CInstrumentDetail>> m_instruments;
    kolm::ETFDetailList m_etfs;
    std::map<std::vector<std::string>, kolm::FinancialTable> m_tables;
    std::map<std::vector<std::string>, kolm::FinanceSeries> m_series;

    std::shared_ptr<kdservice::CInstrumentDetail> getInstrumentDetail(const std::string& market,
                                                                      const std::string& code) override;
    kolm::ETFDetailList getETFDetails() override { return m_etfs; }
    bool getFinancialTable(const se::FinancialDataParam& param, kolm::FinancialTable& table) override;
    void getFinanceSeries(const std::string& table, const std::string& column, const std::string& market,
                          const std::string& code, kolm::FinanceSeries& series) override;

    std::vector<Asked> instrumentAsks();
    std::vector<se::FinancialDataParam> tableAsks();

private:
    std::mutex m_askLock;
    std::vector<Asked> m_instrumentAsks;
    std::vector<se::FinancialDataParam> m_tableAsks;
};

class ReferenceDataFixture : public QuoteSubscriptionFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // {"result": <the reply's result>} of a call that must succeed.
    bson::BSONObj resultOf(const std::string& method, const bson::BSONObj& params);

    const std::shared_ptr<ReferenceQuoteSource> m_quotes = std::make_shared<ReferenceQuoteSource>();
    const std::shared_ptr<FakeReferenceBackend> m_reference = std::make_shared<FakeReferenceBackend>();
};

}  // namespace tickhub_test
