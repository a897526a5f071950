/*
 * Builds the level object and drives its frame. The constructor loads the tables and sheets that
 * outlive levels, wires progress, upgrades and unlocks to each other through callbacks that
 * capture `this`, and registers for store answers, which the destructor withdraws. Each update
 * first honours a pending return to a select screen, then steps the interface on every screen.
 * Only while playing does it go on to the drops and decoration, the towers, and the units, in that
 * order. Effect emitters and placed emitters are gathered into mParticleSteps and stepped together
 * by one Run per pass.
 */
#include "Source/TD/World/TDMap.h"

#include "Core/Render/Image.h"
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDIngameMenu.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Purchase/PurchaseSystem.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Towers/SpellTable.h"
#include "Source/TD/Towers/TDBulletList.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Towers/TDTowerDrop.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/Units/TDModifier.h"
#include "Source/TD/World/InterfaceAtlas.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDAnimationSet.h"
#include "Source/TD/World/TDFloatingLabels.h"
#include "Source/TD/World/TDLink.h"
#include "Source/TD/World/TDParticle.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/TDSprite.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/UnlocksTable.h"
#include "Source/TD/World/UpgradesTable.h"
#include "Source/TD/World/WaveHint.h"

#include <algorithm>

namespace {

// Returns whatever CreateEmitter gave, null included, after starting it unless it already plays;
// callers must accept null.
render::ParticleEmitter* StartedEmitter(const char* name)
{
    render::ParticleEmitter* emitter = render::ParticleSystem::Instance()->CreateEmitter(name);
    if (emitter && emitter->GetState() != render::ParticleEmitter::Playing)
        emitter->Start();
    return emitter;
}

// Runs the effects that still play (at their own speed), deletes the others; their
// emitters step when `steps` runs.
void AdvanceEffects(OwnedPointers<ParticleEffect, EffectRecordDeleter>& effects, float step,
                    render::ParticleSteps& steps)
{
    // An effect with no emitter, or one no longer playing, is deleted; a playing one advances by
    // its own speed, e.g. speed 2 and step 0.016 add 0.032 to elapsed and queue the emitter for
    // 0.032.
    effects.eraseIf([step, &steps](ParticleEffect* effect) {
        if (effect->emitter && effect->emitter->GetState() == render::ParticleEmitter::Playing) {
            effect->elapsed += effect->speed * step;
            steps.Add(effect->emitter, effect->speed * step);
            return false;
        }
        return true;
    });
}

} // namespace

TDMap::TDMap()
{
    mUpgrades = std::make_unique<UpgradesTable>(L"td/upgrades.xml");
    mPaths.clear();

    // The units' and towers' frames wait for the first level load (TDMap::loadLevel);
    // the sheets read before it give prototypes without art.
    TDResources* resources = TDResources::Instance();
    resources->loadContainer(TDResources::kInterfacePartsFolder);
    resources->levelFoldersWait = true;
    loadInterface();
    mRunning = true;

    // The unlocks table is given the addresses of mEpisode and mLevel, not their values.
    mUnlocks = std::make_unique<UnlocksTable>(&mEpisode, &mLevel);
    mEnemySpot = std::make_unique<TDAnimationSet>(L"td/enemy_spot");

    k2::SoundTags::Instance()->load(L"td/sounds_sheet.csv");

    mProgress = std::make_unique<PlayerProgress>(L"");
    // These callbacks answer -1 when there is no progress and false when there is no unlocks
    // table.
    mProgress->upgradeIds = [this] { return mUpgrades->ids(); };
    mUpgrades->boughtLevel = [this](int id) { return mProgress ? mProgress->getUpgradeLevel(id) : -1; };
    mUpgrades->unlocked = [this](int id) { return mUnlocks && mUnlocks->isUnlocked(id); };
    mHud = std::make_unique<HUD>();
    mStats = std::make_unique<TDPlayerStats>(mHud.get(), mProgress.get());
    mSpells = std::make_unique<SpellTable>(L"td/spells_sheet.csv");
    for (const wchar_t* button : {L"speed_btn_ac", L"pause_btn_ac", L"play_btn_ac", L"options_btn_ac"})
        mHud->setButtonVisible(button, false);

    // A function rather than a value: each call builds a fresh EffectWorld from the current lists.
    mBullets = std::make_unique<TDBulletList>([this] { return effectWorld(); });
    mWaves = std::make_unique<TDWaves>(this);

    mCoordinateScale = 1.0f;
    loadSheets();
    // The progress answers which levels are open and how far the player got from it.
    mProgress->episodes = &mEpisodeTable;
    // The index of the upgrade's last step, e.g. an upgrade with 4 steps gives 3.
    mProgress->upgradeTopLevel = [this](int id) {
        for (const UpgradeDef& upgrade : mUpgrades->mUpgrades)
            if (upgrade.id == id)
                return static_cast<int>(upgrade.steps.size()) - 1;
        return PlayerProgress::kMaxIndex; // unknown to this table: kept as it is
    };
    // Runs only once loadSheets has filled the episode table and both callbacks are set.
    mProgress->checkProfile();

    mActiveEmitter.reset(StartedEmitter("active"));
    mActiveButtonEmitter.reset(StartedEmitter("active_btn"));
    updateSpeedButtons();

    // Withdrawn in the destructor, but only while the purchase system still exists.
    purchase::PurchaseSystem::Instance()->addResultReceiver(
        this, base::MemberDelegate1<TDMap, const TPurchaseResult&>(this, &TDMap::onPurchaseResult));
}

