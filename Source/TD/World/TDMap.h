#pragma once
// The running level: owns every world object of the level being played, the in-game
// HUD and the per-level statistics, and holds the tables that outlive levels. The root
// board forwards its frame update, draw and pointer events here.
//
// The object is split by concern: TDMap.cpp (construction, destruction, the frame
// update), TDMapLevel.cpp (level start, level file, sheets), TDMapPaths.cpp (points,
// links, routes, path cache), TDMapDraw.cpp (drawing), TDMapInterface.cpp (the
// "td/ui" images and the speed buttons), TDMapCommands.cpp (screen commands), TDMapPointer.cpp
// (pointer commands during a level), TDMapResults.cpp (level results, store answers).
#include "Core/Base/OwnedPointers.h"
#include "Core/Base/Types.h"
#include "Core/Render/ParticleSteps.h"
#include "Source/TD/World/EpisodeTable.h"
#include "Source/TD/World/FrameEntryPool.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/PathGraph.h"
#include "Source/TD/World/ScreenId.h"
#include "Source/TD/World/SlotTable.h"
#include "Source/TD/World/TDParticle.h"
#include "Source/TD/World/TDPathSet.h"
#include "Source/TD/World/UnitGrid.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace math {
class Transform3D;
}
namespace render {
class Graphics;
class Image;
class ParticleEmitter;
} // namespace render
namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

class HUD;
class HUDSpellButton;
class InterfaceAtlas;
class TDFrameEntry;
class LevelArt;
class PlayerProgress;
class PrototypeStore;
class SpellTable;
class TDAnimationSet;
class TDBulletList;
class TDContextMenu;
class TDFloatingLabels;
class TDLink;
class TDMob;
struct MobPoint;
class TDModifier;
struct EffectWorld;
class TDParticle;
class TDPlayerStats;
class TDPoint;
class TDSpot;
class TDSprite;
class TDTower;
class TDTowerSpecial;
class TDWaveEnemy;
class TDWaves;
class UnitPrototype;
class UnlocksTable;
class UpgradesTable;
class WaveHint;
struct ParticleEffect;
struct TPurchaseResult;
namespace purchase {
class Product;
}

// Where the upgrade shop's "back_ac" leads: "mmenu", "levels", "episodes" or "game".
extern std::wstring ShopReturnName;

// "td/levels_normal/level_EE_LL.xml" of an episode and level counted from 0.
std::wstring LevelFileName(int episode, int level);

class TDMap {
public:
    TDMap();
    ~TDMap();
    TDMap(const TDMap&) = delete;
    TDMap& operator=(const TDMap&) = delete;

    // One frame, dt unscaled seconds; the world runs on dt x mSpeed while mScreen is 0.
    void update(float dt);
    void pause();
    // A window the player has to answer (the in-game menu, a payment dialog) must not lie
    // under the tutorial's hint: the overlay hides while it is open, and shows again as
    // it was once the answer returns the player to the level.
    void hideTutorialOverlay();
    void restoreTutorialOverlay();
    // A level that could not be started: the player stays on the level select with a
    // message saying so.
    void refuseLevel();
    void draw(render::Graphics* graphics);
    void onMousePressed(float x, float y);
    void onMouseMove(float x, float y);
    void onCommand(float x, float y);
    void updateSpeedButtons();

