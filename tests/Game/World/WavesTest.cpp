// Waves running in a level: spawn times, batches and victory, wipe awards, gem drops,
// spawning faults, kill rewards and deaths, carriers, the units' shared shadow, and the
// position of a unit on its sampled curve. Each game runs a small level of its own: a
// straight road from spawn point 1 over point 2 to the goal 3.
#include "Core/Render/Image.h"
#include "Core/Render/Math/Random.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Towers/TDCrystalDrop.h"
#include "Source/TD/Towers/TDTowerDrop.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/TDFloatingLabels.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/TDWaves.h"
#include "tests/Game/World/FirstLevel.h"
#include "tests/Support/GameHarness.h"
#include "tests/Support/LevelAccess.h"
#include "tests/Support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Units: 1 walker (cost 4, strength 3), 2 flyer going straight, 6 carrier, 11 its
// cargo, 20 and 21 with drop chances 0 and 100.
const char* const kUnits =
    "id;parent;levelid;name;health;speed;cost;fps;strength;straight;carrier;dropChance;psd;particlesDeath\n"
    "1;-1;0;walker;60;40;4;10;3;0;0;0;unit_01;death_puff\n"
    "2;-1;0;flyer;60;40;4;10;1;1;0;0;unit_03\n"
    "6;-1;0;carrier;100;30;10;10;2;0;1;0;unit_06\n"
    "11;-1;0;cargo;20;50;2;10;1;0;0;0;unit_11\n"
    "20;-1;0;never;10;40;1;10;1;0;0;0;unit_01\n"
    "21;-1;0;always;10;40;1;10;1;0;0;100;unit_01\n";

// Builds the level XML. The default road runs from spawn 1 at x 20 over point 2 to goal 3 at x
// 1000, all at y 384. A given points string replaces only the points; the two links and their
// anchors stay.
std::string Level(const std::string& waves, const std::string& points = "")
{
    const std::string road = points.empty()
                                 ? "<point id='1' x='20' y='384'><p name='spawn' value='1'/></point>"
                                   "<point id='2' x='500' y='384'/>"
                                   "<point id='3' x='1000' y='384'><p name='goal' value='1'/></point>"
                                 : points;
    return "<map><li>./td/data/maps/ep01/</li><budget>100</budget><points>" + road +
           "</points><links><link sid='1' eid='2' anchor_x='260' anchor_y='384'/>"
           "<link sid='2' eid='3' anchor_x='750' anchor_y='384'/></links><spots/>" +
           waves + "</map>";
}

// The level is served as level 01_01 and the unit sheet as kUnits, so unit ids in the waves refer
// to those rows.
GameSetup LevelSetup(const std::string& level)
{
    GameSetup setup;
    setup.contentFiles["td/levels_normal/level_01_01.xml"] = level;
    setup.contentFiles["td/units_sheet.csv"] = kUnits;
    return setup;
}

// Slow under the sanitizers: a game gets four minutes.
void Play(const std::string& test, const GameSetup& setup, const std::function<void(GameHarness&)>& script)
{
    RunGame(test, setup, script, {}, 240);
}

// The live unit of the entry, or null.
TDMob* UnitOf(TDMap& map, const TDWaveEnemy* entry)
{
    // Scans the live units for the one spawned from this entry; it returns null before the entry
    // spawns and after its unit has been removed.
    for (TDMob* mob : map.waves()->mobs)
        if (mob->mWaveEntry == entry)
            return mob;
    return nullptr;
}

} // namespace

