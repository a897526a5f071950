/*
 * A timed effect that strengthens every tower of the level while it lasts. Each apply adds the
 * tower's base strength and range, times mValue, to its working stats and sets its boosted flag.
 * The first apply that reaches a tower also starts one hammer effect over it on the HUD list.
 * Every boost registers itself in a shared list when built and leaves it when destroyed. On
 * destruction each tower's flag is worked out again from the boosts still alive, and the boost's
 * hammers are erased.
 */
#include "Source/TD/Units/TowersBoost.h"

#include "Core/Render/ParticleEmitter.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/UnitPrototype.h"
#include "Source/TD/World/UpgradesTable.h"

#include <algorithm>

namespace {

// The boosts alive now, so that the end of one can tell which towers another still marks.
std::vector<TowersBoost*>& LiveBoosts()
{
    // Raw pointers, not owned: the constructor adds an entry and the destructor removes it.
    static std::vector<TowersBoost*> live;
    return live;
}

// The prototype whose speed, before and after upgrades, sets the hammers' playback speed.
constexpr int kHammerPrototype = 3004;

} // namespace

TowersBoost::TowersBoost(const EffectWorld& world, float value, float duration)
    : TDModifier("", nullptr, value, duration), mWorld(world)
{
    LiveBoosts().push_back(this);
}

TowersBoost::~TowersBoost()
{
    std::vector<TowersBoost*>& live = LiveBoosts();
    // Leaving the list first keeps this boost out of the any_of test below.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (mWorld.hudEffects) {
        // One the list has pruned already is gone.
        for (ParticleEffect* hammer : mHammers)
            mWorld.hudEffects->erase(hammer);
    }
    if (!mWorld.towers)
        return;
    // A tower stays boosted only if another boost still alive has marked it.
    for (TDTower* tower : *mWorld.towers)
        tower->setBoosted(
            std::any_of(live.begin(), live.end(), [tower](const TowersBoost* b) { return b->marks(tower); }));
}

bool TowersBoost::marks(const TDTower* tower) const
{
    return std::find(mMarked.begin(), mMarked.end(), tower) != mMarked.end();
}

float TowersBoost::hammerScale(const PrototypeStore* prototypes, const UpgradesTable* upgrades)
{
    const UnitPrototype* base = prototypes ? prototypes->find(kHammerPrototype) : nullptr;
    if (!base || base->speed == 0.0f)
        return 1.0f;
    UnitPrototype upgraded(*base);
    if (upgrades)
        upgrades->applyToPrototype(upgraded);
    // Base speed over upgraded speed: a base of 2 upgraded to 4 plays the hammer at 0.5.
    return upgraded.speed == 0.0f ? 1.0f : base->speed / upgraded.speed;
}

void TowersBoost::apply(TDMob*, float)
{
    if (!mWorld.towers)
        return;
    for (TDTower* tower : *mWorld.towers) {
        const UnitPrototype* base = tower->currentPrototype();
        if (base) {
            UnitPrototype& stats = tower->workingStats();
            // Added on each apply, from the unboosted prototype: with mValue 0.25 and base
            // strength 40, each apply adds 10.
            stats.strength += base->strength * mValue;
            stats.r += base->r * mValue;
        }
        // The level clears the mark every tick, so it is set again on each.
        tower->setBoosted(true);
        // Only the first visit to a tower makes its hammer, so there is one per tower per boost.
        if (marks(tower))
            continue;
        if (mWorld.hudEffects) {
            ParticleEffect* hammer = MakeParticleEffect("hammer");
            if (hammer->emitter) {
                PlaceEffect(hammer, tower->x(), tower->y() - 50.0f, 1);
                hammer->emitter->Start();
                hammer->emitter->SetLoopMode(2);
            }
            hammer->speed = hammerScale(mWorld.prototypes, mWorld.upgrades);
            mWorld.hudEffects->push_back(hammer);
            mHammers.push_back(hammer);
        }
        // Marked even when there is no HUD list, so a later apply does not try again.
        mMarked.push_back(tower);
    }
}
