/*
 * Drives unit modifiers through a World fixture built on EffectField, with a four-unit prototype
 * sheet and two path points. The modifiers covered are damage over time, healer and regeneration
 * abilities, stun and hold, invisibility and haste auras, and hold-and-teleport. Each test adds
 * units with add and attaches modifiers, either through addModifier or by pushing onto mModifiers
 * directly. It then calls tick, which runs every unit's updateEffects before any unit drops its
 * ended effects. The assertions read health, speed penalty, alpha, slow targets, the sprites and
 * effects spawned, and when modifiers leave a unit's list.
 */
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Units/DotModifier.h"
#include "Source/TD/Units/HasteAreaModifier.h"
#include "Source/TD/Units/HealerModifier.h"
#include "Source/TD/Units/HoldAndTeleport.h"
#include "Source/TD/Units/HoldModifier.h"
#include "Source/TD/Units/InvisibleAreaModifier.h"
#include "Source/TD/Units/InvisibleModifier.h"
#include "Source/TD/Units/RegenModifier.h"
#include "Source/TD/Units/StunModifier.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/SheetToXml.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/TDSprite.h"

#include "tests/Game/Units/EffectField.h"
#include "tests/Support/SheetStore.h"
#include "tests/Support/TowerAccess.h"

#include <gtest/gtest.h>
#include <memory>
#include <tinyxml2.h>

namespace {

// Units 1 (walker, speed 4, health 10), 2 (healer, reach 100, health 20), 3 (aura
// unit, reach 50), 4 (straight flyer, speed 6).
struct World : EffectField {
    World()
    {
        // Path points 10 and 11 sit at x 5 and 100 on y 7. The teleport test's path starts at node
        // 10, so a walker sent back lands at x 5.
        points = {new TDPoint(10, 5, 7), new TDPoint(11, 100, 7)};
        world.prototypes = sheet.store.get();
        // No area-modifier list is given to the world.
        world.areaModifiers = nullptr;
    }
    // One level tick of the units' effects, the penalties cleared at its end.
    void tick(float dt)
    {
        // Every unit updates before any unit drops its ended effects, so a modifier that runs out
        // this tick still acts in the same tick.
        for (TDMob* unit : units)
            unit->updateEffects(dt);
        for (TDMob* unit : units)
            unit->dropEndedEffects();
    }
    void endTick()
    {
        // tick never clears mSpeedPenalty, so penalties set by a tick stay readable by the
        // assertions until this is called. Only the teleport test calls it.
        for (TDMob* unit : units)
            unit->mSpeedPenalty = 0.0f;
    }

    SheetStore sheet{"id;speed;r;health;straight\n"
                     "1;4;0;10;0\n"
                     "2;2;100;20;0\n"
                     "3;2;50;10;0\n"
                     "4;6;0;10;1\n"};
};

} // namespace

