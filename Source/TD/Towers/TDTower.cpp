/*
 * A tower on the map keeps a target, turns toward it, and fires through the map's bullet list,
 * driven by a small state machine. Each `update` clears expired handles, fades in, handles the
 * disable and debuff overlays, counts cooldowns down, and updates attachments. It then picks
 * targets (`updateTargets`), turns (`turn`, which may start `Blast`), advances the state
 * (`stepState`, which calls `fire`), and runs its own effects. Stats come from the current tier
 * plus growth per bought tier step. A per-tick bonus sits on top; `startTick` clears it before
 * boosts call `addBonus`. `upgrade` pays through `Payment`, switches tier and rebuilds effects.
 * `draw` and `drawMarks` output the sprite frame and the marks above it.
 */
#include "Source/TD/Towers/TDTower.h"

#include "Core/Base/Log.h"
#include "Core/Base/WideFormat.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/Random.h"
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Towers/TDBullet.h"
#include "Source/TD/Towers/TDBulletList.h"
#include "Source/TD/Towers/TDGoldDrop.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/Units/TDModifier.h"
#include "Source/TD/World/FadeStep.h"
#include "Source/TD/World/FrameEntryPool.h"
#include "Source/TD/World/ParamSet.h"
#include "Source/TD/World/Payment.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDAnimationSet.h"
#include "Source/TD/World/TDBeamParticle.h"
#include "Source/TD/World/TDFloatingLabels.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/TDSprite.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/UnitGrid.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// The sector a facing falls in, rounded to the nearest one.
int Sector(float degrees)
{
    return static_cast<int>(degrees / TDTower::kSector + 0.5f);
}

// Seconds `frames` frames last at `fps` (0 when the record has no frame rate, so that a
// tier without one still finishes its animations).
float AnimLength(size_t frames, float fps)
{
    // For example, 8 frames at 16 fps last 0.5 seconds.
    return fps > 0.0f ? static_cast<float>(frames) / fps : 0.0f;
}

size_t FrameCount(const UnitPrototype* tier, const char* animation)
{
    return tier && tier->sprite ? tier->sprite->frames(animation).size() : 0;
}

bool Contains(const std::vector<TDMob*>& list, const TDMob* unit)
{
    // A null unit never counts as listed, so a cleared target is treated as gone.
    return unit && std::find(list.begin(), list.end(), unit) != list.end();
}

// Whether a unit's kind flies, which a tower that does not shoot flyers leaves out.
// Units come in runs of one kind: the store is searched once per run.
class FlyerTest {
public:
    explicit FlyerTest(const PrototypeStore& store) : mStore(store) {}
    bool operator()(const TDMob* unit)
    {
        // `mKnown` makes the first call look the id up, even when that id equals the initial
        // `mLastId` of 0.
        if (!mKnown || unit->mPrototypeId != mLastId) {
            mLastId = unit->mPrototypeId;
            mKind = mStore.find(mLastId);
            mKnown = true;
        }
        // A unit whose kind is not in the store counts as not flying, so it stays in a ground
        // tower's list.
        return mKind && mKind->air;
    }

private:
    const PrototypeStore& mStore;
    int mLastId = 0;
    const UnitPrototype* mKind = nullptr;
    bool mKnown = false;
};

// The first frame of a point list of the sprite, or null.
const TDFrameEntry* FirstPoint(const SpriteDescription* sprite, const char* list)
{
    if (!sprite)
        return nullptr;
    const std::vector<TDFrameEntry*>& frames = sprite->frames(list);
    return frames.empty() ? nullptr : frames.front();
}

} // namespace

TDTower::TDTower() = default;

// The position is kept twice: `mX`/`mY` for aiming and range, and the anchor for drawing and
// labels.
TDTower::TDTower(const UnitPrototype* prototype, TDFrameEntry* spot, float x, float y, TDMap* map)
    : mMap(map), mX(x), mY(y), mAnchorX(x), mAnchorY(y), mSpot(spot)
{
    init(prototype);
}

TDTower::~TDTower() = default;

void TDTower::init(const UnitPrototype* prototype)
{
    // Setting the base prototype first matters: `resetStats` and `rebuildEffects` read the current
    // tier through it.
    mTierLevel = 0;
    mBasePrototype = prototype;
    mBonus = TowerBuff();
    mExtent[0] = mExtent[1] = 0.0f;
    if (prototype && prototype->sprite)
        prototype->sprite->extent(&mExtent[0], &mExtent[1]);
    resetStats();
    rebuildEffects();
}

const UnitPrototype* TDTower::getPrototype(int level) const
{
    if (!mBasePrototype)
        return nullptr;
    // Tier 0 is the base record itself; other tiers come from the base's `tier`.
    if (level == -1)
        return mTierLevel == 0 ? mBasePrototype : mBasePrototype->tier(mTierLevel);
    // Any other level is looked up among the base's children by `levelid`, giving null when none
    // matches.
    for (const UnitPrototype* child : mBasePrototype->children)
        if (child->levelid == level)
            return child;
    return nullptr;
}

