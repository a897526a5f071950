/*
 * A unit walking a wave's route. Built from its wave entry and the prototype store, each tick it
 * eases its alpha and slow factor, counts down its bar timers and picks its prototype, cached per
 * run of units of the same kind. It then handles dying, fading out and being raised, drops ended
 * effects, and either walks its sampled path or flies straight at the goal. Damage, effects and
 * kill rewards feed the map's stats and labels. Drawing picks a frame, queues body and shadow
 * entries through the map's frame pool, and draws the health bar and debug text. PathSamples
 * shares one immutable copy of a route's points among units.
 */
#include "Source/TD/Units/TDMob.h"

#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/Random.h"
#include "Core/Render/ParticleEmitter.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Units/TDModifier.h"
#include "Source/TD/World/FadeStep.h"
#include "Source/TD/World/FrameEntryPool.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDFloatingLabels.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/UnitPrototype.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace {

// A linear search by id; no match gives null.
TDPoint* PointById(const std::vector<TDPoint*>& points, int id)
{
    for (TDPoint* point : points)
        if (point && point->id == id)
            return point;
    return nullptr;
}

// `value` moves toward `target` by at most `step`.
void Approach(float& value, float target, float step)
{
    // With a step of 0.25, a value of 0.4 moving toward 1 becomes 0.65; from 0.9 it snaps to 1
    // exactly, so it never overshoots.
    if (std::fabs(target - value) <= step)
        value = target;
    else
        value += value < target ? step : -step;
}

const std::vector<TDFrameEntry*>* Frames(const UnitPrototype* prototype, const char* animation)
{
    if (!prototype || !prototype->sprite)
        return nullptr;
    const std::vector<TDFrameEntry*>& frames = prototype->sprite->frames(animation);
    // An animation with no frames reads as missing, so callers test only for null.
    return frames.empty() ? nullptr : &frames;
}

size_t FrameCount(const UnitPrototype* prototype, const char* animation)
{
    const std::vector<TDFrameEntry*>* frames = Frames(prototype, animation);
    return frames ? frames->size() : 0;
}

// Seconds an animation of `count` frames runs; 0 without a frame rate.
float AnimationLength(const UnitPrototype& prototype, size_t count)
{
    // Eight frames at 16 fps run 0.5 s.
    return prototype.fps > 0.0f ? static_cast<float>(count) / prototype.fps : 0.0f;
}

// The shadow image of a unit of prototype `id`, or null: ground units have one when
// "shadow_mob_ground" is on, some flying kinds when "shadow_mob_air" is.
const wchar_t* ShadowName(int id, bool air)
{
    const bool ground = FeatureConfig::instance()->activeFeatures().shadowMobGround;
    const bool flying = FeatureConfig::instance()->activeFeatures().shadowMobAir;
    constexpr const wchar_t* kDragon = L"td/data/ui_parts/shadows/dragon_shadow";
    constexpr const wchar_t* kWywern = L"td/data/ui_parts/shadows/wywern_shadow";
    // Every ground unit gets the dragon shadow whenever ground shadows are on, whatever its id.
    if (!air)
        return ground ? kDragon : nullptr;
    if (!flying)
        return nullptr;
    // Only the ids listed below get a flying shadow; any other flying unit has none.
    switch (id) {
    case 3:
    case 30:
    case 31:
    case 38:
        return kWywern;
    case 10:
    case 32:
    case 33:
        return kDragon;
    default:
        return nullptr;
    }
}

// The shadow image `name` of the game's renderer, one for all the units that show it
// while any does: a crowd drawn each frame reads one image's size and counts on one
// counter, where an image of each unit's own missed the cache for both.
ImageHandle SharedShadow(const wchar_t* name)
{
    // The key includes the renderer, so a new renderer loads its own image. Weak pointers let the
    // image be freed once no unit holds it, and the next request loads it again.
    static std::map<std::pair<render::Render*, std::wstring>, std::weak_ptr<render::Image>> shadows;
    render::Render* renderer = GameRenderer();
    std::weak_ptr<render::Image>& shared = shadows[{renderer, name}];
    if (ImageHandle image = shared.lock())
        return image;
    ImageHandle image = LoadImageHandle(renderer, name, nullptr);
    shared = image;
    return image;
}

// "enemy<id><what>": a unit's "hit", "die" and "special" sounds.
void PlayUnitSound(const wchar_t* what, int id)
{
    k2::SoundTags::Instance()->playNumbered(L"enemy", id, what);
}

} // namespace

