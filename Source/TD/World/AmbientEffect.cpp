/*
 * Plays each episode's ambient particle effect at the "fx" points of the level art. A fixed table
 * gives each episode an effect name and a maximum interval. The build step makes one record for
 * each layer whose name starts with "fx". Each record counts game time in update and fires once
 * its first random period runs out. After that it fires again after each new random interval,
 * unless its maximum is 0. A firing creates a particle effect and hands it to the shared effect
 * list, which owns it.
 */
#include "Source/TD/World/AmbientEffect.h"

#include "Core/Render/Math/Random.h"
#include "Core/Render/ParticleEmitter.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/ParticleEffect.h"

namespace {

constexpr float kMinInterval = 20.0f;

} // namespace

bool AmbientEffectOf(int episode, std::string* name, float* maxInterval)
{
    static const struct {
        const char* name;
        float maxInterval;
    } kEpisodes[] = {{"btfly", 0.0f}, {"sh_snow", 0.0f}, {"tr1", 30.0f},
                     {"bird", 30.0f}, {"lava_3", 30.0f}, {"fire_fly_2", 0.0f}};
    // An episode outside the table has no ambient effect, and the outputs are left as they were.
    if (episode < 0 || episode >= static_cast<int>(std::size(kEpisodes)))
        return false;
    *name = kEpisodes[episode].name;
    *maxInterval = kEpisodes[episode].maxInterval;
    return true;
}

AmbientEffect::AmbientEffect(const std::string& name, float x, float y, float maxInterval,
                             OwnedPointers<ParticleEffect, EffectRecordDeleter>* effects)
    : mName(name), mMaxInterval(maxInterval), mEffects(effects)
{
    mX = x;
    mY = y;
    // A maximum of 0 makes the record fire once only.
    mNoRepeat = maxInterval == 0.0f ? 1 : 0;
    mPeriod = 3.0f + RandomFloat() * 5.0f;
}

void AmbientEffect::update(float dt)
{
    // Before the first firing the timer counts toward mPeriod rather than mInterval.
    if (!mFired) {
        mTimer += dt;
        if (mTimer > mPeriod)
            fire();
        return;
    }
    // A record that fires once does nothing after its first firing.
    if (mNoRepeat)
        return;
    mTimer += dt;
    if (mTimer > mInterval)
        fire();
}

void AmbientEffect::fire()
{
    mFired = 1;
    mTimer = 0.0f;
    // The next firing comes a whole interval later: 20 s up to the maximum.
    mInterval = kMinInterval + RandomFloat() * (mMaxInterval - kMinInterval);
    // The clocks are reset before this check, so a record with no name or no list still waits out
    // each interval.
    if (mName.empty() || !mEffects)
        return;
    ParticleEffect* effect = MakeParticleEffect(mName);
    // An effect without an emitter is deleted at once rather than added to the list.
    if (!effect->emitter) {
        DeleteEffectRecord(effect);
        return;
    }
    PlaceEffect(effect, mX, mY, 1);
    // An effect that fires once keeps repeating; a repeating one plays once a firing.
    effect->emitter->SetLoopMode(mNoRepeat ? 1 : 0);
    effect->emitter->Start();
    // Only the latest firing is kept here; earlier ones stay on the effect list.
    mEffect = effect;
    mEffects->push_back(effect);
}

void BuildAmbientEffects(const LevelArt& art, int episode,
                         OwnedPointers<ParticleEffect, EffectRecordDeleter>* effects,
                         OwnedPointers<TDSprite>& out)
{
    std::string name;
    float maxInterval = 0.0f;
    if (!AmbientEffectOf(episode, &name, &maxInterval))
        return;
    for (const TDFrameEntry* layer : art.mLayerSprites) {
        // Layer names are paths in the art's image; the last part names the layer.
        const size_t slash = layer->mName.rfind(L'/');
        const std::wstring leaf = slash == std::wstring::npos ? layer->mName : layer->mName.substr(slash + 1);
        // Case-sensitive and prefix-only: a leaf of "fx" or "fx_torch" counts, but "FX1" does not.
        if (leaf.compare(0, 2, L"fx") != 0)
            continue;
        out.push_back(new AmbientEffect(name, layer->centerX(), layer->centerY(), maxInterval, effects));
    }
}
