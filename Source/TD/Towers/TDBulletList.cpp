/*
 * Keeps the shots in flight for a level and drives them frame by frame. The lists of the level
 * come from a callback, fetched once on add and once at the start of each update, and are handed
 * to every bullet before it runs. add starts a launch effect and a trail for tower shots. update
 * first drops bullets whose tower is gone, then moves all the bullets, then erases the finished
 * ones, telling a tower that awaits its shell that the shell has landed. removeTower and
 * forgetUnit prune pointers to a tower or a unit that leaves the world.
 */
#include "Source/TD/Towers/TDBulletList.h"

#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Towers/TDBullet.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/TDAnimationSet.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/UnitPrototype.h"

#include <algorithm>
#include <functional>

namespace {

// Whether launch effects turn with the tower.
bool FireParticlesFollowFacing()
{
    const bool active = FeatureConfig::instance()->activeFeatures().towerFireParticlesDirection;
    return active;
}

} // namespace

TDBulletList::TDBulletList(std::function<EffectWorld()> world) : mWorld(std::move(world)) {}

TDBulletList::~TDBulletList()
{
    clear();
}

EffectWorld TDBulletList::world() const
{
    // Without a callback every list in the world is absent, so no effects are made and no tower
    // check runs.
    return mWorld ? mWorld() : EffectWorld();
}

void TDBulletList::add(TDBullet* bullet)
{
    if (!bullet)
        return;
    // The world has to be set before ammo() is called, because the ammunition is looked up through
    // world.prototypes.
    bullet->world = world();
    // Spells have no tower and get no launch effect or trail.
    const UnitPrototype* ammo = bullet->tower ? bullet->ammo() : nullptr;
    if (ammo) {
        const float at[2] = {bullet->position.x, bullet->position.y};
        if (!ammo->onFire.empty() && bullet->world.effects) {
            ParticleEffect* effect = MakeParticleEffect(ammo->onFire);
            if (effect->emitter) {
                bullet->world.effects->push_back(effect);
                PlaceEffect(effect, at[0], at[1], 0);
                if (FireParticlesFollowFacing())
                    Magic_SetEmitterDirection(effect->emitter->emitter, bullet->tower->facing() - 180.0f);
                effect->emitter->Start();
            } else {
                DeleteEffectRecord(effect);
            }
        }
        if (!ammo->onAmmo.empty()) {
            std::string name = ammo->onAmmo;
            // The sheet cell may keep a CRLF '\r'; name is not empty here, so back() is valid.
            if (name.back() == '\r')
                name.pop_back();
            // The trail belongs to the bullet, which moves it each frame; when no emitter is made
            // the bullet flies without one.
            bullet->trail = render::ParticleSystem::Instance()->CreateEmitter(name);
            if (bullet->trail) {
                bullet->trail->SetPosition(at, 0);
                bullet->trail->Start();
            }
        }
    }
    bullets.push_back(bullet);
}

void TDBulletList::update(float dt)
{
    const EffectWorld current = world();
    // Stale bullets are dropped before the pass, so that no bullet updates against a tower that
    // has been removed.
    dropStaleReferences(current);
    // By index: a bullet added during the pass is updated in it too.
    for (size_t i = 0; i < bullets.size(); ++i) {
        bullets[i]->world = current;
        bullets[i]->update(dt);
    }
    // Finished bullets are erased only after the pass, so the indices stay valid while it runs.
    bullets.eraseIf([](TDBullet* bullet) {
        if (bullet->alive)
            return false;
        if (bullet->tower && bullet->tower->state() == TDTower::AwaitShell) {
            bullet->tower->shellLanded();
        }
        return true;
    });
}

void TDBulletList::dropStaleReferences(const EffectWorld& current)
{
    if (bullets.empty())
        return;
    // A unit that left the world reads as null through its handle; only the records of
    // what a shot struck are pruned.
    for (TDBullet* bullet : bullets)
        std::erase_if(bullet->struck, [](const SlotHandle<TDMob>& unit) { return unit.expired(); });
    // Bullets of towers missing from the current list are erased; bullets without a tower (spells)
    // stay. Sorting once and then searching with binary_search costs O((T+B) log T) rather than
    // T×B.
    if (current.towers) {
        // Sorted into a list kept from frame to frame: no allocation once it has grown.
        std::vector<const TDTower*>& standing = mStanding;
        standing.assign(current.towers->begin(), current.towers->end());
        std::sort(standing.begin(), standing.end(), std::less<const TDTower*>());
        bullets.eraseIf([&standing](TDBullet* bullet) {
            return bullet->tower && !std::binary_search(standing.begin(), standing.end(), bullet->tower,
                                                        std::less<const TDTower*>());
        });
    }
}

void TDBulletList::draw(render::Graphics* graphics)
{
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (TDBullet* bullet : bullets) {
        if (bullet->trail)
            graphics->DrawParticles(bullet->trail);
        const UnitPrototype* ammo = bullet->tower ? bullet->ammo() : nullptr;
        if (!ammo)
            continue;
        (void)graphics->SetBlendMode(1); // stores only
        graphics->dirty = 1;
        const SpriteDescription* sprite = ammo->sprite;
        if (!sprite)
            continue;
        // An animated sprite is drawn only through the bullet's own animation, turned to its
        // angle; without one, only the trail shows.
        if (!IsStillDescription(*sprite)) {
            if (bullet->animation)
                bullet->animation->draw(graphics, bullet->position.x, bullet->position.y, bullet->angle);
            continue;
        }
        // A still sprite draws its first frame at the bullet's position, with no rotation.
        const std::vector<TDFrameEntry*>& frames = sprite->frames("");
        if (!frames.empty() && frames.front()->mImage)
            graphics->DrawImage(frames.front()->mImage.get())
                .SetAlign(2, 2)
                .Translate(bullet->position.x, bullet->position.y);
    }
}

void TDBulletList::removeTower(TDTower* tower)
{
    bullets.eraseIf([tower](TDBullet* bullet) { return bullet->tower == tower; });
    const EffectWorld current = world();
    if (!current.units)
        return;
    // The modifiers on every unit are also cleared of the tower, so none of them keeps its
    // pointer.
    for (TDMob* unit : *current.units)
        for (TDModifier* modifier : unit->mModifiers)
            modifier->forget(tower);
}

void TDBulletList::forgetUnit(TDMob* unit)
{
    // Expired handles are pruned along with the unit itself, from every bullet's record of units
    // struck.
    for (TDBullet* bullet : bullets)
        std::erase_if(bullet->struck,
                      [unit](const SlotHandle<TDMob>& struck) { return struck.expired() || struck == unit; });
}

void TDBulletList::clear()
{
    bullets.clear();
}
