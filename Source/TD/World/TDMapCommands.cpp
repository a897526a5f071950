// The command handler of the screens: a pointer release becomes the pair (screen id,
// button name) and is acted on here; message boxes send their command back by name.
// The level's own screen (0) is TDMapPointer.cpp.
#include "Source/TD/World/TDMap.h"

#include "Core/App/Application.h"
#include "Core/Base/Log.h"
#include "Core/Base/WideFormat.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Hud/HUDLevelName.h"
#include "Source/TD/Hud/HUDWindow.h"
#include "Source/TD/Purchase/PurchaseSystem.h"
#include "Source/TD/Screens/HUDEpisodeSelectIOS.h"
#include "Source/TD/Screens/OptionsDialog.h"
#include "Source/TD/Screens/TMessageBox.h"
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/World/Payment.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/UnlocksTable.h"
#include "Source/TD/World/UpgradesTable.h"

#include <algorithm>

// Shared with the shop screens: each path that opens the upgrade shop stores where it came from
// ("game", "episodes", "levels" or "mmenu"). On "back_ac", onUpgradeShopCommand rebuilds only the
// last three. With "game" it fires the tutorial event and returns without popping any window.
std::wstring ShopReturnName;

namespace {

// Compared with the number of the player's own profile names. With 4 names "create" still opens
// the name input; with 5 it shows the error box instead.
constexpr int kMaxProfiles = 5;

// Shorthand for a localized lookup by key, used for the texts of the profile error box.
std::wstring Text(const wchar_t* key)
{
    return LocalStrings::Instance()->get(key);
}

// The confirmation box of the in-game menu; on "ok" it sends `command` back to
// TDMap::onMenuCommand. Shown as a modal frame of the frame manager.
void OpenMessageBox(const std::wstring& textKey, const std::wstring& command)
{
    (void)SorvanDialog::ShowModal(new TMessageBox(textKey, command)); // one that cannot be built is logged
}

// The result is dropped. Both callers return false, so the release tail in onScreenCommand still
// runs after the dialog opens.
void OpenOptionsDialog()
{
    (void)SorvanDialog::ShowModal(new OptionsDialog); // one that cannot be built is logged
}

} // namespace

// The release is truncated toward zero to integer screen coordinates for the tutorial and the HUD.
// The tutorial sees every release first, on any screen, and only while it is both active and
// visible.
void TDMap::onCommand(float x, float y)
{
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    TDTutorial* tutorial = TDTutorial::Instance();
    if (tutorial->active && tutorial->visible)
        tutorial->onRelease(ix, iy);

    if (mScreen == ScreenId::Playing) {
        // Undoes the view transform (scale, then offset) to get world coordinates. For example,
        // offset (100, 0), scale 2 and x = 300 give mx = (300 − 100) / 2 = 100.
        const float mx = (x - mViewOffset[0]) / mViewScale;
        const float my = (y - mViewOffset[1]) / mViewScale;
        onLevelCommand(ix, iy, mx, my);
        return;
    }
    // Outside play, the HUD turns the point into a button name, and the current screen's handler
    // acts on it. The name may be empty, which the level select uses to hit-test its level
    // buttons.
    onScreenCommand(mHud->click(ix, iy), ix, iy);
}

// Fills the localized template with two values in order: the stars the episode requires, then the
// stars held, or 0 when there is no progress object. The resulting message is shown with
// EpisodeSelect as its screen.
void TDMap::showEpisodeLocked(int episode)
{
    LocalStrings* strings = LocalStrings::Instance();
    WideFormat text(strings->get(L"episode_locked_message"));
    text % episodeStarsRequired(episode) % (mProgress ? mProgress->getEpisodeStars(-1) : 0);
    text.Finish();
    mHud->showModalMessage(ScreenId::EpisodeSelect, strings->get(L"episode" + std::to_wstring(episode)),
                           text.Output());
}

void TDMap::onScreenCommand(const std::wstring& name, int x, int y)
{
    // A handler that returns true has fully dealt with the release and skips the tail below. A
    // screen with no handler, or a handler that returns false, falls through to the tail.
    const ScreenCommand commands = screenCommands(mScreen);
    if (commands && (this->*commands)(name, x, y))
        return;
    // The release tail: the HUD sees the release, and the pointer leaves every button.
    mHud->onMouseReleased(x, y);
    // (-1, -1) is off every button, so no button keeps its hover or pressed look after the
    // release.
    mHud->onMouseMove(-1, -1);
}

