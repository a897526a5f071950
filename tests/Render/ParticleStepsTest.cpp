// The emitters of a frame stepped together through the worker pool: the same
// particles, bit for bit, as the same emitters stepped one by one, on any number of
// threads.
#include "Core/Render/ParticleSteps.h"
#include "Core/Base/WorkerPool.h"
#include "Core/Render/ParticleEmitter.h"
#include "tests/Platform/MagicFixture.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A hit as the level shows it, a short burst of two kinds of particles played once,
// and a glow that repeats from its interval 1, stepped without interpolation.
const char* const kEffects = R"(
emitter hit
  seed 11
  update_time 10
  duration 250
  loop 0
  particles
    rate 160
    life 200 380
    speed 60 160
    angle 90 360
    size 12 3
    color ffffd070 00ff6020
  end
  particles
    rate 40
    life 300 500
    speed 10 40
    size 16 34
    spin -90 90
    color c0ffffff 00808080
  end
end
emitter glow
  seed 5
  update_time 16
  interpolation 0
  duration 1000
  interval1 200
  particles
    rate 60
    life 400 400
    speed 5 20
    angle 90 360
  end
end
)";

using Effects = std::vector<std::unique_ptr<render::ParticleEmitter>>;

class ParticleStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mBytes = magic_test::WriteText(kEffects);
        mFile = Magic_OpenFileInMemory(mBytes.data(), mBytes.size());
        ASSERT_GT(mFile, 0) << Magic_GetLastError();
    }
    void TearDown() override { Magic_CloseFile(mFile); }

    // More effects than a frame spreads, placed apart; every thirteenth stays idle.
    Effects Make(size_t count) const
    {
        const render::ParticleEmitter hit(Magic_LoadEmitter(mFile, "hit"));
        render::ParticleEmitter glow(Magic_LoadEmitter(mFile, "glow"));
        glow.SetLoopMode(1);
        Effects effects;
        for (size_t i = 0; i < count; ++i) {
            effects.push_back(std::make_unique<render::ParticleEmitter>(i % 4 == 3 ? glow : hit));
            const float at[2] = {static_cast<float>(i % 37) * 20.0f, static_cast<float>(i / 37) * 15.0f};
            effects.back()->SetPosition(at, static_cast<int>(i % 2));
            if (i % 13 != 5)
                effects.back()->Start();
        }
        return effects;
    }

    // What the level does to its effects between steps: some stop, some wait for a
    // restart, the idle ones start late.
    static void Touch(render::ParticleEmitter& effect, size_t i, int frame)
    {
        if (frame == 8 && i % 9 == 0)
            effect.Stop();
        if (frame == 15 && i % 10 == 1)
            effect.restartPending = 1;
        if (frame == 20 && i % 13 == 5)
            effect.Start();
    }
    static double Dt(size_t i) { return 0.016 + 0.002 * static_cast<double>(i % 3); }

    std::vector<unsigned char> mBytes;
    MagicFile mFile = 0;
};

TEST_F(ParticleStepsTest, SpreadStepsGiveTheQuadsOfStepsOneByOne)
{
    constexpr size_t kCount = 300;
    static_assert(kCount >= render::ParticleSteps::kSpreadFrom, "the frame must be spread");
    for (u32 workers : {0u, 1u, 3u, 7u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        base::WorkerPool pool(workers);
        Effects alone = Make(kCount), spread = Make(kCount);
        render::ParticleSteps steps;
        size_t drawn = 0;
        for (int frame = 0; frame < 40; ++frame) {
            size_t playing = 0;
            for (size_t i = 0; i < kCount; ++i) {
                Touch(*alone[i], i, frame);
                Touch(*spread[i], i, frame);
                alone[i]->Update(Dt(i));
                playing += spread[i]->GetState() != render::ParticleEmitter::Idle;
                steps.Add(spread[i].get(), Dt(i));
            }
            ASSERT_EQ(steps.Size(), playing) << "idle effects are left out";
            steps.Run(pool);
            ASSERT_EQ(steps.Size(), 0u);
            for (size_t i = 0; i < kCount; ++i) {
                const magic_test::Rendered expected = magic_test::Render(alone[i]->emitter);
                ASSERT_EQ(spread[i]->GetState(), alone[i]->GetState()) << i << " in frame " << frame;
                ASSERT_EQ(spread[i]->restartPending, alone[i]->restartPending) << i << " in frame " << frame;
                ASSERT_EQ(Magic_GetPosition(spread[i]->emitter), Magic_GetPosition(alone[i]->emitter))
                    << i << " in frame " << frame;
                ASSERT_TRUE(magic_test::SameQuads(expected, magic_test::Render(spread[i]->emitter)))
                    << i << " in frame " << frame;
                drawn += expected.quads.size();
            }
        }
        EXPECT_GT(drawn, 0u);
    }
}

} // namespace