    // Commands (TDMapCommands.cpp): a release acted on by screen id and button name;
    // message boxes send their command back by name.
    void onScreenCommand(const std::wstring& name, int x, int y);
    // One screen's buttons; true when the release ends there, without the release tail.
    using ScreenCommand = bool (TDMap::*)(const std::wstring& name, int x, int y);
    // The handler of a screen id; null for a screen that takes only the release tail.
    static ScreenCommand screenCommands(ScreenId screen);
    void onMenuCommand(const std::wstring& name);
    void resetUpgrades();
    bool hasBoughtUpgrades() const;
    // The screen-0 branch of a release (TDMapPointer.cpp); mx, my are map coordinates.
    void onLevelCommand(int x, int y, float mx, float my);
    // Level results and store answers (TDMapResults.cpp).
    void showVictory();
    void showDefeat();
    // The message of the episode select when the player asks for a closed episode: how
    // many stars open it and how many the player has; back to the select on its ok.
    void showEpisodeLocked(int episode);
    void onPurchaseResult(const TPurchaseResult& result);
    // The buy-health dialog's "ok"; without a store that takes it the level is lost.
    void buyHealth();
    // Pointer commands (TDMapPointer.cpp).
    // Whether the tutorial lets the spot named `name` ("#" + index) open a menu.
    bool spotAllowed(const std::wstring& name) const;
    void buySpot(TDSpot* spot);
    bool onHudButton(const std::wstring& name);
    TDTower* towerAt(int x, int y) const;
    void closeContextMenu();

    // Drawing helpers: the curve length of a link, the brush stamps of the path
    // picture, a circle outline in the current colour, the debug wave timeline.
    float linkLength(const TDLink& link) const;
    void stampLink(render::Graphics* g, const TDLink& link, render::Image* brush);
    void stampAllLinks(render::Graphics* g, render::Image* brush);
    void drawCircle(render::Graphics* g, float x, float y, float radius);
    void drawWaveTimeline(render::Graphics* g, TDWaves* waves);
    // Steps 4 to 11 of a frame: fills the layer lists and joins them into mDrawList.
    void collectDrawList(render::Graphics* g);
    // Draws mDrawList in order under the current transform.
    void drawDrawList(render::Graphics* g);
    // Deletes the draw list's copies and empties every layer list.
    void clearDrawList();
    // The steps of a frame's drawing, in frame order: on a screen over the world, the
    // world itself (the draw list, unit bars, tower marks), the selected unit's mark,
    // the wave countdowns, the debug ranges and the bullets; on every screen the
    // overlays (labels, floating sprites, drops, particles, HUD effects), then the
    // context menu, the HUD and the particles above it.
    void drawWorld(render::Graphics* g, math::Transform3D& view, math::Transform3D* saved);
    void drawSelectedUnitMark(render::Graphics* g, math::Transform3D& view, math::Transform3D* saved);
    void drawWaveCountdowns(render::Graphics* g);
    void drawRanges(render::Graphics* g);
    void drawBullets(render::Graphics* g, math::Transform3D& view, math::Transform3D* saved);
    void drawOverlays(render::Graphics* g, math::Transform3D& view, math::Transform3D* saved);
    void drawMenuAndInterface(render::Graphics* g, math::Transform3D& view, math::Transform3D* saved);
    // The wave hint's label: "game_incoming" in its last second, else "game_nextwave"
    // and the whole seconds left (localised).
    std::wstring waveCountdownText() const;

    // Level start and level file. A level whose file is missing or damaged does not
    // start: one log line, false, and nothing of the running state changes.
    [[nodiscard]] bool startLevel();
    [[nodiscard]] bool loadLevel();
    [[nodiscard]] bool loadLevelData(const std::wstring& path);
    void paintPathPicture();
    void showLevelIntro();

    // Sheets and the episode table.
    void loadSheets();
    int episodeLevelCount(int episode) const { return mEpisodeTable.levelCount(episode); }
    int episodeStarsRequired(int episode) const { return mEpisodeTable.starsRequired(episode); }
    int totalLevelCount() const { return mEpisodeTable.totalLevelCount(); }