PathSamples::PathSamples(std::vector<MobPoint> points)
{
    // An empty list leaves the samples empty, with no shared storage.
    if (points.empty())
        return;
    // The points go into one shared vector that cannot be changed; copies of PathSamples share it,
    // and its data pointer and size are cached.
    mOwner = std::make_shared<const std::vector<MobPoint>>(std::move(points));
    mData = mOwner->data();
    mSize = mOwner->size();
}

bool PathSamples::samePoints(const std::vector<MobPoint>& points) const
{
    // Bits, not values: a shared copy must give every unit the very same floats.
    return points.size() == mSize &&
           (mSize == 0 || std::memcmp(points.data(), mData, mSize * sizeof(MobPoint)) == 0);
}

// The upgrade index is the entry's upgrade minus one, so upgrade 1 gives index 0. Without an
// entry, both the index and the id are 0.
TDMob::TDMob(TDWaveEnemy* entry, const PrototypeStore* store)
    : mUpgradeIndex(entry ? entry->upgrade - 1 : 0), mWaveEntry(entry), mPrototypeId(entry ? entry->id : 0)
{
    const UnitPrototype* prototype = store ? getPrototype(*store) : nullptr;
    if (!prototype)
        return;
    // The walk starts at a random time within its cycle, so the units of one wave are not all on
    // the same frame.
    mAnimTime = RandomFloat() * AnimationLength(*prototype, FrameCount(prototype, "walk"));
    // Health starts at the prototype's health scaled by the global difficulty, the same maximum
    // that the regeneration and the health bar use.
    mHealth = prototype->health * gDifficulty;
    if (prototype->sprite)
        prototype->sprite->extent(&mFrameW, &mFrameH);
    if (const wchar_t* shadow = ShadowName(mPrototypeId, prototype->air))
        mShadow = SharedShadow(shadow);
}

TDMob::TDMob() = default;

TDMob::~TDMob() = default;

void TDMob::updateUpper(const std::vector<TDPoint*>& points)
{
    // Reset first: a path index past the route, an unknown point, or a point without "upper" all
    // leave 0.
    mUpper = 0.0f;
    if (mPathIndex < 0 || static_cast<size_t>(mPathIndex) >= mPathNodes.size())
        return;
    if (TDPoint* point = PointById(points, mPathNodes[static_cast<size_t>(mPathIndex)]))
        mUpper = point->params.number("upper");
}

size_t TDMob::removeEffectsOf(const TDTower* owner)
{
    // Returns the number of effects erased.
    return mModifiers.eraseIf([owner](const TDModifier* m) { return m->mOwner == owner; });
}

void TDMob::damage(float amount)
{
    // Dying and fading units take no more damage and play no hit sound.
    if (mState == Dying || mState == FadingOut)
        return;
    const bool wasAlive = mHealth > 0.0f;
    mHealth -= amount;
    // Any call shows the health bar for 2.5 s, a heal included.
    mHealthBarTimer = 2.5f;
    const UnitPrototype* prototype = mMap && mMap->prototypes() ? getPrototype(*mMap->prototypes()) : nullptr;
    // Only the hit that kills starts the death effect: later hits of the same frame find
    // the unit dead already (its death state comes with its next tick).
    if (wasAlive && mHealth <= 0.0f && prototype && !prototype->particlesDeath.empty()) {
        ParticleEffect* effect = MakeParticleEffect(prototype->particlesDeath);
        if (StartEffectAt(effect, mDrawX, mDrawY)) {
            mMap->addEffect(effect);
        } else {
            GE_LOG(L"Death effect of unit %d could not be made.\n") << mPrototypeId;
            // A record whose effect did not start is deleted here, because the map never takes it.
            DeleteEffectRecord(effect);
        }
    }
    // Only real damage reveals a hidden unit; a heal (negative amount) does not.
    if (amount > 0.0f) {
        mHideTimer = 0.0f;
        mTargetAlpha = 1.0f;
    }
    if (prototype)
        PlayUnitSound(L"hit", prototype->id);
}

bool TDMob::addModifier(TDModifier* modifier)
{
    // One effect per owner: a new effect whose owner already has a non-innate effect on the unit
    // is refused with false, and the list stays unchanged.
    for (const TDModifier* held : mModifiers)
        if (!held->mInnate && held->mOwner == modifier->mOwner)
            return false;
    mModifiers.push_back(modifier);
    return true;
}

