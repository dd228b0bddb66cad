#include "motorlib/TradeCommander.h"

#include <boost/make_shared.hpp>

namespace se {
namespace {

boost::shared_ptr<TradeCommander::PushDataHolder> noSubscription() {
    return boost::make_shared<TradeCommander::PushDataHolder>();
}

}  // namespace

TradeCommander::PushDataHolder::PushDataHolder(std::function<void()> end) : m_end(std::move(end)) {}

TradeCommander::PushDataHolder::~PushDataHolder() {
    if (m_end) m_end();
}

TradeCommander::~TradeCommander() = default;

boost::shared_ptr<TradeCommander::PushDataHolder> TradeCommander::subscribeLoginStatus(const std::string&,
                                                                                       const std::string&,
                                                                                       const LoginStatusPush&) {
    return noSubscription();
}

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

void TradeCommander::unSubscribeOrderError(const std::string&) {}

void TradeCommander::queryCreditAccount(const std::string&, int64_t, const CreditAccountReply&) {}

void TradeCommander::queryCreditOpVolume(const std::string&, const std::vector<std::string>&, int, int,
                                         const std::vector<double>&, int64_t, const CreditOpVolumeReply&) {}

int TradeCommander::getUiMinUnit(const std::string&, const std::string&, bool) { return 1; }

bool TradeCommander::getAccountKey(const std::string&, const std::string&, std::string&) { return false; }

bool TradeCommander::getAccountDetail(const std::string&, const std::string&, AccountDetails&) { return false; }

bool TradeCommander::getPositionDetail(const std::string&, const std::string&, PositionDetails&) { return false; }

}  // namespace se