    // Points, links and paths.
    void loadPoints(const tinyxml2::XMLElement* points);
    void loadLinks(const tinyxml2::XMLElement* links);
    // One build spot per `spot` element, appended in document order.
    void loadSpots(const tinyxml2::XMLElement* spots);
    TDLink* findLink(int a, int b) const { return FindLink(mLinks, a, b); }
    float linkedDistance(const TDPoint& a, const TDPoint& b) const { return LinkedDistance(mLinks, a, b); }
    TDPoint* firstSpawnPoint() const { return FirstMarkedPoint(mPoints, "spawn"); }
    TDPoint* firstGoalPoint() const { return FirstMarkedPoint(mPoints, "goal"); }
    void buildPaths();
    // 1 when the cache file cannot be opened or is refused (then the paths are
    // computed), 0 once the path set holds the file's curves.
    int loadPathCache();
    std::vector<i32> findPath(TDPoint* start, TDPoint* end) const;
    // The points linked to `point` (each once, in link order): its graph neighbours.
    std::vector<TDPoint*> linkedPoints(const TDPoint& point) const;
    // Path geometry of a link's curve (zero, or t unchanged, when a point of the link is
    // missing): the unit normal by the step from t (at most 1) to t + 0.01, and the t
    // reached by walking `distance` along the curve shifted sideways by `offset`, in
    // steps of 0.001 while t is at most 1.
    CurvePoint curveNormal(const TDLink& link, float t) const;
    float advanceOnOffsetCurve(const TDLink& link, float t, float offset, float distance) const;
    // Spawning and world queries (TDMapWorld.cpp). A unit for the entry at the point,
    // with the ability effects of its prototype; null (with one log line) when there is
    // no point, no goal or no route to the goal.
    TDMob* spawnMob(TDWaveEnemy* entry, TDPoint* start);
    // The goal of every route and of straight flights: the one the paths are built for.
    TDPoint* goalPoint() const;
    // Health loss, the buy-health offer or the defeat; once per unit.
    void onMobReachedGoal(TDMob* mob);
    // Drops the plain references the level holds to a unit that leaves the world.
    void forgetMob(TDMob* mob);
    // Three units of kind 11 leave a carrier at its place on its route.
    void spawnCarriedUnits(TDMob* unit);
    // The sampled curve of the unit's current link on its track (the straight line
    // between the two points when the path set has none).
    void fetchPathSamples(TDMob& mob) const;
    // The unit's route fraction after walking `distance` along its samples' own lengths.
    float advanceFraction(const TDMob& mob, float distance) const;
    // The point at fraction f of evenly spaced samples.
    static MobPoint positionOnPath(const std::vector<MobPoint>& samples, float f);
    static MobPoint positionOnPath(const MobPoint* samples, size_t count, float f);
    // The route of a spawn point found by the last buildPaths (empty: none).
    const std::vector<i32>& routeOf(int spawnId) const;
    // The lists and tables that timed effects read and add to.
    EffectWorld effectWorld();
    // Takes a particle into mParticles and gives it its slot.
    void addParticle(TDParticle* particle);

    // Towers (TDMapTowers.cpp). buildTower pays and builds, or offers the crystal
    // conversion (screen 21) or the gem shop (screen 19) when the gold is short: null.
    TDTower* buildTower(const UnitPrototype* prototype, TDFrameEntry* spot);
    // What building `prototype` costs: its cost with the bought upgrades.
    float towerPrice(const UnitPrototype& prototype) const;
    // Refunds half the tier's (and its parent's) cost and removes the tower; a tower not
    // in the list is neither refunded nor touched.
    void sellTower(TDTower* tower);
    // One bought tier step from mBudget; false (nothing paid) past the last step or
    // when the budget is short.
    bool stepTowerTier(TDTower* tower);
    bool isTowerDisabled(const TDTower* tower) const;
    bool isTowerDebuffed(const TDTower* tower) const;
    // The units whose kind stops or weakens towers, resolved once for the towers' pass
    // of a tick: otherwise every tower looked up every unit's kind again. The units'
    // grid for the pass (towerTargetGrid) is built and dropped with them.
    struct TowerThreat {
        const TDMob* unit;
        const UnitPrototype* kind;
    };
    void collectTowerThreats();
    void dropTowerThreats();
    // The collected threats while they still match the units (null otherwise, and
    // then the units are scanned directly).
    const std::vector<TowerThreat>* towerThreats() const;
    // The units filed by position for the towers' pass of a tick, in which no unit
    // moves: towers look for targets in it. Null outside the pass or once a unit was
    // added or removed (then the units are scanned directly).
    UnitGrid* towerTargetGrid();
    // The standing effects of a tier (income, boost, reveal) for the tower to own.
    OwnedPointers<TDModifier> makeTowerEffects(TDTower* tower, const UnitPrototype& tier);
    // Pauses the level behind a payment dialog of screen id `screen`.
    void openPaymentDialog(ScreenId screen, const std::wstring& caption, const std::wstring& text);
    // Gold short, gems enough: asks whether `gems` gems should become the gold (screen
    // 21); the pending build or upgrade waits for the answer.
    void offerGemsForGold(int gems);
    // Short of gems: the dialog that offers the gem shop, under `caption`. Without
    // `shopReturn` it was asked during a level, which pauses behind it (screen 19); with
    // it ("shop0", "shop1") it was asked in the upgrade shop, which its answers go back
    // to (screen 20).
    void offerGemShop(const std::wstring& caption, const std::wstring& shopReturn = std::wstring());
    // The window on top has left: the screen under it, or the level itself, takes the
    // commands again.
    void returnTo(ScreenId screen) { mScreen = screen; }

