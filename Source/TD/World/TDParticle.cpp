/*
 * Wraps one named particle effect as a level object. startedEmitter asks the particle system for a
 * looping, started emitter, the constructor keeps it in mEmitters, and update, draw, isRunning and
 * interrupt walk every emitter held. The particle counts as running only while every emitter is in
 * the Playing state, so stopping any one of them makes finished() true.
 */
#include "Source/TD/World/TDParticle.h"

#include "Core/Render/Graphics.h"
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"

render::ParticleEmitter* TDParticle::startedEmitter(const std::string& name)
{
    if (name.empty())
        return nullptr;
    render::ParticleEmitter* emitter = render::ParticleSystem::Instance()->CreateEmitter(name);
    if (!emitter)
        return nullptr;
    emitter->SetLoopMode(1);
    emitter->Start();
    return emitter;
}

TDParticle::TDParticle(const std::string& name)
{
    // An empty or unknown name leaves mEmitters empty, so isRunning reports false from the start.
    if (render::ParticleEmitter* emitter = startedEmitter(name))
        mEmitters.push_back(emitter);
}

// The emitter's destructor unloads it from the particle library.
TDParticle::~TDParticle() = default;

void TDParticle::draw(render::Graphics* g)
{
    if (!g)
        return;
    // One request per emitter pairs the emitter's draw call with mTransform; a null Graphics skips
    // drawing entirely.
    for (render::ParticleEmitter* emitter : mEmitters)
        render::DrawTransform2DParam<render::DrawParticlesParam> request(g->DrawParticles(emitter),
                                                                         mTransform);
}

void TDParticle::update(float dt)
{
    for (render::ParticleEmitter* emitter : mEmitters)
        emitter->Update(dt);
}

bool TDParticle::isRunning() const
{
    // Without emitters nothing can play, so an effect that failed to load counts as finished.
    if (mEmitters.empty())
        return false;
    for (const render::ParticleEmitter* emitter : mEmitters)
        if (emitter->GetState() != render::ParticleEmitter::Playing)
            return false;
    return true;
}

void TDParticle::interrupt()
{
    for (render::ParticleEmitter* emitter : mEmitters)
        if (emitter->GetState() != render::ParticleEmitter::Stopping)
            emitter->Stop();
}