TEST(Waves, EntriesSpawnAtTheirScaledTimes)
{
    struct Row {
        const char* attributes;
        float x;
        float due;
    };
    // Waves linked to the first all run in its batch; the waves element adds 1 s.
    const Row rows[] = {
        {"timeout='4' scale='0.5'", 90.0f, 6.0f}, // 0.5 x 2 + 4 + 1
        {"timeout='1'", 45.0f, 3.0f},             // scale absent: 1
        {"timeout='0' scale='0'", 90.0f, 3.0f},   // scale 0 reads 1
        {"timeout='3' scale='-1'", 45.0f, 3.0f},  // negative scale kept: earlier
    };
    std::string waves = "<waves timeout='1.5'>";
    // Every wave after the first is linked to wave 0, so all four run in one batch; each has a
    // single walker at y -65.
    for (size_t i = 0; i < std::size(rows); ++i)
        waves += std::string("<wave spawn='1' ") + rows[i].attributes + (i ? " linked='0'" : "") +
                 "><e id='1' x='" + std::to_string(rows[i].x) + "' y='-65'/></wave>";
    waves += "</waves>";
    Play("Waves.EntriesSpawnAtTheirScaledTimes", LevelSetup(Level(waves)), [&](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        TDWaves& set = *map->waves();
        ASSERT_EQ(set.protos.size(), std::size(rows));
        // A zero means not yet spawned. The entry's state turning 7 marks the tick it spawned, and
        // because every due time is a multiple of 0.25 s, the recorded times can match exactly.
        float spawnedAt[std::size(rows)] = {};
        for (int tick = 1; tick <= 40; ++tick) {
            set.tick(0.25f);
            for (size_t i = 0; i < std::size(rows); ++i)
                if (spawnedAt[i] == 0.0f && set.protos[i]->entries[0]->state == 7)
                    spawnedAt[i] = 0.25f * static_cast<float>(tick);
        }
        for (size_t i = 0; i < std::size(rows); ++i)
            EXPECT_FLOAT_EQ(spawnedAt[i], rows[i].due) << "row " << i << ": " << rows[i].attributes;
        EXPECT_EQ(set.active.size(), std::size(rows)) << "one batch";
        EXPECT_EQ(set.mobs.size(), std::size(rows));
    });
}

TEST(Waves, BatchesEndAndTheLastWinsTheLevel)
{
    // Wave 1 runs with wave 0; wave 2 only once both have ended.
    const std::string waves =
        "<waves><wave spawn='1'><e id='1'/></wave><wave spawn='1' linked='0'><e id='1'/></wave>"
        "<wave spawn='1' timeout='1'><e id='1'/><e id='1' x='45'/></wave></waves>";
    Play("Waves.BatchesEndAndTheLastWinsTheLevel", LevelSetup(Level(waves)), [](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        TDWaves& set = *map->waves();
        // The first tick starts waves 0 and 1 together, and each spawns its walker at once.
        set.tick(0.1f);
        ASSERT_EQ(set.active.size(), 2u);
        EXPECT_EQ(set.mobs.size(), 2u);
        for (TDMob* mob : set.mobs)
            mob->mActive = 0; // both killed
        set.tick(0.1f);
        EXPECT_TRUE(set.active.empty()) << "the batch vanished";
        EXPECT_EQ(set.nextIndex, 1);
        EXPECT_EQ(map->finishedBatches(), 1);
        // Index 1 is linked, never a head: the next batch is wave 2.
        set.tick(0.1f);
        ASSERT_EQ(set.active.size(), 1u);
        EXPECT_EQ(set.active[0], set.protos[2]);
        EXPECT_EQ(set.nextIndex, 2);
        // Wave 2 waits out its 1 s timeout and spawns its second entry later, so the loop waits up
        // to 3 s for both units.
        for (int i = 0; i < 30 && set.mobs.size() < 2; ++i)
            set.tick(0.1f);
        ASSERT_EQ(set.mobs.size(), 2u);
        set.mobs[0]->mActive = 0;
        set.mobs[1]->mActive = 0;
        // One unit of the last batch reached the goal, yet the level is still won.
        set.mobs[1]->mReachedGoal = 1;
        set.tick(0.1f);
        EXPECT_EQ(map->screen(), ScreenId::Playing) << "the victory comes on the tick after the last batch";
        set.tick(0.1f);
        EXPECT_EQ(map->screen(), ScreenId::LevelWon);
    });
}

