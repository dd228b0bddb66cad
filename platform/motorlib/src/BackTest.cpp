#include "motorlib/BackTest.h"

#include "motorlib/IFormula.h"

#include <atomic>

namespace se {

BackTest::BackTest(std::shared_ptr<BackTestParam> param) : m_pParam(std::move(param)) {}

BackTest::~BackTest() = default;

void BackTest::setFormula(const std::shared_ptr<IFormula>& formula) { m_formula = formula; }

void BackTest::setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> subscriber) {
    std::atomic_store(&m_pQuoteSubscriber, std::move(subscriber));
}

std::shared_ptr<quoter::IQuoteSub> BackTest::getQuoteSubscriber() const { return std::atomic_load(&m_pQuoteSubscriber); }

std::vector<std::shared_ptr<RPCGroupResult>> BackTest::getGroupResult() { return {}; }

std::shared_ptr<RPCGroupResult> BackTest::getGroupResult(int64_t) { return nullptr; }

void BackTest::calcBacktestIndex() {}

void BackTest::getBacktestIndexValue(std::map<std::string, std::vector<double>>&) {}

void BackTest::getBacktestStartEndBar(const std::vector<int64_t>& barTimes, int& startBar, int& endBar) {
    startBar = 0;
    endBar = static_cast<int>(barTimes.size()) - 1;
}

int BackTest::placeOrder(int, int, const std::string&, const std::string&, const std::string&, const std::string&) {
    return 0;
}

int BackTest::passOrder(int, int, const std::string&, const std::string&, int, double, double, const std::string&,
                        const std::string&, const std::string&, int64_t, const bson::BSONObj&) {
    return 0;
}

int BackTest::smartAlgoPassOrder(int, int, const std::string&, const std::string&, int, double, double,
                                 const std::string&, const std::string&, boost::shared_ptr<CSmartAlgoParam>,
                                 const bson::BSONObj&) {
    return 0;
}

}  // namespace se