void TDTower::resetStats()
{
    const UnitPrototype* tier = currentPrototype();
    if (!tier)
        return;
    // Bought tier steps grow reach and strength by a share of the first tier's values.
    const float growth = static_cast<float>(mTierSteps) * mBasePrototype->tierK;
    mStats.strength = tier->strength + growth * mBasePrototype->strength;
    mStats.r = tier->r + growth * mBasePrototype->r;
    // Cost, cooldown and income are copied unchanged; tier steps do not touch them.
    mStats.cost = tier->cost;
    mStats.cooldown = tier->cooldown;
    mStats.goldIncome = tier->goldIncome;
}

float TDTower::spotNumber(const char* name) const
{
    // Any missing link (no spot entry, no spot, no parameters) or missing name reads as 0.
    if (!mSpot || !mSpot->mSpot || !mSpot->mSpot->mParams)
        return 0.0f;
    const std::map<std::string, float>& numbers = mSpot->mSpot->mParams->numbers;
    const auto found = numbers.find(name);
    return found == numbers.end() ? 0.0f : found->second;
}

float TDTower::effectiveRadius() const
{
    // A missing or zero multiplier counts as 1.
    float multiplier = spotNumber("radius_mult");
    if (multiplier == 0.0f)
        multiplier = 1.0f;
    // For example, r 200, bonus 20 and multiplier 1.5 give (220 × 1.5) / 2 = 165.
    return (mStats.r + mBonus.r) * multiplier * 0.5f;
}

void TDTower::collectTargets(std::vector<TDMob*>& list, float margin) const
{
    // The list is cleared first, so every early return leaves it empty.
    list.clear();
    const UnitPrototype* tier = currentPrototype();
    if (!mMap || !mMap->waves() || !tier)
        return;
    const float reach = effectiveRadius() + margin;
    const std::vector<TDMob*>& units = mMap->waves()->mobs;
    // The map's grid is used when it exists; otherwise all units are scanned. Both put the units
    // within `reach` into `list`.
    if (UnitGrid* grid = mMap->towerTargetGrid())
        grid->collect(units, mX, mY, reach, list);
    else
        UnitGrid::Scan(units, mX, mY, reach, list);
    // A tier that shoots flyers keeps every unit; for other tiers the flyers are filtered out, but
    // only when a prototype store is available.
    if (tier->air)
        return;
    const PrototypeStore* store = mMap->prototypes();
    if (!store)
        return;
    std::erase_if(list, FlyerTest(*store));
}

bool TDTower::lists(const TDMob* unit, float margin) const
{
    const UnitPrototype* tier = currentPrototype();
    if (!unit || !mMap || !mMap->waves() || !tier)
        return false;
    const float reach = effectiveRadius() + margin;
    const std::vector<TDMob*>& units = mMap->waves()->mobs;
    const UnitGrid* grid = mMap->towerTargetGrid();
    // This gives the same answer as `collectTargets` would for one unit, without building the
    // list.
    const bool picked = grid ? grid->picks(units, unit, mX, mY, reach)
                             : UnitGrid().picks(units, unit, mX, mY, reach); // unbuilt: the scan's answer
    if (!picked || tier->air || !mMap->prototypes())
        return picked;
    return !FlyerTest(*mMap->prototypes())(unit);
}

bool TDTower::listsAny(float margin) const
{
    const UnitPrototype* tier = currentPrototype();
    if (!mMap || !mMap->waves() || !tier)
        return false;
    const float reach = effectiveRadius() + margin;
    const std::vector<TDMob*>& units = mMap->waves()->mobs;
    const UnitGrid* grid = mMap->towerTargetGrid();
    const UnitGrid unbuilt; // answers with the scan
    const UnitGrid& asked = grid ? *grid : unbuilt;
    if (tier->air || !mMap->prototypes())
        return asked.any(units, mX, mY, reach, [](const TDMob*) { return true; });
    FlyerTest flyer(*mMap->prototypes());
    return asked.any(units, mX, mY, reach, [&flyer](const TDMob* unit) { return !flyer(unit); });
}

TDMob* TDTower::findNearest(const std::vector<TDMob*>& list, float px, float py)
{
    TDMob* best = nullptr;
    // The strict comparison keeps the earlier unit on ties. A unit farther than about 31623 (the
    // square root of 1e9) is never chosen, and an empty list gives null.
    float bestDistance = 1e9f;
    for (TDMob* unit : list) {
        const float dx = unit->mAimX - px;
        const float dy = unit->mAimY - py;
        const float d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = unit;
        }
    }
    return best;
}

