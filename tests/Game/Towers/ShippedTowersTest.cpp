// The generated tower content carries every frame the towers draw: each tier's sprite
// with its idle, blast and plain frames (or 32 directions of four for a rotating
// tier), its base and fire points, the disabled and weakened overlays, and the marks
// of td/ui.
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/SheetToXml.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/UnitPrototype.h"
#include "tests/Support/SheetStore.h"
#include "tests/Support/TowerAccess.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Fixture whose suite-wide setup loads the four tower containers and the prototype sheets once for
// every test; the static store is shared by both tests and freed only in teardown.
class ShippedTowers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The container and sheet paths are relative, so the working directory must be the built
        // content folder before anything is loaded.
        std::filesystem::current_path(GE_BINARY_DIR "/content");
        for (const wchar_t* folder :
             {L"td/towers/artillery", L"td/towers/dart", L"td/towers/cannon", L"td/towers/support"})
            TDResources::Instance()->loadContainer(folder);
        // The tests assert afterwards that this left the shared store non-null, so a failed load
        // shows up as an assertion rather than a crash.
        LoadPrototypeSheets(store);
    }
    static void TearDownTestSuite()
    {
        // Deleting the store and resetting the pointer, then clearing the resources singleton,
        // keeps loaded data from outliving the suite, since the singleton persists across suites.
        delete store;
        store = nullptr;
        TDResources::Instance()->clear();
    }
    static inline PrototypeStore* store = nullptr;
};

} // namespace

TEST_F(ShippedTowers, EveryTierHasTheFramesItsDrawingLooksUp)
{
    ASSERT_NE(store, nullptr);
    const std::vector<int> families = ShippedTowerFamilies();
    ASSERT_FALSE(families.empty());
    for (int base : families) {
        // Each family is checked at five ids: three consecutive tiers and two further ones; a base
        // of 10000 checks 10000, 10001, 10002, 10100 and 10200.
        for (int offset : {0, 1, 2, 100, 200}) {
            const int id = base + offset;
            const UnitPrototype* tier = store->find(id);
            ASSERT_NE(tier, nullptr) << id;
            ASSERT_NE(tier->sprite, nullptr) << id << " psd " << tier->psd;
            const SpriteDescription& sprite = *tier->sprite;
            EXPECT_EQ(sprite.frames("base_point").size(), 1u) << id;
            EXPECT_EQ(sprite.frames("s_point").size(), 1u) << id;
            if (tier->rotating) {
                // A rotating tier keeps all its frames in the unnamed list: 32 directions times 4
                // frames gives 128.
                EXPECT_EQ(sprite.frames("").size(), 128u) << id << ": 32 directions of 4";
            } else {
                EXPECT_FALSE(sprite.frames("idle").empty()) << id;
                EXPECT_FALSE(sprite.frames("blast").empty()) << id;
                EXPECT_FALSE(sprite.frames("").empty()) << id << ": the fallback frame";
            }
            EXPECT_GT(tier->fps, 0.0f) << id;

            // A tower of the tier finds a frame in each state it draws.
            TDTower tower(store->find(base), nullptr, 300, 300);
            TowerAccess::tierLevel(tower) = tier->levelid;
            ASSERT_EQ(tower.currentPrototype(), tier);
            for (int state : {TDTower::Idle, TDTower::Blast, TDTower::Tracking, TDTower::AwaitShell}) {
                TowerAccess::state(tower) = state;
                // A fixed mid-animation time makes every state look up a frame past its first one.
                TowerAccess::animTime(tower) = 0.25f;
                TDFrameEntry entry;
                EXPECT_TRUE(tower.frameEntry(entry)) << id << " state " << state;
            }
        }
    }
}

TEST_F(ShippedTowers, OverlaysAndMarksExist)
{
    TDResources* resources = TDResources::Instance();
    for (const wchar_t* overlay : {L"td/disabletower", L"td/tower_debuff"}) {
        const SpriteDescription* description = resources->findOrLoad(overlay);
        ASSERT_NE(description, nullptr) << overlay;
        // Each overlay needs at least four unnamed frames to loop.
        EXPECT_GE(description->frames("").size(), 4u) << overlay << " loops a few frames";
    }
    ASSERT_NE(resources->findOrLoad(L"td/ui"), nullptr);
    // Marks are looked up by name in the unnamed group of the td/ui sheet.
    for (const wchar_t* mark : {L"ui/l1", L"ui/l2", L"ui/l3", L"ui/power_buff"})
        EXPECT_NE(resources->getFrame(L"td/ui", "", mark), nullptr) << mark;
}
