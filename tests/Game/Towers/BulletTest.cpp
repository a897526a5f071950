// Shots in flight: the four flight kinds, what they strike and when, and a shot that
// outlives its target or its tower.
#include "tests/Game/Towers/BulletField.h"

#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"
#include "Source/TD/Units/BlastModifier.h"
#include "tests/Platform/MagicFixture.h"
#include "tests/Support/TowerAccess.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Unit 1; ammunition 2001 (radius 0), 2002 (radius 30), 2003 (the lobbed shell,
// radius 90); towers of strength 5 and reach 400 (firing radius 200): 10 straight, 11
// homing, 12 instant, 13 lobbing, 14 straight with a radius-0 shot.
const char* kSheet = "id;strength;speed;r;ammoid;aimed;health\n"
                     "1;0;40;0;0;0;20\n"
                     "2001;0;0;0;0;0;0\n"
                     "2002;0;0;30;0;0;0\n"
                     "2003;0;0;90;0;0;0\n"
                     "10;5;100;400;2002;0;0\n"
                     "11;5;100;400;2001;1;0\n"
                     "12;5;-1;400;2001;0;0\n"
                     "13;5;100;400;2003;0;0\n"
                     "14;5;100;400;2001;0;0\n";

struct Field : BulletField {
    Field() : BulletField(kSheet) {}
};

// The lobbed shell's animation and sprite, registered so nothing is read from disk.
SpriteDescription* ShellDescription(Field& f)
{
    auto* shell = new SpriteDescription;
    shell->name = L"td/tower3_1b";
    TDResources::Instance()->mDescriptions.push_back(shell);
    f.sheet.store->find(2003)->sprite = shell;
    return shell;
}

} // namespace

TEST(Bullet, StraightShotFliesToWhereItsTargetStoodAndStrikesOnce)
{
    Field f;
    TDTower* tower = f.tower(10, 0, 0);
    TDMob* target = f.unit(100, 0);
    TDBullet* shot = f.fire(tower, target);
    EXPECT_FLOAT_EQ(shot->speed, 100.0f);
    for (float x : {25.0f, 50.0f, 75.0f}) {
        f.step(0.25f);
        ASSERT_TRUE(f.flying(shot));
        EXPECT_FLOAT_EQ(shot->position.x, x);
        EXPECT_FLOAT_EQ(shot->position.y, 0.0f);
    }
    f.step(0.25f);
    EXPECT_FALSE(f.flying(shot)) << "reaped in the tick it struck";
    EXPECT_FLOAT_EQ(target->mHealth, 15.0f);
    f.step(0.25f, 4);
    EXPECT_FLOAT_EQ(target->mHealth, 15.0f) << "struck once";
}

TEST(Bullet, StraightShotWhoseTargetWalkedAwayStrikesOnlyTheCircle)
{
    Field f;
    TDTower* tower = f.tower(10, 0, 0);
    TDMob* target = f.unit(100, 0);
    TDMob* near = f.unit(100, 15);
    TDMob* outside = f.unit(100, 31);
    f.fire(tower, target);
    f.step(0.25f);
    Field::place(target, 100, 60);
    f.step(0.25f, 3);
    EXPECT_TRUE(f.list->bullets.empty());
    EXPECT_FLOAT_EQ(target->mHealth, 20.0f) << "no longer at the spot";
    EXPECT_NEAR(near->mHealth, 20.0f - 5.0f * (30.0f - 15.0f) / 30.0f, 1e-4) << "a splash hit, by distance";
    EXPECT_FLOAT_EQ(outside->mHealth, 20.0f);
}

TEST(Bullet, RadiusZeroShotStrikesOnlyTheExactSpot)
{
    Field f;
    TDTower* tower = f.tower(14, 0, 0);
    TDMob* target = f.unit(100, 0);
    TDMob* beside = f.unit(100, 1);
    f.fire(tower, target);
    f.step(0.25f, 4);
    EXPECT_TRUE(f.list->bullets.empty());
    EXPECT_TRUE(std::isfinite(target->mHealth));
    EXPECT_LE(target->mHealth, 20.0f);
    EXPECT_FLOAT_EQ(beside->mHealth, 20.0f);
}