TDMap::ScreenCommand TDMap::screenCommands(ScreenId screen)
{
    // The handler column of the screen rows, in their order.
    static constexpr ScreenCommand kCommands[] = {
#define TD_SCREEN_COMMAND(name, number, handler, world, hud, panels) handler,
        TD_SCREEN_ROWS(TD_SCREEN_COMMAND)
#undef TD_SCREEN_COMMAND
    };
    static_assert(std::size(kCommands) == std::size(kScreenRows));
    // The table is expanded from the same rows as kScreenRows, so ScreenRowIndex selects the
    // matching handler. The static_assert fails the build if the two ever differ in length.
    return kCommands[ScreenRowIndex(screen)];
}

void TDMap::closeDialog()
{
    mHud->popWindow();
    // Resets the HUD fade after popping the top window, for every dialog that closes through here.
    mHud->fadeState = 0;
}

void TDMap::resumeLevel()
{
    // Play always resumes at normal speed 1, whatever the speed was before. The speed buttons are
    // then updated to show it.
    setScreen(ScreenId::Playing);
    mSpeed = 1.0f;
    updateSpeedButtons();
}

bool TDMap::profileUnnamed() const
{
    // An empty profile name counts as no profile yet. It is read through mProgress without a null
    // check.
    return mProgress->profileName.empty();
}

bool TDMap::onResultCommand(const std::wstring& name, int, int)
{
    // Each branch returns false, so the release tail runs after any of them. "done" and "close"
    // open shop tab 1 and mark the return as "game".
    if (name == L"done" || name == L"close") {
        mHud->popWindow();
        mHud->showShop(1);
        ShopReturnName = L"game";
    } else if (name == L"restart") {
        // A level file that can no longer be read is logged, and the level shown stays.
        (void)loadLevel();
        mHud->fadeState = 0;
    } else if (name == L"menu") {
        mHud->popWindow();
        mHud->showLevelSelect();
    }
    return false;
}

bool TDMap::onIngameMenuCommand(const std::wstring& name, int, int)
{
    // The tutorial overlay is restored before the menu window is popped and play resumes.
    if (name == L"resume" || name == L"close") {
        restoreTutorialOverlay();
        closeDialog();
        setScreen(ScreenId::Playing);
        // The game goes on as it went before the menu, paused or at any speed.
        mSpeed = mSpeedBeforeMenu;
        updateSpeedButtons();
        return true;
    }
    // All three names only ask for confirmation first. The box sends the same name to
    // onMenuCommand on "ok". Only "levels" returns false and gets the release tail.
    if (name == L"restart" || name == L"mmenu" || name == L"levels") {
        OpenMessageBox(L"progress_confirm_text", name);
        return name != L"levels";
    }
    if (name == L"options")
        OpenOptionsDialog(); // the menu stays under it: the release tail lets go of its button
    return false;
}

bool TDMap::onEpisodeSelectCommand(const std::wstring& name, int x, int y)
{
    if (name == L"back") {
        mHud->popWindow();
        mHud->showMainMenu();
        return true;
    }
    if (name == L"shop") {
        mHud->popWindow();
        mHud->showShop(0);
        ShopReturnName = L"episodes";
        return true;
    }
    // Any other release hit-tests the episode buttons. An episode opens only if it has at least
    // one level and the stars held reach its requirement: with 30 required and 25 held, it stays
    // shut.
    const int index = mHud->hitTest(x, y);
    if (index != -1 && episodeLevelCount(index) > 0 &&
        episodeStarsRequired(index) <= mProgress->getEpisodeStars(-1)) {
        mEpisode = index;
        mHud->popWindow();
        mHud->showLevelSelect();
    } else if (auto* select = dynamic_cast<HUDEpisodeSelectIOS*>(mHud->topWindow());
               select && select->refused >= 0) {
        // A closed episode says what opens it rather than doing nothing.
        showEpisodeLocked(select->refused);
    }
    return false;
}

