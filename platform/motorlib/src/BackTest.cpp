#include "motorlib/BackTest.h"

#include "motorlib/IFormula.h"
#include "utils/DateTime.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace se {
namespace {

// A bound of the tested range in epoch ms: the parameter's texts are dates ("YYYYMMDD") or dates
// and times ("YYYYMMDDhhmmss" as the engine writes them, or with a blank after the date). fallback
// for an empty or unreadable text, which leaves that side of the range open.
int64_t rangeBoundMs(const std::string& text, int64_t fallback) {
    std::string readable = text;
    if (readable.size() == 14 && readable[8] != ' ') readable.insert(8, 1, ' ');
    const int64_t ms = readable.empty() ? -1 : utils::timeToMilliseconds(readable);
    return ms == -1 ? fallback : ms;
}

}  // namespace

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
    const std::string open;
    const int64_t first = rangeBoundMs(m_pParam ? m_pParam->m_strStartTime : open, std::numeric_limits<int64_t>::min());
    const int64_t last = rangeBoundMs(m_pParam ? m_pParam->m_strEndTime : open, std::numeric_limits<int64_t>::max());
    const auto begin = std::lower_bound(barTimes.begin(), barTimes.end(), first);
    const auto end = std::upper_bound(barTimes.begin(), barTimes.end(), last);
    startBar = static_cast<int>(begin - barTimes.begin());
    // No bar inside (also a range whose end lies before its start) leaves endBar below startBar.
    endBar = end > begin ? static_cast<int>(end - barTimes.begin()) - 1 : startBar - 1;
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