TDMob* TDTower::chooseTarget(const std::vector<TDMob*>& list, TDMob* current, bool preferAir) const
{
    // A current target that has left the list is dropped before anything else is decided.
    if (!Contains(list, current))
        current = nullptr;
    // When `preferAir` is set, the player's selected unit wins if it is in the list. Otherwise the
    // current target is kept.
    if (preferAir && mMap && Contains(list, mMap->selectedMob()))
        return mMap->selectedMob();
    if (current)
        return current;
    if (!preferAir)
        return findNearest(list, mX, mY);

    // The pool holds the flyers in the list, or the whole list when there are none or no store is
    // set.
    std::vector<TDMob*> pool;
    if (mMap && mMap->prototypes()) {
        for (TDMob* unit : list) {
            const UnitPrototype* kind = unit->getPrototype(*mMap->prototypes());
            if (kind && kind->air)
                pool.push_back(unit);
        }
    }
    if (pool.empty())
        pool = list;
    // After a stable ascending sort on health, units are popped from the back until the last one
    // matches the lowest health. For example, healths 30, 10, 10, 50 leave the two units at 10,
    // and the nearer of those is chosen.
    std::stable_sort(pool.begin(), pool.end(),
                     [](const TDMob* a, const TDMob* b) { return a->mHealth < b->mHealth; });
    while (!pool.empty() && pool.back()->mHealth != pool.front()->mHealth)
        pool.pop_back();
    return findNearest(pool, mX, mY);
}

void TDTower::fadeIn(float rawDt)
{
    // The fade is stepped with the map's last frame time when `update` has a map.
    StepFade(mFade, mFadeRate, rawDt);
}

bool TDTower::updateOverlays()
{
    if (!mMap)
        return true;
    // `show` creates an overlay only once and hands it to the map's floating sprites at the
    // tower's position; a frame rate of 0 leaves the sprite's own rate.
    auto show = [this](TDAnimatedSprite*& overlay, const wchar_t* description, float fps) {
        if (overlay)
            return;
        overlay = new TDAnimatedSprite(description);
        overlay->mLoop = 1;
        overlay->mX = mX;
        overlay->mY = mY;
        if (fps > 0.0f)
            overlay->mSet->mFps = fps;
        mMap->addFloatingSprite(overlay);
    };
    auto hide = [this](TDAnimatedSprite*& overlay) {
        if (overlay)
            mMap->removeFloatingSprite(overlay);
        overlay = nullptr;
    };

    // A disabled tower returns false, and `update` then stops for that tick: no cooldown
    // countdown, no targeting, no firing. The debuff overlay is left as it was.
    if (mMap->isTowerDisabled(this)) {
        if (!mDisabled) {
            mDisabled = 1;
            show(mDisableOverlay, L"td/disabletower", 0.0f);
        }
        return false;
    }
    hide(mDisableOverlay);
    mDisabled = 0;

    // The flags make each overlay appear once per change of state, not on every tick.
    if (mMap->isTowerDebuffed(this)) {
        if (!mDebuffed) {
            mDebuffed = 1;
            show(mDebuffOverlay, L"td/tower_debuff", 10.0f);
        }
    } else {
        hide(mDebuffOverlay);
        mDebuffed = 0;
    }
    return true;
}

// Returns whether a unit is within plain range, which `turn` needs before it may start `Blast`.
bool TDTower::updateTargets()
{
    const UnitPrototype* tier = currentPrototype();
    // A tier with strength -1 never takes a target; it reports only whether any unit it may list
    // is in range.
    if (tier && tier->strength == -1.0f) {
        mTarget = nullptr;
        return listsAny(0.0f);
    }
    // Most ticks a tower keeps its target: it is still in range and the player's
    // selection is not, so no list of the units in range is needed.
    TDMob* current = mTarget.get();
    if (current && lists(current, 0.0f)) {
        const TDMob* selected = mMap ? mMap->selectedMob() : nullptr;
        if (!selected || selected == current || !lists(selected, 0.0f)) {
            if (mState == Idle)
                mState = Tracking;
            return true;
        }
    }
    // The two lists are member buffers, so their storage is reused from tick to tick.
    std::vector<TDMob*>& inRange = mInRange;
    collectTargets(inRange, 0.0f);
    if (!inRange.empty()) {
        // The current target is passed in so it is kept unless the player's selection is in range.
        mTarget = chooseTarget(inRange, current, true);
        if (mState == Idle)
            mState = Tracking;
        return true;
    }
    // Nothing in range: the target is followed while it is near.
    if (current && lists(current, kTrackMargin)) {
        mState = Tracking;
        return false;
    }
    // Within the wider track margin, the tower keeps aiming but reports nothing in range, so it
    // turns without firing.
    std::vector<TDMob*>& near = mNear;
    collectTargets(near, kTrackMargin);
    if (near.empty()) {
        // `release` sets the state to Idle, so losing the target always leads to Turning toward a
        // random facing.
        if (mTarget)
            release();
        if (mState == Idle) {
            mState = Turning;
            mAimAngle = RandomFloat() * 360.0f;
        }
        return false;
    }
    // A target still near is kept; otherwise the nearest unit within the margin is taken.
    if (!Contains(near, mTarget.get()))
        mTarget = findNearest(near, mX, mY);
    mState = Tracking;
    return false;
}

