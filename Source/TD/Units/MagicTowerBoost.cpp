/*
 * A boost tower's standing effect. Each application gives every other tower within reach a bonus
 * to strength and radius, except towers whose own tier boosts. The bonus is proportional to the
 * boost tier's speed read as a percentage. reach is public, so other tower effects can share the
 * same range.
 */
#include "Source/TD/Units/MagicTowerBoost.h"

#include "Source/TD/Towers/TDTower.h"

MagicTowerBoost::MagicTowerBoost(const EffectWorld& world, TDTower* tower)
    : TDModifier("", tower, 0.0f, -1.0f), mWorld(world)
{
}

float MagicTowerBoost::reach(const TDTower& tower)
{
    const UnitPrototype* tier = tower.currentPrototype();
    if (!tier)
        return 0.0f;
    float multiplier = tower.spotNumber("radius_mult");
    // A spot that does not set it would leave the effect reaching nothing.
    if (multiplier == 0.0f)
        multiplier = 1.0f;
    // Half the tier's radius times the multiplier: a radius of 200 and a multiplier of 1.5 reach
    // 150.
    return tier->r * 0.5f * multiplier;
}

void MagicTowerBoost::apply(TDMob*, float)
{
    if (!mOwner || !mWorld.towers)
        return;
    const UnitPrototype* own = mOwner->currentPrototype();
    if (!own)
        return;
    // Speed 20 gives a factor of 0.2, so a tower of strength 50 and radius 100 gets 10 more
    // strength and 20 more radius.
    const float factor = own->speed / 100.0f;
    const float range = reach(*mOwner);
    for (TDTower* other : *mWorld.towers) {
        if (!other || other == mOwner)
            continue;
        const UnitPrototype* tier = other->currentPrototype();
        if (!tier || tier->boostTower)
            continue;
        const float dx = other->x() - mOwner->x();
        const float dy = other->y() - mOwner->y();
        // Squared distances avoid a square root; a tower exactly at the edge is boosted.
        if (dx * dx + dy * dy > range * range)
            continue;
        other->addBonus(tier->strength * factor, tier->r * factor);
    }
}