void TDMob::updateEffects(float dt)
{
    // By index: an effect may add to the list while it applies.
    for (size_t i = 0; i < mModifiers.size(); ++i)
        mModifiers[i]->update(this, dt);
}

void TDMob::dropEndedEffects()
{
    mModifiers.eraseIf([](const TDModifier* m) { return !m->mActive; });
}

void TDMob::raiseDead(TDMap& map)
{
    // Raised units are never raised again. A unit without waves, prototypes, a wave entry or an
    // entry's wave cannot be raised either.
    if (mPrototypeId == kRaisedId || !map.waves() || !map.prototypes() || !mWaveEntry || !mWaveEntry->owner)
        return;
    TDMob* raiser = findRaiser(map.waves()->mobs, *this, *map.prototypes());
    if (!raiser)
        return;
    TDPoint* point = nullptr;
    // The raised unit starts at the dead unit's current path point; without one, nothing is
    // raised.
    if (mPathIndex >= 0 && static_cast<size_t>(mPathIndex) < mPathNodes.size())
        point = PointById(map.points(), mPathNodes[static_cast<size_t>(mPathIndex)]);
    if (!point)
        return;
    TDWaveProto* wave = mWaveEntry->owner;
    auto* entry = new TDWaveEnemy(wave);
    entry->id = kRaisedId;
    entry->upgrade = 1;
    entry->x = -1.0f;
    entry->y = mWaveEntry->y;
    entry->state = 1;
    wave->entries.push_back(entry);
    TDMob* raised = map.spawnMob(entry, point);
    if (!raised) {
        // An entry that never walks would keep its wave from ever ending.
        wave->entries.erase(entry);
        return;
    }
    // The raised unit copies the dead one's route and position; then the raiser plays its special
    // animation.
    raised->takeOverFrom(*this);
    startRaising(*raiser);
}

const UnitPrototype* TDMob::getPrototype(const PrototypeStore& store) const
{
    const UnitPrototype* base = store.find(mPrototypeId);
    // An entry without an upgrade (0) is an unupgraded unit, as one with upgrade 1.
    return base ? base->tier(std::max(0, mUpgradeIndex)) : nullptr;
}

bool TDMob::isHeld(const PrototypeStore& store) const
{
    const UnitPrototype* prototype = getPrototype(store);
    return prototype && isHeldAs(*prototype);
}

bool TDMob::isHeldAs(const UnitPrototype& prototype) const
{
    // A unit is held exactly when its penalty equals its full speed, as the hold effects set it; a
    // stun's half penalty does not count.
    return mSpeedPenalty == prototype.speed;
}

TDMob* TDMob::findRaiser(const std::vector<TDMob*>& mobs, const TDMob& dead, const PrototypeStore& store)
{
    if (dead.mPrototypeId == kRaisedId)
        return nullptr;
    for (TDMob* mob : mobs) {
        if (!mob || mob == &dead || mob->mState == Dying)
            continue;
        const UnitPrototype* prototype = mob->getPrototype(store);
        if (!prototype || !prototype->raiseDead || mob->isHeld(store))
            continue;
        const float dx = mob->mX - dead.mX;
        const float dy = mob->mY - dead.mY;
        // Strictly inside the radius, and only for a positive radius; the first match in list
        // order is the raiser.
        if (dx * dx + dy * dy < prototype->r * prototype->r && prototype->r > 0.0f)
            return mob;
    }
    return nullptr;
}

void TDMob::takeOverFrom(const TDMob& dead)
{
    mPathIndex = dead.mPathIndex;
    mSegmentTime = dead.mSegmentTime;
    mSegmentT = dead.mSegmentT;
    mPathSamples = dead.mPathSamples;
    // A copy: the dead unit's route goes with it.
    mPathNodes = dead.mPathNodes;
    mUpper = dead.mUpper;
    mX = dead.mX;
    mY = dead.mY;
    mDrawX = dead.mDrawX;
    mDrawY = dead.mDrawY;
    mPrevX = dead.mPrevX;
    mPrevY = dead.mPrevY;
    // The raised unit starts in the Special state with its clocks at zero, so it plays its special
    // animation before it walks.
    mState = Special;
    mAnimTime = 0.0f;
    mStateTime = 0.0f;
}

void TDMob::startRaising(TDMob& raiser)
{
    // A raiser already in Special is not restarted.
    if (raiser.mState == Special)
        return;
    raiser.mState = Special;
    raiser.mAnimTime = 0.0f;
    raiser.mStateTime = 0.0f;
}

