#pragma once
// Which screen or dialog is on top of the level object. The numbers are fixed: the
// command handler, the HUD, profiles of old runs and the test harness read them as
// integers.

enum class ScreenId : int {
    None = -1,
    Playing = 0, // the only screen that runs the world simulation
    LevelWon = 1,
    LevelLost = 2,
    LevelStarting = 3,
    IngameMenu = 4,
    EpisodeSelect = 5,
    LevelSelect = 6,
    MainMenu = 7,
    UpgradeShop = 8,
    // No window of this game opens 9, 10, 25 or 121; the level's and the HUD's drawing
    // still list them, 9 and 10 with the world screens, 25 and 121 with the shops and
    // the splash.
    WorldOverlay9 = 9,
    WorldOverlay10 = 10,
    UnlockMessage = 11, // the towers a level adds
    Splash = 12,
    Profiles = 13,
    NewProfileName = 14,
    RenameProfile = 15,
    ModalMessage = 16,
    GemShop = 18,
    LevelGemsShort = 19, // not enough gems during a level: the gem shop is offered
    ShopGemsShort = 20,  // the same offer from the upgrade shop
    PayWithGems = 21,    // gold short, gems enough: crystals become money
    BuyHealth = 22,
    HealthPurchaseWait = 23, // the store has not answered the health purchase yet
    BoostShop = 24,
    ShopDialog = 25,
    ResetUpgrades = 26,
    SecondSplash = 121,
};

constexpr int ToInt(ScreenId screen)
{
    return static_cast<int>(screen);
}
