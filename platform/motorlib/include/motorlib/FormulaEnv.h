#pragma once
// Process-wide settings and services that the host hands to the strategy engine. The host fills
// them before it creates strategies; the engine only reads them.
#include "motorlib/AlgorithmsParamNode.h"
#include "motorlib/ProductHelper.h"
#include "motorlib/TradeCommander.h"
#include "quoter/QuoterAllData.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace se {

struct FormulaEnv {
    // Default formula arguments (name to text value) for every strategy run that does not give
    // them itself.
    static std::map<std::string, std::string> s_defaultFormulaArgs;

    // The host's order channel; empty while the host has none.
    static std::shared_ptr<TradeCommander> s_tradeCommander;

    // The host's product data service; empty while the host has none.
    static std::shared_ptr<ProductHelper> s_productHelper;

    // The host's whole-market quote pushes: s_subscribeWholeQuote subscribes the pushes of one
    // market and returns the host's id of the subscription; the host then calls the callback, on a
    // thread of its own, with a batch of records and the code of record i at index i of the codes
    // (the first list is the host's own and carries nothing the engine reads).
    // s_unsubscribeWholeQuote ends such a subscription; no callback of it runs after it returned.
    // Either may be empty while the host offers no pushes.
    using WholeQuoteCallback =
        boost::function<void(const std::vector<std::string>&, const std::vector<std::string>& codes,
                             const std::vector<std::shared_ptr<quoter::QuoterAllData>>& records)>;
    static boost::function<int64_t(const std::string& market, const WholeQuoteCallback& callback)> s_subscribeWholeQuote;
    static boost::function<bool(int64_t id)> s_unsubscribeWholeQuote;

    // The host's trading sessions of a market: fills the map with each session of one trading day,
    // open offset to close offset in ms from the trading day's local midnight (a night session of
    // the evening before is negative). Empty while the host offers none.
    static boost::function<void(const std::string& market, std::map<int64_t, int64_t>& sessions)> s_fGetOpenCloseList;

    // The host's general files: s_requestGeneralFileFunc asks for the file that the request text
    // names and returns at once; the host later calls the reply, on a thread of its own, with the
    // file's text and status 0, or with a negative status and an error text (either pointer may be
    // empty). The host may copy the reply and release its copies on any thread. Empty while the
    // host offers no files.
    using GeneralFileReply = boost::function<void(const boost::shared_ptr<std::string>& data, int status,
                                                  const boost::shared_ptr<std::string>& error)>;
    static boost::function<void(const std::string& request, const GeneralFileReply& reply)> s_requestGeneralFileFunc;

    // When on, the stock-list loaders give each file a new, unique name before they read it, so
    // that a file another program leaves is consumed once. Off unless the host turns it on; read
    // at each load.
    static bool s_bRenameStkFile;

    // The host's key store for scripts: saves a value under a key, or reads it back, and reports
    // the host's result code and message. Empty while the host keeps no keys.
    static boost::function<void(const std::string& key, const std::string& value, int& code, std::string& message)>
        s_fSavePythonParam;
    static boost::function<void(const std::string& key, std::string& value, int& code, std::string& message)>
        s_fGetPythonParam;

    // The parameters of the host's smart-algorithm order types named, by (algorithm, variant).
    // Empty while the host offers none.
    using SmartAlgoParams =
        std::map<std::pair<std::string, std::string>, std::vector<boost::shared_ptr<kdservice::CAlgorithmsParamNode>>>;
    static boost::function<void(const std::vector<std::string>& algorithms, SmartAlgoParams& parameters)>
        s_fGetSmartAlgoParam;
};

}  // namespace se
