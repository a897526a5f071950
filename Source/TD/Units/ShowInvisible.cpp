#include "Source/TD/Units/ShowInvisible.h"

#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Units/MagicTowerBoost.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/UnitGrid.h"

ShowInvisible::ShowInvisible(const EffectWorld& world, TDTower* tower)
    : TDModifier("", tower, 0.0f, -1.0f), mWorld(world)
{
}

void ShowInvisible::apply(TDMob*, float)
{
    if (!mOwner || !mWorld.units)
        return;
    const float range = MagicTowerBoost::reach(*mOwner);
    const float x = mOwner->x(), y = mOwner->y();
    const auto reveal = [range, x, y](TDMob* unit) {
        if (!unit)
            return;
        const float dx = unit->mX - x;
        const float dy = unit->mY - y;
        if (dx * dx + dy * dy >= range * range)
            return;
        unit->mHideTimer = 0.0f;
        unit->mTargetAlpha = 1.0f;
    };
    // Revealing is the same in any order: in the towers' pass only the units near the
    // tower are looked at, a dozen of a crowd of a thousand.
    const std::vector<TDMob*>& units = *mWorld.units;
    if (mWorld.unitGrid &&
        mWorld.unitGrid->eachCandidate(units, x, y, range, [&](u32 i) { reveal(units[i]); }))
        return;
    for (TDMob* unit : units)
        reveal(unit);
}
