/*
 * Tests TowersBoost against a fixture of two towers built from one prototype. The fixture shares
 * its tower list and a HUD effect list with the boosts through an EffectWorld. Each tick resets
 * every tower's stats and boosted mark before updating a boost. The tests check that the bonus is
 * applied once per tick rather than stacked, that each boost tracks only its own hammers and
 * marks, and that hammerScale falls back to 1 when no usable prototype 3004 or upgrade is given.
 */
#include "Source/TD/Units/TowersBoost.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/SheetToXml.h"
#include "Source/TD/World/UnitPrototype.h"
#include "Source/TD/World/UpgradesTable.h"

#include "tests/Support/SheetStore.h"
#include "tests/Support/TowerAccess.h"

#include <gtest/gtest.h>
#include <memory>
#include <tinyxml2.h>

namespace {

struct Towers {
    Towers()
    {
        base.id = 50;
        base.strength = 10.0f;
        base.r = 100.0f;
        // Both towers use the same prototype, with strength 10 and 100 in the one-letter field, at
        // x 0 and 200. Under the tests' 0.5 boost these become the 15 and 150 that the first test
        // expects.
        towers.push_back(new TDTower(&base, nullptr, 0, 0));
        towers.push_back(new TDTower(&base, nullptr, 200, 0));
        // The world holds a pointer to the live item list, not a copy, so a tower pushed later is
        // seen by a boost created after it.
        world.towers = &towers.items();
        world.hudEffects = &hud;
    }
    ~Towers()
    {
        // Boosts declared after the fixture in a test are destroyed before this destructor runs,
        // so by then they have taken back whatever hammers they own.
        towers.clear();
        hud.clear();
    }
    // The level's order: stats reset and marks cleared, then the boost.
    void tick(TowersBoost& boost)
    {
        for (TDTower* tower : towers) {
            tower->resetStats();
            // The mark is cleared through TowerAccess on every tick, so the boost has to set it
            // again on each update for boosted() to stay true.
            TowerAccess::boosted(*tower) = false;
        }
        boost.update(nullptr, 0.1f);
    }
    UnitPrototype base;
    OwnedPointers<TDTower> towers;
    OwnedPointers<ParticleEffect, EffectRecordDeleter> hud;
    EffectWorld world;
};

} // namespace

TEST(TowersBoost, RaisesStatsAndMarksOnce)
{
    Towers t;
    TowersBoost boost(t.world, 0.5f, 5.0f);
    // Three ticks on reset stats should leave strength at 10 × 1.5 = 15. A bonus piled on the
    // previous tick's result would reach 22.5 after the second tick.
    for (int i = 0; i < 3; ++i)
        t.tick(boost);
    EXPECT_FLOAT_EQ(t.towers[0]->stats().strength, 15.0f) << "re-applied on reset stats, not piled up";
    EXPECT_FLOAT_EQ(t.towers[1]->stats().r, 150.0f);
    EXPECT_EQ(t.hud.size(), 2u) << "one hammer per tower while it lasts";
    EXPECT_TRUE(t.towers[0]->boosted()) << "marked on every tick it boosts, not only the first";
}

TEST(TowersBoost, EndingOneKeepsTheMarksOfAnother)
{
    Towers t;
    auto first = std::make_unique<TowersBoost>(t.world, 0.5f, 5.0f);
    t.tick(*first);
    auto late = std::make_unique<TowersBoost>(t.world, 0.5f, 5.0f);
    t.towers.push_back(new TDTower(&t.base, nullptr, 400, 0)); // built after the first cast
    t.tick(*late);
    // Five hammers: two from the first boost's single tick, then three from the late boost, which
    // also sees the tower built in between.
    EXPECT_EQ(t.hud.size(), 5u);
    first.reset();
    EXPECT_EQ(t.hud.size(), 3u) << "the ended boost takes only its own hammers";
    for (TDTower* tower : t.towers)
        EXPECT_TRUE(tower->boosted()) << "still under the live boost";
    // Ending the last live boost removes its hammers and clears every mark, with no further tick
    // in between.
    late.reset();
    EXPECT_TRUE(t.hud.empty());
    for (TDTower* tower : t.towers)
        EXPECT_FALSE(tower->boosted());
}

TEST(TowersBoost, HammerScaleGuards)
{
    struct Case {
        const char* what;
        const char* sheet;
        float scale;
    } cases[] = {
        {"no prototype 3004", "id;speed\n1;5\n", 1.0f},
        {"prototype 3004 with speed 0", "id;speed\n3004;0\n", 1.0f},
        {"no upgrades: same speed", "id;speed\n3004;8\n", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SheetStore sheet(c.sheet);
        EXPECT_FLOAT_EQ(TowersBoost::hammerScale(sheet.store.get(), nullptr), c.scale);
    }
    // A null store gives the neutral scale of 1, the same as a sheet without prototype 3004 or one
    // with speed 0.
    EXPECT_FLOAT_EQ(TowersBoost::hammerScale(nullptr, nullptr), 1.0f);

    SheetStore sheet("id;speed\n3004;10\n");
    UpgradesTable upgrades;
    ASSERT_TRUE(
        upgrades.parse("<upgrades><upgrade id='9'><targets><target id='3004'/><target id='-1'/></targets>"
                       "<steps><step><attributes><p name='speed' value='100'/></attributes></step></steps>"
                       "</upgrade></upgrades>",
                       L"upgrades.xml"));
    // Every upgrade reports level 0 as bought, so the first step of upgrade 9, which targets 3004
    // and sets speed 100, counts for the prototype of speed 10.
    upgrades.boughtLevel = [](int) { return 0; };
    EXPECT_FLOAT_EQ(TowersBoost::hammerScale(sheet.store.get(), &upgrades), 0.5f)
        << "a longer spell slows its hammer";
}
