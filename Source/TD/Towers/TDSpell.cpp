/*
 * A spell is a bullet with no tower or target, placed at a point. `cast` works from an upgraded
 * copy of its prototype: it starts the area effects, applies any splash damage, and shows any
 * particle effect and sprite. Each `update` then reads the store's own record of the prototype.
 * That record's `speed` sets the lifetime, and every unit inside `r` is hit once. `cast` expects
 * `world` and `position` to be filled in beforehand. Units struck by the splash are recorded in
 * `struck`, so the per-frame pass skips them.
 */
#include "Source/TD/Towers/TDSpell.h"

#include "Core/Base/Log.h"
#include "Core/Base/WideFormat.h"
#include "Core/Render/ParticleEmitter.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/Units/DotModifierArea.h"
#include "Source/TD/Units/FireSplashModifier.h"
#include "Source/TD/Units/MapImpassableArea.h"
#include "Source/TD/Units/StunModifier.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/Units/TowersBoost.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDAnimationSet.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/TDSprite.h"
#include "Source/TD/World/UnitPrototype.h"

#include <algorithm>
#include <memory>

TDSpell::TDSpell(int spellId, int prototypeId)
    : TDBullet(nullptr, nullptr), spellId(spellId), prototypeId(prototypeId)
{
    // The spell stays alive until `update` finds its lifetime spent or its prototype gone.
    alive = 1;
}

bool TDSpell::cast()
{
    // With no store, or no record for the id, nothing is cast and the spell is marked dead so the
    // list drops it.
    const UnitPrototype* base = world.prototypes ? world.prototypes->find(prototypeId) : nullptr;
    if (!base) {
        GE_LOG(L"Spell %d is not cast: its prototype %d is not in the prototype store.\n")
            << spellId << prototypeId;
        alive = 0;
        return false;
    }
    // The upgraded copy is owned here and freed when `cast` returns; every value it adds is read
    // before then.
    const std::unique_ptr<UnitPrototype> upgraded(
        MakeUpgradedPrototype(*world.prototypes, world.upgrades, prototypeId));
    const UnitPrototype& q = *upgraded;
    const float x = position.x;
    const float y = position.y;
    // Area modifiers go into the world's list. When the world has no such list, they are deleted
    // here, so a modifier never has no owner.
    auto addArea = [this](TDModifier* modifier) {
        if (world.areaModifiers)
            world.areaModifiers->push_back(modifier);
        else
            delete modifier;
    };

    if (q.firesplash) {
        auto* fire = new FireSplashModifier(world, "", nullptr, q.strength, q.speed, x, y, q.r);
        fire->mTickInterval = 1.0f;
        addArea(fire);
    }
    if (q.splash) {
        // Splash damage lands once, at cast time. Each unit hit is recorded, so `update` does not
        // strike it again.
        for (TDMob* unit : world.unitsInCircle(x, y, q.r)) {
            unit->damage(q.strength);
            struck.push_back(unit);
        }
    }
    if (q.hold)
        addArea(new MapImpassableArea(world, x, y, q.r, q.speed));
    if (q.dot)
        addArea(new DotModifierArea(world, x, y, q.r, q.strength, q.speed));
    // The strength is a percentage: 25 becomes a boost of 0.25.
    if (q.boostTower)
        addArea(new TowersBoost(world, q.strength / 100.0f, q.speed));
    if (!q.onAmmo.empty()) {
        ParticleEffect* effect = MakeParticleEffect(q.onAmmo);
        // An effect is kept only when it has an emitter and there is a HUD list to hold it;
        // otherwise its record is deleted at once.
        if (effect->emitter && world.hudEffects) {
            PlaceEffect(effect, x, y, 0);
            effect->emitter->Start();
            // An upgrade that lengthens the spell slows its effect to match.
            effect->speed = q.speed != 0.0f ? base->speed / q.speed : 1.0f;
            world.hudEffects->push_back(effect);
        } else {
            DeleteEffectRecord(effect);
        }
    }
    // Only animated sprites are placed, and only when the world has a list for them; the frame
    // rate is cut to a whole number, so 12.7 becomes 12.
    if (q.sprite && !IsStillDescription(*q.sprite) && world.floatingSprites) {
        auto* sprite = new TDAnimatedSprite(q.sprite->name);
        sprite->mSet->mFps = static_cast<float>(static_cast<int>(q.fps));
        sprite->mX = x;
        sprite->mY = y;
        world.floatingSprites->push_back(sprite);
    }
    TDTutorial::Instance()->fireEvent(L"spell_casted");
    return true;
}

void TDSpell::update(float dt)
{
    const UnitPrototype* base = world.prototypes ? world.prototypes->find(prototypeId) : nullptr;
    if (!base) {
        alive = 0;
        return;
    }
    lifeClock += dt;
    // `speed` serves as the lifetime in seconds: with speed 3 the spell lives while its clock is
    // under 3.
    alive = lifeClock < base->speed ? 1 : 0;
    if (!alive) {
        // Spell 4 fires the event "spell_casting_end_4" on the frame its lifetime ends.
        WideFormat event(L"spell_casting_end_%d");
        event % spellId;
        event.Finish();
        TDTutorial::Instance()->fireEvent(event.Output());
        return;
    }
    for (TDMob* unit : world.unitsInCircle(position.x, position.y, base->r)) {
        // Each unit takes this hit at most once per spell, however many frames it stays in the
        // circle.
        if (std::find(struck.begin(), struck.end(), unit) != struck.end())
            continue;
        // No death here: the unit's own tick ends a unit at zero health.
        unit->mHealth -= base->strength;
        // The stun lasts as long as the spell's lifetime value.
        if (base->stun)
            unit->mModifiers.push_back(new StunModifier(world, "", nullptr, 0.0f, base->speed));
        struck.push_back(unit);
    }
}