void TDTower::turn(float dt, bool inRange)
{
    if (mTarget && mState != AfterTeleport && mState != AwaitShell) {
        // The angle is measured from the +y axis toward +x and wrapped into [0, 360).
        float a = std::atan2(mTarget->mAimX - mX, mTarget->mAimY - mY) * 180.0f / kPi;
        if (a < 0.0f)
            a += 360.0f;
        // The aim changes only when the target has crossed into another sector, so small moves
        // within a sector do not disturb it; the aim is then cut to whole degrees.
        if (std::floor(a / kSector) != std::floor(mAimAngle / kSector))
            mAimAngle = a;
        mAimAngle = std::floor(mAimAngle);
    }

    if (Sector(mFacing) != Sector(mAimAngle)) {
        const float f = mFacing;
        const float t = mAimAngle;
        // `up` picks the shorter way round. From 350 to 10, (360 − 350) + 10 = 20 is under 180, so
        // the tower turns upward. From 10 to 350, the same 20 fails the test for `up`, so it turns
        // downward.
        const bool up = (f <= t && (360.0f - t) + f >= 180.0f) || (f > t && (360.0f - f) + t < 180.0f);
        // The turn rate is 360 degrees a second.
        const float step = (up ? 1.0f : -1.0f) * 360.0f * dt;
        // A step that would pass the aim lands exactly on it. Values pushed past 0 or 360 are
        // wrapped in `update`.
        if (up && f + step > t && t > f)
            mFacing = t;
        else if (!up && f + step < t && t < f)
            mFacing = t;
        else
            mFacing = f + step;
    }
    // A tower may fire only when it faces the aim's sector, has a unit in range, is Tracking, and
    // has finished its cooldown.
    if (Sector(mFacing) == Sector(mAimAngle) && inRange && mState == Tracking) {
        mFacing = mAimAngle;
        if (mCooldownLeft <= 0.0f) {
            mState = Blast;
            mAnimTime = 0.0f;
        }
    }
}

void TDTower::setCooldown()
{
    // For example, cooldown 2 with bonus 0.5 gives 1.5, or 2.25 while debuffed.
    mCooldownLeft = (mStats.cooldown - mBonus.cooldown) * (mDebuffed ? 1.5f : 1.0f);
}

void TDTower::stepState(float dt)
{
    const UnitPrototype* tier = currentPrototype();
    if (!tier)
        return;
    switch (mState) {
    case Idle:
        if (!tier->rotating) {
            mAnimTime += dt;
            if (mAnimTime > AnimLength(FrameCount(tier, "idle"), tier->fps))
                mAnimTime = 0.0f;
        }
        break;
    case Turning:
        // A random turn ends in a 3-second pause before the tower goes idle again.
        if (Sector(mFacing) == Sector(mAimAngle)) {
            mState = Pause;
            mIdlePause = 3.0f;
        }
        break;
    case Blast:
        mAnimTime += dt;
        if (tier->rotating) {
            // A rotating tier's blast lasts four frames, one direction's worth.
            if (mAnimTime > AnimLength(4, tier->fps)) {
                mState = Idle;
                mAnimTime = 0.0f;
                fire();
                setCooldown();
            }
        } else {
            const float length = AnimLength(FrameCount(tier, "blast"), tier->fps);
            if (mAnimTime > length) {
                const bool launched = fire();
                setCooldown();
                // Without a shell in flight nothing would end the wait: only a launched
                // shell holds the tower.
                if (tier->ammoid == kShellAmmo && launched) {
                    // The blast's last frame is held (`mAnimTime` stays at the animation's length)
                    // until `shellLanded` ends the wait.
                    mState = AwaitShell;
                    mTarget = nullptr;
                    mAnimTime = length;
                } else {
                    mAnimTime = 0.0f;
                    mState = tier->teleportEnemy ? AfterTeleport : Idle;
                }
            }
        }
        break;
    case Tracking:
        if (!tier->rotating) {
            mAnimTime += dt;
            const size_t frames = FrameCount(mBasePrototype, "idle");
            if (frames > 0 && mAnimTime > AnimLength(frames, tier->fps))
                mAnimTime = 0.0f;
        }
        break;
    case AfterTeleport:
        mAnimTime += dt;
        // The beam of a teleport shot is stopped 0.2 seconds after the shot.
        if (mAnimTime > 0.2f && liveBeam())
            stopBeam();
        break;
    case Pause:
        mIdlePause -= dt;
        if (mIdlePause <= 0.0f) {
            mState = Idle;
            mIdlePause = 0.0f;
        }
        break;
    default:
        break;
    }
}