TEST(Waves, LevelWithoutWavesIsWonAtOnce)
{
    Play("Waves.LevelWithoutWavesIsWonAtOnce", LevelSetup(Level("<waves><wave spawn='1'/></waves>")),
         [](GameHarness& h) {
             // The only wave has no entries, so no waves are left and gameResult is 1 as soon as
             // the level starts.
             TDMap* map = StartFirstLevel(h, 1);
             ASSERT_NE(map, nullptr);
             EXPECT_TRUE(map->waves()->protos.empty()) << "a wave without entries is dropped";
             EXPECT_EQ(map->gameResult(), 1);
         });
}

TEST(Waves, WipeAwardIsPaidOnceAndNotForALeak)
{
    const std::string waves =
        "<waves><wave spawn='1' wipeAward='25'><e id='1'/><e id='1'/><e id='1'/></wave>"
        "<wave spawn='1' wipeAward='40' linked='0'><e id='1'/><e id='1'/></wave></waves>";
    Play("Waves.WipeAwardIsPaidOnceAndNotForALeak", LevelSetup(Level(waves)), [](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        TDWaves& set = *map->waves();
        set.tick(0.1f);
        ASSERT_EQ(set.mobs.size(), 5u);
        TDWaveProto& wiped = *set.protos[0];
        TDWaveProto& leaked = *set.protos[1];
        // Removing units by clearing mActive pays no kill reward, so any change in money here
        // comes from wipe awards alone.
        const int money = map->stats()->money();

        UnitOf(*map, wiped.entries[0])->mActive = 0;
        UnitOf(*map, wiped.entries[1])->mActive = 0;
        set.tick(0.1f);
        EXPECT_EQ(map->stats()->money(), money) << "one unit of the wave still walks";
        UnitOf(*map, wiped.entries[2])->mActive = 0;
        set.tick(0.1f);
        EXPECT_EQ(map->stats()->money(), money + 25);

        // A unit raised in the wiped wave and killed later does not pay the award again.
        auto* raised = new TDWaveEnemy(&wiped);
        raised->id = 1;
        raised->x = -1.0f;
        wiped.entries.push_back(raised);
        ASSERT_NE(map->spawnMob(raised, map->firstSpawnPoint()), nullptr);
        UnitOf(*map, raised)->mActive = 0;
        set.tick(0.1f);
        EXPECT_EQ(map->stats()->money(), money + 25);

        TDMob* through = UnitOf(*map, leaked.entries[0]);
        through->mActive = 0;
        through->mReachedGoal = 1;
        UnitOf(*map, leaked.entries[1])->mActive = 0;
        set.tick(0.1f);
        // Reaching the goal leaves an entry in state 3 and being killed leaves it in state 2;
        // because wave 1 has a leak, its award of 40 is never paid.
        EXPECT_EQ(leaked.entries[0]->state, 3);
        EXPECT_EQ(leaked.entries[1]->state, 2);
        EXPECT_EQ(map->stats()->money(), money + 25) << "a wave with a leak pays nothing";
    });
}

