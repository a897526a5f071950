/*
 * Innate regeneration applied once per tick interval. A unit with no speed penalty that is not
 * dying heals a tenth of its maximum health, where the maximum is its prototype's health times the
 * difficulty. Healing never goes past that maximum.
 */
#include "Source/TD/Units/RegenModifier.h"

#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/UnitPrototype.h"

RegenModifier::RegenModifier(const EffectWorld& world, float interval)
    : TDModifier("", nullptr, 0.0f, -1.0f), mWorld(world)
{
    mInnate = true;
    mTickInterval = interval;
}

bool RegenModifier::healTenth(TDMob& unit, const UnitPrototype& prototype)
{
    const float maximum = prototype.health * gDifficulty;
    // Written as a negation, so a NaN maximum also stops here, as does a unit already at full
    // health.
    if (!(maximum > unit.mHealth))
        return false;
    // Negative damage heals. For a maximum of 200, health 150 becomes 170; from 195 the heal would
    // reach 215, and the cap cuts it to 200.
    unit.damage(maximum / -10.0f);
    if (unit.mHealth > maximum)
        unit.mHealth = maximum;
    return true;
}

void RegenModifier::apply(TDMob* unit, float)
{
    if (!unit || !mWorld.prototypes || unit->mSpeedPenalty != 0.0f || unit->mState == TDMob::Dying)
        return;
    if (const UnitPrototype* prototype = unit->getPrototype(*mWorld.prototypes))
        healTenth(*unit, *prototype);
}