bool TDMap::onLevelSelectCommand(const std::wstring& name, int x, int y)
{
    // "back" falls through to return false, so the release tail runs. "upgrade" returns true and
    // skips it.
    if (name == L"back") {
        mHud->popWindow();
        mHud->showEpisodeSelect();
    } else if (name == L"upgrade") {
        mHud->popWindow();
        mHud->showShop(0);
        ShopReturnName = L"levels";
        return true;
    } else if (name.empty()) {
        const int index = mHud->hitTest(x, y);
        // Levels up to and including the first unfinished one can be started. If that index is 3,
        // levels 0 to 3 are playable.
        if (index != -1 && index <= mProgress->getFirstUnfinishedLevel(mEpisode)) {
            mLevel = index;
            // The load takes the level select down; a level that cannot be read
            // leaves it where it is.
            if (!startLevel())
                refuseLevel();
            return true;
        }
    }
    return false;
}

bool TDMap::onMainMenuCommand(const std::wstring& name, int, int)
{
    // Both "play" and "shop" need a named profile first. mReturnName records which button asked,
    // so that cancelling the name input can tell onNewProfileNameCommand where to go back.
    if (name == L"play" || name == L"shop") {
        if (profileUnnamed()) {
            mReturnName = name == L"play" ? L"mmenu" : L"shop";
            setScreen(ScreenId::NewProfileName);
            mHud->showModalInput();
        } else if (name == L"play") {
            mHud->popWindow();
            mHud->showEpisodeSelect();
        } else {
            mHud->popWindow();
            mHud->showShop(0);
            ShopReturnName = L"mmenu";
        }
    } else if (name == L"cloze") {
        // "cloze" is matched exactly as written and stops the application.
        GetApplication()->Stop();
    } else if (name == L"options") {
        OpenOptionsDialog();
    } else if (name == L"profile") {
        mHud->popWindow();
        mHud->showProfiles();
    }
    return false;
}

bool TDMap::onUpgradeShopCommand(const std::wstring& name, int, int)
{
    // The shop's return reads ShopReturnName. Other values leave the shop window in place.
    if (name == L"back_ac") {
        TDTutorial::Instance()->fireEvent(L"shop_state_changed");
        if (ShopReturnName == L"mmenu") {
            mHud->popWindow();
            mHud->showMainMenu();
        } else if (ShopReturnName == L"levels") {
            mHud->popWindow();
            mHud->showLevelSelect();
        } else if (ShopReturnName == L"episodes") {
            mHud->popWindow();
            mHud->showEpisodeSelect();
        }
        return true;
    }
    // Each gem-shop button opens the gem shop under its own tab name.
    if (name == L"gem_shop0" || name == L"gem_shop1") {
        mHud->popWindow();
        mHud->showGemShop(name == L"gem_shop0" ? L"shop0" : L"shop1");
    } else if (name == L"return_ac") {
        TDTutorial::Instance()->fireEvent(L"shop_state_changed");
        mHud->popWindow();
        // The pending action is cleared before it runs, so a second "return_ac" does nothing. 1
        // reloads the level and 2 moves to the next one.
        const int action = mAfterShopAction;
        mAfterShopAction = -1;
        if (action == 1)
            (void)loadLevel(); // an unreadable file is logged; the level shown stays
        else if (action == 2)
            mHud->nextLevel();
    }
    return false;
}

bool TDMap::onUnlockMessageCommand(const std::wstring& name, int, int)
{
    // Closing the unlock message starts the level at speed 1 and shows its name. Which tutorial
    // event fires depends on step 5: any state other than 2 sends "unlock_window_close", and 2
    // sends "buildspot_bought".
    if (name == L"ok") {
        closeDialog();
        setScreen(ScreenId::Playing);
        mSpeed = 1.0f;
        showLevelName();
        TDTutorial::Instance()->fireEvent(mProgress->getTutorialStepState(5) != 2 ? L"unlock_window_close"
                                                                                  : L"buildspot_bought");
    }
    return false;
}

bool TDMap::onProfilesCommand(const std::wstring& name, int, int)
{
    // "create" is checked on its own, so it runs before the back/rename chain below, which cannot
    // match it.
    if (name == L"create") {
        // The built-in default profile has no slot: only the player's own count.
        if (static_cast<int>(mProgress->otherProfileNames.size()) < kMaxProfiles) {
            setScreen(ScreenId::NewProfileName);
            mHud->showModalInput();
        } else {
            mHud->showModalMessage(ScreenId::Profiles, Text(L"profiles_error"), Text(L"profiles_maxcount"));
        }
    }
    if (name == L"back" || name == L"confirm") {
        mHud->popWindow();
        mHud->showMainMenu();
    } else if (name == L"rename" && !profileUnnamed()) {
        setScreen(ScreenId::RenameProfile);
        mHud->showModalInput();
    }
    return false;
}

