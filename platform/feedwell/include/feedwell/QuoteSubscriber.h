#pragma once
// The data centre's view of the process's quote source (kolm::getQuoteSubscriber): the bars,
// trading days and instrument records the data centre answers with. Any thread.
#include "quoter/IQuoteSub.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace se {

class QuoteSubscriber {
public:
    explicit QuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> source) : m_source(std::move(source)) {}

    void queryData(const quoter::TSMetaInfo& meta, const quoter::TRegionInfo& region, quoter::QuoterRecords& out,
                   int dividendCode) {
        m_source->queryData(meta, region, out, dividendCode);
    }
    std::vector<int64_t> getTradingDates(const std::string& market) { return m_source->getTradingDates(market); }
    std::shared_ptr<kdservice::CInstrumentDetail> getInstrumentDetail(const std::string& market,
                                                                      const std::string& code) {
        return m_source->getInstrumentDetail(market, code);
    }

private:
    std::shared_ptr<quoter::IQuoteSub> m_source;  // never empty
};

}  // namespace se
