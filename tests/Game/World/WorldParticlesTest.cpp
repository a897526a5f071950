// Particles in the world: named effects, tower beams that follow their target and
// stop, ambient effects on their timers, and the wave hint.
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"
#include "Platform/Magic/Magic.h"
#include "Platform/Magic/PtcText.h"
#include "Platform/Magic/PtcWriter.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/AmbientEffect.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/TDBeamParticle.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDParticle.h"
#include "Source/TD/World/WaveHint.h"
#include "tests/Support/LevelAccess.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Looping effects under the names the tests play.
const char* const kEffects = R"(
emitter link
  update_time 10
  duration 500
  loop 1
  particles
    rate 50
    life 200 200
  end
end
emitter btfly
  update_time 10
  duration 500
end
emitter tr1
  update_time 10
  duration 500
end
)";

class WorldParticles : public ::testing::Test {
protected:
    // Runs once before any test: parses kEffects into a document, writes that document to bytes,
    // opens the bytes with the library and loads the three named emitters into the shared template
    // table, so every test below can make effects by these names. A failed ASSERT here returns
    // early and leaves the table without them.
    static void SetUpTestSuite()
    {
        magic::PtcDocument document;
        std::string error;
        ASSERT_TRUE(magic::ParsePtcText(kEffects, document, error)) << error;
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(magic::WritePtcDocument(document, bytes, error)) << error;
        // A handle above zero is taken as an opened file.
        const MagicFile file = Magic_OpenFileInMemory(bytes.data(), bytes.size());
        ASSERT_GT(file, 0);
        render::ParticleSystem* system = render::ParticleSystem::Instance();
        // Each name must match an emitter in kEffects; only "link" loops and has particles, so it
        // is the one the tests rely on to keep running.
        for (const char* name : {"link", "btfly", "tr1"})
            system->templates[name] =
                std::make_unique<render::ParticleEmitter>(Magic_LoadEmitter(file, name));
    }

    // Counts the effect's emitters whose state equals the given one; a beam of three stopped links
    // gives 3 for Stopping.
    static int CountInState(const TDParticle& particle, u32 state)
    {
        int count = 0;
        for (const render::ParticleEmitter* emitter : particle.mEmitters)
            count += emitter->GetState() == state ? 1 : 0;
        return count;
    }
};

// Wraps the record list type that AmbientEffect and the pile check take, so a test can hand one
// list to a lambda by reference.
struct EffectList {
    OwnedPointers<ParticleEffect, EffectRecordDeleter> effects;
};

} // namespace

TEST_F(WorldParticles, NamedEffectRunsAndAnEmptyNameHasNone)
{
    // A default-made effect and one whose name is not in the table both end up with no emitter and
    // never report running.
    TDParticle none;
    EXPECT_TRUE(none.mEmitters.empty());
    EXPECT_FALSE(none.isRunning());
    TDParticle unknown("no such effect");
    EXPECT_FALSE(unknown.isRunning());

    TDParticle effect("link");
    ASSERT_EQ(effect.mEmitters.size(), 1u);
    EXPECT_TRUE(effect.isRunning());
    // Because "link" loops, one update leaves it running; only interrupt moves its single emitter
    // to Stopping, and a stopping effect no longer counts as running.
    effect.update(0.1f);
    EXPECT_TRUE(effect.isRunning()) << "a looping effect keeps running";
    effect.interrupt();
    EXPECT_EQ(CountInState(effect, render::ParticleEmitter::Stopping), 1);
    EXPECT_FALSE(effect.isRunning()) << "the level drops it";
}

