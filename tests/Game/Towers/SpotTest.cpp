/*
 * Checks how spots load from XML: each spot element becomes a TDSpot carrying its coordinates, its
 * gold and gem prices, its type and its free flag, all read from nested p parameters. Spots parses
 * the text and loads every spot into its own list, so each test reads the results straight from
 * that list.
 */
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/World/ParamSet.h"

#include <gtest/gtest.h>
#include <memory>
#include <tinyxml2.h>

namespace {

// The members are built before the constructor body runs, so loadAll always fills the list from an
// already parsed document.
struct Spots {
    explicit Spots(const char* xml)
    {
        document.Parse(xml);
        TDSpot::loadAll(document.RootElement(), list);
    }
    tinyxml2::XMLDocument document;
    OwnedPointers<TDSpot> list;
};

} // namespace

TEST(Spot, Prices)
{
    struct Case {
        const char* params;
        int gold;
        int gems;
        int type;
        bool free;
    };
    // Numbers are cut toward zero: 99.9 gives 99, -3.7 gives -3 and type 2.9 gives 2, while 1e30
    // stops at the int maximum. A spot counts as free here exactly when both prices come out 0.
    const Case cases[] = {
        {"", 0, 0, 0, true},
        {"<p name='cost_real' value='5'/>", 0, 5, 0, false},
        {"<p name='cost_gold' value='99.9'/><p name='type' value='1'/>", 99, 0, 1, false},
        {"<p name='cost_gold' value='0.5'/>", 0, 0, 0, true},
        {"<p name='cost_gold' value='-3.7'/><p name='type' value='2.9'/>", -3, 0, 2, false},
        {"<p name='cost_gold' value='1e30'/>", 2147483647, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Every case wraps its parameters in the same spot at (12.5, -3), so only the parameters
        // change from case to case.
        Spots s((std::string("<spots><spot x='12.5' y='-3'>") + c.params + "</spot></spots>").c_str());
        ASSERT_EQ(s.list.size(), 1u);
        const TDSpot& spot = *s.list[0];
        EXPECT_EQ(spot.mCostGold, c.gold) << c.params;
        EXPECT_EQ(spot.mCostReal, c.gems) << c.params;
        EXPECT_EQ(spot.mType, c.type) << c.params;
        EXPECT_EQ(spot.mFree != 0, c.free) << c.params;
        EXPECT_EQ(spot.mX, 12.5f);
        EXPECT_EQ(spot.mY, -3.0f);
        EXPECT_EQ(spot.mParams->numbers.count("cost_gold"), 1u) << "missing prices are added as 0";
    }
}

TEST(Spot, OnlySpotElementsAreSpots)
{
    Spots none("<spots><point x='1'/><link/></spots>");
    EXPECT_TRUE(none.list.empty());

    // Other elements between spots are not spots, whatever comes before them.
    Spots mixed("<spots><decor/><spot x='1'/><point x='9'/><spot x='2'/><!-- c --><spot/></spots>");
    ASSERT_EQ(mixed.list.size(), 3u);
    EXPECT_EQ(mixed.list[0]->mX, 1.0f);
    EXPECT_EQ(mixed.list[1]->mX, 2.0f);
    EXPECT_EQ(mixed.list[2]->mX, 0.0f) << "absent coordinates read 0";

    OwnedPointers<TDSpot> out;
    // A null root loads nothing and leaves the output list empty.
    TDSpot::loadAll(nullptr, out);
    EXPECT_TRUE(out.empty());
}
