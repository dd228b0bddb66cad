/*
 * Checks that TraderCenter is one process-wide locator whose service slots start empty, and pins
 * down who owns what is put into them. Primitives are shared through boost::shared_ptr, so a
 * holder keeps one alive after it is replaced, whereas the calculator manager is a raw pointer
 * that the locator must not delete. The tests change the same instance, so the fixture empties the
 * slots they fill after each one.
 */
#include "tbfunc/TraderCenter.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <thread>

namespace kdservice {
namespace {

// A calculator manager that is never asked anything: the locator only stores its address.
class IdleCalculatorMgr final : public IAccountCalculatorMgr {
public:
    bool getCanOrderVolume(const std::vector<CalcParameter>&, std::vector<int64_t>&, std::string&) override {
        return false;
    }
    int64_t getCanOrderVolume(const CalcParameter&, std::string&, double*, double*) override { return 0; }
    int64_t getCanOrderVolume(const std::string&, const CalcParameter&, std::string&, double*, double*) override {
        return 0;
    }
};

// Tells when it is destroyed, to show who keeps a service alive.
class TrackedPrimitive final : public IPrimitive {
public:
    // Keeps a reference to the caller's flag, so the flag must be declared before the last owner
    // and outlive it.
    explicit TrackedPrimitive(bool& destroyed) : m_destroyed(destroyed) {}
    ~TrackedPrimitive() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

// Every test leaves the process-wide locator as it found it: empty.
class TraderCenterTest : public ::testing::Test {
protected:
    // Tests that fill another slot of the shared instance must clear it here too.
    void TearDown() override {
        auto locator = TraderCenter::instance();
        locator->setPrimitive(nullptr);
        locator->setCalculatorMgr(nullptr);
    }
};

TEST_F(TraderCenterTest, OneLocatorForAllThreadsAndEmptyUntilWired) {
    boost::shared_ptr<TraderCenter> fromA, fromB;
    std::thread a([&] { fromA = TraderCenter::instance(); });
    std::thread b([&] { fromB = TraderCenter::instance(); });
    // Both threads must finish before their results are read, as the pointers have no other
    // synchronisation.
    a.join();
    b.join();
    ASSERT_TRUE(fromA);
    EXPECT_EQ(fromA.get(), fromB.get());
    EXPECT_EQ(fromA.get(), TraderCenter::instance().get());

    EXPECT_FALSE(fromA->getDataCenter());
    EXPECT_FALSE(fromA->getTaskCenter());
    EXPECT_FALSE(fromA->getInstCenter());
    EXPECT_FALSE(fromA->getPrimitive());
    EXPECT_EQ(nullptr, fromA->getCalculatorMgr());
}

TEST_F(TraderCenterTest, ReplacedServiceLivesOnWhileACallerHoldsIt) {
    bool destroyed = false;
    auto locator = TraderCenter::instance();
    locator->setPrimitive(boost::make_shared<TrackedPrimitive>(destroyed));
    boost::shared_ptr<IPrimitive> held = locator->getPrimitive();
    ASSERT_TRUE(held);

    locator->setPrimitive(nullptr);
    EXPECT_FALSE(locator->getPrimitive());
    // The locator has let go, but `held` still counts as an owner.
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(held->isConnected());  // still usable

    // Drops the last owner, so the destructor runs at this point.
    held.reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(TraderCenterTest, CopySharesServicesButNotSlots) {
    bool destroyed = false;
    IdleCalculatorMgr calculator;
    auto locator = TraderCenter::instance();
    locator->setPrimitive(boost::make_shared<TrackedPrimitive>(destroyed));
    locator->setCalculatorMgr(&calculator);

    // The copy starts with the same pointers, but its slots are its own: clearing them below must
    // leave the original's filled.
    TraderCenter copy(*locator);
    EXPECT_EQ(locator->getPrimitive().get(), copy.getPrimitive().get());
    EXPECT_EQ(&calculator, copy.getCalculatorMgr());

    copy.setPrimitive(nullptr);
    copy.setCalculatorMgr(nullptr);
    EXPECT_TRUE(locator->getPrimitive());
    EXPECT_EQ(&calculator, locator->getCalculatorMgr());
    EXPECT_FALSE(destroyed);
}

TEST_F(TraderCenterTest, DestroyedCopyNeverDeletesTheCalculatorManager) {
    IdleCalculatorMgr calculator;  // on the stack: a delete of it would be caught by the sanitizer
    {
        TraderCenter copy(*TraderCenter::instance());
        copy.setCalculatorMgr(&calculator);
    }
    std::string msg;
    // Called after the copy is gone, to show that the manager still answers.
    EXPECT_EQ(0, calculator.getCanOrderVolume(CalcParameter(), msg, nullptr, nullptr));
}

}  // namespace
}  // namespace kdservice