    // What the HUD, the screens, the tutorial and the shell read and set of the level:
    // navigation, speed, the tutorial's limits and the pending payment. The screen on
    // top changes only by the HUD's openers (HUD::open holds the key), the three calls
    // above and the level's own steps; tests set it through LevelAccess.
    HUD* hud() const { return mHud.get(); }
    // The open tower or spot menu, or null; setContextMenu replaces it (the old one goes).
    TDContextMenu* contextMenu() const { return mContextMenu.get(); }
    void setContextMenu(std::unique_ptr<TDContextMenu> menu);
    PlayerProgress* progress() const { return mProgress.get(); }
    ScreenId screen() const { return mScreen; }
    class ScreenKey {
        friend class HUD;
        ScreenKey() = default;
    };
    void setScreen(ScreenId screen, ScreenKey) { mScreen = screen; }
    ScreenId savedScreen() const { return mSavedScreen; }
    void setSavedScreen(ScreenId screen) { mSavedScreen = screen; }
    const std::wstring& returnName() const { return mReturnName; }
    void setReturnName(const std::wstring& name) { mReturnName = name; }
    int afterShopAction() const { return mAfterShopAction; }
    int gameResult() const { return mGameResult; }
    void setGameResult(int result) { mGameResult = result; }
    bool returnToSelectRequested() const { return mReturnToSelect; }
    void requestReturnToSelect() { mReturnToSelect = true; }
    bool levelLoading() const { return mState == 1; }
    int level() const { return mLevel; }
    void setLevel(int level) { mLevel = level; }
    int episode() const { return mEpisode; }
    void setEpisode(int episode) { mEpisode = episode; }
    float speed() const { return mSpeed; }
    void setSpeed(float speed) { mSpeed = speed; }
    void setSpeedBeforeMenu(float speed) { mSpeedBeforeMenu = speed; }
    HUDSpellButton* selectedSpell() const { return mSelectedSpell; }
    int allowedSpot() const { return mAllowedSpot; }
    void setAllowedSpot(int spot) { mAllowedSpot = spot; }
    int allowedSpell() const { return mAllowedSpell; }
    void setAllowedSpell(int spell) { mAllowedSpell = spell; }
    void setSpotBlocked(int index, bool blocked) { mBlockedSpots[index] = blocked ? 1 : 0; }
    bool buildEnabled(int index) const
    {
        return index < 0 || static_cast<size_t>(index) >= std::size(mBuildEnabled) || mBuildEnabled[index];
    }
    void setBuildEnabled(int index, bool enabled) { mBuildEnabled[index] = enabled; }
    bool itemEnabled(int kind) const { return mItemEnabled[kind]; }
    void setItemEnabled(int kind, bool enabled) { mItemEnabled[kind] = enabled; }
    TDTower* pendingUpgradeTower() const { return mPendingUpgradeTower; }
    int pendingUpgradeItem() const { return mPendingUpgradeItem; }
    float pendingUpgradeGold() const { return mPendingUpgradeGold; }
    void setPendingUpgrade(TDTower* tower, int item, float gold);
    const UnitPrototype* pendingBuildPrototype() const { return mPendingBuildPrototype; }
    float pendingBuildGold() const { return mPendingBuildGold; }
    void setPendingBuild(const UnitPrototype* prototype, TDFrameEntry* spot, float gold);
    const std::wstring& pendingProfileName() const { return mPendingProfileName; }
    void setPendingProfileName(const std::wstring& name) { mPendingProfileName = name; }
    const std::wstring& languageCode() const { return mLanguageCode; }
    bool devKeys() const { return mDevKeys; }
    void enableDevKeys() { mDevKeys = true; }