bool TDMap::onNewProfileNameCommand(const std::wstring& name, int, int)
{
    if (name == L"cancel") {
        mHud->popWindow();
        // A name input opened by the main menu returns there on cancel. One opened from the
        // profile list returns to the list.
        const bool askedByMenu = mReturnName == L"mmenu" || mReturnName == L"shop";
        setScreen(askedByMenu ? ScreenId::MainMenu : ScreenId::Profiles);
    }
    return false;
}

bool TDMap::onModalMessageCommand(const std::wstring& name, int, int)
{
    if (name == L"ok") {
        mHud->popWindow();
        // Goes back to whichever screen mSavedScreen holds.
        setScreen(mSavedScreen);
    }
    return false;
}

bool TDMap::onLevelGemsShortCommand(const std::wstring& name, int, int)
{
    // "ok" goes on to the gem shop under the tab name "game". "cancel" restores the tutorial
    // overlay and resumes play at speed 1.
    if (name == L"ok") {
        closeDialog();
        mHud->showGemShop(L"game");
    } else if (name == L"cancel") {
        closeDialog();
        restoreTutorialOverlay();
        resumeLevel();
    }
    return false;
}

bool TDMap::onShopGemsShortCommand(const std::wstring& name, int, int)
{
    if (name == L"ok") {
        mHud->popWindow();
        // Two windows are popped before the gem shop opens under the name kept in mReturnName.
        // "cancel" pops only one and returns to the upgrade shop screen.
        mHud->popWindow();
        mHud->showGemShop(mReturnName);
    } else if (name == L"cancel") {
        closeDialog();
        setScreen(ScreenId::UpgradeShop);
    }
    return false;
}

bool TDMap::onPayWithGemsCommand(const std::wstring& name, int, int)
{
    // Other names return false and get the release tail. "ok" and "cancel" return true and skip
    // it.
    if (name != L"ok" && name != L"cancel")
        return false;
    // Back before the payment: a tutorial step the upgrade or build fires then shows its
    // own hint, which a later restore would otherwise undo.
    restoreTutorialOverlay();
    if (name == L"ok")
        payWithGems();
    // The pending build and upgrade are cleared on both answers, so no later box can pay for them
    // again.
    mPendingBuildPrototype = nullptr;
    mPendingUpgradeTower = nullptr;
    closeDialog();
    resumeLevel();
    return true;
}

bool TDMap::onBuyHealthCommand(const std::wstring& name, int, int)
{
    // "ok" hands over to buyHealth, which may itself end in defeat. "cancel" ends the level with a
    // defeat at once.
    if (name == L"ok") {
        closeDialog();
        buyHealth();
    } else if (name == L"cancel") {
        closeDialog();
        showDefeat();
    }
    return false;
}

bool TDMap::onResetUpgradesCommand(const std::wstring& name, int, int)
{
    if (name == L"ok") {
        closeDialog();
        setScreen(ScreenId::UpgradeShop);
        // When the reset is free, the refund happens at once and the shop window is refreshed to
        // show the cleared levels. Otherwise the reset goes through the store, and only if the
        // store lists the product. When neither holds, only the screen changes.
        if (gResetUpgradesFree) {
            resetUpgrades();
            if (HUDWindow* top = mHud->topWindow())
                top->refresh();
        } else if (purchase::PurchaseSystem::Instance()->findProduct(L"reset_upgrades")) {
            purchase::PurchaseSystem::Instance()->buy(L"reset_upgrades");
        }
    } else if (name == L"cancel") {
        closeDialog();
        setScreen(ScreenId::UpgradeShop);
    }
    return false;
}

