#include "Source/TD/World/ParticleEffect.h"

#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"

ParticleEffect* MakeParticleEffect(const std::string& name)
{
    auto* effect = new ParticleEffect;
    effect->emitter = render::ParticleSystem::Instance()->CreateEmitter(name);
    return effect;
}

bool StartEffectAt(ParticleEffect* effect, float x, float y)
{
    if (!effect || !effect->emitter)
        return false;
    const float at[2] = {x, y};
    effect->emitter->SetPosition(at, 1);
    effect->emitter->Start();
    return true;
}

void DeleteEffectRecord(ParticleEffect* effect)
{
    if (!effect)
        return;
    if (effect->emitter && effect->emitter->GetState() == render::ParticleEmitter::Playing)
        effect->emitter->Stop();
    delete effect->emitter;
    delete effect;
}

bool SameEffectsNear(const std::vector<ParticleEffect*>& effects, const std::string& name, float x, float y,
                     float radius, float age, int count)
{
    int found = 0;
    for (auto it = effects.rbegin(); it != effects.rend() && (*it)->elapsed <= age && found < count; ++it) {
        const render::ParticleEmitter* emitter = (*it)->emitter;
        MagicPoint at{};
        if (!emitter || Magic_GetEmitterPosition(emitter->emitter, &at) != MAGIC_OK)
            continue;
        const float dx = at.x - x, dy = at.y - y;
        if (dx * dx + dy * dy > radius * radius)
            continue;
        const char* playing = Magic_GetEmitterName(emitter->emitter);
        found += playing && name == playing;
    }
    return found >= count;
}
