// A pass over the units hands each unit the kind the unit before it had: a crowd of
// mixed kinds and tiers must animate as each unit would on its own.
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/UnitPrototype.h"
#include "tests/Support/LevelAccess.h"
#include "tests/Support/SheetStore.h"

#include <gtest/gtest.h>
#include <memory>
#include <tinyxml2.h>
#include <vector>

namespace {

// Kinds 1 and 2 and kind 1's tier 11 fly straight at 10 frames a second; their walks
// have 3, 5 and 4 frames, so each wraps its animation at its own time.
const char* const kUnits = "id;parent;levelid;health;speed;fps;air;straight\n"
                           "1;-1;0;100;5;10;1;1\n"
                           "11;1;1;100;5;10;1;1\n"
                           "2;-1;0;100;5;10;1;1\n";

void Fill(SpriteDescription& sprite, int frames)
{
    for (int i = 0; i < frames; ++i)
        sprite.lists["walk"].push_back(new TDFrameEntry);
}

} // namespace

TEST(UnitTickRun, AMixedCrowdAnimatesAsEachUnitAlone)
{
    TDMap map;
    tinyxml2::XMLDocument document;
    LevelAccess::prototypes(map) =
        std::make_unique<PrototypeStore>(SheetsInto(document, {{"units", kUnits}}));
    LevelAccess::setScreen(map, ScreenId::Playing);
    auto* goal = new TDPoint(1, 2000.0f, 300.0f);
    goal->params.number("goal") = 1.0f;
    LevelAccess::points(map).push_back(goal);
    SpriteDescription three, four, five;
    Fill(three, 3);
    Fill(four, 4);
    Fill(five, 5);
    map.prototypes()->find(1)->sprite = &three;
    map.prototypes()->find(11)->sprite = &four;
    map.prototypes()->find(2)->sprite = &five;

    // (kind, tier): runs of one kind, a tier change inside a run, a kind coming back.
    const std::pair<int, int> kinds[] = {{1, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 0}, {1, 0}, {1, 1}, {2, 0}};
    std::vector<std::unique_ptr<TDMob>> crowd, alone;
    for (auto* units : {&crowd, &alone})
        for (const auto& [kind, tier] : kinds) {
            auto unit = std::make_unique<TDMob>();
            unit->mMap = &map;
            unit->mPrototypeId = kind;
            unit->mUpgradeIndex = tier;
            unit->mX = unit->mDrawX = 100.0f;
            unit->mY = unit->mDrawY = 300.0f;
            unit->mHealth = 100.0f;
            units->push_back(std::move(unit));
        }
    const float dt = 0.07f;
    LevelAccess::lastDt(map) = dt;
    for (int step = 0; step < 37; ++step) {
        TDMob::KindRun run;
        for (auto& unit : crowd)
            unit->tick(map, dt, &run);
        for (auto& unit : alone)
            unit->tick(map, dt);
        for (size_t i = 0; i < crowd.size(); ++i) {
            ASSERT_EQ(crowd[i]->mAnimTime, alone[i]->mAnimTime) << "step " << step << ", unit " << i;
            ASSERT_EQ(crowd[i]->mX, alone[i]->mX) << "step " << step << ", unit " << i;
        }
    }
    // Each kind wraps at its own length (5, 6 and 8 steps): after 37 steps, three times.
    EXPECT_NE(crowd[0]->mAnimTime, crowd[2]->mAnimTime);
    EXPECT_NE(crowd[0]->mAnimTime, crowd[3]->mAnimTime);
    EXPECT_NE(crowd[2]->mAnimTime, crowd[3]->mAnimTime);
    for (int id : {1, 11, 2})
        map.prototypes()->find(id)->sprite = nullptr;
}