void TDTower::update(float dt)
{
    // Expired handles are cleared first, so nothing below reads a unit that has left the world.
    dropLostTarget();
    fadeIn(mMap ? mMap->lastDt() : dt);
    if (!updateOverlays())
        return;
    mIdlePause = std::max(0.0f, mIdlePause - dt);
    mCooldownLeft = std::max(0.0f, mCooldownLeft - dt);

    // Attachments are updated, and those that are no longer active are removed in the same pass.
    mAttachments.eraseIf([dt](TowerAttachment* attachment) {
        attachment->update(dt);
        return !attachment->active;
    });

    turn(dt, updateTargets());
    stepState(dt);

    // `turn` can step the facing just past 0 or 360; one wrap brings it back, because a step is at
    // most 360 × dt.
    if (mFacing < 0.0f)
        mFacing += 360.0f;
    else if (mFacing > 360.0f)
        mFacing -= 360.0f;

    // Effects are ticked with no unit and removed once they are inactive.
    mEffects.eraseIf([dt](TDModifier* effect) {
        if (effect->mActive)
            effect->update(nullptr, dt);
        return !effect->mActive;
    });

    // A finished beam's handle is dropped, which lets the next teleport shot fire.
    if (TDBeamParticle* live = liveBeam(); live && live->finished())
        mBeam = nullptr;
}

// Returns true only when a bullet was added to the list; `stepState` uses this to decide whether
// to wait for a shell.
bool TDTower::fire()
{
    const UnitPrototype* tier = currentPrototype();
    if (!mTarget || !tier)
        return false;
    k2::SoundTags::Instance()->play(L"tower" + std::to_wstring(tier->id) + L"shot");
    if (!mMap || !mMap->bullets())
        return false;
    // A teleport shot always returns false, so `stepState` moves to AfterTeleport rather than
    // waiting for a shell.
    if (tier->speed == -1.0f && tier->teleportEnemy) {
        // The teleport shot: a beam from the sprite's fire point, and the hit at once.
        if (liveBeam() || mTarget->mState == TDMob::Effect)
            return false;
        const TDFrameEntry* s = FirstPoint(tier->sprite, "s_point");
        const TDFrameEntry* b = FirstPoint(tier->sprite, "base_point");
        const float hw = mExtent[0] * 0.5f;
        const float hh = mExtent[1] * 0.5f;
        // Missing points fall back to the sprite's centre. With both points missing, the beam
        // starts exactly at the tower's position.
        const float sx = s ? s->mX : hw, sy = s ? s->mY : hh;
        const float bx = b ? b->mX : hw, by = b ? b->mY : hh;
        auto* made = new TDBeamParticle(mTarget.get(), mX - ((hw - bx) + (hw - sx)),
                                        mY - ((hh - sy) - (hh - by)), "t_line");
        mMap->addParticle(made);
        mBeam = made;
        mTarget->mState = TDMob::Effect;
        mTarget->mStateTime = 0.0f;
        // A temporary bullet on the stack carries the tower and world into the hit, which is
        // applied at once.
        TDBullet strike(this, mTarget.get());
        strike.world = mMap->effectWorld();
        mTarget->takeBulletHit(&strike, true);
        return false;
    }
    // The teleport needs no ammunition; every other shot carries it.
    const UnitPrototype* ammo = mMap->prototypes() ? mMap->prototypes()->find(tier->ammoid) : nullptr;
    if (!ammo) {
        // A sheet error: the shot would carry no ammunition. Said once per tower.
        if (!mWarnedAmmo)
            GE_LOG(L"Tower %d does not fire: its ammoid %d names no prototype.\n")
                << tier->id << tier->ammoid;
        // `mWarnedAmmo` limits the log to the first failed shot of each tower.
        mWarnedAmmo = true;
        return false;
    }
    // The bullet list takes ownership of the new bullet.
    mMap->bullets()->add(new TDBullet(this, mTarget.get()));
    return true;
}

TDBeamParticle* TDTower::liveBeam() const
{
    // Only a beam is ever put in this handle.
    return static_cast<TDBeamParticle*>(mBeam.get());
}

void TDTower::stopBeam()
{
    if (TDBeamParticle* live = liveBeam())
        live->stop();
    mBeam = nullptr;
}

void TDTower::startTick()
{
    // Each tick begins from clean tier stats; boosts then add their share through `addBonus`, and
    // `mBoosted` shows whether any did.
    mBonus = TowerBuff();
    resetStats();
    mBoosted = false;
}

