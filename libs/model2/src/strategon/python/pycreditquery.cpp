/*
 * Turns a script's credit queries into calls on its strategy. The volume query validates its two
 * parallel lists, converts them to vectors and sends them in one call; the single-instrument
 * overload wraps its values in lists and takes the same path.
 */
#include "python/pycreditquery.h"

#include "motorlib/DataRequest.h"
#include "python/owningstrategy.h"
#include "python/strategon.h"

#include <memory>
#include <vector>

namespace py = pybind11;

namespace se {
namespace {

constexpr int kScriptMessage = 23;
constexpr size_t kMostCodes = 199;  // codes per volume query

// Reports a refusal twice, as a host message and in the strategy's own output, so it needs a
// strategy that has already been resolved.
void refuse(Strategon& strategy, const std::string& message) {
    DataRequest::sendMessage(kScriptMessage, message);
    strategy.sendOutputInfo("query_credit_opvolume error:" + message, STD_DATA_ERROR);
}

}  // namespace

void queryCreditAccount(const std::string& accountId, const int64_t seq, py::object contextInfo) {
    if (const std::shared_ptr<Strategon> strategy = contextStrategy(contextInfo))
        strategy->queryCreditAccount(accountId, seq);
}

void queryCreditOpVolume(const std::string& accountId, const py::list& stockList, const int opType, const int prType,
                         const py::list& priceList, const int64_t seq, py::object contextInfo) {
    const std::shared_ptr<Strategon> strategy = contextStrategy(contextInfo);
    if (!strategy) return;
    // The loop below indexes priceList with positions of stockList, so equal lengths must be
    // settled first.
    if (priceList.size() != stockList.size())
        return refuse(*strategy, "query credit opvolume error, stocklist size not equal pricelist size");
    if (stockList.size() > kMostCodes) return refuse(*strategy, "query credit opvolume error, stocklist size need min 200");
    std::vector<std::string> codes;
    std::vector<double> prices;
    for (size_t i = 0; i < stockList.size(); ++i) {
        // An element of the wrong type throws here, before the query is sent, so no partial list
        // goes out.
        codes.push_back(stockList[i].cast<std::string>());
        prices.push_back(priceList[i].cast<double>());
    }
    strategy->queryCreditOpVolume(accountId, codes, opType, prType, prices, seq);
}

void queryCreditOpVolume(const std::string& accountId, const std::string& stockCode, const int opType,
                         const int prType, const double price, const int64_t seq, py::object contextInfo) {
    // Both lists have length 1, so neither refusal of the list form can occur.
    py::list codes, prices;
    codes.append(stockCode);
    prices.append(price);
    queryCreditOpVolume(accountId, codes, opType, prType, prices, seq, std::move(contextInfo));
}

}  // namespace se
