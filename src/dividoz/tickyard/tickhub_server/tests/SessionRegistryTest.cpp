#include "sessionregistry.h"

#include "IdleConnection.h"

#include <gtest/gtest.h>

namespace tickhub_test {
namespace {

TEST(SessionRegistryTest, AttachNumbersFromOneAndAnEmptyConnectionUsesNoNumber) {
    se::SessionRegistry registry;
    const auto first = newConnection();
    const auto second = newConnection();
    const auto given = std::make_shared<se::Session>();
    EXPECT_EQ(registry.attach(first, given), given);
    EXPECT_EQ(registry.attach(nullptr, std::make_shared<se::Session>()), nullptr);
    const std::shared_ptr<se::Session> made = registry.attach(second, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(given->m_nSessionId, 1);
    EXPECT_EQ(made->m_nSessionId, 2);
    EXPECT_EQ(made->m_pConnection, second);
    EXPECT_EQ(registry.find(first), given);
    EXPECT_EQ(registry.find(second), made);
}

TEST(SessionRegistryTest, FindAfterRemoveIsEmptyAndTheRemovedSessionStaysWithTheCaller) {
    se::SessionRegistry registry;
    const auto conn = newConnection();
    std::weak_ptr<se::Session> watched = registry.attach(conn, nullptr);
    // Another handle sharing ownership of the connection is the same key.
    const boost::shared_ptr<net::NetConnection> alias(conn, conn.get());
    EXPECT_EQ(registry.find(alias), watched.lock());
    std::shared_ptr<se::Session> removed = registry.remove(alias);
    EXPECT_EQ(removed, watched.lock());
    EXPECT_EQ(registry.find(conn), nullptr);
    EXPECT_EQ(registry.remove(conn), nullptr);
    EXPECT_EQ(registry.find(newConnection()), nullptr);
    EXPECT_FALSE(watched.expired());
    removed.reset();
    EXPECT_TRUE(watched.expired());
}

// A second attach of one connection replaces its session in both maps, so the first is released
// rather than kept for the life of the registry.
TEST(SessionRegistryTest, SecondAttachOfAConnectionReleasesTheSessionItReplaced) {
    se::SessionRegistry registry;
    const auto conn = newConnection();
    std::weak_ptr<se::Session> first = registry.attach(conn, nullptr);
    const std::shared_ptr<se::Session> second = registry.attach(conn, nullptr);
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(registry.find(conn), second);
}

// removeAll lets go of every session; those held elsewhere live on with their holder, and
// numbering goes on after the last number given.
TEST(SessionRegistryTest, RemoveAllReleasesEverySessionAndNumberingGoesOn) {
    se::SessionRegistry registry;
    const auto first = newConnection(), second = newConnection();
    std::weak_ptr<se::Session> released = registry.attach(first, nullptr);
    const std::shared_ptr<se::Session> kept = registry.attach(second, nullptr);
    registry.removeAll();
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(registry.find(first), nullptr);
    EXPECT_EQ(registry.find(second), nullptr);
    EXPECT_EQ(kept.use_count(), 1);
    EXPECT_EQ(registry.attach(first, nullptr)->m_nSessionId, 3);
}

}  // namespace
}  // namespace tickhub_test