TEST(Waves, GemDrops)
{
    // Units 20 drop with 0 %, units 21 with 100 %; the level's override forces drops.
    const std::string waves =
        "<waves><wave spawn='1'><e id='20'/><e id='20'/><e id='20'/><e id='21'/><e id='21'/>"
        "</wave><wave spawn='1'><e id='20'/><e id='20'/></wave></waves>";
    Play("Waves.GemDrops", LevelSetup(Level(waves)), [](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        TDWaves& set = *map->waves();
        // An override of 0 does not stop the 100 % units from dropping.
        map->setDropChanceOverride(0.0f);
        set.tick(0.1f);
        ASSERT_EQ(set.mobs.size(), 5u);
        for (TDMob* mob : set.mobs)
            mob->mActive = 0;
        set.tick(0.1f);
        EXPECT_EQ(map->specials().size(), 2u) << "only the 100 % units drop";

        // Wave 1 is not linked, so it starts on the tick after the first batch has ended.
        set.tick(0.1f); // the second wave starts
        ASSERT_EQ(set.mobs.size(), 2u);
        // With the override at 1, the killed unit of 20, whose chance is 0 %, drops too, but the
        // unit that reached the goal does not.
        map->setDropChanceOverride(1.0f);
        set.mobs[0]->mActive = 0;
        set.mobs[1]->mActive = 0;
        set.mobs[1]->mReachedGoal = 1;
        set.tick(0.1f);
        EXPECT_EQ(map->specials().size(), 3u)
            << "forced: the killed 0 % unit drops, the one through does not";

        // A 0 % chance never drops, even on a draw of exactly 0; a forced drop always does.
        EXPECT_FALSE(TDCrystallSpecial::drops(0, 0.0f, 0.0f));
        EXPECT_TRUE(TDCrystallSpecial::drops(0, 1.0f, 0.999f));
        EXPECT_TRUE(TDCrystallSpecial::drops(100, 0.0f, 0.999f));
    });
}

TEST(Spawning, BadSpawnIdsAndMissingGoalSpawnNothing)
{
    // Wave 0 names spawn point 9, which the level does not have.
    const std::string waves = "<waves><wave spawn='9'><e id='1' x='450'/><e id='1' x='900'/></wave>"
                              "<wave spawn='1'><e id='1'/></wave></waves>";
    GameSetup setup = LevelSetup(Level(waves));
    // Level 2: no goal point at all.
    setup.contentFiles["td/levels_normal/level_01_02.xml"] = Level(
        "<waves><wave spawn='1'><e id='1'/></wave></waves>",
        "<point id='1' x='20' y='384'><p name='spawn' value='1'/></point><point id='2' x='500' y='384'/>"
        "<point id='3' x='1000' y='384'/>");
    Play("Spawning.BadSpawnIdsAndMissingGoalSpawnNothing", setup, [](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        TDWaves& set = *map->waves();
        {
            LogCapture log;
            // Wave 0 names spawn point 9, so both of its entries are tried, each logs once, and
            // neither spawns.
            for (int i = 0; i < 100 && set.nextIndex == 0; ++i)
                set.tick(0.25f);
            EXPECT_TRUE(set.mobs.empty());
            EXPECT_EQ(log.Count(L"has no spawn point: not spawned"), 2) << "one line per entry";
            // The wave ended without units, so the next one runs.
            EXPECT_EQ(set.nextIndex, 1);
            set.tick(0.25f);
            EXPECT_EQ(set.mobs.size(), 1u);
        }
        LogCapture log;
        // Index 1 is level 01_02, whose point 3 has lost its goal flag.
        map->setLevel(1);
        ASSERT_TRUE(map->startLevel());
        map->waves()->tick(0.25f);
        EXPECT_TRUE(map->waves()->mobs.empty());
        EXPECT_EQ(log.Count(L"The level has no goal point: unit 1 not spawned."), 1);
    });
}

