/*
 * Static accessors that hand back references to a tower's private members, so a test can read or
 * overwrite them directly; no value written here passes through the tower's own operations.
 */
#pragma once
// What the tests set of a tower past its operations: a state, a clock or a bonus put
// in place as a fixture, and the overlays it shows.
#include "Source/TD/Towers/TDTower.h"

struct TowerAccess {
    static int& state(TDTower& tower) { return tower.mState; }
    static float& animTime(TDTower& tower) { return tower.mAnimTime; }
    static float& facing(TDTower& tower) { return tower.mFacing; }
    static float& aimAngle(TDTower& tower) { return tower.mAimAngle; }
    static float& cooldownLeft(TDTower& tower) { return tower.mCooldownLeft; }
    static float& idlePause(TDTower& tower) { return tower.mIdlePause; }
    static float& fade(TDTower& tower) { return tower.mFade; }
    static float& fadeRate(TDTower& tower) { return tower.mFadeRate; }
    // Returns a pointer rather than a reference; how many floats lie behind it is fixed by
    // TDTower, not here.
    static float* extent(TDTower& tower) { return tower.mExtent; }
    static u8& immune(TDTower& tower) { return tower.mImmune; }
    static bool& boosted(TDTower& tower) { return tower.mBoosted; }
    static int& tierLevel(TDTower& tower) { return tower.mTierLevel; }
    static int& tierSteps(TDTower& tower) { return tower.mTierSteps; }
    static TowerBuff& bonus(TDTower& tower) { return tower.mBonus; }
    static SlotHandle<TDMob>& held(TDTower& tower) { return tower.mHeld; }
    static int& storedGold(TDTower& tower) { return tower.mStoredGold; }
    static std::vector<TDTowerSpecial*>& drops(TDTower& tower) { return tower.mDrops; }
    // These two take a const tower and return the pointer by value, so a test can inspect the
    // overlay sprites but cannot re-point the tower's members through them.
    static TDAnimatedSprite* disableOverlay(const TDTower& tower) { return tower.mDisableOverlay; }
    static TDAnimatedSprite* debuffOverlay(const TDTower& tower) { return tower.mDebuffOverlay; }
};
