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
    // Where the emitter stands and the name of what it plays (as a number, see
    // EffectNameId), as the particle library has them: a busy frame checks hundreds of
    // effects for each hit, and asked the library for both each time. Kept true by
    // placing the emitter through PlaceEffect (or StartEffectAt) only; the name is 0
    // when the library has no such emitter.
    float x = 0.0f;
    float y = 0.0f;
    unsigned playing = 0;
};

// The number of an emitter name that some record played, from 1; 0 for a name that
// none played yet.
unsigned EffectNameId(const std::string& name);

// A new record for the named emitter (its emitter null when the name is unknown).
ParticleEffect* MakeParticleEffect(const std::string& name);
// Places the record's emitter at (x, y) in position `mode` (as ParticleEmitter::
// SetPosition) and keeps where it stands; nothing without an emitter.
void PlaceEffect(ParticleEffect* effect, float x, float y, int mode);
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
