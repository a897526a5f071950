// A frame's particle steps spread over the worker pool against the same steps one
// after the other on the calling thread, by the number of emitters: where the pool
// starts to pay decides ParticleSteps::kSpreadFrom. Each emitter is a hit effect of
// the level's kind, kept repeating so that every frame steps a few dozen particles.
// Cold: the caches are flushed before each side, as a level's update finds them after
// the last frame's drawing.
#include "BenchRatio.h"
#include "Core/Base/WorkerPool.h"
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSteps.h"
#include "Platform/Magic/PtcText.h"
#include "Platform/Magic/PtcWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kHit = R"(
emitter hit
  seed 11
  update_time 10
  duration 250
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
    color c0ffffff 00808080
  end
end
)";

using Effects = std::vector<std::unique_ptr<render::ParticleEmitter>>;

Effects MakeEffects(MagicFile file, size_t count)
{
    render::ParticleEmitter hit(Magic_LoadEmitter(file, "hit"));
    hit.SetLoopMode(1);
    Effects effects;
    for (size_t i = 0; i < count; ++i) {
        effects.push_back(std::make_unique<render::ParticleEmitter>(hit));
        const float at[2] = {static_cast<float>(i % 40) * 25.0f, static_cast<float>(i / 40) * 20.0f};
        effects.back()->SetPosition(at, 0);
        effects.back()->Start();
    }
    return effects;
}

// Larger than the last level cache: reading it through pushes the emitters out.
void Flush(std::vector<char>& junk)
{
    for (size_t i = 0; i < junk.size(); i += 64)
        junk[i] = static_cast<char>(junk[i] + 1);
    benchmark::DoNotOptimize(junk.data());
}

double Median(std::vector<double> times)
{
    if (times.empty())
        return 0.0;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

void BM_ParticleSteps(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const bool cold = state.range(1) != 0;
    magic::PtcDocument document;
    std::string error;
    std::vector<unsigned char> bytes;
    if (!magic::ParsePtcText(kHit, document, error) || !magic::WritePtcDocument(document, bytes, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const MagicFile file = Magic_OpenFileInMemory(bytes.data(), bytes.size());
    {
        Effects spread = MakeEffects(file, count), alone = MakeEffects(file, count);
        base::WorkerPool& pool = base::WorkerPool::Shared();
        std::vector<char> junk(cold ? 64u << 20 : 0);
        constexpr double kDt = 1.0 / 60.0;
        double poolSeconds = 0.0, callerSeconds = 0.0;
        std::vector<double> poolTimes, callerTimes;
        bool flip = false;
        for (auto _ : state) {
            auto onPool = [&] {
                if (cold)
                    Flush(junk);
                const auto start = bench::RatioTimer::Clock::now();
                pool.For(static_cast<u32>(count), render::ParticleSteps::kGrain, [&](u32 begin, u32 end) {
                    for (u32 i = begin; i < end; ++i)
                        spread[i]->Update(kDt);
                });
                const double seconds =
                    std::chrono::duration<double>(bench::RatioTimer::Clock::now() - start).count();
                poolSeconds += seconds;
                poolTimes.push_back(seconds);
                state.SetIterationTime(seconds);
            };
            auto onCaller = [&] {
                if (cold)
                    Flush(junk);
                const auto start = bench::RatioTimer::Clock::now();
                for (const auto& effect : alone)
                    effect->Update(kDt);
                const double seconds =
                    std::chrono::duration<double>(bench::RatioTimer::Clock::now() - start).count();
                callerSeconds += seconds;
                callerTimes.push_back(seconds);
            };
            if (flip) {
                onCaller();
                onPool();
            } else {
                onPool();
                onCaller();
            }
            flip = !flip;
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["pool_us"] = poolSeconds * 1e6 / n;
        state.counters["caller_us"] = callerSeconds * 1e6 / n;
        state.counters["ratio"] = callerSeconds / poolSeconds;
        // Other programs' threads delay a worker now and then, which the mean carries.
        state.counters["pool_median_us"] = Median(poolTimes) * 1e6;
        state.counters["caller_median_us"] = Median(callerTimes) * 1e6;
        int particles = 0;
        for (const auto& effect : spread)
            particles += Magic_GetParticlesCount(effect->emitter);
        state.counters["particles"] = particles;
    }
    Magic_CloseFile(file);
}

} // namespace

BENCHMARK(BM_ParticleSteps)
    ->ArgsProduct({{16, 32, 64, 128, 256, 512, 1024}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
