#pragma once
// Which screen or dialog is on top of the level object, and what each one is. The
// numbers are fixed: the command handler, the HUD, profiles of old runs and the test
// harness read them as integers.
//
// One row per screen: its name and number, the level's member that takes its buttons'
// releases (nullptr: only the release tail; a level being played has its own), whether
// the level's world is drawn behind it, whether the HUD's overlay is drawn over it, and
// whether the side panels frame it. The id, the handler table and the drawing all read
// these rows, so a new screen is one row here.
//
// No window of this game opens 9, 10, 25 or 121; they keep the looks the level's and
// the HUD's drawing give them.
#include <cstddef>
#include <iterator>

// clang-format off
#define TD_SCREEN_ROWS(ROW)                                                                        \
    /*  name                number  handler                             world  HUD    panels */  \
    ROW(None,               -1,     nullptr,                            false, true,  false)     \
    /* the only screen that runs the world simulation */                                         \
    ROW(Playing,             0,     nullptr,                            true,  true,  false)     \
    ROW(LevelWon,            1,     &TDMap::onResultCommand,            true,  true,  false)     \
    ROW(LevelLost,           2,     &TDMap::onResultCommand,            true,  true,  false)     \
    ROW(LevelStarting,       3,     nullptr,                            false, true,  false)     \
    ROW(IngameMenu,          4,     &TDMap::onIngameMenuCommand,        true,  true,  false)     \
    ROW(EpisodeSelect,       5,     &TDMap::onEpisodeSelectCommand,     false, false, true)      \
    ROW(LevelSelect,         6,     &TDMap::onLevelSelectCommand,       false, false, true)      \
    ROW(MainMenu,            7,     &TDMap::onMainMenuCommand,          false, false, false)     \
    ROW(UpgradeShop,         8,     &TDMap::onUpgradeShopCommand,       false, true,  true)      \
    ROW(WorldOverlay9,       9,     nullptr,                            true,  true,  false)     \
    ROW(WorldOverlay10,     10,     nullptr,                            true,  true,  false)     \
    /* the towers a level adds */                                                                \
    ROW(UnlockMessage,      11,     &TDMap::onUnlockMessageCommand,     true,  true,  false)     \
    ROW(Splash,             12,     nullptr,                            false, false, false)     \
    ROW(Profiles,           13,     &TDMap::onProfilesCommand,          false, true,  true)      \
    ROW(NewProfileName,     14,     &TDMap::onNewProfileNameCommand,    false, true,  true)      \
    ROW(RenameProfile,      15,     nullptr,                            false, true,  true)      \
    ROW(ModalMessage,       16,     &TDMap::onModalMessageCommand,      false, true,  true)      \
    ROW(GemShop,            18,     nullptr,                            false, true,  true)      \
    /* not enough gems during a level: the gem shop is offered */                                \
    ROW(LevelGemsShort,     19,     &TDMap::onLevelGemsShortCommand,    true,  true,  false)     \
    /* the same offer from the upgrade shop */                                                   \
    ROW(ShopGemsShort,      20,     &TDMap::onShopGemsShortCommand,     false, true,  true)      \
    /* gold short, gems enough: crystals become money */                                         \
    ROW(PayWithGems,        21,     &TDMap::onPayWithGemsCommand,       true,  true,  false)     \
    ROW(BuyHealth,          22,     &TDMap::onBuyHealthCommand,         true,  true,  false)     \
    /* the store has not answered the health purchase yet */                                     \
    ROW(HealthPurchaseWait, 23,     nullptr,                            true,  true,  false)     \
    ROW(BoostShop,          24,     nullptr,                            false, true,  true)      \
    ROW(ShopDialog,         25,     nullptr,                            false, true,  true)      \
    ROW(ResetUpgrades,      26,     &TDMap::onResetUpgradesCommand,     false, true,  true)      \
    ROW(SecondSplash,      121,     nullptr,                            false, false, false)
// clang-format on

enum class ScreenId : int {
#define TD_SCREEN_ID(name, number, handler, world, hud, panels) name = number,
    TD_SCREEN_ROWS(TD_SCREEN_ID)
#undef TD_SCREEN_ID
};

constexpr int ToInt(ScreenId screen)
{
    return static_cast<int>(screen);
}

// What is drawn with a screen besides its own windows.
struct ScreenRow {
    ScreenId id;
    bool worldBehind;
    bool hudOver;
    bool sidePanels;
};

inline constexpr ScreenRow kScreenRows[] = {
#define TD_SCREEN_ROW(name, number, handler, world, hud, panels) {ScreenId::name, world, hud, panels},
    TD_SCREEN_ROWS(TD_SCREEN_ROW)
#undef TD_SCREEN_ROW
};

// The place of the screen's row; an id no row has (a number from outside) is taken as
// no screen.
constexpr size_t ScreenRowIndex(ScreenId screen)
{
    for (size_t i = 0; i < std::size(kScreenRows); ++i)
        if (kScreenRows[i].id == screen)
            return i;
    return 0;
}

constexpr const ScreenRow& ScreenRowOf(ScreenId screen)
{
    return kScreenRows[ScreenRowIndex(screen)];
}

// Two rows of one number would make one screen take the other's handler and looks.
constexpr bool EachScreenListedOnce()
{
    for (size_t i = 0; i < std::size(kScreenRows); ++i)
        for (size_t j = i + 1; j < std::size(kScreenRows); ++j)
            if (kScreenRows[i].id == kScreenRows[j].id)
                return false;
    return true;
}
static_assert(EachScreenListedOnce(), "two screen rows share a number");
static_assert(kScreenRows[0].id == ScreenId::None, "an unknown id reads the first row: no screen");