MobRect TDMob::frameRect(const TDFrameEntry* first, const TDFrameEntry* current) const
{
    MobRect rect;
    if (!current)
        return rect;
    const float f = mFacingLeft ? -1.0f : 1.0f;
    const float firstX = first ? first->mX : 0.0f;
    const float firstY = first ? first->mY : 0.0f;
    const float halfW = mFrameW * 0.5f;
    const float halfH = mFrameH * 0.5f;
    // f is -1 when facing left and mirrors the horizontal terms. For aim x 100, frame width 64, a
    // first frame at x 0, and a current frame at x 10 and 20 wide: facing right gives 100 - 32 -
    // 10 - 10 + 32 = 80, and facing left gives 120.
    rect.x = mAimX - (halfW - firstX) * f - current->mX * f - current->mWidth * f * 0.5f + halfW * f;
    rect.y = (halfH - firstY) + mAimY + mOffsetZ + current->mHeight * 0.5f + current->mY - halfH;
    rect.width = current->mWidth;
    rect.height = current->mHeight;
    return rect;
}

float TDMob::towerBountyBonus(const TDMap& map) const
{
    float bonus = 0.0f;
    for (const TDTower* tower : map.towers()) {
        const UnitPrototype* prototype = tower ? tower->currentPrototype() : nullptr;
        if (!prototype || prototype->goldIncome <= 0)
            continue;
        const float dx = tower->x() - mDrawX;
        const float dy = tower->y() - mDrawY;
        const float range = tower->effectiveRadius();
        // Every gold-income tower whose effective radius reaches the unit adds its tier's health /
        // 100; two such towers of health 50 give 1.0. The edge is included.
        if (dx * dx + dy * dy <= range * range)
            bonus += prototype->health / 100.0f;
    }
    return bonus;
}

int TDMob::killReward(const TDMap& map) const
{
    const UnitPrototype* prototype = map.prototypes() ? getPrototype(*map.prototypes()) : nullptr;
    if (!prototype)
        return 0;
    const float cost = prototype->cost;
    // The share is rounded half up. For cost 10, bonus 0.25 and factor 0.15: the share is int(2.5
    // + 0.5) = 3, the factor adds ceil(1.5) = 2, and the reward is 3 + 10 + 2 = 15.
    const float share = static_cast<float>(static_cast<int>(cost * towerBountyBonus(map) + 0.5f));
    return static_cast<int>(share + cost + std::ceil(map.enemyCostFactor() * cost));
}

