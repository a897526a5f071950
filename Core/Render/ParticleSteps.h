#pragma once
// The particle steps of one frame: emitters gathered in the order the level updates
// them, then stepped together. A step reads and changes only its own emitter (its
// particles, its generator), so a busy frame's thousand hit effects are spread over
// the worker pool and give the same particles on any number of threads.
#include "Core/Base/Types.h"
#include <cstddef>
#include <vector>

namespace base {
class WorkerPool;
}

namespace render {

class ParticleEmitter;

class ParticleSteps {
public:
    // Fewer emitters than this are stepped on the caller: waking the workers costs
    // the caller about 0.1 ms, which the steps of some 200 hit effects take alone
    // (bench_particle_steps). A real level's few dozen never wake them.
    static constexpr size_t kSpreadFrom = 256;
    // Emitters in one piece handed to a thread.
    static constexpr u32 kGrain = 16;

    // emitter->Update(dt) when Run comes; until then the emitter must stay alive and
    // untouched. An idle emitter would not step and is left out.
    void Add(ParticleEmitter* emitter, double dt);
    // Steps the emitters added since the last run, each once, and forgets them. With
    // `kSpreadFrom` or more they run in pieces on `pool` (the shared one by default).
    void Run();
    void Run(base::WorkerPool& pool);

    size_t Size() const { return mSteps.size(); }

private:
    struct Step {
        ParticleEmitter* emitter;
        double dt;
    };
    std::vector<Step> mSteps;
};

} // namespace render