    // The world as the towers, units, bullets, effects and screens reach it. The level
    // owns every object and list behind these: others read them, add through the calls
    // below, and never delete what they were given.
    const PrototypeStore* prototypes() const { return mPrototypes.get(); }
    const UpgradesTable* upgrades() const { return mUpgrades.get(); }
    UnlocksTable* unlocks() const { return mUnlocks.get(); }
    const SpellTable* spells() const { return mSpells.get(); }
    const InterfaceAtlas* interfaceAtlas() const { return mInterface.get(); }
    const EpisodeTable& episodeTable() const { return mEpisodeTable; }
    TDWaves* waves() const { return mWaves.get(); }
    WaveHint* waveHint() const { return mWaveHint.get(); }
    TDBulletList* bullets() const { return mBullets.get(); }
    TDPlayerStats* stats() const { return mStats.get(); }
    TDFloatingLabels* floatingLabels() const { return mFloatingLabels.get(); }
    LevelArt* levelArt() const { return mLevelArt.get(); }
    const std::vector<TDTower*>& towers() const { return mTowers; }
    const std::vector<TDPoint*>& points() const { return mPoints; }
    const std::vector<TDLink*>& links() const { return mLinks; }
    const std::vector<TDSpot*>& spotList() const { return mSpotList; }
    const std::vector<TDTowerSpecial*>& specials() const { return mSpecials; }
    const std::vector<TDSprite*>& floatingSprites() const { return mFloatingSprites; }
    const std::vector<TDModifier*>& areaModifiers() const { return mAreaModifiers; }
    const std::vector<ParticleEffect*>& effects() const { return mEffects; }
    const std::vector<render::ParticleEmitter*>& emitters() const { return mEmitters; }
    const std::vector<TDParticle*>& particles() const { return mParticles; }
    const TDPathSet& paths() const { return mPaths; }
    const SpawnRoutes& routes() const { return mRoutes; }
    // What others add to the level, which takes it over.
    void addSpecial(TDTowerSpecial* drop) { mSpecials.push_back(drop); }
    void addFloatingSprite(TDSprite* sprite) { mFloatingSprites.push_back(sprite); }
    // Takes the sprite out of the floating list and deletes it.
    void removeFloatingSprite(TDSprite* sprite);
    void addEffect(ParticleEffect* effect) { mEffects.push_back(effect); }
    void addEmitter(render::ParticleEmitter* emitter) { mEmitters.push_back(emitter); }
    // Where this frame's draw list entries come from: they last until the list is cleared.
    FrameEntryPool& frameEntries() { return mFrameEntries; }
    // A unit's body and shadow (entries of frameEntries()) for this frame's painter lists,
    // by its height.
    void queueUnitEntry(TDFrameEntry* entry, bool upper, bool shadow);
    // Reorders the towers, keeping the order of equals (the boosting ones tick first).
    void orderTowers(const std::function<bool(const TDTower*, const TDTower*)>& before);

