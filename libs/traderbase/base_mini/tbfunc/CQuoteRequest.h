#pragma once
#include <cstdint>
#include <string>

namespace kdservice {

// The handle of one quote subscription: the request id the primitive returned and the
// instrument it was made for. Made by IPrimitive::subQuote; copied by value.
class CQuoteRequest {
public:
    CQuoteRequest(int64_t requestId, int platform, const std::string& market, const std::string& code)
        : m_nRequestId(requestId), m_nPlatform(platform), m_strMarket(market), m_strCode(code) {}

    int64_t m_nRequestId;  // -1 when the primitive does not serve quote subscriptions
    int32_t m_nPlatform;
    std::string m_strMarket;
    std::string m_strCode;
};

}  // namespace kdservice
