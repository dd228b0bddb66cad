// A broker module library is built against its own copy of the module interface: the program and
// the module agree only on the slot of each virtual operation. The slot is read from the member
// pointer, which in the Itanium C++ ABI holds 1 + the operation's byte offset in the vtable. The
// virtual destructor takes the first two vtable entries (complete and deleting), so the operation
// of slot n of the module table sits at vtable index n from slot 2 on.
#include "IBrokerModule.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

template <typename MemberPointer>
std::ptrdiff_t vtableIndex(MemberPointer member) {
    std::ptrdiff_t words[2];
    static_assert(sizeof(member) == sizeof(words), "an Itanium member function pointer is two words");
    std::memcpy(words, &member, sizeof words);
    EXPECT_EQ(words[0] & 1, 1) << "not a virtual operation";
    return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(BrokerModuleSlotsTest, EveryOperationSitsInItsSlotOfTheModuleTable) {
    using broker::IBrokerModule;
    struct Slot {
        const char* operation;
        std::ptrdiff_t index;
        std::ptrdiff_t slot;
    };
    const Slot slots[] = {
        {"init", vtableIndex(&IBrokerModule::init), 2},
        {"unused slot 3", vtableIndex(&IBrokerModule::unusedSlot3), 3},
        {"request", vtableIndex(&IBrokerModule::request), 4},
        {"onError", vtableIndex(&IBrokerModule::onError), 5},
        {"unused slot 6", vtableIndex(&IBrokerModule::unusedSlot6), 6},
        {"pushData", vtableIndex(&IBrokerModule::pushData), 7},
        {"setRPCServer", vtableIndex(&IBrokerModule::setRPCServer), 8},
        {"setRPCEngine", vtableIndex(&IBrokerModule::setRPCEngine), 9},
    };
    for (const Slot& slot : slots) EXPECT_EQ(slot.index, slot.slot) << slot.operation;
}

}  // namespace