    // The level's numbers: health, budget, prices and drops, the frame step, the view.
    float health() const { return mHealth; }
    float maxHealth() const { return mMaxHealth; }
    int budget() const { return mBudget; }
    float budgetFactor() const { return mBudgetFactor; }
    float enemyCostFactor() const { return mEnemyCostFactor; }
    float dropChanceOverride() const { return mDropChanceOverride; }
    void setDropChanceOverride(float chance) { mDropChanceOverride = chance; }
    float gameTime() const { return mGameTime; }
    float lastDt() const { return mLastDt; }
    bool running() const { return mRunning; }
    // The wave bookkeeping the waves object keeps here for the HUD.
    int finishedBatches() const { return mFinishedBatches; }
    void setFinishedBatches(int batches) { mFinishedBatches = batches; }
    void setSpawnIndex(int index) { mSpawnIndex = index; }
    float viewScale() const { return mViewScale; }
    const float* viewOffset() const { return mViewOffset; }
    // The full-size view, unscaled and unshifted.
    void resetView();
    const float* visibleRect() const { return mVisibleRect; }
    const std::wstring& levelFile() const { return mLevelFile; }
    const std::string& levelFolder() const { return mLevelFolder; }
    TDMob* selectedMob() const { return mSelectedMob; }
    const render::Image* pathPicture() const { return mPathPicture.get(); }
    const render::ParticleEmitter* activeButtonEmitter() const { return mActiveButtonEmitter.get(); }
    bool showTargetLines() const { return mShowTargetLines; }
    bool showUnitInfo() const { return mShowUnitInfo; }

private:
    // The test harness sets what the tests need past the calls above.
    friend struct LevelAccess;

    // The level's scalars and painter lists, in the order of the level object's design.
    bool mPathPictureDirty = false;
    float mGameTime = 0.0f;
    float mVisibleRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    EpisodeTable mEpisodeTable;
    float mViewScale = 1.0f;
    float mViewOffset[2] = {0.0f, 0.0f};
    bool mRunning = false;
    float mDropChanceOverride = 0.0f;
    float mLastDt = 0.0f;
    int mActiveShown = 0;
    float mEnemyCostFactor = 0.0f;
    float mBudgetFactor = 0.0f;
    int mExtraHealth = 0;
    float mSellFactor = 0.5f;
    int mBudget = 0;
    std::wstring mLevelFile;
    TDMob* mSelectedMob = nullptr; // not owned
    int mSpawnIndex = 0;           // the running wave's spawned count when its last entry spawned
    int mFinishedBatches = 0;      // batches of waves that have ended (the HUD shows it)
    // The painter's lists of one frame, pointing into mFrameEntries.
    std::vector<TDFrameEntry*> mGroundLayers, mOverLayers, mTopLayers, mLevelObjects, mHashLayers;
    std::vector<TDFrameEntry*> mGroundShadows, mGroundUnits, mUpperShadows, mUpperUnits, mTowerSprites;
    std::vector<TDFrameEntry*> mDrawList;
    FrameEntryPool mFrameEntries;
    bool mShowRanges = false;
    bool mShowTargetLines = false; // debug: a line from each tower to its target
    bool mShowUnitInfo = false;    // debug: each unit's frame outline and health
    u8 mShowWaveTimeline = 0;
    std::string mLevelFolder;
    float mHealth = 0.0f;
    float mMaxHealth = 0.0f;
    float mCoordinateScale = 1.0f;

    // Routes of the spawn points, by spawn point id, from the last buildPaths.
    SpawnRoutes mRoutes;

