// Queueing the orders of the module functions on the strategy for the next bar run.
#include "enginelog.h"
#include "python/strategon.h"
#include "utils/DateTime.h"
#include "utils/Log.h"

#include <stdexcept>

namespace se {

// The clock gives seconds with a fraction; the cast cuts off what is below a millisecond, so
// 1.2345 s becomes 1234.
int64_t Strategon::nowMilliseconds() { return static_cast<int64_t>(utils::getTime() * 1000.0); }

// Sets the fields that the order kinds share. extraId, extraParam and sentFlag are left alone, so
// a caller whose send reads them must set them itself. The time is taken here, so refilling a
// queued record also renews its time stamp.
void Strategon::fillRecord(PassorderArguments& record, int opType, int orderType, const std::string& accountID,
                           const std::string& orderCode, int prType, double modelPrice, double modelVolume,
                           const std::string& strategyName) const {
    record.opType = opType;
    record.orderType = orderType;
    record.accountID = accountID;
    record.orderCode = orderCode;
    record.prType = prType;
    record.modelPrice = modelPrice;
    record.modelVolume = modelVolume;
    record.strategyName = strategyName;
    record.formulaName = m_strScriptName;
    record.currentTime = nowMilliseconds();
}

// Gate of the three live queues. On false the caller returns before it touches its map, so an
// entry queued earlier under the same key stays as it was.
bool Strategon::queueableOnLastBar(const char* kind) const {
    if (m_contextInfo.last_bar) return true;
    KD_LOG_INFO(engineLogger(), "{} cp, skip, quickTrade: 0, barpos:{}, total:{}, arrivedDataType:{}, isLastBar:false",
                kind, m_contextInfo.current_bar.get(), m_contextInfo.bar_timetags.size(),
                m_contextInfo.arrived_data_type);
    return false;
}

void Strategon::setPassorderArguments(const std::string& key, int opType, int orderType,
                                      const std::string& accountText, const std::string& orderCode, int prType,
                                      double modelPrice, double modelVolume, int64_t extraId,
                                      const std::string& strategyName) {
    if (!queueableOnLastBar("passorder")) return;
    // Split before the map is touched: operator[] below inserts an empty pointer, which would stay
    // behind under the key if the split threw.
    const OrderAccount account = splitOrderAccount(accountText);
    // A reference to the map's slot, so the assignment below also stores the new record. A second
    // order with the same key overwrites the record in place: after volumes 100 and then 200 one
    // entry with 200 is left.
    std::shared_ptr<PassorderArguments>& record = m_mapPassorderArgs[key];
    if (!record) record = std::make_shared<PassorderArguments>();
    fillRecord(*record, opType, orderType, account.account, orderCode, prType, modelPrice, modelVolume, strategyName);
    record->extraId = extraId;
    record->extraParam = orderExtraFields(m_strRequestId, account);
}

void Strategon::setAlgoPassorderArguments(const std::string& key, int opType, int orderType,
                                          const std::string& accountText, const std::string& orderCode, int prType,
                                          double modelPrice, double modelVolume, const std::string& strategyName,
                                          const std::string& algoParam) {
    if (!queueableOnLastBar("algopassorder")) return;
    const OrderAccount account = splitOrderAccount(accountText);
    auto& entry = m_mapAlgoPassorderArgs[key];
    if (!entry.second) entry = {algoParam, std::make_shared<PassorderArguments>()};
    PassorderArguments& record = *entry.second;
    fillRecord(record, opType, orderType, account.account, orderCode, prType, modelPrice, modelVolume, strategyName);
    // This order kind has no id from the caller, unlike setPassorderArguments; -1 is set on each
    // call because the record may be a reused one.
    record.extraId = -1;
    record.extraParam = orderExtraFields(m_strRequestId, account);
}

// Queues a smart order as a pair of parameter object and record. No extraId is set, as the smart
// send in doSmartPassorderQuick passes none on either.
void Strategon::setSmartAlgoPassorderArguments(const std::string& key, int opType, int orderType,
                                               const std::string& accountText, const std::string& orderCode,
                                               int prType, double modelPrice, double modelVolume,
                                               const std::string& strategyName,
                                               boost::shared_ptr<CSmartAlgoParam> smartParam) {
    if (!queueableOnLastBar("smartalgopassorder")) return;
    const OrderAccount account = splitOrderAccount(accountText);
    auto& entry = m_mapSmartAlgoPassorderArgs[key];
    if (!entry.second) entry.second = std::make_shared<PassorderArguments>();
    // Replaced on each call, so that the newest parameters go with the newest record values. This
    // comes after the split, so a throwing split leaves the earlier pair whole.
    entry.first = std::move(smartParam);
    PassorderArguments& record = *entry.second;
    fillRecord(record, opType, orderType, account.account, orderCode, prType, modelPrice, modelVolume, strategyName);
    record.extraParam = orderExtraFields(m_strRequestId, account);
}

// Unlike the live queues this has no last-bar gate, so orders are taken at any bar. The account is
// stored as given, without a split, and the extra fields are not written.
void Strategon::setBacktestPassorderArguments(const std::string& key, int opType, int orderType,
                                              const std::string& accountID, const std::string& orderCode, int prType,
                                              double modelPrice, double modelVolume,
                                              const std::string& strategyName) {
    std::shared_ptr<PassorderArguments>& record = m_mapBacktestPassorderArgs[key];
    if (!record) record = std::make_shared<PassorderArguments>();
    fillRecord(*record, opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, strategyName);
}

// Keeps one record per key, and a repeated key overwrites its four fields. There is no last-bar
// gate, account or time stamp here.
void Strategon::setOrderArguments(const std::string& key, int opType, int orderType, const std::string& orderCode,
                                  const std::string& orderParam) {
    std::shared_ptr<OrderArguments>& order = m_mapOrderArgs[key];
    if (!order) order = std::make_shared<OrderArguments>();
    order->opType = opType;
    order->orderType = orderType;
    order->orderCode = orderCode;
    order->orderParam = orderParam;
}

// Goes straight to the back test without a queue or a record. The caller must have made sure that
// a back test exists; without one the call throws instead of dropping the order. The algorithm
// text, extra id and extra fields are passed empty or 0.
void Strategon::passorderToBacktest(int opType, int orderType, const std::string& accountID,
                                    const std::string& orderCode, int prType, double modelPrice, double modelVolume,
                                    const std::string& strategyName) {
    if (!m_pBackTest) throw std::logic_error("passorderToBacktest: the strategy " + m_strRequestId + " has no back test");
    m_pBackTest->passOrder(opType, orderType, accountID, orderCode, prType, modelPrice, modelVolume, "passorder",
                           strategyName, std::string(), 0, bson::BSONObj());
}

}  // namespace se