// From (0,0) to a target 100 away the beam gets ceil(100 / 30) = 4 links, starts with mGrowth 0
// and points at 0 degrees along x.
TEST_F(WorldParticles, BeamHasOneLinkPer30UnitsAndShrinksOneLinkAnUpdate)
{
    SlotTable<TDMob> units; // the beam follows a unit of the level's table
    TDMob target;
    units.insert(&target);
    target.mDrawX = 100.0f;
    target.mDrawY = 0.0f;
    TDBeamParticle beam(&target, 0.0f, 0.0f, "link");
    EXPECT_EQ(beam.mEmitters.size(), 4u) << "ceil(100 / 30)";
    EXPECT_EQ(beam.mGrowth, 0.0f);
    EXPECT_NEAR(beam.angle(), 0.0f, 1e-4f);

    // Now 35 away straight down the y axis, which reads as 90 degrees: ceil(35 / 30) = 2 links are
    // wanted, but the beam drops one per update, 4 to 3 to 2. mGrowth rises 0.5 per 0.05 s update
    // and stays at 1.
    target.mDrawX = 0.0f;
    target.mDrawY = 35.0f; // two links, straight below
    beam.update(0.05f);
    EXPECT_EQ(beam.mEmitters.size(), 3u) << "one link less per update";
    EXPECT_FLOAT_EQ(beam.mGrowth, 0.5f);
    EXPECT_NEAR(beam.angle(), 90.0f, 1e-3f);
    beam.update(0.05f);
    EXPECT_EQ(beam.mEmitters.size(), 2u);
    EXPECT_FLOAT_EQ(beam.mGrowth, 1.0f);
    beam.update(0.05f);
    EXPECT_EQ(beam.mEmitters.size(), 2u);
    EXPECT_FLOAT_EQ(beam.mGrowth, 1.0f) << "grows to its full length and no further";

    // At 95 away ceil(95 / 30) = 4 links: growing happens in one update, unlike shrinking.
    target.mDrawY = 95.0f;
    beam.update(0.05f);
    EXPECT_EQ(beam.mEmitters.size(), 4u) << "a target further away gets its links at once";

    // The target leaves the world: the beam keeps its last end.
    beam.forgetTarget(&target);
    // forgetTarget clears mTarget, and the next update keeps the four links of the last length.
    EXPECT_EQ(beam.mTarget, nullptr);
    beam.update(0.05f);
    EXPECT_EQ(beam.mEmitters.size(), 4u);

    TDMob close;
    close.mDrawX = 7.0f;
    close.mDrawY = 9.0f;
    // The target stands on the beam's origin, so the length is 0 and no link is made.
    TDBeamParticle none(&close, 7.0f, 9.0f, "link");
    EXPECT_TRUE(none.mEmitters.empty()) << "a beam of length 0 has no link";
    EXPECT_FALSE(none.isRunning());
}

TEST_F(WorldParticles, StoppingABeamStopsEveryLinkThatStillRuns)
{
    TDMob target;
    target.mDrawX = 90.0f;
    // A target 90 away gives ceil(90 / 30) = 3 links.
    TDBeamParticle beam(&target, 0.0f, 0.0f, "link");
    ASSERT_EQ(beam.mEmitters.size(), 3u);
    // One link is already on its way out: the others must stop all the same.
    beam.mEmitters[1]->Stop();
    beam.stop();
    EXPECT_EQ(CountInState(beam, render::ParticleEmitter::Playing), 0);
    EXPECT_EQ(CountInState(beam, render::ParticleEmitter::Stopping), 3);
    // All three links end Stopping: the one stopped by hand and the two stop() reached, so the
    // beam no longer counts as running.
    EXPECT_FALSE(beam.isRunning());
    beam.stop(); // stopping twice changes nothing
    EXPECT_EQ(CountInState(beam, render::ParticleEmitter::Stopping), 3);
}

