#pragma once
// Every bullet and spell in flight, in launch order. The list owns them.
#include "Source/TD/Units/TDModifier.h"

#include <functional>
#include <vector>

namespace render {
class Graphics;
}
class TDBullet;
class TDMob;
class TDTower;

class TDBulletList {
public:
    // `world` gives the level's lists (units, towers, prototypes, effects) whenever a
    // bullet needs them; without it bullets see an empty world.
    explicit TDBulletList(std::function<EffectWorld()> world = {});
    ~TDBulletList();
    TDBulletList(const TDBulletList&) = delete;
    TDBulletList& operator=(const TDBulletList&) = delete;

    // Launch effects of a tower shot, then takes ownership of the bullet.
    void add(TDBullet* bullet);
    // Every bullet's frame in order (bullets added meanwhile join the pass), then the
    // dead ones are deleted; a tower waiting for its shell is set idle.
    void update(float dt);
    void draw(render::Graphics* graphics);
    // A sold or removed tower: its bullets go, and every unit's effects forget it.
    void removeTower(TDTower* tower);
    // A unit going away: no bullet remembers striking it (their targets read as null
    // through the unit's handle once it has left the world).
    void forgetUnit(TDMob* unit);
    void forget(TDMob* unit) { forgetUnit(unit); }
    void forgetTower(TDTower* tower) { removeTower(tower); }
    // Deletes every bullet (level restart and teardown); reads no tower or prototype.
    void clear();

    EffectWorld world() const;

    OwnedPointers<TDBullet> bullets;

private:
    // Drops the bullets of towers no longer in the level's list and the struck records
    // of units that left the world, whoever removed them.
    void dropStaleReferences(const EffectWorld& current);

    std::function<EffectWorld()> mWorld;
    std::vector<const TDTower*> mStanding; // the level's towers, sorted, while stale shots are looked for
};
