/*
 * Queues emitters that are not idle with their time steps, then advances every queued emitter in
 * Run: on the calling thread below kSpreadFrom steps, else spread over a worker pool in grains of
 * kGrain.
 */
#include "Core/Render/ParticleSteps.h"
#include "Core/Base/WorkerPool.h"
#include "Core/Render/ParticleEmitter.h"

namespace render {

void ParticleSteps::Add(ParticleEmitter* emitter, double dt)
{
    if (emitter && emitter->GetState() != ParticleEmitter::Idle)
        mSteps.push_back({emitter, dt});
}

void ParticleSteps::Run()
{
    Run(base::WorkerPool::Shared());
}

void ParticleSteps::Run(base::WorkerPool& pool)
{
    const Step* steps = mSteps.data();
    const u32 count = static_cast<u32>(mSteps.size());
    if (count < kSpreadFrom) {
        for (u32 i = 0; i < count; ++i)
            steps[i].emitter->Update(steps[i].dt);
    } else {
        pool.For(count, kGrain, [steps](u32 begin, u32 end) {
            for (u32 i = begin; i < end; ++i)
                steps[i].emitter->Update(steps[i].dt);
        });
    }
    // Emptied after each run, so every Add before the next Run starts a fresh frame's queue.
    mSteps.clear();
}

} // namespace render