TEST(Spawning, RoutesAndStraightFlightsAimAtOneGoal)
{
    // Two goal points: 3 at the end of the road, 4 off it. The routes lead to the last one.
    const std::string points = "<point id='1' x='20' y='384'><p name='spawn' value='1'/></point>"
                               "<point id='2' x='500' y='384'><p name='goal' value='1'/></point>"
                               "<point id='3' x='1000' y='384'><p name='goal' value='1'/></point>";
    const std::string waves = "<waves><wave spawn='1'><e id='1'/><e id='2'/></wave></waves>";
    Play("Spawning.RoutesAndStraightFlightsAimAtOneGoal", LevelSetup(Level(waves, points)),
         [](GameHarness& h) {
             TDMap* map = StartFirstLevel(h);
             ASSERT_NE(map, nullptr);
             map->waves()->tick(0.1f);
             ASSERT_EQ(map->waves()->mobs.size(), 2u);
             EXPECT_EQ(map->routeOf(1), (std::vector<i32>{1, 2, 3}));
             // The walker follows the road 1, 2, 3, while the straight flyer gets only its start
             // and end.
             EXPECT_EQ(map->waves()->mobs[0]->mPathNodes, (std::vector<i32>{1, 2, 3}));
             EXPECT_EQ(map->waves()->mobs[1]->mPathNodes, (std::vector<i32>{1, 3}))
                 << "a straight flight has two ids";
             EXPECT_EQ(map->goalPoint()->id, 3);
             // The flyer heads for goal 3, not 2: it passes 2 without arriving.
             TDMob* flyer = map->waves()->mobs[1];
             const float health = map->health();
             // This runs for at most 20 s of frames until the flyer passes x 700, beyond goal 2.
             // Health is unchanged, so crossing point 2 did not count as arriving.
             for (int i = 0; i < 60 * 20 && flyer->mX < 700.0f; ++i)
                 h.Step(1);
             EXPECT_GE(flyer->mX, 700.0f);
             EXPECT_EQ(map->health(), health);
         });
}

TEST(Mob, ManyHitsInTheDyingFrameMakeOneDeath)
{
    const std::string waves = "<waves><wave spawn='1'><e id='1'/><e id='1' x='450'/></wave></waves>";
    Play("Mob.ManyHitsInTheDyingFrameMakeOneDeath", LevelSetup(Level(waves)), [](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        // Half a second lets the first walker spawn, while the entry at x 450 is still waiting.
        h.Step(30);
        ASSERT_EQ(map->waves()->mobs.size(), 1u);
        TDMob* mob = map->waves()->mobs[0];
        const int money = map->stats()->money();
        const size_t effects = map->effects().size();
        const size_t labels = map->floatingLabels()->mLabels.size();
        LogCapture log;
        h.sounds.clear();
        // The walker has 60 health, so the second hit kills it and the third lands on a unit that
        // is already dead. Adding the log count covers a death effect that could not be built, so
        // either way the total rises by exactly one.
        mob->damage(50.0f);
        mob->damage(50.0f);
        mob->damage(50.0f);
        EXPECT_EQ(map->effects().size() + static_cast<size_t>(log.Count(L"could not be made")), effects + 1)
            << "one death effect";
        h.Step(1);
        EXPECT_EQ(mob->mState, TDMob::Dying);
        mob->damage(50.0f); // ignored while dying
        h.Step(1);
        // The one reward equals the walker's cost of 4, with one kill, one sound and one "+ 4"
        // label.
        EXPECT_EQ(map->stats()->money(), money + 4) << "one kill reward: the cost";
        EXPECT_EQ(map->stats()->mKills, 1);
        EXPECT_EQ(std::count(h.sounds.begin(), h.sounds.end(), L"enemy1die"), 1) << "one death sound";
        EXPECT_EQ(map->floatingLabels()->mLabels.size(), labels + 1);
        EXPECT_EQ(map->floatingLabels()->mLabels.back()->text, L"+ 4");
        EXPECT_EQ(map->effects().size() + static_cast<size_t>(log.Count(L"could not be made")), effects + 1);
        // Its death plays out and the wave set lets it go.
        EXPECT_TRUE(h.StepUntil([&] { return map->waves()->mobs.empty(); }, 240));
        // Once the unit is gone, its entry is left in state 2, the killed state.
        EXPECT_EQ(map->waves()->protos[0]->entries[0]->state, 2);
    });
}

