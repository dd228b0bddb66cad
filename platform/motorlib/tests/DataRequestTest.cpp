#include "motorlib/DataRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Message = std::pair<int, std::string>;

class DataRequestTest : public ::testing::Test {
protected:
    void TearDown() override { se::DataRequest::setMessageHandler(nullptr); }
};

TEST_F(DataRequestTest, WithoutHandlerMessagesAreDropped) {
    se::DataRequest::sendMessage(23, "nobody listens");  // must neither crash nor queue
    std::vector<Message> seen;
    se::DataRequest::setMessageHandler([&](int code, const std::string& text) { seen.emplace_back(code, text); });
    se::DataRequest::sendMessage(23, "heard");
    EXPECT_EQ(seen, (std::vector<Message>{{23, "heard"}}));
}

// The handler runs without our lock: a host that answers a message with another message, or swaps
// its handler from inside, must not deadlock.
TEST_F(DataRequestTest, HandlerMaySendAndReplaceItself) {
    std::vector<Message> seen;
    se::DataRequest::setMessageHandler([&](int code, const std::string& text) {
        seen.emplace_back(code, text);
        if (code == 23) {
            se::DataRequest::sendMessage(1, "echo " + text);
            se::DataRequest::setMessageHandler([&](int c, const std::string& t) { seen.emplace_back(-c, t); });
        }
    });
    se::DataRequest::sendMessage(23, "boom");
    se::DataRequest::sendMessage(2, "after");
    EXPECT_EQ(seen, (std::vector<Message>{{23, "boom"}, {1, "echo boom"}, {-2, "after"}}));
}

}  // namespace
