#pragma once
// A running particle effect of the level: a copy of a named emitter with its speed
// scale and elapsed time.
#include <string>
#include <vector>

namespace render {
class ParticleEmitter;
}

struct ParticleEffect {
    float speed = 1.0f;
    float elapsed = 0.0f;
    render::ParticleEmitter* emitter = nullptr; // owned
};

// A new record for the named emitter (its emitter null when the name is unknown).
ParticleEffect* MakeParticleEffect(const std::string& name);
// Places the record's emitter at (x, y) and starts it; false when it has none.
bool StartEffectAt(ParticleEffect* effect, float x, float y);
// Stops the emitter if it runs, deletes it and frees the record.
void DeleteEffectRecord(ParticleEffect* effect);

// Whether `count` of `effects` (in the order they began, the newest last) play the
// emitter `name` from within `radius` of (x, y) and began at most `age` seconds ago.
// Every copy of an emitter plays the same particles: more copies begun there would draw
// the same particles over them once more.
bool SameEffectsNear(const std::vector<ParticleEffect*>& effects, const std::string& name, float x, float y,
                     float radius, float age, int count);

// Frees a record the way DeleteEffectRecord does, for lists that own records.
struct EffectRecordDeleter {
    void operator()(ParticleEffect* effect) const { DeleteEffectRecord(effect); }
};
