/*
 * Drop lists keep each drop updated and delete the dead ones. A click finds the first gold drop
 * lying on the map whose landing point is within reach; other drop kinds and states are passed
 * over.
 */
#include "Source/TD/Towers/TDDropList.h"

#include "Source/TD/Towers/TDGoldDrop.h"

void TDSpecialList::update(OwnedPointers<TDTowerSpecial>& drops, float dt)
{
    for (TDTowerSpecial* drop : drops)
        drop->update(dt);
    drops.eraseIf([](const TDTowerSpecial* drop) { return !drop->alive; });
}

TDTowerSpecial* TDSpecialList::findCollectible(const std::vector<TDTowerSpecial*>& drops, float x, float y)
{
    for (TDTowerSpecial* drop : drops) {
        // The state test comes first, so drops in flight or already collected are skipped before
        // the cast.
        if (drop->state != TDGoldSpecial::Lying)
            continue;
        const auto* gold = dynamic_cast<const TDGoldSpecial*>(drop);
        if (!gold)
            continue;
        // Distance is measured to the drop's `to` point, where it lies, with no square root: 1200
        // against the squared distance.
        const float dx = gold->to.x - x;
        const float dy = gold->to.y - y;
        if (dx * dx + dy * dy < kReachSquared)
            return drop;
    }
    return nullptr;
}