TEST(Bullet, StraightShotLeavingTheRangeVanishes)
{
    Field f;
    TDTower* tower = f.tower(10, 0, 0);
    TDMob* target = f.unit(300, 0); // beyond the firing radius of 200
    TDBullet* shot = f.fire(tower, target);
    f.step(0.5f, 4);
    EXPECT_TRUE(f.flying(shot));
    f.step(0.5f);
    EXPECT_FALSE(f.flying(shot));
    EXPECT_FLOAT_EQ(target->mHealth, 20.0f);
    EXPECT_TRUE(f.areas.empty());
}

TEST(Bullet, HomingShotFollowsTheHitPoint)
{
    Field f;
    TDTower* tower = f.tower(11, 0, 0);
    TDMob* target = f.unit(100, 10); // hit point (100, 0)
    TDBullet* shot = f.fire(tower, target);
    f.step(0.5f);
    EXPECT_NEAR(shot->position.x, 50.0f, 1e-4);
    EXPECT_NEAR(shot->position.y, 0.0f, 1e-4);
    EXPECT_NEAR(shot->angle, BulletAngle(1.0f, 0.0f), 1e-4);
    Field::place(target, 50, 110); // hit point (50, 100): straight below the shot
    f.step(0.5f);
    EXPECT_NEAR(shot->position.x, 50.0f, 1e-4);
    EXPECT_NEAR(shot->position.y, 50.0f, 1e-4);
    EXPECT_FLOAT_EQ(target->mHealth, 20.0f);
    f.step(0.45f);
    EXPECT_TRUE(f.flying(shot)) << "5 short of the hit point: closer than 10 strikes next tick";
    f.step(0.05f);
    EXPECT_FALSE(f.flying(shot));
    EXPECT_FLOAT_EQ(target->mHealth, 15.0f);
    f.step(0.5f, 2);
    EXPECT_FLOAT_EQ(target->mHealth, 15.0f);
    EXPECT_TRUE(f.areas.empty()) << "a hit is no burst";
}

TEST(Bullet, HomingShotWithoutItsTargetBurstsWhereItIs)
{
    // How the target is lost: removed from the level (told to the list), deleted
    // without a word to the list, or out of the tower's range.
    enum Loss { Removed, Vanished, OutOfRange };
    for (Loss loss : {Removed, Vanished, OutOfRange}) {
        SCOPED_TRACE(loss);
        Field f;
        TDTower* tower = f.tower(11, 0, 0);
        TDMob* target = f.unit(100, 10);
        TDMob* bystander = f.unit(150, 10);
        TDBullet* shot = f.fire(tower, target);
        f.step(0.5f);
        switch (loss) {
        case Removed:
            f.remove(target);
            break;
        case Vanished:
            f.units.erase(target);
            break;
        case OutOfRange:
            Field::place(target, 250, 10);
            break;
        }
        f.step(0.5f);
        EXPECT_FALSE(f.flying(shot));
        ASSERT_EQ(f.areas.size(), 1u);
        auto* blast = dynamic_cast<BlastModifier*>(f.areas[0]);
        ASSERT_NE(blast, nullptr);
        EXPECT_NEAR(blast->mX, 50.0f, 1e-3) << "at the shot, not at the old target";
        EXPECT_NEAR(blast->mY, 0.0f, 1e-3);
        EXPECT_FLOAT_EQ(bystander->mHealth, 20.0f) << "the burst's damage is the blast's, later";
    }
}

