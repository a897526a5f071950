/*
 * Holds the gold tower's income effect and the factory of a tower's standing effects. The income
 * effect never ends (duration -1); each time it applies, it asks its owner tower to pay.
 * MakeTowerEffects adds the income, boost and reveal effects that the tier's fields call for.
 */
#include "Source/TD/Units/GoldIncomerModifier.h"

#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Units/MagicTowerBoost.h"
#include "Source/TD/Units/ShowInvisible.h"

GoldIncomerModifier::GoldIncomerModifier(TDTower* tower, int goldIncome, float interval)
    : TDModifier("", tower, 0.0f, -1.0f), mGoldIncome(goldIncome)
{
    // The base clock applies the effect once per tier cooldown.
    mTickInterval = interval;
}

void GoldIncomerModifier::apply(TDMob*, float)
{
    // An owner cleared by forget pays nothing.
    if (mOwner)
        mOwner->payIncome();
}

OwnedPointers<TDModifier> MakeTowerEffects(const EffectWorld& world, TDTower* tower,
                                           const UnitPrototype& tier)
{
    OwnedPointers<TDModifier> effects;
    // A tier with an income of 0 or less gets no income effect.
    if (tier.goldIncome > 0)
        effects.push_back(new GoldIncomerModifier(tower, tier.goldIncome, tier.cooldown));
    if (tier.boostTower)
        effects.push_back(new MagicTowerBoost(world, tower));
    if (tier.showInvisible)
        effects.push_back(new ShowInvisible(world, tower));
    return effects;
}