void TDMap::payWithGems()
{
    // A pending upgrade takes precedence: its gold is used when a tower is set. Otherwise the
    // build price applies.
    const float gold = mPendingUpgradeTower ? mPendingUpgradeGold : mPendingBuildGold;
    const int gems = Payment::GemsForGold(gold);
    // The gold comes only with the gems really spent.
    if (gems > mStats->gems()) {
        GE_LOG(L"Paying %d gems for %d gold refused: the player holds %d gems.\n")
            << gems << static_cast<int>(gold) << mStats->gems();
        return;
    }
    mStats->spendGems(gems);
    // The gold added is the full worth of the gems spent, gems × kGoldPerGem, not the requested
    // amount. The pending upgrade or build then follows.
    mStats->addMoney(gems * Payment::kGoldPerGem);
    if (mPendingUpgradeTower)
        mPendingUpgradeTower->upgrade(mPendingUpgradeItem, mPendingUpgradeGold);
    else if (mPendingBuildPrototype)
        buildTower(mPendingBuildPrototype, mPendingBuildSpot);
}

void TDMap::buyHealth()
{
    purchase::PurchaseSystem* purchases = purchase::PurchaseSystem::Instance();
    // The health offer needs a listed product, a store, and no purchase of it already in flight.
    // Otherwise the level is lost at once.
    purchase::Product* product = purchases->findProduct(L"buy_health");
    // Without a store that can answer, waiting would never end: the offer counts as declined.
    if (!product || !purchases->getStore() || product->pending) {
        GE_LOG(L"Health cannot be bought (no store or no product 'buy_health'): the level is lost.\n");
        showDefeat();
        return;
    }
    // The wait screen and its timer are set before buy(), because the store may answer within the
    // call and move to another screen.
    setScreen(ScreenId::HealthPurchaseWait);
    mPurchaseWait = 0.0f;
    purchases->buy(L"buy_health");
    // Still on the wait screen with nothing pending after buy() means the purchase never started.
    // A screen that has changed means the store has already answered.
    if (mScreen == ScreenId::HealthPurchaseWait && !product->pending) {
        GE_LOG(L"The store did not take the health purchase: the level is lost.\n");
        showDefeat();
    }
}

void TDMap::onMenuCommand(const std::wstring& name)
{
    // Any other name is ignored without popping a window.
    if (name != L"restart" && name != L"mmenu" && name != L"levels")
        return;
    mHud->popWindow();
    if (name == L"restart") {
        (void)loadLevel(); // an unreadable file is logged; the level shown stays
        mHud->fadeState = 0;
    } else if (name == L"mmenu") {
        mHud->showMainMenu();
    } else {
        mHud->showLevelSelect();
    }
}

void TDMap::showLevelIntro()
{
    // The unlock table decides the intro. No ids shows the level name and fires the tutorial event
    // directly. A leading -1 shows nothing. Any other ids open the unlock message, whose "ok"
    // shows the name later.
    const std::vector<int> ids = mUnlocks->idsAt(mEpisode, mLevel);
    if (ids.empty()) {
        showLevelName();
        TDTutorial::Instance()->fireEvent(L"unlock_window_close");
    } else if (ids.front() != -1) {
        mHud->showUnlockMessage(ids);
    }
}

void TDMap::showLevelName()
{
    // Without a root board nothing happens. Otherwise the board's previous mModal2 is deleted and
    // replaced by a new level-name window.
    GameWindow* board = RootBoard();
    if (!board)
        return;
    delete board->mModal2;
    board->mModal2 = new HUDLevelName;
}

// Refunds every gem step bought, then marks each upgrade as unbought (-1).
void TDMap::resetUpgrades()
{
    int refund = 0;
    for (const UpgradeDef& upgrade : mUpgrades->mUpgrades) {
        const int level = mProgress->getUpgradeLevel(upgrade.id);
        if (level <= -1)
            continue;
        // The level is clamped to the last defined step. With step costs 5, 10 and 20, level 2
        // refunds 35, and level 7 also refunds 35.
        const int last = std::min(level, static_cast<int>(upgrade.steps.size()) - 1);
        for (int step = 0; step <= last; ++step)
            refund += upgrade.steps[static_cast<size_t>(step)].costGems;
        mProgress->setUpgradeLevel(upgrade.id, -1);
    }
    mStats->addGems(refund);
}

bool TDMap::hasBoughtUpgrades() const
{
    // Level -1 means not bought, so any higher level counts.
    for (const UpgradeDef& upgrade : mUpgrades->mUpgrades)
        if (mProgress->getUpgradeLevel(upgrade.id) > -1)
            return true;
    return false;
}
