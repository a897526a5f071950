#pragma once
// What the tests set of a running level past its public calls: health and budget, the
// frame step, debug switches and the lists a fixture lays out by hand.
#include "Source/TD/World/TDMap.h"

struct LevelAccess {
    // Puts a screen on top without its window, as no player can.
    static void setScreen(TDMap& map, ScreenId screen) { map.setScreen(screen); }
    static float& health(TDMap& map) { return map.mHealth; }
    static float& maxHealth(TDMap& map) { return map.mMaxHealth; }
    static int& budget(TDMap& map) { return map.mBudget; }
    static float& budgetFactor(TDMap& map) { return map.mBudgetFactor; }
    static float& enemyCostFactor(TDMap& map) { return map.mEnemyCostFactor; }
    static float& lastDt(TDMap& map) { return map.mLastDt; }
    static TDMob*& selectedMob(TDMap& map) { return map.mSelectedMob; }
    static bool& running(TDMap& map) { return map.mRunning; }
    static int& activeShown(TDMap& map) { return map.mActiveShown; }
    static bool& showUnitInfo(TDMap& map) { return map.mShowUnitInfo; }
    // The level's point list; it owns what a fixture puts there.
    static OwnedPointers<TDPoint>& points(TDMap& map) { return map.mPoints; }
    // Tables and art a fixture puts in place of the shipped ones.
    static std::unique_ptr<PrototypeStore>& prototypes(TDMap& map) { return map.mPrototypes; }
    static UpgradesTable& upgrades(TDMap& map) { return *map.mUpgrades; }
    static std::unique_ptr<LevelArt>& levelArt(TDMap& map) { return map.mLevelArt; }
    static std::unique_ptr<InterfaceAtlas>& interfaceAtlas(TDMap& map) { return map.mInterface; }
    static std::unique_ptr<render::ParticleEmitter>& activeButtonEmitter(TDMap& map)
    {
        return map.mActiveButtonEmitter;
    }
    // The hit effects drawn above the units.
    static OwnedPointers<ParticleEffect, EffectRecordDeleter>& hudEffects(TDMap& map)
    {
        return map.mHudEffects;
    }
    static OwnedPointers<TDLink>& links(TDMap& map) { return map.mLinks; }
    static OwnedPointers<TDTowerSpecial>& specials(TDMap& map) { return map.mSpecials; }
    // The painter's lists of the frame being collected.
    static std::vector<TDFrameEntry*>& drawList(TDMap& map) { return map.mDrawList; }
    static std::vector<TDFrameEntry*>& hashLayers(TDMap& map) { return map.mHashLayers; }
    static std::vector<TDFrameEntry*>& groundShadows(TDMap& map) { return map.mGroundShadows; }
    static std::vector<TDFrameEntry*>& groundUnits(TDMap& map) { return map.mGroundUnits; }
    static std::vector<TDFrameEntry*>& upperShadows(TDMap& map) { return map.mUpperShadows; }
    static std::vector<TDFrameEntry*>& upperUnits(TDMap& map) { return map.mUpperUnits; }
    static std::vector<TDFrameEntry*>& towerSprites(TDMap& map) { return map.mTowerSprites; }
};