// The context menu is closed here, before any member is destroyed.
TDMap::~TDMap()
{
    if (purchase::PurchaseSystem::Exists())
        purchase::PurchaseSystem::Instance()->removeResultReceiver(this);
    if (mContextMenu)
        mContextMenu->close();
    // The members go in the reverse of their declaration (see the header).
}

// Declared right after mProgress, so it runs after every later member is destroyed and before
// mProgress goes; each cache is cleared only if its singleton still exists.
TDMap::SharedCachesRelease::~SharedCachesRelease()
{
    if (TDResources::Exists())
        TDResources::Instance()->clear();
    if (TDTutorial::Exists())
        TDTutorial::Instance()->releaseGraphics();
}

// The world steps on sdt and the interface on dt: at speed 2 and dt 0.016 the world moves 0.032,
// and at speed 0 it stands while menus still animate.
void TDMap::update(float dt)
{
    followReturnToSelect();
    if (!mRunning)
        return;
    const float sdt = dt * mSpeed;
    mLastDt = dt;
    mGameTime += sdt;
    updateInterface(dt, sdt);
    // Off the playing screen the context menu is closed and dropped, and no world step runs.
    if (mScreen != ScreenId::Playing) {
        if (mContextMenu) {
            mContextMenu->close();
            mContextMenu.reset();
        }
        return;
    }
    updateDropsAndDecor(dt, sdt);
    updateTowers(sdt);
    updateUnitsAndShots(sdt);
}

// Runs even when the level is not running; the flag is cleared on any screen, so a request made
// elsewhere is dropped.
void TDMap::followReturnToSelect()
{
    if (!mReturnToSelect)
        return;
    if (mScreen == ScreenId::EpisodeSelect) {
        mHud->popWindow();
        mHud->showEpisodeSelect();
    } else if (mScreen == ScreenId::LevelSelect) {
        mHud->popWindow();
        mHud->showLevelSelect();
    }
    mReturnToSelect = false;
}

void TDMap::updateInterface(float dt, float sdt)
{
    if (mEnemySpot)
        mEnemySpot->advance(dt);
    // A dying unit stops being the selection.
    if (mSelectedMob && mSelectedMob->mState == TDMob::Dying)
        mSelectedMob = nullptr;
    if (mContextMenu)
        mContextMenu->update(dt);
    if (mActiveShown && mActiveEmitter)
        mActiveEmitter->Update(sdt);
    // The button emitter always steps and restarts once it stops, so it loops.
    if (mActiveButtonEmitter) {
        mActiveButtonEmitter->Update(sdt);
        if (mActiveButtonEmitter->GetState() != render::ParticleEmitter::Playing)
            mActiveButtonEmitter->Start();
    }
    mHud->update(dt);
    TDTutorial* tutorial = TDTutorial::Instance();
    if (tutorial->active && tutorial->skipButtonShown)
        tutorial->updateSkipButton(dt);
    // The hit effects of a busy level are most of the frame's particles: gathered
    // with the placed emitters, they step together, spread over the cores.
    AdvanceEffects(mHudEffects, sdt, mParticleSteps);
    // Placed emitters step on unscaled dt, unlike effects; idle ones are deleted.
    mEmitters.eraseIf([this, dt](render::ParticleEmitter* emitter) {
        if (emitter->GetState() == render::ParticleEmitter::Idle)
            return true;
        mParticleSteps.Add(emitter, dt);
        return false;
    });
    mParticleSteps.Run();
    waitForHealthPurchase(dt);
}