void TDMob::tick(TDMap& map, float dt, KindRun* run)
{
    // A unit placed since its last tick (spawned, raised, sent back) is aimed at where it is.
    placeAim();
    mHideTimer -= dt;
    // While the hide timer runs, the unit aims for 0.4 alpha; the alpha approaches its target at 1
    // per second.
    mTargetAlpha = mHideTimer <= 0.0f ? 1.0f : 0.4f;
    Approach(mAlpha, mTargetAlpha, dt);

    mSlowTimer -= dt;
    if (mSlowTimer <= 0.0f) {
        mSlowTimer = 0.0f;
        // When the slow runs out, its target returns to 1, and the factor eases back at 1 per
        // second.
        mSlowTarget = 1.0f;
    }
    Approach(mSlowFactor, mSlowTarget, dt);

    mHealthBarTimer = std::max(0.0f, mHealthBarTimer - dt);
    mResistLabelTimer = std::max(0.0f, mResistLabelTimer - dt);

    StepFade(mFade, mFadeRate, dt);

    const PrototypeStore* store = map.prototypes();
    const UnitPrototype* prototype = nullptr;
    if (run && store) {
        // The cached prototype is reused while the store, id and upgrade match the run's; any
        // change refills the whole run from this unit.
        if (!run->prototype || run->store != store || run->id != mPrototypeId ||
            run->upgrade != mUpgradeIndex) {
            *run = KindRun{store, mPrototypeId, mUpgradeIndex, getPrototype(*store)};
        }
        prototype = run->prototype;
    } else if (store) {
        prototype = getPrototype(*store);
    }

    // Health at zero starts dying on the unit's next tick, not at the hit. This tick then neither
    // animates nor moves.
    if (mHealth <= 0.0f && mState != Dying && mState != FadingOut) {
        startDeath(map, prototype);
        return;
    }
    // A unit whose prototype is missing is deactivated.
    if (!prototype) {
        mActive = 0;
        return;
    }
    // A unit with no speed left freezes its animation; dying and fading animate regardless.
    if (prototype->speed - mSpeedPenalty > 0.0f || mState == Dying || mState == FadingOut)
        mAnimTime += dt;

    switch (mState) {
    case Dying: {
        if (prototype->air) {
            mDeathOffsetY += 80.0f * dt;
            mDeathOffsetX += 50.0f * dt;
        }
        const size_t frames = FrameCount(prototype, "death");
        // With no death frames, the unit goes at once and may be raised.
        if (frames == 0) {
            mActive = 0;
            raiseDead(map);
        } else if (mAnimTime >= AnimationLength(*prototype, frames)) {
            mState = FadingOut;
            mFadeRate = -1.5f;
            // The fade rate of -1.5 goes to StepFade, and the animation stays on the last death
            // frame: 6 frames at 12 fps park at 5/12 s.
            mAnimTime = prototype->fps > 0.0f ? static_cast<float>(frames - 1) / prototype->fps : 0.0f;
        }
        return;
    }
    case FadingOut:
        if (mFade <= 0.0f) {
            mActive = 0;
            raiseDead(map);
            mAnimTime = 0.0f;
        }
        return;
    case Special:
        // Special ends once its frames have played; the unit walks again and plays its "special"
        // sound.
        if (mAnimTime >= AnimationLength(*prototype, FrameCount(prototype, "special"))) {
            mAnimTime = 0.0f;
            mState = Walking;
            PlayUnitSound(L"special", prototype->id);
        }
        break;
    default: {
        size_t walkFrames = 0;
        if (run && run->prototype == prototype) {
            if (!run->walkKnown) {
                run->walkFrames = FrameCount(prototype, "walk");
                run->walkKnown = true;
            }
            walkFrames = run->walkFrames;
        } else {
            walkFrames = FrameCount(prototype, "walk");
        }
        const float length = AnimationLength(*prototype, walkFrames);
        if (mAnimTime >= length)
            mAnimTime = 0.0f;
        break;
    }
    }

    // Ended effects are dropped after the state switch and before moving; a unit in Special stays
    // where it is.
    dropEndedEffects();
    if (mState == Special)
        return;
    if (prototype->straight)
        flyStraight(map, *prototype, dt);
    else
        walkPath(map, *prototype, dt);
}

void TDMob::startDeath(TDMap& map, const UnitPrototype* prototype)
{
    // Carried units are spawned before the unit switches to Dying.
    if (prototype && prototype->carrier)
        map.spawnCarriedUnits(this);
    mState = Dying;
    if (!prototype) {
        mAnimTime = 0.0f;
        return;
    }
    PlayUnitSound(L"die", prototype->id);
    const int reward = killReward(map);
    if (map.stats()) {
        // The reward label of the stats sits 50 units above the unit's drawn point.
        map.stats()->addKillReward(reward, static_cast<int>(mDrawX), static_cast<int>(mDrawY - 50.0f));
        ++map.stats()->mKills;
    }
    if (map.floatingLabels()) {
        TDFloatingLabels::Label* label =
            map.floatingLabels()->add(TDFloatingLabels::kMoneyKind, mDrawX, mDrawY);
        label->text = L"+ " + std::to_wstring(reward);
    }
    mAnimTime = 0.0f;
    if (prototype->explodeStr <= 0.0f)
        return;
    ParticleEffect* blast = MakeParticleEffect("mg_00");
    if (StartEffectAt(blast, mDrawX, mDrawY)) {
        map.addEmitter(blast->emitter);
        // The emitter goes to the map, and the record's pointer is cleared so the record no longer
        // refers to it. The record is deleted either way.
        blast->emitter = nullptr;
    }
    DeleteEffectRecord(blast);
    if (!map.waves())
        return;
    // Compared as squares; a unit exactly at the blast radius is hit.
    const float reach = prototype->explodeRadius * prototype->explodeRadius;
    // By index: a unit that dies of the blast may release cargo into the list.
    const OwnedPointers<TDMob>& mobs = map.waves()->mobs;
    for (size_t i = 0; i < mobs.size(); ++i) {
        TDMob* other = mobs[i];
        // Units the blast kills only lose health here; their own death, and any blast of theirs,
        // comes on their next tick.
        if (other == this || !other->mActive || other->mState == Dying || other->mState == FadingOut)
            continue;
        const float dx = other->mX - mX;
        const float dy = other->mY - mY;
        if (dx * dx + dy * dy <= reach)
            other->damage(prototype->explodeStr);
    }
}