void TDTower::addBonus(float strength, float r)
{
    mBonus.strength += strength;
    mBonus.r += r;
    mBoosted = true;
}

void TDTower::addTierStep()
{
    // Pause and cooldown are cleared so the tower can act at once with its grown stats.
    ++mTierSteps;
    mIdlePause = 0.0f;
    mCooldownLeft = 0.0f;
    resetStats();
}

void TDTower::shellLanded()
{
    // A landing means nothing unless the tower is waiting for a shell.
    if (mState != AwaitShell)
        return;
    mState = Idle;
    mAnimTime = 0.0f;
}

int TDTower::takeStoredGold()
{
    // The tower's drops are marked collected and its list emptied, and the stored gold is returned
    // once and then zeroed.
    for (TDTowerSpecial* drop : mDrops)
        drop->setState(TDGoldSpecial::Collected);
    mDrops.clear();
    const int gold = mStoredGold;
    mStoredGold = 0;
    return gold;
}

void TDTower::leaveLevel()
{
    // A unit held by the beam goes back to walking before the beam stops, so it is not left in the
    // Effect state.
    if (TDBeamParticle* live = liveBeam())
        if (TDMob* unit = live->mTarget.get())
            unit->mState = TDMob::Walking;
    stopBeam();
    for (TDAnimatedSprite** overlay : {&mDisableOverlay, &mDebuffOverlay}) {
        if (*overlay && mMap)
            mMap->removeFloatingSprite(*overlay);
        *overlay = nullptr;
    }
    // The spot's sprite shows again once the tower has gone.
    if (mSpot)
        mSpot->mVisible = true;
}

void TDTower::release()
{
    mTarget = nullptr;
    mState = Idle;
    stopBeam();
}

void TDTower::release(const TDMob* unit)
{
    // The held unit is cleared only if it is the one being released.
    if (mHeld == unit)
        mHeld = nullptr;
    release();
}

void TDTower::dropLostTarget()
{
    if (mTarget.expired()) {
        mTarget = nullptr;
        // A vanished target also resets the aim to 0 degrees.
        mAimAngle = 0.0f;
    }
    if (mHeld.expired())
        mHeld = nullptr;
}

bool TDTower::boostFirst(const TDTower* a, const TDTower* b)
{
    const UnitPrototype* pa = a->currentPrototype();
    const UnitPrototype* pb = b->currentPrototype();
    // Towers whose tier boosts come before all others; two towers of the same kind compare equal,
    // which keeps the comparison a strict weak order.
    return pa && pa->boostTower && !(pb && pb->boostTower);
}

void TDTower::rebuildEffects()
{
    // The old ones go first: a boost's end settles which towers stay boosted.
    mEffects.clear();
    const UnitPrototype* tier = currentPrototype();
    if (mMap && tier)
        mEffects.append(mMap->makeTowerEffects(this, *tier));
    if (mMap)
        mMap->orderTowers(boostFirst);
}

int TDTower::directionFor(float facing)
{
    // Columns run the opposite way to the facing. Column 0 gives 31 and column 5 gives 26. Column
    // -1 gives 0 and column 32 gives 31, so the result always lies in 0..31.
    const int column = static_cast<int>(std::floor(facing / kSector));
    int d = 31 - column;
    if (d > 31)
        d = -column - 1;
    if (d < 0)
        d = 31;
    return d;
}