TEST_F(WorldParticles, AmbientEffectOfAnEpisodeFiresOnceOrOncePerInterval)
{
    struct Firing {
        std::vector<float> times;
    };
    // Looks up the episode's effect name and maximum, places a record at (10, 20) and steps it in
    // 0.1 s ticks for the given seconds, noting the time of each tick after which the list grew by
    // a copy.
    auto run = [](int episode, float seconds, EffectList& list) {
        std::string name;
        float maximum = 0.0f;
        EXPECT_TRUE(AmbientEffectOf(episode, &name, &maximum));
        AmbientEffect record(name, 10.0f, 20.0f, maximum, &list.effects);
        // The first wait, mPeriod, must lie in [3, 8) seconds.
        EXPECT_GE(record.mPeriod, 3.0f);
        EXPECT_LT(record.mPeriod, 8.0f);
        Firing firing;
        const float dt = 0.1f;
        for (int step = 1; step <= static_cast<int>(seconds / dt); ++step) {
            const size_t before = list.effects.size();
            record.update(dt);
            // A firing is seen only as the list growing, so its time is the end of the tick, up to
            // one dt after the record's own moment; that is why the bounds below allow 8.1.
            if (list.effects.size() != before)
                firing.times.push_back(static_cast<float>(step) * dt);
        }
        return firing;
    };

    EffectList once;
    const Firing first = run(0, 120.0f, once);
    ASSERT_EQ(first.times.size(), 1u) << "episode 0 fires once";
    // Episode 0 fires exactly once in 120 s, between 3 and 8.1 seconds in.
    EXPECT_GE(first.times[0], 3.0f);
    EXPECT_LE(first.times[0], 8.1f);
    // The copy it made stands where the record was placed, at (10, 20).
    ASSERT_NE(once.effects[0]->emitter, nullptr);
    MagicPoint at{};
    Magic_GetEmitterPosition(once.effects[0]->emitter->emitter, &at);
    EXPECT_EQ(at.x, 10.0f);
    EXPECT_EQ(at.y, 20.0f);

    EffectList repeating;
    const Firing again = run(2, 120.0f, repeating);
    // Episode 2 repeats: at least four firings, each 20 to 30.2 seconds after the last, so two
    // firings never land on neighbouring ticks.
    ASSERT_GE(again.times.size(), 4u);
    EXPECT_LE(again.times[0], 8.1f);
    for (size_t i = 1; i < again.times.size(); ++i) {
        const float gap = again.times[i] - again.times[i - 1];
        EXPECT_GE(gap, 20.0f) << "firing " << i << ": once per interval, never on the next tick";
        EXPECT_LE(gap, 30.2f) << "firing " << i;
    }

    std::string name;
    float maximum = 0.0f;
    // Episode 6 and a negative episode have no ambient effect, so the lookup fails.
    EXPECT_FALSE(AmbientEffectOf(6, &name, &maximum)) << "later episodes have none";
    EXPECT_FALSE(AmbientEffectOf(-1, &name, &maximum));
}

TEST_F(WorldParticles, AmbientRecordsStandAtTheArtsFxLayers)
{
    LevelArt art(L"none");
    // Four layers, all 20 by 10 at (100, 50); two of them get records, so only those names count
    // as effect layers.
    for (const wchar_t* name : {L"fx1", L"tree", L"ep01/fx_smoke", L"xfx"}) {
        auto* layer = new TDFrameEntry;
        layer->mName = name;
        layer->mX = 100.0f;
        layer->mY = 50.0f;
        layer->mWidth = 20.0f;
        layer->mHeight = 10.0f;
        art.mLayerSprites.push_back(layer);
    }
    OwnedPointers<ParticleEffect, EffectRecordDeleter> effects;
    OwnedPointers<TDSprite> ambient;
    BuildAmbientEffects(art, 3, &effects, ambient);
    ASSERT_EQ(ambient.size(), 2u);
    auto* record = static_cast<AmbientEffect*>(ambient[0]);
    // In episode 3 the record plays "bird" with a 30 s maximum interval and mNoRepeat 0, standing
    // at the layer's centre: 100 + 20 / 2 = 110 and 50 + 10 / 2 = 55.
    EXPECT_EQ(record->mName, "bird");
    EXPECT_EQ(record->mMaxInterval, 30.0f);
    EXPECT_EQ(record->mNoRepeat, 0);
    EXPECT_EQ(record->mX, 110.0f);
    EXPECT_EQ(record->mY, 55.0f);
    // The same lists are reused, so episode 7 having no effect shows as the count staying at 2.
    BuildAmbientEffects(art, 7, &effects, ambient);
    EXPECT_EQ(ambient.size(), 2u) << "an episode without an effect adds none";
}