void TDMob::walkPath(TDMap& map, const UnitPrototype& prototype, float dt)
{
    mSegmentTime += dt;
    // Samples are fetched lazily on the first walk of a segment.
    if (mPathSamples.empty())
        map.fetchPathSamples(*this);
    // The distance is (speed - penalty) times dt times the slow factor. Speed 60, penalty 30, dt
    // 0.1 and factor 0.5 give 1.5 units.
    const float distance = (prototype.speed - mSpeedPenalty) * dt * mSlowFactor;
    if (distance > 0.0f)
        mSegmentT = map.advanceFraction(*this, distance);
    // A fraction outside [0, 1) ends the segment. With 3 nodes, index 0 becomes 1 and the walk
    // goes on; from 1 it becomes 2, where no node follows, so the unit reached the goal and stops
    // being active.
    if (mSegmentT >= 1.0f || mSegmentT < 0.0f) {
        ++mPathIndex;
        mSegmentT = 0.0f;
        mSegmentTime = 0.0f;
        if (static_cast<size_t>(mPathIndex) + 1 < mPathNodes.size()) {
            updateUpper(map.points());
            map.fetchPathSamples(*this);
        } else {
            map.onMobReachedGoal(this);
            mActive = 0;
        }
        return;
    }
    if (mPathSamples.empty())
        return;
    const size_t count = mPathSamples.size();
    // The sample under the fraction: with 11 samples and T = 0.37, index 3, and the facing comes
    // from samples 3 to 4.
    const size_t index = std::min(count - 1, static_cast<size_t>(static_cast<float>(count - 1) * mSegmentT));
    if (index + 1 < count) {
        const float sx = mPathSamples[index + 1].x - mPathSamples[index].x;
        const float sy = mPathSamples[index + 1].y - mPathSamples[index].y;
        const float length = std::sqrt(sx * sx + sy * sy);
        if (length > 0.0f)
            mFacingLeft = sx / length <= -0.05f;
    }
    const MobPoint next = TDMap::positionOnPath(mPathSamples.data(), mPathSamples.size(), mSegmentT);
    moveTo(next.x, next.y, dt);
}

void TDMob::moveTo(float x, float y, float dt)
{
    mPrevX = mX;
    mPrevY = mY;
    const float dx = x - mX;
    const float dy = y - mY;
    mX = mDrawX = x;
    mY = mDrawY = y;
    placeAim();
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0.0f)
        return;
    mDirX = dx / length;
    mDirY = dy / length;
    if (dt <= 0.0f)
        return;
    const float heading = std::atan2(dy, dx);
    float turn = std::fabs(heading - mHeading);
    // The turn is folded by 6.28 into the smaller angle. Heading and the up flag change only on
    // turns above 0.31 rad, so small wobbles keep the current walk animation.
    if (6.28f - turn <= turn)
        turn = 6.28f - turn;
    if (turn > 0.31f) {
        mFacingUp = heading <= 0.0f || heading >= 3.14f;
        mHeading = heading;
    }
}

void TDMob::flyStraight(TDMap& map, const UnitPrototype& prototype, float dt)
{
    const TDPoint* goal = map.goalPoint();
    if (!goal) {
        mActive = 0;
        return;
    }
    float dx = goal->x - mDrawX;
    float dy = goal->y - mDrawY;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Within 50 units of the goal, the map is told the unit arrived; the unit still moves this
    // tick.
    if (length < 50.0f)
        map.onMobReachedGoal(this);
    mSegmentTime = dt;
    if (length <= 0.0f)
        return;
    dx /= length;
    dy /= length;
    mFacingLeft = dx < 0.0f;
    mPrevX = mX;
    mPrevY = mY;
    // A straight flyer moves at its prototype's speed, with no penalty or slow factor.
    mX = mDrawX = mX + dx * prototype.speed * dt;
    mY = mDrawY = mY + dy * prototype.speed * dt;
    placeAim();
    mDirX = dx;
    mDirY = dy;
}

void TDMob::placeAim()
{
    mAimX = mDrawX;
    mAimY = mDrawY;
}

TDMob::Animations::Animations(const UnitPrototype& unit)
    : prototype(unit), walk(Frames(&unit, "walk")), walkUp(Frames(&unit, "walk_up")),
      special(Frames(&unit, "special")), death(Frames(&unit, "death")), caught(Frames(&unit, kCaughtList))
{
}