bool TDTower::frameEntry(TDFrameEntry& out)
{
    const UnitPrototype* tier = currentPrototype();
    if (!tier || !tier->sprite)
        return false;
    const SpriteDescription& sprite = *tier->sprite;
    const std::vector<TDFrameEntry*>& plain = sprite.frames("");
    // The frame step comes from time and frame rate: 0.3 seconds at 10 fps is step 3.
    const int step = static_cast<int>(std::floor(mAnimTime * tier->fps));
    auto pick = [](const std::vector<TDFrameEntry*>& list, int index) -> const TDFrameEntry* {
        if (list.empty())
            return nullptr;
        // Indexes are clamped into the list, so a late or negative step shows the first or last
        // frame.
        return list[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size()) - 1))];
    };

    const TDFrameEntry* frame = nullptr;
    if (tier->rotating) {
        mDirectionIndex = directionFor(mFacing);
        // A direction has four frames: the blast's last step can reach a fifth at the
        // very end of the animation, which shows the direction's last frame.
        const int within = mState == Blast ? std::clamp(step, 0, 3) : 0;
        // Plain frames are grouped four per direction; for example, direction 26 at blast step 2
        // uses index 106.
        frame = pick(plain, mDirectionIndex * 4 + within);
    } else {
        const std::vector<TDFrameEntry*>& blast = sprite.frames("blast");
        if (mState == Blast)
            frame = pick(blast, step);
        else if (mState == AwaitShell && !blast.empty())
            frame = pick(blast, step - 1);
        else if (mState != AwaitShell && !sprite.frames("idle").empty())
            frame = pick(sprite.frames("idle"), step);
        if (!frame)
            frame = pick(plain, 0);
    }
    if (!frame)
        return false;

    const float w = mExtent[0];
    const float h = mExtent[1];
    // This is the frame's centre relative to the sprite's centre.
    float tx = frame->mWidth * 0.5f + frame->mX - w * 0.5f;
    float ty = frame->mHeight * 0.5f + frame->mY - h * 0.5f;
    if (const TDFrameEntry* base = FirstPoint(&sprite, "base_point")) {
        // With a base point, that point is placed on the anchor.
        tx += w * 0.5f - base->mX + mAnchorX;
        ty += h * 0.5f - base->mY + mAnchorY;
    } else {
        tx += mAnchorX;
        // Without a base point, the sprite is centred on the anchor's x and shifted by half its
        // height in y.
        ty += mAnchorY - h * 0.5f;
    }
    out = *frame;
    out.mTransform.Reset();
    out.mTransform.Scale(1.0f, 1.0f);
    out.mTransform.Translate(tx, ty);
    out.mColor = math::Point4{1.0f, 1.0f, 1.0f, mFade};
    // Depth follows the anchor's y, so towers sort with other sprites by their position on the
    // map.
    out.mDepth = mAnchorY;
    out.mQueued = false;
    return true;
}

void TDTower::draw(render::Graphics* graphics, FrameEntryPool& entries,
                   std::vector<TDFrameEntry*>& towerSprites)
{
    // An entry is taken from the pool up front and returned when no frame can be built.
    TDFrameEntry& entry = entries.take();
    if (frameEntry(entry))
        towerSprites.push_back(&entry);
    else
        entries.untake();
    const TDMob* unit = mTarget.get();
    // A line to the target is drawn only when the map's target lines are switched on.
    if (!graphics || !unit || !mMap || !mMap->showTargetLines())
        return;
    const float from[2] = {mX, mY};
    const float to[2] = {unit->mX, unit->mY};
    graphics->DrawLine(from, to);
}

void TDTower::drawMarks(render::Graphics* graphics)
{
    if (!graphics)
        return;
    // Marks are placed in screen space as a world position times the view scale plus the view
    // offset.
    const float s = mMap ? mMap->viewScale() : 1.0f;
    const float ox = mMap ? mMap->viewOffset()[0] : 0.0f;
    const float oy = mMap ? mMap->viewOffset()[1] : 0.0f;
    TDResources* resources = TDResources::Instance();
    const UnitPrototype* tier = currentPrototype();
    if (tier && tier->stars > 0) {
        const TDFrameEntry* mark = resources->getFrame(L"td/ui", "", L"ui/l" + std::to_wstring(tier->stars));
        if (mark && mark->mImage) {
            const float w = static_cast<float>(mark->mImage->GetWidth());
            const float h = static_cast<float>(mark->mImage->GetHeight());
            graphics->DrawImageAt(mark->mImage.get(), (mX - w / 2.0f) * s + ox,
                                  (mY - h / 2.0f - 50.0f) * s + oy);
        }
    }
    // The tier steps bought: one pip each under the tower, as the stars show tiers.
    if (mTierSteps > 0) {
        const TDFrameEntry* mark =
            resources->getFrame(L"td/ui", "", L"ui/l" + std::to_wstring(std::min(mTierSteps, 3)));
        if (mark && mark->mImage)
            graphics->DrawImage(mark->mImage.get())
                .SetAlign(2, 2)
                .Translate(mX * s + ox, (mY + 22.0f) * s + oy);
    }
    for (TowerAttachment* attachment : mAttachments)
        attachment->draw(graphics);
    if (mBoosted) {
        const TDFrameEntry* mark = resources->getFrame(L"td/ui", "", L"ui/power_buff");
        if (mark && mark->mImage)
            graphics->DrawImage(mark->mImage.get())
                .SetAlign(2, 2)
                .Translate(mX * s + ox, (mY - 50.0f) * s + oy);
    }
}

