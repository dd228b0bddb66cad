/*
 * Gives each trading call a neutral answer that needs no trading connection. Subscriptions return
 * a holder that ends nothing, lookups return false and leave their output as it was, and the smt,
 * bank and transfer services call their reply at once with a refusal. Code that trades can thus
 * run against this class without null checks on the holders. Nothing is stored between calls; the
 * only state is the constant strings.
 */
#include "motorlib/TradeCommander.h"

#include <boost/make_shared.hpp>

namespace se {
namespace {

// Returns a real holder rather than null, so callers can keep and release it like that of a live
// subscription. It has no end action, so its destruction does nothing.
boost::shared_ptr<TradeCommander::PushDataHolder> noSubscription() {
    return boost::make_shared<TradeCommander::PushDataHolder>();
}

}  // namespace

// The holder owns the action that ends a subscription. An empty function is allowed and means
// there is nothing to end.
TradeCommander::PushDataHolder::PushDataHolder(std::function<void()> end) : m_end(std::move(end)) {}

// A subscription lasts as long as its holder: when the last shared pointer goes, the end action
// runs on the thread that released it. It must not throw, because an exception leaving a
// destructor terminates the program.
TradeCommander::PushDataHolder::~PushDataHolder() {
    if (m_end) m_end();
}

TradeCommander::~TradeCommander() = default;

// The callback is neither kept nor called, so a caller gets no first status either and must not
// wait for one.
boost::shared_ptr<TradeCommander::PushDataHolder> TradeCommander::subscribeLoginStatus(const std::string&,
                                                                                       const std::string&,
                                                                                       const LoginStatusPush&) {
    return noSubscription();
}

// Each call makes a holder of its own, so releasing one has no effect on another subscriber.
boost::shared_ptr<TradeCommander::PushDataHolder> TradeCommander::subscribeAccount(const std::string&,
                                                                                   const std::string&,
                                                                                   const AccountPush&) {
    return noSubscription();
}

boost::shared_ptr<TradeCommander::PushDataHolder> TradeCommander::subscribeTask(const std::string&,
                                                                                const std::string&, const TaskPush&) {
    return noSubscription();
}

boost::shared_ptr<TradeCommander::PushDataHolder> TradeCommander::subscribeOrder(const std::string&,
                                                                                 const std::string&,
                                                                                 const OrderPush&) {
    return noSubscription();
}

// Dropping the returned holder at once is harmless here, but with a holder that has an end action
// it would end the subscription immediately.
boost::shared_ptr<TradeCommander::PushDataHolder> TradeCommander::subscribeDeal(const std::string&,
                                                                                const std::string&, const DealPush&) {
    return noSubscription();
}

boost::shared_ptr<TradeCommander::PushDataHolder> TradeCommander::subscribePosition(const std::string&,
                                                                                    const std::string&,
                                                                                    const PositionPush&) {
    return noSubscription();
}

boost::shared_ptr<TradeCommander::PushDataHolder> TradeCommander::subscribeOrderError(const std::string&,
                                                                                      const std::string&,
                                                                                      const std::string&,
                                                                                      const OrderErrorPush&) {
    return noSubscription();
}

// Nothing to undo, as subscribeOrderError records no subscription; any text may be passed, and
// repeated calls are fine.
void TradeCommander::unSubscribeOrderError(const std::string&) {}

// The reply is not called, unlike in the smt and bank services further down, so a caller must not
// block until it comes.
void TradeCommander::queryCreditAccount(const std::string&, int64_t, const CreditAccountReply&) {}

void TradeCommander::queryCreditOpVolume(const std::string&, const std::vector<std::string>&, int, int,
                                         const std::vector<double>&, int64_t, const CreditOpVolumeReply&) {}

// These strings are built during static initialization. The order between source files is not
// fixed, so initializers of globals elsewhere must not read them.
const std::string TradeCommander::dataTagAccount = "ACCOUNT";
const std::string TradeCommander::dataTagOrder = "ORDER";
const std::string TradeCommander::dataTagDeal = "DEAL";
const std::string TradeCommander::dataTagPosition = "POSITION";
const std::string TradeCommander::dataTagTask = "TASK";
const std::string TradeCommander::dataTagPositionStatistics = "POSITION_STATISTICS";

// False says that no cancel request went out, so the order has to be treated as unchanged.
bool TradeCommander::cancel(const std::string&, const std::string&, const std::string&) { return false; }

bool TradeCommander::changeTaskStatus(const std::string&, const std::string&, int, int, int) { return false; }

// The map is not cleared: entries from an earlier call remain in it, so the result must be tested
// before the map is read. The same holds for the other detail lookups below.
bool TradeCommander::getAccountDetail(const std::string&, const std::string&,
                                      std::map<std::string, boost::shared_ptr<CAccountDetail>>&) {
    return false;
}

bool TradeCommander::getPositionDetail(const std::string&, const std::string&,
                                       std::map<std::string, boost::shared_ptr<CPositionDetail>>&) {
    return false;
}

bool TradeCommander::getOrderDetail(const std::string&, const std::string&,
                                    std::map<std::string, boost::shared_ptr<COrderDetail>>&) {
    return false;
}

bool TradeCommander::getDealDetail(const std::string&, const std::string&,
                                   std::map<std::string, boost::shared_ptr<CDealDetail>>&) {
    return false;
}

bool TradeCommander::getTaskDetail(const std::string&, const std::string&,
                                   std::map<std::string, boost::shared_ptr<CTaskDetail>>&) {
    return false;
}

// False means that no statistics were obtained, which is not the same as an account without
// positions.
bool TradeCommander::getPositionStatistics(const std::string&, const std::string&,
                                           std::map<std::string, boost::shared_ptr<CFuturePositionStatics>>&) {
    return false;
}

// Returns nothing, so a caller cannot learn from the call itself whether a combination was made;
// here none is.
void TradeCommander::makeOptionCombination(int, const std::vector<std::pair<std::string, int>>&, double,
                                           const std::string&, const std::string&, const std::string&,
                                           const std::string&) {}

void TradeCommander::releaseOptionCombination(const std::string&, const std::string&, const std::string&, int,
                                              const std::string&, const std::string&, const std::string&) {}

bool TradeCommander::setBasket(const CBasketSetting&) { return false; }

// A basket passed to setBasket is not kept, so this finds none and leaves the caller's setting as
// it was.
bool TradeCommander::getBasket(const std::string&, CBasketSetting&) { return false; }

// No rate is added. Look one up with find: operator[] on the map would insert 0.0 and pass it off
// as a rate.
void TradeCommander::getHKDCNYRate(const std::string&, const std::string&, std::map<std::string, double>&) {}

bool TradeCommander::querySwapStrategy(const std::string&, std::vector<boost::shared_ptr<SwapQueryStrategyResp>>&) {
    return false;
}

bool TradeCommander::getStkClosedCompacts(const std::string&, const std::string&,
                                          std::vector<boost::shared_ptr<CStkClosedCompacts>>&) {
    return false;
}

bool TradeCommander::getStkUnclosedCompacts(const std::string&, const std::string&,
                                            std::vector<boost::shared_ptr<CStkUnclosedCompacts>>&) {
    return false;
}

// A unit of 1 is neutral: rounding 250 to a multiple of it leaves 250, and dividing by it is
// defined, which it would not be for 0.
int TradeCommander::getUiMinUnit(const std::string&, const std::string&, bool) { return 1; }

// The key argument is not written, so its content means something only after a true result.
bool TradeCommander::getAccountKey(const std::string&, const std::string&, std::string&) { return false; }

bool TradeCommander::getCStkCompacts(const std::string&, const std::string&, std::vector<boost::shared_ptr<CStkCompacts>>&) {
    return false;
}

bool TradeCommander::getCStkSubjects(const std::string&, const std::string&, std::vector<boost::shared_ptr<CStkSubjects>>&) {
    return false;
}

bool TradeCommander::getCCreditSloEnableAmount(const std::string&, const std::string&,
                                               std::vector<boost::shared_ptr<CCreditSloEnableAmount>>&) {
    return false;
}

bool TradeCommander::getStkOptCombPositionDetail(const std::string&, const std::string&,
                                                 std::vector<boost::shared_ptr<CStkOptCombPositionDetail>>&) {
    return false;
}

bool TradeCommander::getCLockPosition(const std::string&, const std::string&,
                                      std::vector<boost::shared_ptr<CLockPosition>>&) {
    return false;
}

bool TradeCommander::getDMAWhitelistInfo(const std::string&, const std::string&,
                                         std::map<std::string, boost::shared_ptr<DMAWhitelistInfo>>&) {
    return false;
}

// Adds no codes, so a list passed in empty stays empty and a loop over it does nothing.
void TradeCommander::getIpoCode(std::vector<std::string>&) {}

// A missing entry means that no limit is known, not a limit of zero.
void TradeCommander::getNewPurchaseLimit(const std::string&, std::map<std::string, int>&) {}

// Passed as the text of each refusal, so a caller can compare with it to tell a missing service
// from a failed request.
const std::string TradeCommander::serviceNotSupported = "not supported";

namespace {

// A service the commander does not offer answers so at once.
template <class Reply, class... Empty>
void refuseService(const Reply& reply, const Empty&... empty) {
    // Runs before the request returns, on the caller's thread. Whatever the reply uses must be
    // ready before the request is made, and the caller must not hold a non-recursive lock that the
    // reply takes. An empty reply is skipped, as calling it would throw. The pack supplies the
    // empty results that some reply types expect after the text, and may itself be empty.
    if (reply) reply(false, TradeCommander::serviceNotSupported, empty...);
}

// For replies that carry a list of records. Record is deduced from the reply's type, so a query
// for another record type needs no change here.
template <class Record>
void refuseQuery(const TradeCommander::ServiceRecordsReply<Record>& reply) {
    refuseService(reply, std::vector<boost::shared_ptr<Record>>());
}

// For replies that carry one text result, which is empty in a refusal.
void refuseRequest(const TradeCommander::ServiceResultReply& reply) { refuseService(reply, std::string()); }

}  // namespace

void TradeCommander::smtQueryQuoter(const std::string&, const std::string&,
                                    const ServiceRecordsReply<SmtQueryQuoterResp>& reply) {
    refuseQuery(reply);
}

// No order is created, and the empty result text must not be used as an identifier.
void TradeCommander::smtNegotiateOrder(const std::string&, const std::string&, const std::string&, const std::string&,
                                       int, int, double, double, double, const ServiceResultReply& reply) {
    refuseRequest(reply);
}

void TradeCommander::smtBidOrder(const std::string&, const std::string&, const std::string&, const std::string&, int,
                                 int, double, const ServiceResultReply& reply) {
    refuseRequest(reply);
}

void TradeCommander::smtAppointmentOrder(const std::string&, const std::string&, const std::string&, int, int, double,
                                         const ServiceResultReply& reply) {
    refuseRequest(reply);
}

// One reply answers the whole batch, whatever its size, even if the list is empty.
void TradeCommander::smtBatchAppointmentOrder(const std::string&, const std::string&,
                                              const std::vector<boost::shared_ptr<SmtAppointmentReq>>&,
                                              const ServiceResultReply& reply) {
    refuseRequest(reply);
}

void TradeCommander::smtAppointmentCancel(const std::string&, const std::string&, const std::string&,
                                          const ServiceResultReply& reply) {
    refuseRequest(reply);
}

void TradeCommander::smtBatchAppointmentCancel(const std::string&, const std::string&, const std::string&,
                                               const ServiceResultReply& reply) {
    refuseRequest(reply);
}

// The empty list comes with false, so a caller that looks only at the records would take the
// refusal for "no applications".
void TradeCommander::smtQueryApply(const std::string&, const std::string&,
                                   const ServiceRecordsReply<SmtQueryApplyResp>& reply) {
    refuseQuery(reply);
}

void TradeCommander::smtQueryCashCompact(const std::string&, const std::string&,
                                         const ServiceRecordsReply<SmtQueryCashcompactResp>& reply) {
    refuseQuery(reply);
}

void TradeCommander::smtCompactRenewalApply(const std::string&, const std::string&, const std::string&,
                                            const std::string&, int, int, double, const ServiceResultReply& reply) {
    refuseRequest(reply);
}

void TradeCommander::smtReturnApply(const std::string&, const std::string&, const std::string&, const std::string&,
                                    const std::string&, int, const ServiceResultReply& reply) {
    refuseRequest(reply);
}

void TradeCommander::queryBankInfo(const std::string&, const std::string&,
                                   const ServiceRecordsReply<StockQueryTransferBanksResp>& reply) {
    refuseQuery(reply);
}

void TradeCommander::queryBankAmount(const std::string&, const std::string&, const std::string&, const std::string&,
                                     const std::string&, const ServiceRecordsReply<StockQueryBankAmountResp>& reply) {
    refuseQuery(reply);
}

// The filter texts are not examined, so malformed ones get the same refusal as good ones.
void TradeCommander::queryBankTransferStream(const std::string&, const std::string&, const std::string&,
                                             const std::string&, const std::string&, const std::string&,
                                             const ServiceRecordsReply<StockQueryTransferSerialResp>& reply) {
    refuseQuery(reply);
}

// A transfer reply takes just the flag and the text, so no empty result is passed along. No money
// is moved.
void TradeCommander::bankTransfer(const std::string&, const std::string&, int, const std::string&, const std::string&,
                                  double, const std::string&, const std::string&, const ServiceTransferReply& reply) {
    refuseService(reply);
}

// Refused in the same way, whatever the direction or amount, so balances held by the caller need
// no update.
void TradeCommander::ctpInternalTransfer(const std::string&, const std::string&, int, double,
                                         const ServiceTransferReply& reply) {
    refuseService(reply);
}

}  // namespace se