TEST(Bullet, HomingShotAtAUnitThatDiedFliesOnToIt)
{
    // Killed by another shot meanwhile, the unit lies there until the level removes
    // it: the shot keeps it as its target, reaches it and strikes nothing.
    Field f;
    TDTower* tower = f.tower(11, 0, 0);
    TDMob* target = f.unit(100, 10);
    TDMob* bystander = f.unit(150, 10);
    TDBullet* shot = f.fire(tower, target);
    f.step(0.5f);
    target->mState = TDMob::Dying;
    target->mHealth = 0.0f;
    f.step(0.45f);
    ASSERT_TRUE(f.flying(shot));
    EXPECT_EQ(shot->target, target);
    EXPECT_NEAR(shot->position.x, 95.0f, 1e-3);
    f.step(0.05f);
    EXPECT_FALSE(f.flying(shot)) << "arrived";
    EXPECT_TRUE(f.areas.empty()) << "no burst on the way";
    EXPECT_FLOAT_EQ(target->mHealth, 0.0f);
    EXPECT_FLOAT_EQ(bystander->mHealth, 20.0f);
}

TEST(Bullet, InstantShotStrikesInItsFirstTick)
{
    Field f;
    TDTower* tower = f.tower(12, 0, 0);
    TDMob* target = f.unit(150, 0);
    TDBullet* shot = f.fire(tower, target);
    f.step(0.01f);
    EXPECT_FALSE(f.flying(shot));
    EXPECT_FLOAT_EQ(target->mHealth, 15.0f);
    EXPECT_TRUE(f.hudEffects.empty());
    EXPECT_TRUE(f.areas.empty());

    // Its target removed before the first tick: it dies without effect.
    TDMob* gone = f.unit(150, 0);
    TDBullet* late = f.fire(tower, gone);
    f.remove(gone);
    f.step(0.01f);
    EXPECT_FALSE(f.flying(late));
    EXPECT_TRUE(f.areas.empty());
}

TEST(Bullet, LobbedShellRisesThenArcsAndLandsOnce)
{
    for (float targetY : {0.0f, 120.0f}) {
        SCOPED_TRACE(targetY);
        Field f;
        ShellDescription(f);
        TDTower* tower = f.tower(13, 0, 0);
        TowerAccess::state(*tower) = TDTower::AwaitShell;
        TowerAccess::animTime(*tower) = 0.4f;
        TDMob* target = f.unit(100, targetY);
        TDBullet* shot = f.fire(tower, target);
        EXPECT_FLOAT_EQ(shot->position.y, -15.0f);
        ASSERT_NE(shot->animation, nullptr);
        f.step(0.25f);
        EXPECT_FLOAT_EQ(shot->position.y, -15.0f - 25.0f) << "rising at the tier's speed";
        f.step(0.25f);
        EXPECT_EQ(shot->state, TDBullet::OnArc) << "the arc starts after half a second";
        const BulletPoint start = shot->arcStart;
        EXPECT_FLOAT_EQ(start.y, -40.0f);
        f.step(0.25f, 2);
        EXPECT_NEAR(shot->position.y, start.y - 17.5f, 1e-3)
            << "the arc's middle, whatever the target's height";
        EXPECT_NEAR(shot->position.x, 50.0f, 1e-3);
        Field::place(target, 100, targetY + 20.0f); // the arc does not follow
        f.step(0.25f, 2);
        EXPECT_TRUE(f.flying(shot));
        EXPECT_FLOAT_EQ(target->mHealth, 20.0f);
        EXPECT_EQ(tower->state(), TDTower::AwaitShell);
        f.step(0.25f);
        EXPECT_FALSE(f.flying(shot)) << "landed and burst";
        EXPECT_NEAR(target->mHealth, 20.0f - 5.0f * (90.0f - 20.0f) / 90.0f, 1e-4);
        EXPECT_EQ(tower->state(), TDTower::Idle) << "the tower waiting for its shell is free again";
        EXPECT_FLOAT_EQ(tower->animTime(), 0.0f);
        f.step(0.25f, 4);
        EXPECT_NEAR(target->mHealth, 20.0f - 5.0f * (90.0f - 20.0f) / 90.0f, 1e-4);
    }
}