    // Navigation and interface state, behind the accessors above.
    ScreenId mScreen = ScreenId::None;
    ScreenId mSavedScreen = ScreenId::None; // restored when a modal message is confirmed
    int mAfterShopAction = -1;              // the shop's "return_ac": 1 restart, 2 go on, -1 nothing
    std::wstring mReturnName;               // the gem shop's return target; the name entry's asker
    int mGameResult = 0;                    // 1 won, 2 lost
    bool mReturnToSelect = false;
    // 1 while a level load runs (the level select takes its title down then).
    int mState = 0;
    int mLevel = 0;
    int mEpisode = 0;
    float mSpeed = 1.0f;
    // The speed the level had when the in-game menu opened; Resume gives it back.
    float mSpeedBeforeMenu = 1.0f;
    HUDSpellButton* mSelectedSpell = nullptr; // not owned
    // Tutorial limits: the only spot that may open a menu and the only spell cast at
    // once (-1 any), spots that may not, and the menu entries that may be offered.
    int mAllowedSpot = -1;
    int mAllowedSpell = -1;
    u8 mBlockedSpots[100] = {};
    bool mBuildEnabled[8] = {true, true, true, true, true, true, true, true};
    bool mItemEnabled[5] = {true, true, true, true, true}; // tower-menu item kinds 0..4
    // The pay-with-gems dialog's pending tower upgrade or build.
    TDTower* mPendingUpgradeTower = nullptr; // not owned
    int mPendingUpgradeItem = 0;
    float mPendingUpgradeGold = 0.0f;
    const UnitPrototype* mPendingBuildPrototype = nullptr;
    TDFrameEntry* mPendingBuildSpot = nullptr;
    float mPendingBuildGold = 0.0f;
    float mPurchaseWait = 0.0f; // seconds on screen 23
    // Menus: the name being typed in the name entry, the language of the texts, and
    // the developer keys the options dialog turns on.
    std::wstring mPendingProfileName;
    std::wstring mLanguageCode = L"en";
    bool mDevKeys = false;

    void setScreen(ScreenId screen) { mScreen = screen; }

    // Steps of the commands, the results and the pointer that only the level takes.
    // The drops still lying on the map become gems; every drop goes.
    void settleDrops();
    // The result window's line that names the level: episode name, number and level.
    std::wstring levelNameText() const;
    // The pay-with-gems dialog's "ok": the pending upgrade or build, paid in gems.
    void payWithGems();
    // The buy-health offer (screen 22) with the product's price in its text.
    void showHealthOffer(const purchase::Product* product);
    // Screen 23: a health purchase the store never answers counts as declined.
    void waitForHealthPurchase(float dt);
    // The steps of a frame's update, in frame order: a pending return to a select
    // screen; the interface (menus, HUD, tutorial button, HUD effects, build puffs,
    // the health purchase's wait) on every screen; then, in play only, the drops and
    // the world's decoration (ambient sprites, floating sprites, the wallet's clock,
    // particles, effects, labels), the towers, and the units with their shots, area
    // effects and waves.
    void followReturnToSelect();
    void updateInterface(float dt, float sdt);
    void updateDropsAndDecor(float dt, float sdt);
    void updateTowers(float sdt);
    void updateUnitsAndShots(float sdt);
    // The level title in the root board's second modal slot.
    void showLevelName();
    void callWaveEarly(int x, int y);
    void onContextMenuItem(int ix, int iy);
    bool onSpellButtons(int x, int y, float mx, float my);
    void castSelectedSpell(float mx, float my, bool announce);
    // Casts the spell of that id at the map point; false (one log line) when it cannot.
    bool castSpell(int spellId, float mx, float my);
    bool onMapObject(int ix, int iy);
    // Creates the wave hint and the floating labels and looks up the "td/ui" images.
    void loadInterface();
    // Each screen's buttons (TDMapCommands.cpp), chosen by screenCommands.
    bool onResultCommand(const std::wstring& name, int x, int y);
    bool onIngameMenuCommand(const std::wstring& name, int x, int y);
    bool onEpisodeSelectCommand(const std::wstring& name, int x, int y);
    bool onLevelSelectCommand(const std::wstring& name, int x, int y);
    bool onMainMenuCommand(const std::wstring& name, int x, int y);
    bool onUpgradeShopCommand(const std::wstring& name, int x, int y);
    bool onUnlockMessageCommand(const std::wstring& name, int x, int y);
    bool onProfilesCommand(const std::wstring& name, int x, int y);
    bool onNewProfileNameCommand(const std::wstring& name, int x, int y);
    bool onModalMessageCommand(const std::wstring& name, int x, int y);
    bool onLevelGemsShortCommand(const std::wstring& name, int x, int y);
    bool onShopGemsShortCommand(const std::wstring& name, int x, int y);
    bool onPayWithGemsCommand(const std::wstring& name, int x, int y);
    bool onBuyHealthCommand(const std::wstring& name, int x, int y);
    bool onResetUpgradesCommand(const std::wstring& name, int x, int y);
    // Pops the dialog on top and ends the HUD's dimming.
    void closeDialog();
    // Back to the level at normal speed.
    void resumeLevel();
    bool profileUnnamed() const;

