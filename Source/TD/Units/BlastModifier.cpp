/*
 * A one-shot explosion made at a bullet's position. The constructor does all the work: it damages
 * each unit within the ammunition's radius by the tier's strength. When the ammunition names a hit
 * effect, it starts that effect there and adds it to the level's effect list. The modifier carries
 * no name, owner, value or duration.
 */
#include "Source/TD/Units/BlastModifier.h"

#include "Core/Render/ParticleEmitter.h"
#include "Source/TD/Towers/TDBullet.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/UnitPrototype.h"

BlastModifier::BlastModifier(const EffectWorld& world, const TDBullet* bullet)
    : TDModifier("", nullptr, 0.0f, 0.0f)
{
    if (!bullet || !world.prototypes)
        return;
    mX = bullet->position.x;
    mY = bullet->position.y;
    // The tower's current tier comes first; a bullet without a tower, or a tower without a tier,
    // falls back to the bullet's own prototype.
    const UnitPrototype* tier = bullet->tower ? bullet->tower->currentPrototype() : nullptr;
    if (!tier)
        tier = bullet->prototype;
    const UnitPrototype* ammo = tier ? world.prototypes->find(tier->ammoid) : nullptr;
    if (!ammo)
        return;
    mRadius = ammo->r;
    for (TDMob* unit : world.unitsInCircle(mX, mY, mRadius))
        unit->damage(tier->strength);
    if (!world.effects || ammo->onHit.empty())
        return;
    ParticleEffect* effect = MakeParticleEffect(ammo->onHit);
    // An effect without an emitter is not placed or started, but it still goes into the list.
    if (effect->emitter) {
        PlaceEffect(effect, mX, mY, 0);
        effect->emitter->Start();
    }
    world.effects->push_back(effect);
}