std::wstring TDTower::upgradeInfo(const UnitPrototype& from, const UnitPrototype& to)
{
    std::wstring info;
    // A change from 0 has no percentage: such a line is left out rather than showing
    // an infinite or undefined figure.
    auto line = [&info](const wchar_t* key, float ratio) {
        if (!std::isfinite(ratio))
            return;
        WideFormat text(LocalStrings::Instance()->get(key));
        // The ratio becomes a percentage, truncated: range 100 to 120 gives 20.
        text % static_cast<int>((ratio - 1.0f) * 100.0f);
        text.Finish();
        info += text.Output();
    };
    if (from.r != to.r && from.r != 0.0f)
        line(L"towerUpgradeInfoRange", to.r / from.r);
    if (from.strength != to.strength && from.strength > 0.0f)
        line(L"towerUpgradeInfoDamage", to.strength / from.strength);
    // Rate of fire inverts the ratio: cooldown 2 down to 1.6 gives 1.25, shown as 25.
    if (from.cooldown != to.cooldown && from.cooldown != 0.0f && to.cooldown != 0.0f)
        line(L"towerUpgradeInfoRof", from.cooldown / to.cooldown);
    if (from.goldIncome != to.goldIncome && from.goldIncome != 0)
        line(L"towerUpgradeInfoIncome",
             static_cast<float>(to.goldIncome) / static_cast<float>(from.goldIncome));
    return info;
}

void TDTower::upgrade(int levelId, float price)
{
    const UnitPrototype* next = getPrototype(levelId);
    if (!next || !mMap || !mMap->stats())
        return;
    TDPlayerStats& wallet = *mMap->stats();
    // `Payment` decides how the price is met. Paying in gems records a pending upgrade and offers
    // the exchange; a player short of both is offered the gem shop. Only a plain payment proceeds
    // here.
    const Payment payment =
        Payment::Choose({price, 0}, wallet.money(), wallet.gems(), gPremiumPointsTowerUpgrade);
    if (payment.way == Payment::PayWithGems) {
        mMap->setPendingUpgrade(this, levelId, price);
        mMap->offerGemsForGold(payment.gems);
    } else if (payment.way == Payment::OfferGemShop) {
        mMap->offerGemShop(LocalStrings::Instance()->get(L"gemShopDialogTitle"));
    }
    if (payment.way != Payment::Pay)
        return;

    // The price is floored when spent: 149.7 costs 149.
    wallet.spendMoney(static_cast<int>(std::floor(price)));
    // The store's records outlive the switch.
    const UnitPrototype* old = currentPrototype();
    mTierLevel = levelId;
    // The steps bought on the old tier end with it; only here, where the tier is paid,
    // so an upgrade refused or left to a dialog keeps the steps the player bought.
    mTierSteps = 0;
    mAnimTime = 0.0f;
    mState = Idle;
    mTarget = nullptr;
    // Effects are rebuilt after the switch, so they come from the new tier.
    rebuildEffects();
    mExtent[0] = mExtent[1] = 0.0f;
    if (next->sprite)
        next->sprite->extent(&mExtent[0], &mExtent[1]);
    resetStats();
    // Without an old tier, the new one is compared with itself and the label text stays empty.
    announceUpgrade(old ? *old : *next, *next);
}

void TDTower::announceUpgrade(const UnitPrototype& from, const UnitPrototype& to)
{
    if (!mMap)
        return;
    if (mMap->floatingLabels()) {
        TDFloatingLabels::Label* label = mMap->floatingLabels()->add(5, mAnchorX, mAnchorY - 30.0f);
        label->text = upgradeInfo(from, to);
        label->lifetime = 2.5f;
    }
    if (render::ParticleEmitter* emitter = render::ParticleSystem::Instance()->CreateEmitter("upgrade")) {
        const float xy[2] = {mAnchorX, mAnchorY + 15.0f};
        emitter->SetPosition(xy, 1);
        emitter->Start();
        mMap->addEmitter(emitter);
    }
    k2::SoundTags::Instance()->play(L"upgradeTower");
    TDTutorial::Instance()->fireEvent(L"tower_upgraded");
}

void TDTower::payIncome()
{
    const UnitPrototype* tier = currentPrototype();
    // Only tiers with positive income pay.
    if (!tier || tier->goldIncome <= 0)
        return;
    k2::SoundTags::Instance()->play(L"tower" + std::to_wstring(tier->id) + L"shot");
    int amount = 0;
    if (mMap && mMap->prototypes()) {
        if (UnitPrototype* upgraded =
                MakeUpgradedPrototype(*mMap->prototypes(), mMap->upgrades(), tier->id)) {
            // Income is the upgraded tier's value times the spot's `income_mult`, truncated: 30 ×
            // 1.3 gives 39. A spot without that number pays 0.
            amount = static_cast<int>(static_cast<float>(upgraded->goldIncome) * spotNumber("income_mult"));
            delete upgraded;
        }
    }
    if (mMap && mMap->floatingLabels()) {
        TDFloatingLabels::Label* label = mMap->floatingLabels()->add(1, mX, mY);
        label->text = L"+" + std::to_wstring(amount);
        label->lifetime = 0.75f;
        label->speedY = -1.0f;
    }
    if (mMap && mMap->stats())
        mMap->stats()->addMoney(amount);
    // The tower moves into Blast so that paying income plays its blast animation.
    mState = Blast;
}