TEST(Mob, KillRewardTable)
{
    Play("Mob.KillRewardTable",
         LevelSetup(Level("<waves><wave spawn='1'><e id='1'/><e id='6'/></wave></waves>")),
         [](GameHarness& h) {
             TDMap* map = StartFirstLevel(h);
             ASSERT_NE(map, nullptr);
             map->waves()->tick(0.1f);
             ASSERT_EQ(map->waves()->mobs.size(), 2u);
             struct Row {
                 size_t unit;
                 float factor;
                 int reward;
             };
             // cost + ceil(factor x cost), with no gold tower around.
             const Row rows[] = {{0, 0.0f, 4}, {0, 0.25f, 5}, {0, 0.1f, 5}, {1, 0.0f, 10}, {1, 0.5f, 15}};
             for (const Row& row : rows) {
                 // The factor is written straight into the map, and each row's value replaces the
                 // previous one.
                 LevelAccess::enemyCostFactor(*map) = row.factor;
                 EXPECT_EQ(map->waves()->mobs[row.unit]->killReward(*map), row.reward)
                     << "unit " << row.unit << " factor " << row.factor;
             }
         });
}

TEST(Mob, ReachingTheGoalCostsHealthOnceAndGuardsItsPrototype)
{
    // Unit 77 is in no sheet.
    const std::string waves = "<waves><wave spawn='1'><e id='1'/><e id='77'/></wave></waves>";
    Play("Mob.ReachingTheGoalCostsHealthOnceAndGuardsItsPrototype", LevelSetup(Level(waves)),
         [](GameHarness& h) {
             TDMap* map = StartFirstLevel(h);
             ASSERT_NE(map, nullptr);
             map->waves()->tick(0.1f);
             ASSERT_EQ(map->waves()->mobs.size(), 2u);
             TDMob* walker = map->waves()->mobs[0];
             TDMob* unknown = map->waves()->mobs[1];
             LevelAccess::health(*map) = 4.0f;
             // Unit 77 has no sheet row. Its arrival is counted as a passed unit but costs no
             // health.
             map->onMobReachedGoal(unknown);
             EXPECT_EQ(map->health(), 4.0f) << "no prototype, no loss";
             EXPECT_EQ(map->stats()->mPassedMobs, 1);
             map->onMobReachedGoal(walker);
             // The walker's strength of 3 takes health from 4 to 1, and a second call for the same
             // unit changes nothing.
             EXPECT_EQ(map->health(), 1.0f);
             map->onMobReachedGoal(walker);
             EXPECT_EQ(map->health(), 1.0f) << "a unit reaches the goal once";
             EXPECT_EQ(map->stats()->mDamage, 3);
             EXPECT_EQ(map->screen(), ScreenId::Playing);
             // Health 1 and strength 3: health stops at 0 and the level is lost, once.
             auto* entry = new TDWaveEnemy(map->waves()->protos[0]);
             entry->id = 1;
             entry->x = -1.0f;
             map->waves()->protos[0]->entries.push_back(entry);
             TDMob* second = map->spawnMob(entry, map->firstSpawnPoint());
             ASSERT_NE(second, nullptr);
             // Another strength 3 against health 1 stops health at 0 and loses the level.
             map->onMobReachedGoal(second);
             EXPECT_EQ(map->health(), 0.0f);
             EXPECT_EQ(map->screen(), ScreenId::LevelLost);
         });
}

