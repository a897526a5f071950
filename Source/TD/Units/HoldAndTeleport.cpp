/*
 * Teleport ammunition. While the unit is held, its speed penalty equals its prototype's speed. As
 * the hold nears its end, portals open over the unit and at its route's first point. When the base
 * clock ends the hold, update reactivates the effect as TeleportDue. The next apply then sends the
 * unit back to the start of its route, releases it from its tower and leaves a Done phase of 0.5
 * s. The portals live in the level's effect list; the destructor stops any that the list still
 * holds.
 */
#include "Source/TD/Units/HoldAndTeleport.h"

#include "Core/Render/ParticleEmitter.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/UnitPrototype.h"

#include <algorithm>

namespace {

// A linear search by id; a null list or no match gives null.
const TDPoint* PointById(const std::vector<TDPoint*>* points, int id)
{
    if (!points)
        return nullptr;
    for (const TDPoint* point : *points)
        if (point && point->id == id)
            return point;
    return nullptr;
}

} // namespace

HoldAndTeleport::HoldAndTeleport(const EffectWorld& world, std::string name, TDTower* owner, float value,
                                 float duration)
    : TDModifier(std::move(name), owner, value, duration), mWorld(world)
{
}

HoldAndTeleport::~HoldAndTeleport()
{
    stop(mArrivalPortal);
    stop(mDeparturePortal);
}

ParticleEffect* HoldAndTeleport::startEffect(const char* name, float x, float y)
{
    // With no effect list, no portal is made and null comes back, so apply tries again on its next
    // call.
    if (!mWorld.effects)
        return nullptr;
    ParticleEffect* effect = MakeParticleEffect(name);
    if (effect->emitter) {
        PlaceEffect(effect, x, y, 0);
        effect->emitter->Start();
    }
    mWorld.effects->push_back(effect);
    return effect;
}

void HoldAndTeleport::stop(ParticleEffect*& portal)
{
    // The portal is stopped only while the level's list still holds it and it has an emitter.
    if (portal && mWorld.effects &&
        std::find(mWorld.effects->begin(), mWorld.effects->end(), portal) != mWorld.effects->end() &&
        portal->emitter)
        portal->emitter->Stop();
    // Cleared in every case, so each portal is stopped at most once.
    portal = nullptr;
}

void HoldAndTeleport::update(TDMob* unit, float dt)
{
    TDModifier::update(unit, dt);
    // Only the end of the hold turns into the teleport. When the Done phase ends, the effect stays
    // inactive, so the unit drops it.
    if (!mActive && mKind == Holding) {
        mActive = true;
        mKind = TeleportDue;
    }
}

void HoldAndTeleport::apply(TDMob* unit, float)
{
    if (!unit)
        return;
    // With a duration of 5 s and 3.5 s elapsed, 1.5 s remain: the departure portal opens, and the
    // arrival portal waits until less than 1 s remains.
    const float remaining = mDuration - mElapsed;
    if (remaining < 1.0f && !mArrivalPortal && !unit->mPathNodes.empty()) {
        if (const TDPoint* spawn = PointById(mWorld.points, unit->mPathNodes.front()))
            mArrivalPortal = startEffect("portal_1", spawn->x, spawn->y);
    }
    if (remaining < 2.0f && !mDeparturePortal)
        mDeparturePortal = startEffect("portal_1", unit->mDrawX, unit->mDrawY - 15.0f);
    const UnitPrototype* prototype = mWorld.prototypes ? unit->getPrototype(*mWorld.prototypes) : nullptr;
    if (mKind == Holding) {
        if (prototype)
            unit->mSpeedPenalty = prototype->speed;
    } else if (mKind == TeleportDue) {
        teleport(*unit);
        mKind = Done;
        // The clock restarts for the Done phase of 0.5 s.
        mElapsed = 0.0f;
        mDuration = 0.5f;
    }
}

void HoldAndTeleport::teleport(TDMob& unit)
{
    // Route progress restarts at the first segment for every unit, straight flyers included,
    // although they keep their position.
    unit.mPathIndex = 0;
    unit.mSegmentTime = 0.0f;
    unit.mSegmentT = 0.0f;
    k2::SoundTags::Instance()->play(L"teleportEnemy");
    // A tower sold meanwhile has been forgotten: nothing to release.
    if (mOwner)
        mOwner->release(&unit);
    startEffect("blow_bub", unit.mDrawX, unit.mDrawY);
    stop(mDeparturePortal);
    const UnitPrototype* prototype = mWorld.prototypes ? unit.getPrototype(*mWorld.prototypes) : nullptr;
    // Straight flyers stay where they are; any other unit is moved to its route's first point, its
    // previous position included, so it does not appear to travel there.
    if (prototype && prototype->straight)
        return;
    if (!unit.mPathNodes.empty()) {
        if (const TDPoint* spawn = PointById(mWorld.points, unit.mPathNodes.front())) {
            unit.mX = spawn->x;
            unit.mY = spawn->y;
            unit.mPrevX = spawn->x;
            unit.mPrevY = spawn->y;
        }
    }
    unit.mState = TDMob::Walking;
}

void HoldAndTeleport::forget(const TDTower* tower)
{
    if (mOwner == tower)
        mOwner = nullptr;
}