// An effect record knows where its emitter stands, as the library has it: a place that
// is no finite number leaves the emitter, and the record, where they were.
TEST_F(WorldParticles, EffectRecordStandsWhereTheLibraryPutsItsEmitter)
{
    EffectList list;
    // A new copy of "link" is owned by the list from here on, so the test does not free it.
    ParticleEffect* effect = MakeParticleEffect("link");
    list.effects.push_back(effect);
    ASSERT_NE(effect->emitter, nullptr);
    auto library = [effect] {
        MagicPoint at{};
        EXPECT_EQ(Magic_GetEmitterPosition(effect->emitter->emitter, &at), MAGIC_OK);
        return at;
    };
    EXPECT_EQ(effect->x, library().x) << "a new copy stands where its template does";
    EXPECT_EQ(effect->y, library().y);
    PlaceEffect(effect, 12.5f, -3.0f, 0);
    EXPECT_EQ(effect->x, 12.5f);
    EXPECT_EQ(effect->y, -3.0f);
    // A NaN x is no finite place: neither the emitter nor the record moves, so both keep (12.5,
    // -3) and y is not set to 7 either.
    PlaceEffect(effect, std::nanf(""), 7.0f, 1);
    EXPECT_EQ(effect->x, library().x);
    EXPECT_EQ(effect->y, library().y);
    EXPECT_EQ(effect->x, 12.5f);
    // StartEffectAt places the record as PlaceEffect does and reports whether it started.
    ASSERT_TRUE(StartEffectAt(effect, 40.0f, 41.0f));
    EXPECT_EQ(effect->x, 40.0f);
    EXPECT_EQ(effect->y, 41.0f);

    // An unknown name yields a record that can be placed but not started, and its playing count
    // stays 0.
    ParticleEffect* none = MakeParticleEffect("no such effect");
    list.effects.push_back(none);
    PlaceEffect(none, 1.0f, 2.0f, 0);
    EXPECT_FALSE(StartEffectAt(none, 1.0f, 2.0f));
    EXPECT_EQ(none->playing, 0u);
}