TEST(Mob, CarrierLetsOutItsCargo)
{
    Play("Mob.CarrierLetsOutItsCargo",
         LevelSetup(Level("<waves><wave spawn='1'><e id='6' y='-65'/></wave></waves>")), [](GameHarness& h) {
             TDMap* map = StartFirstLevel(h);
             ASSERT_NE(map, nullptr);
             ASSERT_TRUE(h.StepUntil([&] { return !map->waves()->mobs.empty(); }, 60));
             TDMob* carrier = map->waves()->mobs[0];
             // This waits until the carrier is past the middle of its segment, so the cargo's
             // places around t stay within that segment.
             ASSERT_TRUE(h.StepUntil([&] { return carrier->mSegmentT > 0.5f; }, 60 * 20));
             const float t = carrier->mSegmentT;
             carrier->damage(1000.0f);
             h.Step(1);
             TDWaveProto& wave = *map->waves()->protos[0];
             // The three cargo entries are appended after the carrier's own entry, with x -1 and
             // the carrier's y of -65 copied over.
             ASSERT_EQ(wave.entries.size(), 4u);
             ASSERT_EQ(map->waves()->mobs.size(), 4u);
             for (int i = 0; i < 3; ++i) {
                 const TDWaveEnemy& entry = *wave.entries[static_cast<size_t>(i) + 1];
                 EXPECT_EQ(entry.id, 11);
                 EXPECT_EQ(entry.x, -1.0f);
                 EXPECT_EQ(entry.y, -65.0f);
                 EXPECT_LE(entry.offset, 0.0f);
                 EXPECT_GT(entry.offset, -130.0f);
                 const TDMob& cargo = *map->waves()->mobs[static_cast<size_t>(i) + 1];
                 EXPECT_EQ(cargo.mPathIndex, carrier->mPathIndex);
                 // The cargo units stand on the carrier's segment at t - 0.1, t and t + 0.1, give
                 // or take 0.02.
                 EXPECT_NEAR(cargo.mSegmentT, t - 0.1f + 0.1f * static_cast<float>(i), 0.02f);
             }
             // The wave ends once the cargo is gone too.
             for (size_t i = 1; i < map->waves()->mobs.size(); ++i)
                 map->waves()->mobs[i]->damage(1000.0f);
             // The wave counts as finished only once every cargo unit has also played out its
             // death.
             EXPECT_TRUE(h.StepUntil([&] { return map->waves()->mobs.empty(); }, 300));
             EXPECT_TRUE(wave.isFinished());
         });
}

TEST(Mob, GroundUnitsShareOneShadowImageWhileAnyStands)
{
    const std::string waves = "<waves><wave spawn='1'><e id='1'/><e id='20'/><e id='1'/></wave></waves>";
    Play("Mob.GroundUnitsShareOneShadowImageWhileAnyStands", LevelSetup(Level(waves)), [](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        map->waves()->tick(0.1f);
        const OwnedPointers<TDMob>& mobs = map->waves()->mobs;
        ASSERT_EQ(mobs.size(), 3u);
        ASSERT_NE(mobs[0]->mShadow, nullptr) << "the shipped features give ground units a shadow";
        const int width = mobs[0]->mShadow->GetWidth();
        EXPECT_GT(width, 0);
        for (const TDMob* mob : mobs)
            EXPECT_EQ(mob->mShadow, mobs[0]->mShadow) << "one image for every ground unit";
        // After one drawn frame the frame has released its copies, so only the three units hold
        // the image.
        h.Step(1); // drawn once: the frame's copies let it go again
        const std::weak_ptr<render::Image> shadow = mobs[0]->mShadow;
        EXPECT_EQ(shadow.use_count(), 3);

        for (TDMob* mob : mobs)
            mob->mActive = 0;
        map->waves()->tick(0.1f);
        ASSERT_TRUE(mobs.empty());
        // The weak pointer shows that the image is freed together with the last unit that held it.
        EXPECT_TRUE(shadow.expired()) << "gone with the last unit";
        auto* entry = new TDWaveEnemy(map->waves()->protos[0]);
        entry->id = 1;
        entry->x = -1.0f;
        map->waves()->protos[0]->entries.push_back(entry);
        const TDMob* next = map->spawnMob(entry, map->firstSpawnPoint());
        ASSERT_NE(next, nullptr);
        ASSERT_NE(next->mShadow, nullptr) << "a later unit loads it again";
        // A unit spawned after that loads the image again, with the same width.
        EXPECT_EQ(next->mShadow->GetWidth(), width);
    });
}