TEST(Bullet, LobbedShellBurstsWhereItLands)
{
    // Its target dies while it rises, or walks out of the tower's reach (firing radius
    // 200) before the arc is fixed: the shell still arcs to where the unit is then and
    // bursts there, striking what stands within its 90.
    enum Case { TargetDied, TargetLeftTheRange };
    for (Case c : {TargetDied, TargetLeftTheRange}) {
        SCOPED_TRACE(c);
        Field f;
        ShellDescription(f);
        TDTower* tower = f.tower(13, 0, 0);
        TDMob* target = f.unit(100, 0);
        TDBullet* shot = f.fire(tower, target);
        f.step(0.25f);
        const float landX = c == TargetDied ? 100.0f : 230.0f;
        if (c == TargetDied) {
            target->mState = TDMob::Dying;
            target->mHealth = 0.0f;
        } else {
            Field::place(target, landX, 0);
        }
        TDMob* bystander = f.unit(landX + 30.0f, 0);
        f.step(0.25f);
        ASSERT_TRUE(f.flying(shot));
        EXPECT_EQ(shot->state, TDBullet::OnArc) << "on its arc";
        EXPECT_FLOAT_EQ(shot->arcEnd.x, landX);
        f.step(0.25f, 5);
        EXPECT_FALSE(f.flying(shot)) << "landed and burst";
        EXPECT_NEAR(bystander->mHealth, 20.0f - 5.0f * (90.0f - 30.0f) / 90.0f, 1e-4);
    }
}

TEST(Bullet, LobbedShellWithoutTargetBeforeItsArcVanishes)
{
    Field f;
    ShellDescription(f);
    TDTower* tower = f.tower(13, 0, 0);
    TDMob* target = f.unit(100, 0);
    TDBullet* shot = f.fire(tower, target);
    f.step(0.25f);
    f.remove(target);
    f.step(0.25f);
    EXPECT_FALSE(f.flying(shot));
    EXPECT_TRUE(f.areas.empty());
}

TEST(Bullet, ShotsOfASoldTowerGo)
{
    Field f;
    TDTower* sold = f.tower(10, 0, 0);
    TDTower* kept = f.tower(10, 0, 50);
    TDMob* target = f.unit(100, 0);
    f.fire(sold, target);
    TDBullet* other = f.fire(kept, target);
    f.step(0.25f);
    f.list->removeTower(sold);
    f.towers.erase(sold);
    ASSERT_EQ(f.list->bullets.size(), 1u);
    EXPECT_EQ(f.list->bullets[0], other);
    f.step(0.25f, 8);
    EXPECT_TRUE(f.list->bullets.empty());
}

TEST(Bullet, ShotOfATowerGoneWithoutNoticeNeverReadsIt)
{
    Field f;
    TDTower* gone = f.tower(13, 0, 0);
    ShellDescription(f);
    TDMob* target = f.unit(100, 0);
    TDBullet* shot = f.fire(gone, target);
    f.step(0.25f);
    f.towers.clear(); // deletes it: the sanitizer build reports any read of it
    f.step(0.25f);
    EXPECT_FALSE(f.flying(shot));
    EXPECT_FLOAT_EQ(target->mHealth, 20.0f);
}

// Towers taken out of the level's list between frames, whoever did it: only their
// shots go, the others keep their launch order.
TEST(Bullet, ShotsOfTowersGoneFromAmongManyGoAndTheRestKeepTheirOrder)
{
    Field f;
    TDMob* target = f.unit(100, 0);
    std::vector<TDTower*> built;
    std::vector<TDBullet*> shots;
    for (int i = 0; i < 7; ++i) {
        built.push_back(f.tower(10, 0, 10.0f * static_cast<float>(i)));
        shots.push_back(f.fire(built.back(), target));
    }
    for (int gone : {5, 3, 0})
        f.towers.erase(built[static_cast<size_t>(gone)]);
    f.step(0.01f);
    const std::vector<TDBullet*> flying(f.list->bullets.begin(), f.list->bullets.end());
    EXPECT_EQ(flying, (std::vector<TDBullet*>{shots[1], shots[2], shots[4], shots[6]}));
}

