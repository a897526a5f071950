/*
 * Creates, places, starts and frees particle effect records, and answers whether matching effects
 * already run nearby. Each record caches its emitter's position and a numeric id of the emitter's
 * name. Both are refreshed after every placement by reading the library back, so SameEffectsNear
 * compares floats and integers instead of asking the library about each effect.
 */
#include "Source/TD/World/ParticleEffect.h"

#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"

#include <unordered_map>

namespace {

// The names records played, numbered: comparing numbers, the pile check of a hit
// compares no strings. Records are made on the level's thread only.
std::unordered_map<std::string, unsigned>& NameIds()
{
    // Ids count from 1 in the order names are first seen, and nothing here removes an entry, so a
    // name keeps its id.
    static std::unordered_map<std::string, unsigned> ids;
    return ids;
}

// Reads back where the library put the emitter: it keeps its place when given one
// that is no finite number.
void KeepPlace(ParticleEffect& effect)
{
    MagicPoint at{};
    // On a failed query the cached x and y keep their previous values, which are 0.0 for a new
    // record.
    if (Magic_GetEmitterPosition(effect.emitter->emitter, &at) != MAGIC_OK)
        return;
    effect.x = at.x;
    effect.y = at.y;
}

} // namespace

ParticleEffect* MakeParticleEffect(const std::string& name)
{
    auto* effect = new ParticleEffect;
    effect->emitter = render::ParticleSystem::Instance()->CreateEmitter(name);
    if (effect->emitter) {
        if (const char* playing = Magic_GetEmitterName(effect->emitter->emitter)) {
            std::unordered_map<std::string, unsigned>& ids = NameIds();
            // The id is keyed by the name the library reports, not the requested one. The new id
            // is the map size before insertion plus one, and try_emplace leaves an existing entry
            // alone: the first name seen gets 1, a second distinct name gets 2, and the first name
            // again keeps 1.
            effect->playing = ids.try_emplace(playing, static_cast<unsigned>(ids.size() + 1)).first->second;
        }
        KeepPlace(*effect);
    }
    return effect;
}

void PlaceEffect(ParticleEffect* effect, float x, float y, int mode)
{
    if (!effect || !effect->emitter)
        return;
    const float at[2] = {x, y};
    effect->emitter->SetPosition(at, mode);
    KeepPlace(*effect);
}

bool StartEffectAt(ParticleEffect* effect, float x, float y)
{
    if (!effect || !effect->emitter)
        return false;
    PlaceEffect(effect, x, y, 1);
    effect->emitter->Start();
    return true;
}

void DeleteEffectRecord(ParticleEffect* effect)
{
    if (!effect)
        return;
    // Only a playing emitter is stopped before it is deleted.
    if (effect->emitter && effect->emitter->GetState() == render::ParticleEmitter::Playing)
        effect->emitter->Stop();
    delete effect->emitter;
    delete effect;
}

unsigned EffectNameId(const std::string& name)
{
    const std::unordered_map<std::string, unsigned>& ids = NameIds();
    const auto found = ids.find(name);
    return found == ids.end() ? 0 : found->second;
}

bool SameEffectsNear(const std::vector<ParticleEffect*>& effects, const std::string& name, float x, float y,
                     float radius, float age, int count)
{
    const unsigned wanted = EffectNameId(name);
    int found = 0;
    // Walks from newest to oldest and stops at the first record older than `age`, which relies on
    // elapsed times growing toward the front as in start order. It also stops once `count` matches
    // are found, and does not run at all when no record ever played the name.
    for (auto it = effects.rbegin();
         wanted != 0 && it != effects.rend() && (*it)->elapsed <= age && found < count; ++it) {
        const ParticleEffect& effect = **it;
        if (!effect.emitter || effect.playing != wanted)
            continue;
        const float dx = effect.x - x, dy = effect.y - y;
        // Squared distances avoid a root: with radius 10, an effect 6 across and 8 down gives 100,
        // which is not above 100, so it counts.
        if (dx * dx + dy * dy > radius * radius)
            continue;
        ++found;
    }
    // With an unknown name nothing is counted, so the answer is true only for a count of 0 or
    // less.
    return found >= count;
}
