// The HUD's openers: each builds its screen, writes the screen id into the level
// object and queues the window.
#include "Core/Base/Log.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDDocument.h"

#include "Source/TD/Hud/HUDModalMessage.h"
#include "Source/TD/Screens/HUDBoostShop.h"
#include "Source/TD/Screens/HUDBuyGemScreen.h"
#include "Source/TD/Screens/HUDEpisodeSelectIOS.h"
#include "Source/TD/Screens/HUDLevelSelect.h"
#include "Source/TD/Screens/HUDMainMenu.h"
#include "Source/TD/Screens/HUDModalInput.h"
#include "Source/TD/Screens/HUDProfiles.h"
#include "Source/TD/Screens/HUDShopWindow.h"
#include "Source/TD/Screens/HUDUnlockMessage.h"
#include "Source/TD/Screens/TDSplashScreens.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/World/TDMap.h"

namespace {

// Replaces what the root board's modal slot holds.
void PutIntoModalSlot(HUDWindow* dialog)
{
    GameWindow* root = RootBoard();
    if (!root) {
        delete dialog;
        return;
    }
    delete root->mModal;
    root->mModal = dialog;
}

} // namespace

void HUD::showEpisodeSelect()
{
    open(new HUDEpisodeSelectIOS, ScreenId::EpisodeSelect);
}

void HUD::showLevelSelect()
{
    open(new HUDLevelSelect, ScreenId::LevelSelect);
}

void HUD::showShop(int mode)
{
    open(new HUDShopWindow(mode), ScreenId::UpgradeShop);
}

void HUD::showMainMenu()
{
    open(new HUDMainMenu, ScreenId::MainMenu);
    mainMenuAhead.clear();
    // The mark in the log that start-up (or a way back) reached the menu.
    GE_LOG(L"Main menu opened\n");
}

void HUD::showUnlockMessage(const std::vector<int>& ids)
{
    if (TDMap* map = CurrentLevel())
        map->setSpeed(0.0f);
    open(new HUDUnlockMessage(ids), ScreenId::UnlockMessage);
    fadeState = 0;
    fadeTime = 0.0f;
}

HUDWindow* HUD::MakeSplashScreens()
{
    return new TDSplashScreens;
}

void HUD::showSplashScreens(HUDWindow* splash)
{
    open(splash ? splash : MakeSplashScreens(), ScreenId::Splash);
    mainMenuAhead = LoadDocumentPictures(HUDMainMenu::kDocument, L"Main menu");
}

void HUD::showProfiles()
{
    if (TDMap* map = CurrentLevel())
        map->setReturnName(L"");
    open(new HUDProfiles, ScreenId::Profiles);
}

void HUD::showGemShop(const std::wstring& returnName)
{
    // The boost shop reopens the gem shop with its own return name.
    if (&returnName != &GemShopReturnName)
        GemShopReturnName = returnName;
    open(new HUDBuyGemScreen, ScreenId::GemShop);
}

void HUD::showBoostShop()
{
    open(new HUDBoostShop, ScreenId::BoostShop);
}

void HUD::showModalInput()
{
    auto entry = std::make_unique<HUDModalInput>();
    if (!entry->usable()) {
        entry->goOnWithout();
        return;
    }
    open(entry.release(), kKeepScreen);
}

void HUD::showModalMessage(ScreenId restoreId, const std::wstring& caption, const std::wstring& text)
{
    if (TDMap* map = CurrentLevel())
        map->setSavedScreen(restoreId);
    open(new HUDModalMessage(caption, text, restoreId), ScreenId::ModalMessage);
}

void HUD::showModalDialog(ScreenId dialog, const std::wstring& caption, const std::wstring& text)
{
    if (TDMap* map = CurrentLevel())
        map->setSavedScreen(ScreenId::None);
    open(new HUDModalDialog(caption, text), dialog);
}

void HUD::showTutorialCancelDialog()
{
    PutIntoModalSlot(new HUDConfirmTutorialCancelDialog);
}

void HUD::showProfileResetDialog()
{
    PutIntoModalSlot(new HUDConfirmProfileResetDialog);
}

void HUD::nextLevel()
{
    TDMap* map = CurrentLevel();
    if (!map)
        return;
    map->setLevel(map->level() + 1);
    if (map->level() < map->episodeLevelCount(map->episode())) {
        if (!map->startLevel()) {
            showLevelSelect();
            map->refuseLevel();
        }
    } else
        showEpisodeSelect();
}