TEST(Path, UnitsOnOneTrackShareItsSamples)
{
    const std::string waves = "<waves><wave spawn='1'><e id='1'/><e id='1'/></wave></waves>";
    Play("Path.UnitsOnOneTrackShareItsSamples", LevelSetup(Level(waves)), [](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        map->waves()->tick(0.1f);
        const OwnedPointers<TDMob>& mobs = map->waves()->mobs;
        ASSERT_EQ(mobs.size(), 2u);
        ASSERT_GE(mobs[0]->mPathSamples.size(), 2u);
        // Both units walk the same track, so they point at one buffer of samples.
        EXPECT_EQ(mobs[0]->mPathSamples.data(), mobs[1]->mPathSamples.data()) << "one copy for both";
        // A fetch gives the same points again, shared still.
        const std::vector<MobPoint> before(mobs[1]->mPathSamples.begin(), mobs[1]->mPathSamples.end());
        map->fetchPathSamples(*mobs[1]);
        // Fetching the samples again gives bit-identical points and keeps them shared.
        EXPECT_TRUE(mobs[1]->mPathSamples.samePoints(before));
        EXPECT_EQ(mobs[0]->mPathSamples.data(), mobs[1]->mPathSamples.data());
    });
}

TEST(Path, SamplesAreTheSameOnlyBitForBit)
{
    const PathSamples samples = {{0.0f, 1.0f}, {std::nanf(""), 2.0f}};
    // NaNs made the same way count as the same point here, although == on floats never treats two
    // NaNs as equal.
    EXPECT_TRUE(samples.samePoints({{0.0f, 1.0f}, {std::nanf(""), 2.0f}})) << "the same NaN";
    EXPECT_FALSE(samples.samePoints({{-0.0f, 1.0f}, {std::nanf(""), 2.0f}})) << "-0 is another point";
    EXPECT_FALSE(samples.samePoints({{0.0f, 1.0f}})) << "fewer points";
    EXPECT_TRUE(PathSamples().samePoints({}));
    const PathSamples copy = samples;
    // A copy shares the original's buffer instead of duplicating it.
    EXPECT_EQ(copy.data(), samples.data()) << "a copy shares the points";
}

TEST(Path, PositionOnPath)
{
    const std::vector<MobPoint> samples = {{0.0f, 0.0f}, {10.0f, 0.0f}, {20.0f, 10.0f}, {30.0f, 10.0f}};
    struct Row {
        float f;
        float x;
        float y;
    };
    // f is spread evenly over the segments and not over their lengths. Each of the three segments
    // covers a third of f, so 0.5 is the middle of the diagonal, (15, 5), and 0.9 is 0.7 of the
    // way along the last segment, at x 27.
    const Row rows[] = {{0.0f, 0.0f, 0.0f},  {1.0f / 6.0f, 5.0f, 0.0f}, {1.0f / 3.0f, 10.0f, 0.0f},
                        {0.5f, 15.0f, 5.0f}, {0.9f, 27.0f, 10.0f},      {1.0f, 30.0f, 10.0f}};
    for (const Row& row : rows) {
        const MobPoint p = TDMap::positionOnPath(samples, row.f);
        EXPECT_NEAR(p.x, row.x, 1e-4f) << "f " << row.f;
        EXPECT_NEAR(p.y, row.y, 1e-4f) << "f " << row.f;
    }
    // Small equal steps of f give equal steps along the samples, never back.
    MobPoint previous = TDMap::positionOnPath(samples, 0.0f);
    // Each segment gets 100 of the 300 steps, so the longest move is a hundredth of the diagonal,
    // 0.1 x sqrt 2.
    for (int k = 1; k <= 300; ++k) {
        const MobPoint p = TDMap::positionOnPath(samples, static_cast<float>(k) / 300.0f);
        const float step = std::hypot(p.x - previous.x, p.y - previous.y);
        EXPECT_LE(step, 0.1f * std::sqrt(2.0f) + 1e-4f) << "k " << k;
        EXPECT_GE(p.x, previous.x) << "k " << k;
        previous = p;
    }
    // An empty sample list gives the origin, and a single sample gives that point.
    EXPECT_EQ(TDMap::positionOnPath({}, 0.5f).x, 0.0f);
    EXPECT_EQ(TDMap::positionOnPath({{3.0f, 4.0f}}, 0.5f).y, 4.0f);
}