    // The particles' slots: towers hold their beams by these handles.
    SlotTable<TDParticle> mParticleSlots;

    std::vector<TowerThreat> mTowerThreats;
    size_t mTowerThreatsOf = 0; // the unit count they were collected from
    bool mTowerThreatsValid = false;
    UnitGrid mTowerTargetGrid;
    bool mTowerGridWarned = false;
    // The track samples last handed out, by link and track: a unit given the same
    // points shares them (TDMapWorld.cpp).
    struct SharedSamples;
    mutable std::shared_ptr<SharedSamples> mSharedSamples;
    // The emitters of one update pass, gathered to step together (none between passes).
    render::ParticleSteps mParticleSteps;

    void deleteWorldObjects();
    void layOutSpots();

    // What the level owns, declared so that it dies bottom to top: the context menu
    // first (the destructor has closed it), the HUD while the units, points and tables
    // it reads still stand, the area effects before the effect records they look for,
    // the towers after everything that refers to them, and the profile accessor last,
    // after the shared sprite descriptions and the tutorial's graphics are let go.
    std::unique_ptr<PlayerProgress> mProgress;
    // Lets the shared caches go once every world object that draws from them is gone.
    struct SharedCachesRelease {
        SharedCachesRelease() = default;
        SharedCachesRelease(const SharedCachesRelease&) = delete;
        SharedCachesRelease& operator=(const SharedCachesRelease&) = delete;
        ~SharedCachesRelease();
    } mSharedCaches;
    std::unique_ptr<TDPlayerStats> mStats;
    std::unique_ptr<render::Image> mPathPicture;
    std::unique_ptr<render::ParticleEmitter> mActiveButtonEmitter;
    std::unique_ptr<render::ParticleEmitter> mActiveEmitter;
    OwnedPointers<TDTower> mTowers;
    OwnedPointers<TDParticle> mParticles;
    OwnedPointers<render::ParticleEmitter> mEmitters;
    OwnedPointers<ParticleEffect, EffectRecordDeleter> mHudEffects;
    OwnedPointers<ParticleEffect, EffectRecordDeleter> mEffects;
    OwnedPointers<TDModifier> mAreaModifiers;
    std::unique_ptr<TDFloatingLabels> mFloatingLabels;
    std::unique_ptr<TDBulletList> mBullets;
    std::unique_ptr<PrototypeStore> mPrototypes;
    OwnedPointers<TDLink> mLinks;
    OwnedPointers<TDPoint> mPoints;
    TDPathSet mPaths;
    std::unique_ptr<InterfaceAtlas> mInterface;
    std::unique_ptr<WaveHint> mWaveHint;
    std::unique_ptr<TDWaves> mWaves;
    std::unique_ptr<HUD> mHud; // owner of the screen stack
    std::unique_ptr<SpellTable> mSpells;
    OwnedPointers<TDSpot> mSpotList;
    std::unique_ptr<LevelArt> mLevelArt;
    OwnedPointers<TDTowerSpecial> mSpecials;
    OwnedPointers<TDSprite> mAmbient;
    OwnedPointers<TDSprite> mFloatingSprites;
    std::unique_ptr<UnlocksTable> mUnlocks;
    std::unique_ptr<TDAnimationSet> mEnemySpot;
    std::unique_ptr<UpgradesTable> mUpgrades;
    std::unique_ptr<TDContextMenu> mContextMenu;
};
