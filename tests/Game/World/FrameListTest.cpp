// The drop base class and the clamped frame lookup of the sprite code.
#include "Source/TD/World/FrameList.h"
#include "Source/TD/Towers/TDTowerDrop.h"

#include <gtest/gtest.h>

// Each lookup takes a list of frame pointers and an index, and returns the element at that index,
// clamped to the list's end.
TEST(FrameList, ClampedElement)
{
    int a = 1, b = 2, c = 3;
    const std::vector<int*> frames = {&a, &b, &c};
    EXPECT_EQ(ClampedListElement(frames, 0), &a);
    EXPECT_EQ(ClampedListElement(frames, 2), &c);
    // With three frames, index 7 is clamped to index 2.
    EXPECT_EQ(ClampedListElement(frames, 7), &c) << "past the end: the last";
    // An empty list has no last element to clamp to, so the lookup returns null.
    EXPECT_EQ(ClampedListElement(std::vector<int*>{}, 0), nullptr);
}

TEST(FrameList, DropBase)
{
    TDTowerSpecial drop;
    drop.update(0.25f);
    drop.update(0.5f);
    // Each update adds its step to the clock: 0.25 + 0.5 gives 0.75.
    EXPECT_FLOAT_EQ(drop.clock, 0.75f);
    EXPECT_EQ(drop.setState(2), 2);
    EXPECT_EQ(drop.state, 2);
    EXPECT_EQ(drop.alive, 1);
}