void TDMap::updateDropsAndDecor(float dt, float sdt)
{
    for (TDSprite* sprite : mAmbient)
        sprite->update(sdt);

    // Drops advance at 1.5 times the scaled step; dead ones go before the gem check.
    mSpecials.eraseIf([sdt](TDTowerSpecial* drop) {
        drop->update(sdt * 1.5f);
        return !drop->alive;
    });
    for (TDTowerSpecial* drop : mSpecials) {
        // Moving to state 2 keeps the drop from paying its gem twice.
        if (drop->clock > 5.0f && drop->state == 1) {
            drop->setState(2);
            mStats->addGems(1);
        }
    }

    UpdateSprites(mFloatingSprites, sdt);

    mStats->update(dt);

    mParticles.eraseIf([sdt](TDParticle* particle) {
        if (particle->finished())
            return true;
        particle->update(sdt);
        return false;
    });

    AdvanceEffects(mEffects, sdt, mParticleSteps);
    mParticleSteps.Run();
    // What a click bought or the tutorial gave rises and fades on a game standing still
    // too; frozen, those labels would pile up one over the other.
    mFloatingLabels->update(mSpeed > 0.0f ? sdt : dt);
}

void TDMap::updateTowers(float sdt)
{
    // Every tower starts its tick before area effects run and threats are collected; threats are
    // dropped after the pass so the target grid is not used outside it.
    for (TDTower* tower : mTowers)
        tower->startTick();
    for (TDModifier* modifier : mAreaModifiers)
        modifier->update(nullptr, sdt);
    collectTowerThreats();
    for (TDTower* tower : mTowers) {
        mUpgrades->applyToTower(tower);
        tower->update(sdt);
    }
    dropTowerThreats();
}

void TDMap::updateUnitsAndShots(float sdt)
{
    mWaves->applyModifiers(sdt);
    // By index: a unit may be added during the walk (cargo, raised units).
    TDMob::KindRun run;
    for (size_t i = 0; i < mWaves->mobs.size(); ++i)
        mWaves->mobs[i]->tick(*this, sdt, &run);

    mBullets->update(sdt);

    // Inactive area effects are deleted only after units and bullets had this step.
    mAreaModifiers.eraseIf([](const TDModifier* modifier) { return !modifier->mActive; });

    mWaves->tick(sdt);

    // Cleared after the step, so penalties set in one frame do not carry into the next.
    for (TDMob* mob : mWaves->mobs)
        mob->mSpeedPenalty = 0.0f;
}

void TDMap::pause()
{
    // Saved before zeroing; the other order would store 0 for Resume.
    mSpeedBeforeMenu = mSpeed;
    mSpeed = 0.0f;
    updateSpeedButtons();
    setScreen(ScreenId::IngameMenu);
    hideTutorialOverlay();
    mHud->open(new HUDIngameMenu, HUD::kKeepScreen);
}

void TDMap::hideTutorialOverlay()
{
    TDTutorial* tutorial = TDTutorial::Instance();
    tutorial->previousVisible = tutorial->visible;
    tutorial->visible = 0;
    tutorial->hideLayers();
}

void TDMap::restoreTutorialOverlay()
{
    TDTutorial* tutorial = TDTutorial::Instance();
    tutorial->visible = tutorial->previousVisible;
    tutorial->showLayers();
}

void TDMap::onMousePressed(float x, float y)
{
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    mHud->onMouseMove(ix, iy);
    TDTutorial::Instance()->onMouseMove(ix, iy);
    mHud->onMousePressed(ix, iy);
}

void TDMap::addParticle(TDParticle* particle)
{
    // mParticles owns the particle; the slot table only gives towers a handle to it.
    mParticles.push_back(particle);
    mParticleSlots.insert(particle);
}

// Every field points into members of this level and stays valid while it lives; units is null
// until mWaves exists.
EffectWorld TDMap::effectWorld()
{
    EffectWorld world;
    world.prototypes = mPrototypes.get();
    world.units = mWaves ? &mWaves->mobs : nullptr;
    world.floatingSprites = &mFloatingSprites;
    world.areaModifiers = &mAreaModifiers;
    world.effects = &mEffects;
    world.points = &mPoints.items();
    world.towers = &mTowers.items();
    world.hudEffects = &mHudEffects;
    world.upgrades = mUpgrades.get();
    world.labels = mFloatingLabels.get();
    world.stats = mStats.get();
    world.unitGrid = &mTowerTargetGrid;
    world.spawn = [this](TDWaveEnemy* entry, TDPoint* point) { return spawnMob(entry, point); };
    return world;
}

void TDMap::removeFloatingSprite(TDSprite* sprite)
{
    mFloatingSprites.erase(sprite);
}

void TDMap::queueUnitEntry(TDFrameEntry* entry, bool upper, bool shadow)
{
    // Four lists, chosen by height and by shadow or body.
    if (shadow)
        (upper ? mUpperShadows : mGroundShadows).push_back(entry);
    else
        (upper ? mUpperUnits : mGroundUnits).push_back(entry);
}

void TDMap::orderTowers(const std::function<bool(const TDTower*, const TDTower*)>& before)
{
    // Equal towers keep their current order.
    mTowers.stableSort(before);
}

void TDMap::resetView()
{
    mViewScale = 1.0f;
    mViewOffset[0] = mViewOffset[1] = 0.0f;
}