const std::vector<TDFrameEntry*>* TDMob::caughtFrames(const Animations& animations) const
{
    const UnitPrototype& prototype = animations.prototype;
    // Caught frames show only in the Effect state, and only for prototypes that are neither ice
    // nor stone.
    if (mState != Effect || prototype.ice || prototype.stone)
        return nullptr;
    // Frames 1 and 2 are the ones shown: a set without them keeps its walk, so a unit
    // whose art lacks the list never vanishes.
    const std::vector<TDFrameEntry*>* frames = animations.caught;
    return frames && frames->size() >= 3 ? frames : nullptr;
}

TDFrameEntry* TDMob::currentFrame(const Animations& animations) const
{
    if (const std::vector<TDFrameEntry*>* caught = caughtFrames(animations)) {
        // A fresh pick at each draw: the caught unit flickers between the two frames.
        const int index = static_cast<int>(RandomFloat() + 0.5f) + 1;
        return (*caught)[static_cast<size_t>(index)];
    }
    const std::vector<TDFrameEntry*>* frames = animations.walk;
    if (mState == Special)
        frames = animations.special;
    else if (mState == Dying || mState == FadingOut)
        frames = animations.death;
    else if (mFacingUp && animations.walkUp)
        frames = animations.walkUp;
    if (!frames)
        return nullptr;
    // floor(time times fps), clamped to the list: 0.55 s at 10 fps is frame 5, and times beyond
    // the end hold the last frame.
    const int index = static_cast<int>(std::floor(mAnimTime * animations.prototype.fps));
    return (*frames)[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(frames->size()) - 1))];
}

void TDMob::drawBody(render::Graphics*, TDMap& map)
{
    const UnitPrototype* prototype = map.prototypes() ? getPrototype(*map.prototypes()) : nullptr;
    if (!prototype) {
        drawBodyAs(map, nullptr);
        return;
    }
    // The animation lists are looked up anew for each draw.
    const Animations animations(*prototype);
    drawBodyAs(map, &animations);
}

void TDMob::drawBodyAs(TDMap& map, const Animations* animations)
{
    mCurrentFrame = animations ? currentFrame(*animations) : nullptr;
    // Held on the caught frames, the walk starts over once the unit is let go.
    if (animations && caughtFrames(*animations))
        mAnimTime = 0.0f;
    if (!mCurrentFrame || !mCurrentFrame->mImage)
        return;
    const UnitPrototype* prototype = &animations->prototype;
    const TDFrameEntry& frame = *mCurrentFrame;
    const MobRect placed = bodyRect(frame);
    FrameEntryPool& entries = map.frameEntries();
    TDFrameEntry& body = entries.take(frame);
    // The draw list centres the image on its transform's origin and mirrors it by the
    // entry's flag, about its own centre.
    body.mTransform.Reset();
    body.mTransform.Translate(placed.x + placed.width * 0.5f, placed.y + placed.height * 0.5f);
    const u32 fill = prototype->fillColor;
    // The fill colour is read as ARGB: 0x80FF0000 gives red 1, green 0, blue 0, alpha about 0.5.
    const auto channel = [fill](int shift) { return static_cast<float>((fill >> shift) & 0xFF) / 255.0f; };
    body.mColor2 = math::Point4{channel(16), channel(8), channel(0), channel(24)};
    // The alpha combines the hiding fade with the death fade.
    body.mColor = math::Point4{1.0f, 1.0f, 1.0f, mAlpha * mFade};
    body.mMirrored = mFacingLeft != 0;
    body.mDepth = mDrawY;
    body.mQueued = false;
    // A unit on an "upper" point queues its entries into the upper layer.
    const bool upper = mUpper != 0.0f;
    if (mShadow && mShadow->GetWidth() > 0) {
        // On the ground under the unit's point, as wide as its frame; a falling flyer
        // leaves it where it was.
        TDFrameEntry& shadow = entries.take();
        shadow.mImage = mShadow;
        // The shadow is scaled to the frame's width: a frame 64 wide over a shadow 128 wide gives
        // 0.5.
        const float scale = frame.mWidth / static_cast<float>(mShadow->GetWidth());
        shadow.mTransform.Scale(scale, scale);
        shadow.mTransform.Translate(mDrawX, mDrawY);
        shadow.mColor = body.mColor;
        shadow.mMirrored = body.mMirrored;
        shadow.mDepth = mDrawY;
        map.queueUnitEntry(&shadow, upper, true);
    }
    map.queueUnitEntry(&body, upper, false);
}