// The pile check walks the effects from the newest back and stops at the first one
// older than the age, even with younger ones before it (an effect's speed sets how fast
// it ages). It counts effects that play the emitter by the library's name, near enough.
TEST_F(WorldParticles, PileCheckCountsRecentCopiesOfOneEmitterNearAPoint)
{
    render::ParticleSystem* system = render::ParticleSystem::Instance();
    // Another name in the table for a copy of "link": the library still calls it "link".
    system->templates["alias"] = std::make_unique<render::ParticleEmitter>(*system->templates["link"]);
    struct Record {
        const char* name;
        float x, y, elapsed;
    };
    struct Case {
        const char* what;
        std::vector<Record> records; // oldest first
        const char* name;
        float x, y;
        bool piled;
    };
    // A fresh "link" copy at (10, 10), age 0; the check below asks for 3 copies within 4 units and
    // age 0.05.
    const Record link{"link", 10, 10, 0.0f};
    const Case cases[] = {
        {"three on the spot", {link, link, link}, "link", 10, 10, true},
        {"two on the spot", {link, link}, "link", 10, 10, false},
        {"one of them another emitter", {link, link, {"btfly", 10, 10, 0}}, "link", 10, 10, false},
        {"one of them 4 away", {link, link, {"link", 10, 14, 0}}, "link", 10, 10, true},
        {"one of them 5 away", {link, link, {"link", 13, 14, 0}}, "link", 10, 10, false},
        {"an old one under them", {{"link", 10, 10, 1.0f}, link, link, link}, "link", 10, 10, true},
        {"an old one newer than them", {link, link, link, {"btfly", 90, 90, 0.06f}}, "link", 10, 10, false},
        {"one just at the age", {link, link, {"link", 10, 10, 0.05f}}, "link", 10, 10, true},
        {"one without an emitter between", {link, {"none", 10, 10, 0}, link, link}, "link", 10, 10, true},
        {"made under another name", {{"alias", 10, 10, 0}, link, link}, "link", 10, 10, true},
        {"asked by the other name", {{"alias", 10, 10, 0}, link, link}, "alias", 10, 10, false},
        {"a name never played", {link, link, link}, "never played", 10, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectList list;
        for (const Record& r : c.records) {
            ParticleEffect* effect = MakeParticleEffect(r.name);
            PlaceEffect(effect, r.x, r.y, 0);
            // Setting elapsed directly gives each record its age without running it.
            effect->elapsed = r.elapsed;
            list.effects.push_back(effect);
        }
        EXPECT_EQ(SameEffectsNear(list.effects, c.name, c.x, c.y, 4.0f, 0.05f, 3), c.piled);
    }
    system->templates.erase("alias");
}

TEST_F(WorldParticles, WaveHintIsCentredAndHitStrictlyInside)
{
    // An image 72 wide and 48 high is centred on x 400, so it is placed at 400 - 36 = 364; its y
    // is 704, making its centre 704 + 24 = 728.
    WaveHint hint;
    TDFrameEntry image;
    image.mWidth = 72.0f;
    image.mHeight = 48.0f;
    hint.image = &image;
    const TDFrameEntry* placed = hint.add();
    EXPECT_EQ(placed->mX, 364.0f);
    EXPECT_EQ(placed->mY, 704.0f);
    struct Case {
        int x, y;
        bool hit;
    };
    // Hits must be strictly inside: 365 and 435 hit, but the edges 364, 436, 704 and 752 do not.
    for (const Case& c : std::vector<Case>{{400, 728, true},
                                           {365, 705, true},
                                           {435, 751, true},
                                           {364, 728, false},
                                           {436, 728, false},
                                           {400, 704, false},
                                           {400, 752, false}}) {
        EXPECT_EQ(hint.hitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;
    }
    // After clear the hint has no image placed, so its centre no longer hits.
    hint.clear();
    EXPECT_FALSE(hint.hitTest(400, 728));
}

TEST_F(WorldParticles, SpeedButtonsShowTheSpeedAndTheGlowSitsOnTheLitOne)
{
    TDMap map;
    const wchar_t* const names[] = {L"play_btn",  L"play_btn_ac",  L"speed_btn",     L"speed_btn_ac",
                                    L"pause_btn", L"pause_btn_ac", L"options_btn_ac"};
    // Seven buttons 100 apart from x 0, all at y 700 and 40 by 20, so button i has its centre at
    // (100 i + 20, 710).
    for (size_t i = 0; i < std::size(names); ++i) {
        auto* button = new TDButtonFrame;
        button->mName = names[i];
        button->mX = 100.0f * static_cast<float>(i);
        button->mY = 700.0f;
        button->mWidth = 40.0f;
        button->mHeight = 20.0f;
        map.hud()->buttons.push_back(button);
    }
    // The glow emitter is installed through LevelAccess; the glow is a "link" copy, so it can be
    // read back from the library.
    LevelAccess::activeButtonEmitter(map).reset(render::ParticleSystem::Instance()->CreateEmitter("link"));
    ASSERT_NE(map.activeButtonEmitter(), nullptr);

    struct Case {
        float speed;
        std::vector<const wchar_t*> visible;
        float glowX; // the lit button's centre; 0 for none
    };
    // Speed 0 lights pause (index 5, centre 520), speed 1 play (index 1, centre 120), speed 2 the
    // speed button (index 3, centre 320); speed 3 lights none and the glow sits at (0, 0).
    // options_btn_ac is in no list, so it must stay hidden.
    const std::vector<Case> cases = {
        {0.0f, {L"play_btn", L"speed_btn", L"pause_btn_ac"}, 520.0f},
        {1.0f, {L"play_btn_ac", L"speed_btn", L"pause_btn"}, 120.0f},
        {2.0f, {L"play_btn", L"speed_btn_ac", L"pause_btn"}, 320.0f},
        {3.0f, {L"play_btn", L"speed_btn", L"pause_btn"}, 0.0f},
    };
    for (const Case& c : cases) {
        map.setSpeed(c.speed);
        map.updateSpeedButtons();
        // Each button is checked by its name: it must be shown exactly when its name is in the
        // case's list.
        for (const TDButtonFrame* button : map.hud()->buttons) {
            const bool expected =
                std::find_if(c.visible.begin(), c.visible.end(), [button](const wchar_t* name) {
                    return button->mName == name;
                }) != c.visible.end();
            EXPECT_EQ(button->mVisible, expected) << "speed " << c.speed;
        }
        MagicPoint at{};
        Magic_GetEmitterPosition(map.activeButtonEmitter()->emitter, &at);
        EXPECT_EQ(at.x, c.glowX) << "speed " << c.speed;
        EXPECT_EQ(at.y, c.glowX == 0.0f ? 0.0f : 710.0f) << "speed " << c.speed;
    }
}