TEST(UnitEffects, DamageOverTime)
{
    // Each row gives the unit's state, the dot's value, duration and interval, then the frame
    // length and count, and finally the health and cloud sprites expected. Twenty frames run five
    // or ten seconds, past every duration, so the dot has ended in every row. In the second row,
    // hits of 2 every 1.0 s over 3 s take health from 10 to 6. Dying and fading-out units keep
    // their 10 but still spawn both clouds.
    struct Case {
        const char* what;
        int state;
        float value, duration, interval, dt;
        int ticks;
        float health;
        size_t clouds;
    } cases[] = {
        {"hit: 0.5 at 0.9 s and 1.8 s, then over", TDMob::Walking, 0.5f, 2.0f, 0.9f, 0.25f, 20, 9.0f, 2},
        {"interval 1.0 in half-second frames: every third frame", TDMob::Walking, 2.0f, 3.0f, 1.0f, 0.5f, 20,
         6.0f, 2},
        {"a dying unit takes no damage", TDMob::Dying, 0.5f, 2.0f, 0.9f, 0.25f, 20, 10.0f, 2},
        {"fading out: no damage either", TDMob::FadingOut, 0.5f, 2.0f, 0.9f, 0.25f, 20, 10.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        TDMob* unit = w.add(1, 0, 0, 10.0f);
        unit->mState = c.state;
        // The dot acts on the "health" attribute and has no source tower.
        auto* dot = new DotModifier(w.world, "health", nullptr, c.value, c.duration);
        dot->mTickInterval = c.interval;
        ASSERT_TRUE(unit->addModifier(dot));
        for (int i = 0; i < c.ticks; ++i)
            w.tick(c.dt);
        EXPECT_FLOAT_EQ(unit->mHealth, c.health);
        EXPECT_EQ(w.sprites.size(), c.clouds);
        EXPECT_TRUE(unit->mModifiers.empty()) << "ended effects are dropped";
    }
}

TEST(UnitEffects, Healers)
{
    // The neighbour is unit 1, with a maximum of 10, and the healer is unit 2, with reach 100.
    // With a gain of a tenth of the maximum, 5 becomes 6, while 9.5 would reach 10.5 and is
    // clamped to 10.
    struct Case {
        const char* what;
        float healerPenalty;
        float distance;
        float health; // of the neighbour, whose maximum is 10
        int neighbourState;
        float expected;
        int healerState;
    } cases[] = {
        {"a tenth of the maximum", 0.0f, 50.0f, 5.0f, TDMob::Walking, 6.0f, TDMob::Special},
        {"never above the maximum", 0.0f, 50.0f, 9.5f, TDMob::Walking, 10.0f, TDMob::Special},
        {"exactly at its reach: out", 0.0f, 100.0f, 5.0f, TDMob::Walking, 5.0f, TDMob::Walking},
        {"just inside its reach", 0.0f, 99.9f, 5.0f, TDMob::Walking, 6.0f, TDMob::Special},
        {"nobody hurt: no special animation", 0.0f, 50.0f, 10.0f, TDMob::Walking, 10.0f, TDMob::Walking},
        {"dying units are not healed", 0.0f, 50.0f, 5.0f, TDMob::Dying, 5.0f, TDMob::Walking},
        {"a stunned healer does not heal", 1.0f, 50.0f, 5.0f, TDMob::Walking, 5.0f, TDMob::Walking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        // The healer starts at 1 of its 20, so a heal that wrongly reached it would show.
        TDMob* healer = w.add(2, 0, 0, 1.0f);
        TDMob* neighbour = w.add(1, c.distance, 0, c.health);
        neighbour->mState = c.neighbourState;
        // The interval is 1.0, so the first 0.1 s tick heals nobody and the following 1.0 s tick
        // crosses it.
        healer->mModifiers.push_back(new HealerModifier(w.world, 1.0f));
        // A penalty of 1 on the healer stands for the stun row.
        healer->mSpeedPenalty = c.healerPenalty;
        w.tick(0.1f); // interval 1.0: nothing yet
        EXPECT_FLOAT_EQ(neighbour->mHealth, c.health);
        w.tick(1.0f);
        EXPECT_FLOAT_EQ(neighbour->mHealth, c.expected);
        // The healer switches to Special only in the rows where someone was actually healed.
        EXPECT_EQ(healer->mState, c.healerState);
        EXPECT_FLOAT_EQ(healer->mHealth, 1.0f) << "a healer never heals itself";
        EXPECT_EQ(healer->mModifiers.size(), 1u) << "abilities are endless";
    }
}

TEST(UnitEffects, TwoHealersHealEachOther)
{
    World w;
    TDMob* a = w.add(2, 0, 0, 10.0f);
    TDMob* b = w.add(2, 30, 0, 19.0f);
    // An interval of -1 lets both heal on the first 0.1 s tick. a, at 10 of 20, gains 2 and
    // reaches 12, while b, at 19, is clamped at 20. Each heal leaves one sprite, and the first one
    // recorded is on b.
    a->mModifiers.push_back(new HealerModifier(w.world, -1.0f));
    b->mModifiers.push_back(new HealerModifier(w.world, -1.0f));
    w.tick(0.1f);
    EXPECT_FLOAT_EQ(a->mHealth, 12.0f);
    EXPECT_FLOAT_EQ(b->mHealth, 20.0f);
    EXPECT_EQ(w.sprites.size(), 2u);
    EXPECT_EQ(static_cast<TDAnimatedSprite*>(w.sprites[0])->mUnit, b);
}

TEST(UnitEffects, Regeneration)
{
    struct Case {
        const char* what;
        float health, penalty, expected;
    } cases[] = {
        {"a tenth of the maximum", 5.0f, 0.0f, 6.0f},
        {"clamped to the maximum", 9.5f, 0.0f, 10.0f},
        {"held or stunned this tick: no regeneration", 5.0f, 4.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        TDMob* unit = w.add(1, 0, 0, c.health);
        // With an interval of -1, regeneration acts on the first tick.
        unit->mModifiers.push_back(new RegenModifier(w.world, -1.0f));
        // A penalty of 4, unit 1's full speed, stands for a hold.
        unit->mSpeedPenalty = c.penalty;
        w.tick(0.1f);
        EXPECT_FLOAT_EQ(unit->mHealth, c.expected);
    }
}

TEST(UnitEffects, StunAgainstHold)
{
    // The list order is the order of addModifier calls, and that order decides which penalty
    // remains after the tick.
    enum Kind { Stun, Hold, Regen };
    struct Case {
        const char* what;
        std::vector<Kind> list;
        float penalty;
        float health; // starts at 5 of 10
    } cases[] = {
        {"stun: half speed", {Stun}, 2.0f, 5.0f},
        {"hold: stands still", {Hold}, 4.0f, 5.0f},
        {"the later in the list wins (hold)", {Stun, Hold}, 4.0f, 5.0f},
        {"the later in the list wins (stun)", {Hold, Stun}, 2.0f, 5.0f},
        {"an ability before the stun still works that tick", {Regen, Stun}, 2.0f, 6.0f},
        {"an ability after the stun is blocked", {Stun, Regen}, 2.0f, 5.0f},
    };
    // Three towers with no prototype give each modifier in a list a distinct source tower, one per
    // slot.
    TDTower towers[3] = {{nullptr, nullptr, 0, 0}, {nullptr, nullptr, 0, 0}, {nullptr, nullptr, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        TDMob* unit = w.add(1, 0, 0, 5.0f);
        int n = 0;
        for (Kind kind : c.list) {
            TDModifier* m =
                kind == Stun
                    ? static_cast<TDModifier*>(new StunModifier(w.world, "speed", &towers[n], 0.5f, 3.0f))
                : kind == Hold
                    ? static_cast<TDModifier*>(new HoldModifier(w.world, "speed", &towers[n], 0.5f, 3.0f))
                    : static_cast<TDModifier*>(new RegenModifier(w.world, -1.0f));
            ASSERT_TRUE(unit->addModifier(m));
            ++n;
        }
        w.tick(0.1f);
        EXPECT_FLOAT_EQ(unit->mSpeedPenalty, c.penalty);
        EXPECT_FLOAT_EQ(unit->mHealth, c.health);
    }
}

TEST(UnitEffects, Invisibility)
{
    World w;
    TDMob* self = w.add(1, 0, 0, 10.0f);
    // The 5-second figure governs the re-hide. After 0.01 + 1.0 + 4.5 = 5.51 s, alpha returns to
    // 0.4.
    self->mModifiers.push_back(new InvisibleModifier(5.0f));
    w.tick(0.01f);
    EXPECT_FLOAT_EQ(self->mHideTimer, 2.0f) << "hidden on the first update";
    EXPECT_FLOAT_EQ(self->mTargetAlpha, 0.4f);
    // A hit zeroes the hide timer and restores full alpha straight away, without a tick.
    self->damage(1.0f);
    EXPECT_FLOAT_EQ(self->mHideTimer, 0.0f) << "a hit shows the unit";
    EXPECT_FLOAT_EQ(self->mTargetAlpha, 1.0f);
    w.tick(1.0f);
    EXPECT_FLOAT_EQ(self->mTargetAlpha, 1.0f) << "visible until the next apply";
    w.tick(4.5f);
    EXPECT_FLOAT_EQ(self->mTargetAlpha, 0.4f);

    World a;
    // Unit 3 has reach 50. near is 49 away and inside, while edge is exactly 50 away on the other
    // axis and outside.
    TDMob* source = a.add(3, 0, 0, 10.0f);
    TDMob* near = a.add(1, 49.0f, 0, 10.0f);
    TDMob* edge = a.add(1, 0, 50.0f, 10.0f);
    near->mState = TDMob::Dying; // any state is hidden
    source->mModifiers.push_back(new InvisibleAreaModifier(a.world, -1.0f));
    // The haste aura on the same source gives units inside a slow target of 2 for 5 s and leaves
    // edge at 1.
    source->mModifiers.push_back(new HasteAreaModifier(a.world, -1.0f));
    a.tick(0.1f);
    EXPECT_FLOAT_EQ(near->mTargetAlpha, 0.4f);
    EXPECT_FLOAT_EQ(near->mSlowTarget, 2.0f);
    EXPECT_FLOAT_EQ(near->mSlowTimer, 5.0f);
    EXPECT_FLOAT_EQ(edge->mTargetAlpha, 1.0f) << "exactly at the reach: out";
    EXPECT_FLOAT_EQ(edge->mSlowTarget, 1.0f);
    EXPECT_FLOAT_EQ(source->mTargetAlpha, 1.0f) << "the source stays visible";
    EXPECT_FLOAT_EQ(source->mSlowTarget, 1.0f);
}

TEST(UnitEffects, Teleport)
{
    struct Case {
        const char* what;
        int prototype;
        bool towerSold;
        float x; // after the teleport
        bool released;
    } cases[] = {
        {"walker goes back to its spawn point", 1, false, 5.0f, true},
        {"tower sold meanwhile: teleports, releases nothing", 1, true, 5.0f, false},
        {"straight unit keeps its place", 4, false, 150.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        // Two towers with no prototype: the one that holds the unit, and a bystander whose
        // forgetting must change nothing.
        TDTower tower(nullptr, nullptr, 0, 0);
        TDTower bystander(nullptr, nullptr, 0, 0);
        // The unit stands mid-segment at x 150, on path index 2 of nodes 10, 11 and 12.
        TDMob* unit = w.add(c.prototype, 150, 7, 10.0f);
        unit->mPathNodes = {10, 11, 12};
        unit->mPathIndex = 2;
        unit->mSegmentT = 0.5f;
        unit->mState = TDMob::Special;
        // The tower is made to hold the unit, so the end of the teleport can release it.
        TowerAccess::held(tower) = unit;
        // No attribute, value 0 and duration 3 s.
        auto* teleport = new HoldAndTeleport(w.world, "", &tower, 0.0f, 3.0f);
        ASSERT_TRUE(unit->addModifier(teleport));
        // A held unit loses its whole speed: 6 for the straight flyer and 4 for the walker.
        const float speed = c.prototype == 4 ? 6.0f : 4.0f;
        int tick = 0;
        size_t effectsAt5 = 0, effectsAt9 = 0;
        // Held for 3 s (13 ticks of 0.25 s: the 13th passes 3.0 and still holds).
        for (; tick < 13; ++tick) {
            w.tick(0.25f);
            EXPECT_FLOAT_EQ(unit->mSpeedPenalty, speed);
            w.endTick();
            // Tick index 4 is the fifth tick, at 1.25 s, after the first portal at 1 s. Index 8 is
            // 2.25 s, after the second portal at 2 s.
            if (tick == 4)
                effectsAt5 = w.effects.size();
            if (tick == 8)
                effectsAt9 = w.effects.size();
        }
        EXPECT_EQ(effectsAt5, 1u) << "the portal over the unit opens 2 s before the end";
        EXPECT_EQ(effectsAt9, 2u) << "the portal at the spawn point 1 s before the end";
        EXPECT_EQ(unit->mPathIndex, 2);
        ASSERT_EQ(teleport->phase(), HoldAndTeleport::TeleportDue);
        // forget stands for the tower being sold. The teleport then still happens, but nothing is
        // released.
        if (c.towerSold)
            teleport->forget(&tower);
        teleport->forget(&bystander);
        // This tick performs the teleport. The path restarts at index 0 and t 0. A walker moves to
        // point 10 at x 5, while the straight flyer keeps x 150 and its Special state.
        w.tick(0.25f);
        EXPECT_EQ(teleport->phase(), HoldAndTeleport::Done);
        EXPECT_EQ(unit->mPathIndex, 0);
        EXPECT_FLOAT_EQ(unit->mSegmentT, 0.0f);
        EXPECT_FLOAT_EQ(unit->mX, c.x);
        EXPECT_EQ(unit->mState, c.prototype == 4 ? TDMob::Special : TDMob::Walking);
        EXPECT_EQ(tower.held() == nullptr, c.released);
        EXPECT_EQ(w.effects.size(), 3u) << "the blow at the unit";
        w.endTick();
        // 0.5 s more, then gone.
        w.tick(0.25f);
        w.tick(0.25f);
        // After the teleport, the modifier survives two more 0.25 s ticks and is dropped on the
        // third.
        EXPECT_EQ(unit->mModifiers.size(), 1u);
        w.tick(0.25f);
        EXPECT_TRUE(unit->mModifiers.empty());
    }
}
