/*
 * An area effect: the constructor stores the circle's centre and radius on the base, and each
 * application hands every unit the world finds in that circle to the subclass's touch.
 */
#include "Source/TD/Units/AreaModifier.h"

AreaModifier::AreaModifier(const EffectWorld& world, std::string name, TDTower* owner, float value,
                           float duration, float x, float y, float radius)
    : TDModifier(std::move(name), owner, value, duration), mWorld(world)
{
    mX = x;
    mY = y;
    mRadius = radius;
}

void AreaModifier::apply(TDMob*, float)
{
    // The target passed in is ignored; only the units in the circle are touched.
    for (TDMob* unit : mWorld.unitsInCircle(mX, mY, mRadius))
        touch(*unit);
}