TEST(Bullet, RemovedUnitIsForgottenByEveryShot)
{
    Field f;
    TDTower* tower = f.tower(11, 0, 0);
    TDMob* target = f.unit(100, 10);
    TDMob* other = f.unit(100, 50);
    TDBullet* a = f.fire(tower, target);
    TDBullet* b = f.fire(tower, other);
    a->struck = {other, target, other};
    f.remove(other);
    EXPECT_EQ(a->target, target);
    EXPECT_EQ(b->target, nullptr);
    ASSERT_EQ(a->struck.size(), 1u);
    EXPECT_EQ(a->struck[0], target);
}

TEST(BulletList, DeletesSpellsThroughTheBase)
{
    struct Probe : TDBullet {
        explicit Probe(bool* gone) : TDBullet(nullptr, nullptr), gone(gone) {}
        ~Probe() override { *gone = true; }
        void update(float) override {}
        bool* gone;
    };
    bool reaped = false, cleared = false;
    Field f;
    auto* dying = new Probe(&reaped);
    dying->alive = 0;
    f.list->add(dying);
    f.list->add(new Probe(&cleared));
    f.step(0.1f);
    EXPECT_TRUE(reaped);
    EXPECT_FALSE(cleared);
    f.list->clear();
    EXPECT_TRUE(cleared);
}

// Every copy of an emitter plays the same particles: bursts of one hit begun on one spot
// at once draw them over each other, and past three the pile looks the same however
// many more come. A hit past three shows no burst of its own (its sound still plays); a
// hit a little further, a little later or of another effect bursts anew.
TEST(Bullet, HitsPastThreeBurstsOnOneSpotShowNoMore)
{
    const std::vector<unsigned char> bytes = magic_test::WriteText(R"(
emitter boom
  duration 250
  particles
    rate 100
    life 200 200
  end
end
emitter bang
  duration 250
  particles
    rate 100
    life 200 200
  end
end
)");
    const MagicFile file = Magic_OpenFileInMemory(bytes.data(), bytes.size());
    ASSERT_GT(file, 0);
    render::ParticleSystem* system = render::ParticleSystem::Instance();
    for (const char* name : {"boom", "bang"})
        system->templates[name] = std::make_unique<render::ParticleEmitter>(Magic_LoadEmitter(file, name));
    // Tower 10's ammunition bursts as "boom", tower 11's as "bang".
    struct Case {
        const char* what;
        float dx, dy;
        float before; // seconds the first bursts have played when the next hit comes
        int nextTower;
        size_t bursts;
    };
    const Case cases[] = {
        {"the same spot at once", 0, 0, 0.0f, 10, 3},
        {"4 apart at once", 0, 4, 0.0f, 10, 3},
        {"5 apart at once", 3, 4, 0.0f, 10, 4},
        {"the same spot 0.05 s later", 0, 0, 0.05f, 10, 3},
        {"the same spot 0.06 s later", 0, 0, 0.06f, 10, 4},
        {"another effect at the same spot", 0, 0, 0.0f, 11, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        TDMob* target = f.unit(100, 0);
        f.sheet.store->find(2002)->onHit = "boom";
        f.sheet.store->find(2001)->onHit = "bang";
        TDBullet* first = f.fire(f.tower(10, 0, 0), target);
        for (int burst = 0; burst < 3; ++burst)
            first->onHit(50, 50);
        ASSERT_EQ(f.hudEffects.size(), 3u) << "three bursts on one spot are drawn";
        for (ParticleEffect* effect : f.hudEffects)
            effect->elapsed = c.before;
        f.fire(f.tower(c.nextTower, 0, 0), target)->onHit(50 + c.dx, 50 + c.dy);
        EXPECT_EQ(f.hudEffects.size(), c.bursts);
    }
    system->templates.clear();
    Magic_CloseFile(file);
}
