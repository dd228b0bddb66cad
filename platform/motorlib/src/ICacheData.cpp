#include "motorlib/ICacheData.h"

#include <atomic>

namespace se {

ICacheData::~ICacheData() = default;

void ICacheData::setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> subscriber) {
    std::atomic_store(&m_pQuoteSubscriber, std::move(subscriber));
}

std::shared_ptr<quoter::IQuoteSub> ICacheData::getQuoteSubscriber() const { return std::atomic_load(&m_pQuoteSubscriber); }

void ICacheData::convertTSMRequestPtr(std::shared_ptr<quoter::TSMRequest>) {}

}  // namespace se
