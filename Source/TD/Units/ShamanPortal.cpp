/*
 * A summoner's portal. The constructor copies the summoner's route state and position, and opens a
 * looping particle effect there. update advances that effect by its own speed, but only while the
 * level's list still holds it, and then runs the base clock. Each application the clock triggers
 * builds a new wave entry and spawns it through the world's spawn callback. A spawned unit then
 * takes the copied route state and the summoner's position.
 */
#include "Source/TD/Units/ShamanPortal.h"

#include "Core/Render/Math/Random.h"
#include "Core/Render/ParticleEmitter.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/TDWaves.h"

#include <algorithm>

ShamanPortal::ShamanPortal(const EffectWorld& world, const TDMob& shaman, float duration,
                           const std::string& effectName)
    : TDModifier("", nullptr, 0.0f, duration), mWave(shaman.mWaveEntry ? shaman.mWaveEntry->owner : nullptr),
      mPathIndex(shaman.mPathIndex), mSegmentTime(shaman.mSegmentTime), mSegmentT(shaman.mSegmentT),
      mPathSamples(shaman.mPathSamples), mUpper(shaman.mUpper), mPathNodes(shaman.mPathNodes),
      mSpawnX(shaman.mX), mSpawnY(shaman.mY), mEntryY(shaman.mWaveEntry ? shaman.mWaveEntry->y : 0.0f),
      mWorld(world)
{
    mX = shaman.mX;
    mY = shaman.mY;
    if (!mWorld.effects)
        return;
    mEffect = MakeParticleEffect(effectName);
    if (mEffect->emitter) {
        PlaceEffect(mEffect, mSpawnX, mSpawnY, 0);
        // Loop mode 2 is set before starting; the effect is stopped by the destructor.
        mEffect->emitter->SetLoopMode(2);
        mEffect->emitter->Start();
    }
    mWorld.effects->push_back(mEffect);
}

ShamanPortal::~ShamanPortal()
{
    // A record the list has let go of already is gone.
    if (!mEffect || !mWorld.effects || !mWorld.effects->contains(mEffect))
        return;
    if (mEffect->emitter)
        mEffect->emitter->Stop();
}

void ShamanPortal::update(TDMob* target, float dt)
{
    if (mEffect && mWorld.effects && mWorld.effects->contains(mEffect)) {
        // The effect's own speed scales both its elapsed time and the emitter's step.
        mEffect->elapsed += mEffect->speed * dt;
        if (mEffect->emitter)
            mEffect->emitter->Update(mEffect->speed * dt);
    }
    TDModifier::update(target, dt);
}

void ShamanPortal::apply(TDMob*, float)
{
    // Without the summoner's wave the summoned unit would have no entry to belong to.
    if (!mWave || !mWorld.spawn)
        return;
    auto* entry = new TDWaveEnemy(mWave);
    // The new entry is active and already spawned, of kind 0 and upgrade 1. Its offset is -100
    // times a random float.
    entry->state = 1;
    entry->id = 0;
    entry->upgrade = 1;
    entry->x = -1.0f; // added during play: dropped when the level restarts
    entry->y = mEntryY;
    entry->offset = -100.0f * RandomFloat();
    entry->spawned = 1;

    TDPoint* point = nullptr;
    // The point at the copied path index; an index outside the route, or an id no point has,
    // leaves it null, and spawn receives null.
    if (mWorld.points && mPathIndex >= 0 && static_cast<size_t>(mPathIndex) < mPathNodes.size()) {
        const int id = mPathNodes[static_cast<size_t>(mPathIndex)];
        for (TDPoint* candidate : *mWorld.points)
            if (candidate && candidate->id == id) {
                point = candidate;
                break;
            }
    }
    TDMob* unit = mWorld.spawn(entry, point);
    if (!unit) {
        // An entry without a unit would never be killed or pass, and its wave would
        // never end.
        delete entry;
        return;
    }
    // The entry joins the wave only once a unit exists for it.
    mWave->entries.push_back(entry);
    // Whatever place spawn gave the unit, these lines overwrite it with the copied route state and
    // the summoner's spot, so the unit goes on from where the summoner stood.
    unit->mPathNodes = mPathNodes;
    unit->mPathIndex = mPathIndex;
    unit->mSegmentTime = mSegmentTime;
    unit->mSegmentT = mSegmentT;
    unit->mPathSamples = mPathSamples;
    unit->mUpper = mUpper;
    unit->mX = unit->mDrawX = unit->mPrevX = mSpawnX;
    unit->mY = unit->mDrawY = unit->mPrevY = mSpawnY;
}
