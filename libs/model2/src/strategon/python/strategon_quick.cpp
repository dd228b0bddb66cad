// Immediate order sends: the record is built in the script's call and sent on "python_trade_thread".
#include "engineloops.h"
#include "enginelog.h"
#include "python/strategon.h"
#include "utils/Log.h"

#include <boost/asio/post.hpp>
#include <boost/thread/locks.hpp>

namespace se {

// The log texts of one kind of immediate send; "func" values name the operation that writes them.
struct QuickSendTexts {
    // The two func texts fill the first placeholder because the shared helpers serve three order
    // kinds; the line number logged next to them is the helper's own.
    const char* prepareFunc;
    const char* notLastBar;
    const char* prepared;
    const char* sendFunc;
    // Takes func, line and a pointer printed as 0. Used for an empty record and, with smart
    // orders, for empty smart parameters too.
    const char* nullGuard;
    const char* stopped;
    // Takes the account first and the strategy name second; written only when sendToHost returns
    // true.
    const char* sent;
    const char* reported;
};

namespace {

// These texts reach the logger through fmt::runtime, so the compiler does not check them. The
// placeholders must match the arguments at the log calls in number and order; one placeholder too
// many is an error only when the line is written.
const QuickSendTexts kPassorderTexts = {
    "se::Strategon::setQuickPassorderArguments",
    "passorder cp, func:{}, line:{}, not lastbar, barpos:{}, total:{}",
    "[setQuickPassorderArguments] set args success orderKey={},barpos={},requestId={}",
    "se::Strategon::doPassorderQuick",
    "passorder cp, func:{}, line:{}, ptr:{}",
    "Strategon::doPassorderQuick skip, formula has been unrequested, requestID:{}",
    ">>> [PYTHON PASSORDER] [passORDER] [ACCT|{}] trade passorder end: [{}]",
    "Send Trading Record, passorder quick, requestId = {}"};

const QuickSendTexts kAlgoPassorderTexts = {
    "se::Strategon::setQuickAlgoPassorderArguments",
    "algopassorder cp, func:{}, line:{}, not lastbar, barpos:{}, total:{}",
    "[setQuickAlgoPassorderArguments] set args success orderKey={},barpos={},requestId={}",
    "se::Strategon::doAlgoPassorderQuick",
    "algo passorder cp, func:{}, line:{}, ptr:{}",
    "Strategon::doAlgoPassorderQuick skip, formula has been unrequested, requestID:{}",
    ">>> [PYTHON ALGO PASSORDER] [passORDER] [ACCT|{}] trade algo passorder end: [{}]",
    "Send Trading Record, algo passorder quick, requestId = {}"};

const QuickSendTexts kSmartPassorderTexts = {
    "se::Strategon::setQuickSmartAlgoPassorderArguments",
    "smart passorder cp, func:{}, line:{}, not lastbar, barpos:{}, total:{}",
    "[setQuickSmartPassorderArguments] set args success orderKey={},barpos={},requestId={}",
    "se::Strategon::doSmartPassorderQuick",
    "smart passorder cp, func:{}, line:{}, ptr:{}",
    "Strategon::doSmartPassorderQuick skip, formula has been unrequested, requestID:{}",
    ">>> [PYTHON SMART PASSORDER] [smartpassORDER] [ACCT|{}] trade smartpassorder end: [{}]",
    "Send Trading Record, smartalgopassorder quick, requestId = {}"};

}  // namespace

// Common first half of the three setQuick methods, run within the script's call. An empty pointer
// means that the order is skipped and nothing may be posted.
std::shared_ptr<PassorderArguments> Strategon::prepareQuickRecord(
    const QuickSendTexts& texts, const std::string& key, int opType, int orderType, const std::string& accountText,
    const std::string& orderCode, int prType, double modelPrice, double modelVolume, const std::string& strategyName,
    bool checkLastBar, OrderAccount& account) {
    // The bar counts only if the caller asks for it: with checkLastBar false an order goes out
    // from any bar, with true only while last_bar is set.
    if (checkLastBar && !m_contextInfo.last_bar) {
        KD_LOG_INFO(engineLogger(), fmt::runtime(texts.notLastBar), texts.prepareFunc, __LINE__,
                    m_contextInfo.current_bar.get(), m_contextInfo.bar_timetags.size());
        return {};
    }
    // Split before anything is reported: a text that cannot be split leaves no trace of an order.
    account = splitOrderAccount(accountText);
    KD_LOG_INFO(engineLogger(), fmt::runtime(texts.prepared), key, m_contextInfo.current_bar.get(), m_strRequestId);
    // A new record for each call, where the queueing functions reuse the one under the key. The
    // trade thread reads it later, so a shared record could change under a send still waiting. The
    // key serves only the log line here.
    auto record = std::make_shared<PassorderArguments>();
    // This stamps the time of the script's call, not that of the later send.
    fillRecord(*record, opType, orderType, account.account, orderCode, prType, modelPrice, modelVolume, strategyName);
    record->extraParam = orderExtraFields(m_strRequestId, account);
    return record;
}

// Builds the record now and leaves the sending to doPassorderQuick on the trade loop. post does
// not run the handler inside the call, so the script does not wait for the host.
void Strategon::setQuickPassorderArguments(const std::string& key, int opType, int orderType,
                                           const std::string& accountText, const std::string& orderCode, int prType,
                                           double modelPrice, double modelVolume, int64_t extraId,
                                           const std::string& strategyName, bool checkLastBar) {
    OrderAccount account;
    std::shared_ptr<PassorderArguments> record =
        prepareQuickRecord(kPassorderTexts, key, opType, orderType, accountText, orderCode, prType, modelPrice,
                           modelVolume, strategyName, checkLastBar, account);
    if (!record) return;
    // The remaining fields must be set before the post, since from then on the other thread may
    // read the record without a lock.
    record->sentFlag = 0;
    record->extraId = extraId;
    // The captured shared pointer keeps the strategy alive until the handler has run.
    // shared_from_this needs a strategy that is already owned by a shared_ptr.
    boost::asio::post(g_tradeLoop, [self = shared_from_this(), record] { self->doPassorderQuick(record); });
}

void Strategon::setQuickAlgoPassorderArguments(const std::string& key, int opType, int orderType,
                                               const std::string& accountText, const std::string& orderCode,
                                               int prType, double modelPrice, double modelVolume,
                                               const std::string& strategyName, const std::string& algoParam,
                                               bool checkLastBar) {
    OrderAccount account;
    std::shared_ptr<PassorderArguments> record =
        prepareQuickRecord(kAlgoPassorderTexts, key, opType, orderType, accountText, orderCode, prType, modelPrice,
                           modelVolume, strategyName, checkLastBar, account);
    if (!record) return;
    record->sentFlag = 0;
    record->extraId = -1;
    // algoParam is captured by value: the reference belongs to the script's call, which may have
    // returned before the handler runs.
    boost::asio::post(g_tradeLoop,
                      [self = shared_from_this(), record, algoParam] { self->doAlgoPassorderQuick(record, algoParam); });
}

void Strategon::setQuickSmartAlgoPassorderArguments(const std::string& key, int opType, int orderType,
                                                    const std::string& accountText, const std::string& orderCode,
                                                    int prType, double modelPrice, double modelVolume,
                                                    const std::string& strategyName, bool checkLastBar,
                                                    boost::shared_ptr<CSmartAlgoParam> smartParam) {
    OrderAccount account;
    std::shared_ptr<PassorderArguments> record =
        prepareQuickRecord(kSmartPassorderTexts, key, opType, orderType, accountText, orderCode, prType, modelPrice,
                           modelVolume, strategyName, checkLastBar, account);
    if (!record) return;
    // No extra id is set, because the smart call to the commander has no argument for one. An
    // empty smartParam is still posted and is stopped in doSmartPassorderQuick.
    boost::asio::post(g_tradeLoop, [self = shared_from_this(), record, smartParam] {
        self->doSmartPassorderQuick(record, smartParam);
    });
}

// Common second half of the three immediate sends, run on the trade loop: check, send, store,
// report. The order kinds differ only in the log texts and in the send callable, which receives
// the commander and the order code.
template <class Send>
void Strategon::sendQuick(const QuickSendTexts& texts, const std::shared_ptr<PassorderArguments>& record, Send send) {
    if (!record) {
        KD_LOG_INFO(engineLogger(), fmt::runtime(texts.nullGuard), texts.sendFunc, __LINE__, 0);
        return;
    }
    // Tested when the handler runs, not when it was posted: an order posted before the stop but
    // reached after it is dropped, and is neither stored nor reported.
    if (m_bStopped) {
        KD_LOG_INFO(engineLogger(), fmt::runtime(texts.stopped), m_strRequestId);
        return;
    }
    // The return value decides only about this log line. The record is stored and reported in
    // either case.
    if (sendToHost(*record, send))
        KD_LOG_INFO(engineLogger(), fmt::runtime(texts.sent), record->accountID, record->strategyName);
    // Holds just the new record, so that the report does not repeat the earlier ones in
    // m_vecTradingRecords.
    const TradingRecords batch{record};
    {
        // The exclusive lock covers the append alone and is released before reporting, so readers
        // of the list do not wait for the report.
        boost::unique_lock<boost::shared_mutex> lock(m_tradingRecordsLock);
        m_vecTradingRecords.push_back(record);
    }
    reportTradingRecords(batch);
    KD_LOG_INFO(engineLogger(), fmt::runtime(texts.reported), m_strRequestId);
}

void Strategon::doPassorderQuick(std::shared_ptr<PassorderArguments> record) {
    // The order code sent is the lambda's argument, handed in through sendToHost, and not the
    // orderCode of the record.
    sendQuick(kPassorderTexts, record, [&record](TradeCommander& commander, const std::string& code) {
        const PassorderArguments& r = *record;
        commander.passOrder(r.opType, r.orderType, r.accountID, code, r.prType, r.modelPrice, r.modelVolume,
                            "passorder", r.strategyName, std::string(), r.extraId, r.extraParam);
    });
}

// Same path as doPassorderQuick, but the algorithm text takes the place of the empty string and
// the operation name differs.
void Strategon::doAlgoPassorderQuick(std::shared_ptr<PassorderArguments> record, const std::string& algoParam) {
    sendQuick(kAlgoPassorderTexts, record, [&record, &algoParam](TradeCommander& commander, const std::string& code) {
        const PassorderArguments& r = *record;
        commander.passOrder(r.opType, r.orderType, r.accountID, code, r.prType, r.modelPrice, r.modelVolume,
                            "algo_passorder", r.strategyName, algoParam, r.extraId, r.extraParam);
    });
}

void Strategon::doSmartPassorderQuick(std::shared_ptr<PassorderArguments> record,
                                      boost::shared_ptr<CSmartAlgoParam> smartParam) {
    // sendQuick guards only the record, so the parameters are checked here. Without them nothing
    // is sent, stored or reported.
    if (!smartParam) {
        KD_LOG_INFO(engineLogger(), fmt::runtime(kSmartPassorderTexts.nullGuard), kSmartPassorderTexts.sendFunc,
                    __LINE__, 0);
        return;
    }
    sendQuick(kSmartPassorderTexts, record, [&record, &smartParam](TradeCommander& commander, const std::string& code) {
        const PassorderArguments& r = *record;
        commander.smartAlgoPassOrder(r.opType, r.orderType, r.accountID, code, r.prType, r.modelPrice, r.modelVolume,
                                     "SMARTALGOPYPASSORDER", r.strategyName, smartParam, r.extraParam);
    });
}

}  // namespace se