MobRect TDMob::bodyRect(const TDFrameEntry& frame) const
{
    // The sprite set stands centred on the unit's point, its feet there; a mirrored
    // frame turns about its own centre.
    const float f = mFacingLeft ? -1.0f : 1.0f;
    MobRect rect;
    rect.width = frame.mWidth;
    rect.height = frame.mHeight;
    // For drawn x 100, a frame at x 10 and 20 wide, and a set 64 wide: facing right gives 100 +
    // (10 + 10 - 32) - 10 = 78, and facing left gives 102.
    rect.x =
        mDrawX + mDeathOffsetX + (frame.mX + frame.mWidth * 0.5f - mFrameW * 0.5f) * f - frame.mWidth * 0.5f;
    // The frame's top sits mFrameH above the unit's point, moved by the frame's own offset and the
    // fall of a dying flyer.
    rect.y = mDrawY + mDeathOffsetY + frame.mY - mFrameH;
    return rect;
}

void TDMob::drawDebugInfo(render::Graphics* graphics, const TDMap& map, float maximum) const
{
    const float scale = map.viewScale();
    const float ox = map.viewOffset()[0], oy = map.viewOffset()[1];
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (mCurrentFrame) {
        const MobRect r = bodyRect(*mCurrentFrame);
        // Map coordinates go to the screen through the view's scale and offset.
        const float x0 = r.x * scale + ox, y0 = r.y * scale + oy;
        const float x1 = (r.x + r.width) * scale + ox, y1 = (r.y + r.height) * scale + oy;
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (int k = 0; k < 4; ++k)
            graphics->DrawLine(corners[k], corners[(k + 1) % 4]);
    }
    FontHandle font = GameFont(L"td/data/fonts/main_32_2");
    if (font.Get())
        (void)graphics->SetFont(font); // the handle holds a font: it cannot fail
    const std::wstring text =
        std::to_wstring(static_cast<int>(mHealth)) + L"/" + std::to_wstring(static_cast<int>(maximum));
    auto request = graphics->DrawText(text);
    request.SetAlign(2, 1);
    request.Translate(mDrawX * scale + ox, (mDrawY - mFrameH) * scale + oy);
}

const TDFrameEntry* TDMob::healthBarFrame()
{
    static const std::wstring kDescription = L"td/ui", kFrame = L"ui/health_bar";
    // An empty list name.
    static const std::string kList;
    return TDResources::Instance()->getFrame(kDescription, kList, kFrame);
}

void TDMob::drawInfo(render::Graphics* graphics, const TDMap& map) const
{
    drawInfoAs(graphics, map, map.prototypes() ? getPrototype(*map.prototypes()) : nullptr, healthBarFrame());
}

void TDMob::drawInfoAs(render::Graphics* graphics, const TDMap& map, const UnitPrototype* prototype,
                       const TDFrameEntry* bar) const
{
    if (!graphics || !prototype)
        return;
    const float maximum = prototype->health * gDifficulty;
    if (map.showUnitInfo())
        drawDebugInfo(graphics, map, maximum);
    // The bar shows only while its timer runs and the unit is not dying; full, zero or
    // maximum-less health hides it too.
    if (mHealthBarTimer <= 0.0f || mState == Dying || mState == FadingOut)
        return;
    if (mHealth == maximum || mHealth == 0.0f || maximum <= 0.0f)
        return;
    if (!bar || !bar->mImage)
        return;
    // Within the bar: a unit kept above its maximum (only a benchmark does) shows it full.
    const float health = std::clamp(mHealth, 0.0f, maximum);
    // The bar fades over its last 0.5 s: a timer of 0.2 gives alpha 0.4.
    const float alpha = mHealthBarTimer >= 0.5f ? 1.0f : mHealthBarTimer * 2.0f;
    const float x = mDrawX - bar->mWidth * 0.5f;
    const float y = mDrawY - mFrameH * 0.75f;
    // A full red bar is drawn underneath and a green copy is scaled to the health fraction on top:
    // 30 of 120 shows a quarter in green.
    graphics->SetColor(1.0f, 0.0f, 0.0f, alpha);
    graphics->DrawImageAt(bar->mImage.get(), x, y);
    graphics->SetColor(0.0f, 1.0f, 0.0f, alpha);
    {
        math::Transform2D transform;
        transform.Scale(health / maximum, 1.0f);
        transform.Translate(x, y);
        render::DrawTransform2DParam<render::DrawImageParam> request(graphics->DrawImage(bar->mImage.get()),
                                                                     transform);
    }
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}
