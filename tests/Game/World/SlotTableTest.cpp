// Handles into a slot table: they read as null once their object has left, even when
// the slot serves another object since.
#include "Source/TD/World/SlotTable.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

struct Thing : SlotMember<Thing> {
    explicit Thing(int n = 0) : id(n) {}
    int id;
};

} // namespace

TEST(SlotTable, NullHandleReachesNothing)
{
    SlotTable<Thing> table;
    const SlotHandle<Thing> none;
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_FALSE(none);
    EXPECT_FALSE(none.expired()) << "never set: nothing was lost";
    EXPECT_EQ(table.get(none), nullptr);
    table.remove(none); // changes nothing
    EXPECT_EQ(table.size(), 0u);

    Thing outside; // in no table: its handle is null too
    EXPECT_EQ(SlotHandle<Thing>(&outside).get(), nullptr);
    EXPECT_EQ(SlotHandle<Thing>(static_cast<Thing*>(nullptr)).get(), nullptr);
}

TEST(SlotTable, RemovedObjectReadsAsGoneAndItsSlotIsReusedWithAnotherGeneration)
{
    SlotTable<Thing> table;
    Thing a(1), b(2), c(3);
    const SlotHandle<Thing> ha = table.insert(&a);
    const SlotHandle<Thing> hb = table.insert(&b);
    EXPECT_EQ(ha.get(), &a);
    EXPECT_EQ(hb->id, 2);
    EXPECT_EQ(SlotHandle<Thing>(&a), ha) << "the object carries the handle it was given";
    EXPECT_EQ(table.size(), 2u);

    table.remove(ha);
    EXPECT_EQ(ha.get(), nullptr);
    EXPECT_TRUE(ha.expired());
    EXPECT_EQ(hb.get(), &b) << "the other slot is untouched";
    EXPECT_EQ(SlotHandle<Thing>(&a).get(), nullptr) << "the object's own handle is cleared";
    table.remove(ha); // a stale handle removes nothing
    EXPECT_EQ(table.size(), 1u);

    const SlotHandle<Thing> hc = table.insert(&c);
    EXPECT_EQ(hc.index(), ha.index()) << "the freed slot serves again";
    EXPECT_NE(hc.generation(), ha.generation());
    EXPECT_EQ(ha.get(), nullptr) << "the old handle does not reach the slot's new object";
    EXPECT_FALSE(ha == hc);
    EXPECT_EQ(hc.get(), &c);

    // Back in after leaving: a new handle, the old one stays stale.
    const SlotHandle<Thing> again = table.insert(&a);
    EXPECT_EQ(again.get(), &a);
    EXPECT_EQ(ha.get(), nullptr);
}

TEST(SlotTable, ObjectDestroyedOrTableGoneLeavesNoDanglingReference)
{
    SlotTable<Thing> other;
    auto kept = std::make_unique<Thing>(8);
    {
        SlotTable<Thing> table;
        auto thing = std::make_unique<Thing>(7);
        const SlotHandle<Thing> handle = table.insert(thing.get());
        EXPECT_EQ(other.get(handle), nullptr) << "a handle reaches only into its own table";
        thing.reset(); // deleted without a word to the table
        EXPECT_EQ(handle.get(), nullptr);
        EXPECT_EQ(table.size(), 0u);

        const SlotHandle<Thing> moved = table.insert(kept.get());
        other.insert(kept.get());
        EXPECT_EQ(moved.get(), nullptr) << "in one table at a time";
        EXPECT_EQ(table.size(), 0u);
        table.insert(kept.get());
    }
    // The table went first: the object holds no handle into it, and its own end (the
    // sanitizer build watches) does not reach back.
    EXPECT_EQ(kept->slotHandle().table(), nullptr);
    EXPECT_EQ(other.size(), 0u);
    kept.reset();
}
