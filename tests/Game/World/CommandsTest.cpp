// The command handler in the running game: the screen rows acted on by (screen id,
// button name), the pointer commands of a level being played, the level results and
// the store's answers.
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDLevelResultWindow.h"
#include "Source/TD/Hud/HUDModalMessage.h"
#include "Source/TD/Hud/HUDWindow.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Purchase/Product.h"
#include "Source/TD/Purchase/PurchaseSystem.h"
#include "Source/TD/Purchase/TestStore.h"
#include "Source/TD/Screens/HUDUnlockMessage.h"
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Shell/Profiles.h"
#include "Source/TD/Towers/TDGoldDrop.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Towers/TDTowerDrop.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDFloatingLabels.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/UnlocksTable.h"
#include "Source/TD/World/UpgradesTable.h"
#include "Source/TD/World/WaveHint.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/GameHarness.h"
#include "tests/Support/LevelAccess.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TowerAccess.h"
#include "tests/Support/WalletAccess.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Starts the game and level 1 directly through the level object.
TDMap* StartLevelOne(GameHarness& h)
{
    // A failed start gives null, which each test's ASSERT_NE turns into a clean stop.
    TDMap* map = click::StartLevelDirectly(h);
    if (!map)
        return nullptr;
    // Level 1 opens with its unlock message; its last "ok" starts play.
    if (map->screen() == ScreenId::UnlockMessage)
        map->onScreenCommand(L"ok", 0, 0);
    // Two steps run before the tutorial is turned off and the screen and speed are forced. Every
    // test therefore starts playing at speed 1, whatever the unlock message left behind.
    h.Step(2);
    // The tutorial of level 1 would restrict spots and buttons: off for these tests.
    TDTutorial::Instance()->disable();
    LevelAccess::setScreen(*map, ScreenId::Playing);
    map->setSpeed(1.0f);
    return map;
}

// The generated "td/config.xml" with the switch `feature` turned on or off.
std::string ConfigWith(const std::string& feature, bool on)
{
    // The generated config is read from the build tree. If the file is missing, the text is empty
    // and the EXPECT below reports the feature.
    std::ifstream in(std::string(GE_BINARY_DIR) + "/content/td/config.xml");
    std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The search text ends at the opening quote of is_active. Offset at + name.size() is therefore
    // the first character of the value, and the next quote ends it. So is_active="true" becomes
    // "false" with only the value replaced.
    const std::string name = "<feature name=\"" + feature + "\" is_active=\"";
    const size_t at = config.find(name);
    // An absent feature fails the test but still returns the config unchanged.
    EXPECT_NE(at, std::string::npos) << feature;
    if (at != std::string::npos)
        config.replace(at + name.size(), config.find('"', at + name.size()) - at - name.size(),
                       on ? "true" : "false");
    return config;
}

// A window standing on the HUD's stack, so that "pop" has something to take.
void PushWindow(TDMap& map, GameHarness& h)
{
    // One step follows the push, so the window is on the stack before the command under test runs.
    map.hud()->pushWindow(new HUDWindow);
    h.Step(1);
}

// A profile file as the game writes it: the built-in default profile first, then
// `count` players of the player's own.
std::string Profiles(const std::string& current, int count)
{
    const std::wstring defaultName = file::Profiles::kDefaultName;
    std::string text = "<Profiles currentProfile=\"" + current + "\"><Profile name=\"" +
                       std::string(defaultName.begin(), defaultName.end()) + "\"/>";
    // The players are named P0 up to P(count − 1) and follow the default profile, so the file
    // holds count + 1 profiles.
    for (int i = 0; i < count; ++i)
        text += "<Profile name=\"P" + std::to_string(i) + "\"/>";
    return text + "</Profiles>";
}

void AddDrops(TDMap& map, std::initializer_list<int> states)
{
    // Each state becomes a new TDTowerSpecial handed to the map. The results test passes 1 three
    // times and 2 once.
    for (int state : states) {
        auto* drop = new TDTowerSpecial;
        drop->state = state;
        map.addSpecial(drop);
    }
}

} // namespace

TEST(Commands, ProfilesRowsAndTheCountLimit)
{
    struct Case {
        int profiles;
        int screen, saved;
    } cases[] = {{4, 14, -1}, {5, 16, 13}};
    for (const Case& c : cases) {
        GameSetup setup;
        setup.profiles = Profiles("P0", c.profiles);
        RunGame("Commands.Profiles" + std::to_string(c.profiles), setup, [c](GameHarness& h) {
            ASSERT_EQ(h.Start(), GE_OK);
            h.Step(2);
            TDMap* map = click::Level(h);
            ASSERT_NE(map, nullptr);
            // The level's list excludes the default profile, which the profile file lists first.
            ASSERT_EQ(map->progress()->otherProfileNames.size(), static_cast<size_t>(c.profiles));
            ASSERT_EQ(file::Profiles::Instance()->getProfileNames().size(),
                      static_cast<size_t>(c.profiles) + 1)
                << "the default profile comes first";
            LevelAccess::setScreen(*map, ScreenId::Profiles);
            // The saved screen starts as None, so a saved 13 can only come from the create
            // command.
            map->setSavedScreen(ScreenId::None);
            map->onScreenCommand(L"create", 0, 0);
            EXPECT_EQ(ToInt(map->screen()), c.screen) << c.profiles << " profiles";
            EXPECT_EQ(ToInt(map->savedScreen()), c.saved);
            if (c.screen == 16) {
                h.Step(2);
                map->onScreenCommand(L"ok", 0, 0);
                EXPECT_EQ(map->screen(), ScreenId::Profiles)
                    << "the message's ok restores the profiles screen";
            }
        });
    }
}

TEST(Commands, UnnamedProfileAsksForANameAndCancelReturnsToTheMenu)
{
    RunGame("Commands.UnnamedPlay", {}, [](GameHarness& h) {
        ASSERT_EQ(h.Start(), GE_OK);
        h.Step(2);
        TDMap* map = click::Level(h);
        ASSERT_NE(map, nullptr);
        // With no profile name, both play and shop first ask for a name and remember where to go
        // afterwards.
        map->progress()->profileName.clear();
        struct Case {
            const wchar_t* button;
            const wchar_t* returnName;
        } cases[] = {{L"play", L"mmenu"}, {L"shop", L"shop"}};
        for (const Case& c : cases) {
            LevelAccess::setScreen(*map, ScreenId::MainMenu);
            map->onScreenCommand(c.button, 0, 0);
            EXPECT_EQ(map->screen(), ScreenId::NewProfileName) << c.button;
            EXPECT_EQ(map->returnName(), c.returnName);
            // A window is pushed first, so cancel has something to pop.
            PushWindow(*map, h);
            map->onScreenCommand(L"cancel", 0, 0);
            EXPECT_EQ(map->screen(), ScreenId::MainMenu)
                << "cancel after " << c.button << " returns to the main menu, not 13";
        }
        // An empty return name sends cancel back to the profiles screen instead of the main menu.
        map->setReturnName(L"");
        LevelAccess::setScreen(*map, ScreenId::NewProfileName);
        map->onScreenCommand(L"cancel", 0, 0);
        EXPECT_EQ(map->screen(), ScreenId::Profiles) << "asked by the profiles screen";
    });
}

TEST(Commands, ShopReturnAfterDefeatRestartsAfterVictoryGoesOn)
{
    RunGame("Commands.ReturnAc", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        // Defeat: "return_ac" restarts the level, a second one does nothing more.
        LevelAccess::health(*map) = 3.0f;
        map->showDefeat();
        EXPECT_EQ(map->screen(), ScreenId::LevelLost);
        // After a defeat the shop's return action is 1, a restart. After a victory it is 2, the
        // next level. Once used it is -1.
        EXPECT_EQ(map->afterShopAction(), 1);
        LevelAccess::setScreen(*map, ScreenId::UpgradeShop);
        map->onScreenCommand(L"return_ac", 0, 0);
        EXPECT_EQ(map->screen(), ScreenId::UnlockMessage) << "the level starts again with its unlock message";
        EXPECT_EQ(map->health(), map->maxHealth()) << "the level started again";
        EXPECT_EQ(map->afterShopAction(), -1);
        LevelAccess::setScreen(*map, ScreenId::UpgradeShop);
        // With the action already spent, a second return_ac leaves the health at 3 and the level
        // index at 0.
        LevelAccess::health(*map) = 3.0f;
        map->onScreenCommand(L"return_ac", 0, 0);
        EXPECT_EQ(map->health(), 3.0f);
        EXPECT_EQ(map->level(), 0);

        // Victory: "return_ac" goes on with the next level.
        LevelAccess::setScreen(*map, ScreenId::Playing);
        map->showVictory();
        EXPECT_EQ(map->screen(), ScreenId::LevelWon);
        EXPECT_EQ(map->afterShopAction(), 2);
        LevelAccess::setScreen(*map, ScreenId::UpgradeShop);
        map->onScreenCommand(L"return_ac", 0, 0);
        EXPECT_EQ(map->level(), 1);
        // Level index 1 of episode 0 loads the second file of the first episode.
        EXPECT_EQ(map->levelFile(), L"td/levels_normal/level_01_02.xml");
        EXPECT_EQ(map->afterShopAction(), -1);
    });
}

TEST(Commands, VictoryAndDefeatNameTheLevelTheyEnd)
{
    RunGame("Commands.ResultNamesTheLevel", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        // Indices are shown counted from 1, so episode 0, level 0 reads " 1 - 1".
        const std::wstring name = LocalStrings::Instance()->get(L"episode0") + L" 1 - 1";
        for (bool won : {false, true}) {
            // Health is full for the victory and 0 for the defeat, matching the result shown.
            LevelAccess::health(*map) = won ? map->maxHealth() : 0.0f;
            if (won)
                map->showVictory();
            else
                map->showDefeat();
            h.Step(1);
            HUDWindow* window = map->hud()->topWindow();
            ASSERT_NE(dynamic_cast<HUDLevelResultWindow*>(window), nullptr);
            const std::wstring* line = window->findText(L"levelName");
            ASSERT_NE(line, nullptr) << (won ? "victory" : "defeat");
            EXPECT_EQ(*line, name) << (won ? "victory" : "defeat");
            // The result window is cleared, and a step taken, before the other outcome is shown.
            map->hud()->clearWindows();
            h.Step(1);
        }
    });
}

TEST(Commands, PayingWithGems)
{
    RunGame("Commands.PayWithGems", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        TDPlayerStats& stats = *map->stats();
        // (price, gems held) -> gems taken, gold added. Too few gems: nothing at all.
        struct Case {
            float price;
            int held, taken, gold;
        } cases[] = {{120.0f, 10, 3, 150}, {100.0f, 10, 2, 100}, {120.0f, 2, 0, 0}, {1.0f, 1, 1, 50}};
        for (const Case& c : cases) {
            WalletAccess::gems(stats) = c.held;
            WalletAccess::money(stats) = 0;
            // The pending upgrade is cleared, so ok pays for the pending build at the row's price.
            map->setPendingUpgrade(nullptr, 0, 0.0f);
            map->setPendingBuild(nullptr, nullptr, c.price);
            LevelAccess::setScreen(*map, ScreenId::PayWithGems);
            // Speed is 0 before ok, so the expected 1 shows that ok resumed play.
            map->setSpeed(0.0f);
            PushWindow(*map, h);
            map->onScreenCommand(L"ok", 0, 0);
            EXPECT_EQ(stats.gems(), c.held - c.taken) << "price " << c.price << ", " << c.held << " gems";
            EXPECT_EQ(stats.money(), c.gold) << "price " << c.price << ", " << c.held << " gems";
            EXPECT_EQ(map->screen(), ScreenId::Playing);
            EXPECT_EQ(map->speed(), 1.0f);
        }
    });
}

TEST(Commands, HealthPurchaseNeverSoftLocks)
{
    RunGame("Commands.BuyHealth", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        purchase::PurchaseSystem* purchases = purchase::PurchaseSystem::Instance();
        purchase::Product* product = purchases->findProduct(L"buy_health");
        ASSERT_NE(product, nullptr);
        ASSERT_NE(purchases->getStore(), nullptr);

        // Declined: the level is lost.
        LevelAccess::setScreen(*map, ScreenId::BuyHealth);
        PushWindow(*map, h);
        map->onScreenCommand(L"cancel", 0, 0);
        EXPECT_EQ(map->screen(), ScreenId::LevelLost);

        // Accepted: the game waits on 23 for the store's answer.
        LevelAccess::setScreen(*map, ScreenId::BuyHealth);
        LevelAccess::health(*map) = 0.0f;
        PushWindow(*map, h);
        map->onScreenCommand(L"ok", 0, 0);
        EXPECT_EQ(map->screen(), ScreenId::HealthPurchaseWait);
        EXPECT_TRUE(product->pending);
        // Up to 300 steps for the store's answer. Either outcome counts, but a success must
        // restore full health.
        ASSERT_TRUE(h.StepUntil([&] { return !product->pending; }, 300));
        EXPECT_TRUE(map->screen() == ScreenId::Playing || map->screen() == ScreenId::LevelLost)
            << ToInt(map->screen());
        if (map->screen() == ScreenId::Playing) {
            EXPECT_EQ(map->health(), map->maxHealth());
        }

        // A failure while waiting counts as declined.
        LevelAccess::setScreen(*map, ScreenId::HealthPurchaseWait);
        LevelAccess::health(*map) = 0.0f;
        TPurchaseResult failed;
        failed.product = product;
        failed.code = TPurchaseResult::PurchaseFail;
        // A failed result that arrives while waiting ends the level with health still 0.
        map->onPurchaseResult(failed);
        EXPECT_EQ(map->screen(), ScreenId::LevelLost);
        EXPECT_EQ(map->health(), 0.0f);

        // A store that never answers: the wait ends in a defeat too (steps of a second).
        LevelAccess::setScreen(*map, ScreenId::BuyHealth);
        PushWindow(*map, h);
        map->onScreenCommand(L"ok", 0, 0);
        ASSERT_EQ(map->screen(), ScreenId::HealthPurchaseWait);
        auto* store = dynamic_cast<purchase::TestStore*>(purchases->getStore());
        ASSERT_NE(store, nullptr);
        // With the test store's queue emptied, the request never completes. The wait holds through
        // 29 one-second steps and has ended within 2 more.
        store->queue.clear(); // the request is lost
        h.Step(29, 1.0f);
        EXPECT_EQ(map->screen(), ScreenId::HealthPurchaseWait);
        h.Step(2, 1.0f);
        EXPECT_EQ(map->screen(), ScreenId::LevelLost);
        // The product's pending flag is cleared, so the next part starts as if no request were
        // open.
        product->pending = false;

        // No such product in the store: "ok" loses at once instead of waiting.
        product->name = L"renamed";
        LevelAccess::setScreen(*map, ScreenId::BuyHealth);
        PushWindow(*map, h);
        map->onScreenCommand(L"ok", 0, 0);
        EXPECT_EQ(map->screen(), ScreenId::LevelLost);
        // The real name is restored, so the product can be found again by later tests in the same
        // run.
        product->name = L"buy_health";
    });
}

TEST(Commands, TheLastLifeLostOffersHealthInAWindow)
{
    // With purchases and the low-life offer on, the last life lost pauses the level
    // behind the buy-health window; "ok" buys, "cancel" loses the level.
    GameSetup setup;
    // Only the low-life switch is changed. The assertion checks that purchases are already on in
    // the shipped config, as the offer needs both.
    setup.contentFiles["td/config.xml"] = ConfigWith("low_life_dialog", true);
    ASSERT_NE(setup.contentFiles["td/config.xml"].find("\"in_app_purchases\" is_active=\"true\""),
              std::string::npos);
    RunGame("Commands.TheLastLifeLostOffersHealthInAWindow", setup, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        const purchase::Product* product = purchase::PurchaseSystem::Instance()->findProduct(L"buy_health");
        ASSERT_NE(product, nullptr);
        const std::wstring title = LocalStrings::Instance()->get(L"buyHealthDialogTitle");
        // The units walk in and reach the goal; one life is all the level has left.
        const auto loseTheLastLife = [&] {
            // One life and double speed: the first unit to reach the goal takes the last life.
            LevelAccess::health(*map) = 1.0f;
            map->setSpeed(2.0f);
            // Long frames: the walk to the goal takes a hundred or so of them.
            for (int frame = 0; frame < 400 && map->screen() != ScreenId::BuyHealth; ++frame)
                h.Step(1, 0.25f);
            ASSERT_EQ(map->screen(), ScreenId::BuyHealth) << "no unit reached the goal";
            // Half a second lets the offer window appear before it is inspected.
            h.StepSeconds(0.5f);
            EXPECT_EQ(map->health(), 0.0f);
            EXPECT_EQ(map->speed(), 0.0f) << "the level waits for the answer";
            auto* offer = dynamic_cast<HUDModalMessage*>(click::TopWindow(h));
            ASSERT_NE(offer, nullptr) << "the offer is a window the player can answer";
            ASSERT_NE(offer->findText(L"caption"), nullptr);
            EXPECT_EQ(*offer->findText(L"caption"), title);
            const std::wstring* text = offer->findText(L"message");
            ASSERT_NE(text, nullptr);
            EXPECT_NE(text->find(product->price), std::wstring::npos) << "the price is in the offer";
        };

        loseTheLastLife();
        h.Screenshot("buy-health-offer");
        ASSERT_TRUE(click::Button(h, L"ok"));
        EXPECT_EQ(map->screen(), ScreenId::HealthPurchaseWait);
        // At most 300 steps for the store to answer the purchase made by the ok click.
        ASSERT_TRUE(h.StepUntil([&] { return map->screen() != ScreenId::HealthPurchaseWait; }, 60 * 5))
            << "the store never answered";
        EXPECT_EQ(map->screen(), ScreenId::Playing);
        EXPECT_EQ(map->health(), map->maxHealth());
        EXPECT_EQ(click::TopWindow(h), nullptr);
        h.Step(2);
        h.Screenshot("health-bought");

        // The same loss again, now declined, so the level must end lost.
        loseTheLastLife();
        ASSERT_TRUE(click::Button(h, L"cancel"));
        h.Step(2);
        EXPECT_EQ(map->screen(), ScreenId::LevelLost) << "declined: the level is lost";
        h.StepSeconds(0.5f);
        h.Screenshot("declined");
    });
}

// The switches of play answer as the configuration was last read, not as it was when
// first asked: a reread turns the gem drops and the buy-health offer on and off.
TEST(Commands, PlaySwitchesFollowTheConfigurationAsLastRead)
{
    RunGame("Commands.PlaySwitchesFollowTheConfiguration", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        // Up to 1800 steps until the first wave has a unit. Its kind is reused for the units made
        // here.
        ASSERT_TRUE(h.StepUntil([&] { return !map->waves()->mobs.empty(); }, 60 * 30));
        const int kind = map->waves()->mobs.front()->mPrototypeId;
        const auto unit = [&] {
            auto* mob = new TDMob;
            mob->mPrototypeId = kind;
            // The new unit is handed to the waves, which own and process it like a spawned one.
            map->waves()->adopt(mob);
            return mob;
        };

        // A drop chance of 1 makes the number of specials depend only on the switch.
        map->setDropChanceOverride(1.0f); // every killed unit drops a gem while drops are on
        for (const bool on : {true, false, true}) {
            // The config is reparsed mid-level, and the next kill must follow it, in both
            // directions.
            FeatureConfig::instance()->parse(ConfigWith("premium_points_on_mob_dead", on));
            const size_t drops = map->specials().size();
            // mActive 0 marks the unit as killed, and a waves tick of zero length processes the
            // kill.
            unit()->mActive = 0; // killed
            map->waves()->tick(0.0f);
            EXPECT_EQ(map->specials().size(), drops + (on ? 1u : 0u)) << "gem drops " << on;
        }
        for (const bool on : {true, false}) {
            FeatureConfig::instance()->parse(ConfigWith("low_life_dialog", on));
            map->hud()->clearWindows();
            LevelAccess::setScreen(*map, ScreenId::Playing);
            // A health of 0.01 makes this one unit reaching the goal the last life.
            LevelAccess::health(*map) = 0.01f;
            map->onMobReachedGoal(unit());
            EXPECT_EQ(map->screen(), on ? ScreenId::BuyHealth : ScreenId::LevelLost) << "low life " << on;
        }
    });
}

TEST(Commands, PurchaseResults)
{
    RunGame("Commands.PurchaseResults", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        purchase::PurchaseSystem* purchases = purchase::PurchaseSystem::Instance();
        TDPlayerStats& stats = *map->stats();
        struct Case {
            const wchar_t* product;
            int code;
            int gems;
        } cases[] = {
            {L"buy_100_cr", 0, 100},   {L"buy_300_cr", 2, 300},   {L"buy_500_cr", 0, 600},
            {L"buy_1000_cr", 0, 2000}, {L"buy_2500_cr", 2, 4500}, {L"buy_1000_cr", 1, 0},
            {L"buy_1000_cr", 3, 0},    {L"extra_energy", 0, 0},
        };
        for (const Case& c : cases) {
            purchase::Product* product = purchases->findProduct(c.product);
            ASSERT_NE(product, nullptr) << c.product;
            // Each row starts from 10 gems, none gained, and the progress record agreeing.
            WalletAccess::gems(stats) = 10;
            stats.mGemsGained = 0;
            map->progress()->setGems(10);
            TPurchaseResult result;
            result.product = product;
            result.code = c.code;
            map->onPurchaseResult(result);
            EXPECT_EQ(stats.gems(), 10 + c.gems) << c.product << " code " << c.code;
            EXPECT_EQ(stats.mGemsGained, c.gems) << c.product << " code " << c.code;
            // The progress record must follow the stats after every result.
            EXPECT_EQ(map->progress()->getGems(), stats.gems()) << c.product;
        }

        // A failed health purchase outside the waiting screen changes nothing.
        TPurchaseResult health;
        health.product = purchases->findProduct(L"buy_health");
        health.code = TPurchaseResult::PurchaseFail;
        LevelAccess::health(*map) = 5.0f;
        LevelAccess::setScreen(*map, ScreenId::Playing);
        map->onPurchaseResult(health);
        EXPECT_EQ(map->health(), 5.0f);
        EXPECT_EQ(map->screen(), ScreenId::Playing);
        health.code = TPurchaseResult::PurchaseSuccess;
        LevelAccess::setScreen(*map, ScreenId::HealthPurchaseWait);
        map->onPurchaseResult(health);
        EXPECT_EQ(map->health(), map->maxHealth());
        EXPECT_EQ(map->screen(), ScreenId::Playing);
        // A restored health purchase offers the health again.
        health.code = TPurchaseResult::RestoreSuccess;
        map->onPurchaseResult(health);
        EXPECT_EQ(map->screen(), ScreenId::BuyHealth);

        // A bought reset refunds the gem prices of the bought steps.
        ASSERT_FALSE(map->upgrades()->mUpgrades.empty());
        const UpgradeDef& upgrade = map->upgrades()->mUpgrades.front();
        ASSERT_GE(upgrade.steps.size(), 1u);
        // Level 0 means the first step is bought, so the reset refunds exactly that step's gem
        // price.
        map->progress()->setUpgradeLevel(upgrade.id, 0);
        EXPECT_TRUE(map->hasBoughtUpgrades());
        WalletAccess::gems(stats) = 0;
        TPurchaseResult reset;
        reset.product = purchases->findProduct(L"reset_upgrades");
        reset.code = TPurchaseResult::PurchaseSuccess;
        map->onPurchaseResult(reset);
        EXPECT_EQ(stats.gems(), upgrade.steps[0].costGems);
        EXPECT_FALSE(map->hasBoughtUpgrades());
    });
}

TEST(Commands, ResetUpgradesRefundsTheBoughtSteps)
{
    RunGame("Commands.ResetUpgrades", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        std::vector<UpgradeDef>& upgrades = LevelAccess::upgrades(*map).mUpgrades;
        ASSERT_GE(upgrades.size(), 2u);
        UpgradeDef& bought = upgrades[0];
        ASSERT_GE(bought.steps.size(), 3u)
            << "the first upgrade of the shipped table has three steps or more";
        // All upgrades are first set to -1, none bought, so only the three steps bought below are
        // refunded.
        for (UpgradeDef& u : upgrades)
            map->progress()->setUpgradeLevel(u.id, -1);
        map->progress()->setUpgradeLevel(bought.id, 2);
        WalletAccess::gems(*map->stats()) = 0;
        LevelAccess::setScreen(*map, ScreenId::ResetUpgrades);
        PushWindow(*map, h);
        map->onScreenCommand(L"ok", 0, 0); // "reset_upgrades" is free in the shipped config
        EXPECT_EQ(map->screen(), ScreenId::UpgradeShop);
        EXPECT_EQ(map->stats()->gems(),
                  bought.steps[0].costGems + bought.steps[1].costGems + bought.steps[2].costGems);
        EXPECT_EQ(map->progress()->getUpgradeLevel(bought.id), -1);
        EXPECT_EQ(map->progress()->getUpgradeLevel(upgrades[1].id), -1);
        EXPECT_FALSE(map->hasBoughtUpgrades());
        // A level beyond the last step refunds every step, no more.
        WalletAccess::gems(*map->stats()) = 0;
        // Level 99 is far past the last step. The refund is capped at the sum of all step prices.
        map->progress()->setUpgradeLevel(bought.id, 99);
        map->resetUpgrades();
        int all = 0;
        for (const UpgradeStep& step : bought.steps)
            all += step.costGems;
        EXPECT_EQ(map->stats()->gems(), all);
    });
}

TEST(Commands, ScreenRowsWithoutAScreenToOpen)
{
    RunGame("Commands.SimpleRows", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        // (screen, name) -> screen after; the window on the stack is taken where the row pops.
        struct Case {
            int screen;
            const wchar_t* name;
            int after;
            float speed;
            bool popped;
        } cases[] = {
            {4, L"resume", 0, 2.0f, true},  {4, L"close", 0, 2.0f, true},      {19, L"cancel", 0, 1.0f, true},
            {21, L"cancel", 0, 1.0f, true}, {20, L"cancel", 8, 0.0f, true},    {26, L"cancel", 8, 0.0f, true},
            {11, L"ok", 0, 1.0f, true},     {16, L"nothing", 16, 0.0f, false}, {12, L"ok", 12, 0.0f, false},
            {18, L"back", 18, 0.0f, false}, {24, L"x", 24, 0.0f, false},       {23, L"ok", 23, 0.0f, false},
            {15, L"ok", 15, 0.0f, false},
        };
        for (const Case& c : cases) {
            map->hud()->clearWindows();
            h.Step(1);
            PushWindow(*map, h);
            LevelAccess::setScreen(*map, static_cast<ScreenId>(c.screen));
            map->setSpeed(0.0f);
            // Speed is 0 with 2 stored, so each row's expected speed shows whether it resumed,
            // restored the stored value, or left play paused.
            map->setSpeedBeforeMenu(2.0f); // the in-game menu's resume gives it back
            map->onScreenCommand(c.name, 0, 0);
            if (c.screen == 23) // the waiting screen is left by the store, not by a click
                LevelAccess::setScreen(*map, ScreenId::HealthPurchaseWait);
            EXPECT_EQ(ToInt(map->screen()), c.after)
                << c.screen << " " << std::string(c.name, c.name + wcslen(c.name));
            EXPECT_EQ(map->speed(), c.speed) << c.screen;
            EXPECT_EQ(map->hud()->windows.empty(), c.popped) << c.screen;
            // Wherever a window was popped, the HUD must not be left mid-fade.
            EXPECT_EQ(map->hud()->fadeState == 0 || !c.popped, true);
        }

        // A return request is served by the next update: the flag goes and the top
        // window makes way for the selection.
        map->hud()->clearWindows();
        h.Step(1);
        auto* selection = new HUDWindow;
        map->hud()->pushWindow(selection);
        h.Step(1);
        ASSERT_EQ(map->hud()->topWindow(), selection);
        LevelAccess::setScreen(*map, ScreenId::LevelSelect);
        // The request only sets a flag. The step after it must clear the flag and remove the
        // selection window from the stack.
        map->requestReturnToSelect();
        h.Step(1);
        EXPECT_FALSE(map->returnToSelectRequested());
        EXPECT_EQ(std::count(map->hud()->windows.begin(), map->hud()->windows.end(), selection), 0);
    });
}

TEST(Commands, EachScreenHasItsOwnHandlerFromTheTable)
{
    // Screens with no row take only the release tail; ids outside the table too.
    for (const int id : {-5, -1, 0, 3, 9, 10, 12, 15, 18, 23, 24, 25, 27, 121})
        EXPECT_EQ(TDMap::screenCommands(static_cast<ScreenId>(id)), nullptr) << id;
    // An id no row has is drawn as no screen is: the HUD over it, neither the world nor
    // the side panels.
    for (const int id : {-5, 17, 27, 120}) {
        // Unknown ids get a fallback row with id None, the HUD drawn, and no world or side panels.
        const ScreenRow& row = ScreenRowOf(static_cast<ScreenId>(id));
        EXPECT_EQ(row.id, ScreenId::None) << id;
        EXPECT_TRUE(row.hudOver && !row.worldBehind && !row.sidePanels) << id;
    }

    RunGame("Commands.HandlerTable", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        // (screen, name) -> whether the handler ends the release itself (no tail), the
        // screen after it and whether the window on top was taken.
        struct Case {
            ScreenId screen;
            const wchar_t* name;
            bool ends;
            ScreenId after;
            bool popped;
        } cases[] = {
            {ScreenId::LevelLost, L"menu", false, ScreenId::LevelSelect, true},
            {ScreenId::IngameMenu, L"resume", true, ScreenId::Playing, true},
            {ScreenId::EpisodeSelect, L"back", true, ScreenId::MainMenu, true},
            {ScreenId::LevelSelect, L"back", false, ScreenId::EpisodeSelect, true},
            {ScreenId::MainMenu, L"profile", false, ScreenId::Profiles, true},
            {ScreenId::UpgradeShop, L"gem_shop1", false, ScreenId::GemShop, true},
            // The shop opened from a level result has nowhere to go back to.
            {ScreenId::UpgradeShop, L"back_ac", true, ScreenId::UpgradeShop, false},
            {ScreenId::UnlockMessage, L"ok", false, ScreenId::Playing, true},
            {ScreenId::Profiles, L"back", false, ScreenId::MainMenu, true},
            {ScreenId::NewProfileName, L"cancel", false, ScreenId::Profiles, true},
            {ScreenId::ModalMessage, L"ok", false, ScreenId::Profiles, true},
            {ScreenId::LevelGemsShort, L"cancel", false, ScreenId::Playing, true},
            {ScreenId::ShopGemsShort, L"cancel", false, ScreenId::UpgradeShop, true},
            {ScreenId::PayWithGems, L"cancel", true, ScreenId::Playing, true},
            {ScreenId::ResetUpgrades, L"cancel", false, ScreenId::UpgradeShop, true},
            // A name a screen does not know changes nothing and goes on to the tail.
            {ScreenId::MainMenu, L"no_such_button", false, ScreenId::MainMenu, false},
            {ScreenId::PayWithGems, L"no_such_button", false, ScreenId::PayWithGems, false},
            {ScreenId::IngameMenu, L"", false, ScreenId::IngameMenu, false},
        };
        for (const Case& c : cases) {
            const std::string label =
                std::to_string(ToInt(c.screen)) + " " + std::string(c.name, c.name + wcslen(c.name));
            // The frames between cases run on no screen: the last case's screen may act
            // on its own (a health purchase waiting loses the level).
            LevelAccess::setScreen(*map, ScreenId::None);
            map->hud()->clearWindows();
            h.Step(1);
            PushWindow(*map, h);
            LevelAccess::setScreen(*map, c.screen);
            // The saved screen is Profiles and the return name is empty, so the modal message's ok
            // and the new-name cancel both land on the profiles screen.
            map->setSavedScreen(ScreenId::Profiles);
            map->setReturnName(L"");
            ShopReturnName = L"game";
            const TDMap::ScreenCommand commands = TDMap::screenCommands(c.screen);
            ASSERT_NE(commands, nullptr) << label;
            // The handler is called through its member pointer, without the release tail. true
            // means the handler ends the release itself.
            EXPECT_EQ((map->*commands)(c.name, 0, 0), c.ends) << label;
            EXPECT_EQ(map->screen(), c.after) << label;
            EXPECT_EQ(map->hud()->windows.empty(), c.popped) << label;
        }

        // A screen without a row: the release changes neither the screen nor the stack.
        for (const ScreenId screen :
             {ScreenId::Splash, ScreenId::HealthPurchaseWait, ScreenId::SecondSplash}) {
            LevelAccess::setScreen(*map, ScreenId::None);
            map->hud()->clearWindows();
            h.Step(1);
            PushWindow(*map, h);
            // These screens have no row, so ok must leave both the screen and the one window on
            // the stack untouched.
            LevelAccess::setScreen(*map, screen);
            map->onScreenCommand(L"ok", 0, 0);
            EXPECT_EQ(map->screen(), screen) << ToInt(screen);
            EXPECT_EQ(map->hud()->windows.size(), 1u) << ToInt(screen);
        }
        // The screen is left as None, so the frames that follow do nothing on their own.
        LevelAccess::setScreen(*map, ScreenId::None);
        map->hud()->clearWindows();
        h.Step(1);
    });
}

namespace {

// A release at a map point of the level being played (view at scale 1, no offset).
void Release(TDMap& map, float x, float y)
{
    // The same point is passed as screen and map coordinates, the screen pair truncated to
    // integers.
    map.onLevelCommand(static_cast<int>(x), static_cast<int>(y), x, y);
}

TDFrameEntry* Spot(TDMap& map, size_t index)
{
    // Null when the level has no art or fewer spots than the index.
    return map.levelArt() && index < map.levelArt()->mSpotSprites.size() ? map.levelArt()->mSpotSprites[index]
                                                                         : nullptr;
}

// Lets a closing menu finish and go.
void SettleMenu(TDMap& map, GameHarness& h)
{
    h.Step(30);
    // A menu that has finished closing is dropped here by the test, so contextMenu() then reads
    // null.
    if (map.contextMenu() && !map.contextMenu()->alive) {
        map.setContextMenu(nullptr);
    }
}

} // namespace

TEST(Pointer, CallingAWaveEarlyPaysAndLabels)
{
    RunGame("Pointer.WaveCall", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        // (block level, seconds before the wave) -> bonus paid (-1: the call is refused)
        struct Case {
            int block;
            float early;
            int bonus;
        } cases[] = {{0, 10.4f, 20}, {3, 3.0f, 6}, {1, 10.0f, -1}, {2, 10.0f, -1}, {0, 0.2f, 0}};
        for (const Case& c : cases) {
            map->hud()->uiBlock = c.block;
            map->waveHint()->clear();
            TDFrameEntry* hint = map->waveHint()->add();
            ASSERT_NE(hint, nullptr);
            ASSERT_GT(hint->mWidth, 0.0f) << "the hint has its image from td/ui";
            map->waves()->clock = 100.0f;
            map->waveHint()->dueTime = 100.0f + c.early;
            // After the call, the clock stands at the due time minus the 5 s lead: 100 + 10.4 − 5
            // = 105.4.
            map->waveHint()->leadTime = 5.0f;
            WalletAccess::money(*map->stats()) = 50;
            const size_t labels = map->floatingLabels()->mLabels.size();
            Release(*map, hint->centerX(), hint->centerY());
            if (c.bonus < 0) {
                EXPECT_EQ(map->stats()->money(), 50) << "block " << c.block;
                EXPECT_EQ(map->waveHint()->entries.size(), 1u);
                continue;
            }
            EXPECT_EQ(map->stats()->money(), 50 + c.bonus) << c.early << " s early";
            EXPECT_EQ(map->waves()->clock, 100.0f + c.early - 5.0f);
            for (TDWaveProto* wave : map->waves()->protos)
                EXPECT_EQ(wave->clock, map->waves()->clock);
            ASSERT_EQ(map->floatingLabels()->mLabels.size(), labels + 1);
            EXPECT_EQ(map->floatingLabels()->mLabels.back()->text, L"+ " + std::to_wstring(c.bonus));
            EXPECT_EQ(map->floatingLabels()->mLabels.back()->kind, TDFloatingLabels::kMoneyKind);
            EXPECT_TRUE(map->waveHint()->entries.empty()) << "the hint disappears";
        }
        map->hud()->uiBlock = 0;
    });
}

TEST(Pointer, SpotMenusOpenCloseObeyTheAllowedSpotAndBuyOnlyWhatIsPaid)
{
    RunGame("Pointer.SpotMenus", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        TDFrameEntry* first = Spot(*map, 0);
        TDFrameEntry* second = Spot(*map, 1);
        ASSERT_TRUE(first && second);
        ASSERT_EQ(first->mName, L"#0");

        // The same spot twice: opens, then closes.
        Release(*map, first->centerX(), first->centerY());
        ASSERT_NE(map->contextMenu(), nullptr);
        EXPECT_EQ(map->contextMenu()->spot, first->mSpot);
        h.Step(20);
        h.Screenshot("spot-menu-open");
        Release(*map, first->centerX(), first->centerY());
        ASSERT_NE(map->contextMenu(), nullptr);
        EXPECT_EQ(map->contextMenu()->state, TDContextMenu::Closing);
        SettleMenu(*map, h);
        EXPECT_EQ(map->contextMenu(), nullptr);

        // A second spot while a menu is open only closes the first.
        Release(*map, first->centerX(), first->centerY());
        h.Step(20);
        TDContextMenu* menu = map->contextMenu();
        // The second spot's release only closes the open menu. The pointer stays the same, now in
        // the Closing state.
        Release(*map, second->centerX(), second->centerY());
        EXPECT_EQ(map->contextMenu(), menu);
        EXPECT_EQ(map->contextMenu()->state, TDContextMenu::Closing);
        SettleMenu(*map, h);

        // Restrictions: (allowed spot, blocked index, spot clicked) -> opens
        struct Case {
            int allowed, blocked;
            size_t spot;
            bool opens;
        } cases[] = {
            {3, -1, 0, false}, {3, -1, 3, true}, {-1, 1, 1, false}, {-1, 1, 2, true}, {-1, -1, 1, true}};
        for (const Case& c : cases) {
            TDFrameEntry* spot = Spot(*map, c.spot);
            ASSERT_NE(spot, nullptr);
            map->setAllowedSpot(c.allowed);
            // Blocks are set for indices 0 to 99, so only the row's index is blocked and earlier
            // rows leave nothing behind.
            for (int index = 0; index < 100; ++index)
                map->setSpotBlocked(index, index == c.blocked);
            Release(*map, spot->centerX(), spot->centerY());
            EXPECT_EQ(map->contextMenu() != nullptr, c.opens)
                << "allowed " << c.allowed << " spot " << c.spot;
            if (map->contextMenu())
                map->closeContextMenu();
        }
        map->setAllowedSpot(-1);
        for (int index = 0; index < 100; ++index)
            map->setSpotBlocked(index, false);

        // A locked spot the gold does not cover: its menu closes, nothing is bought, and
        // nothing is said over the level.
        TDSpot* locked = first->mSpot;
        ASSERT_NE(locked, nullptr);
        locked->mOwned = false;
        locked->mCostGold = 50;
        locked->mCostReal = 0;
        locked->mFree = 0;
        // 49 gold against a cost of 50: one short, with no real-money price and no free use.
        WalletAccess::money(*map->stats()) = 49;
        Release(*map, first->centerX(), first->centerY());
        ASSERT_NE(map->contextMenu(), nullptr);
        ASSERT_EQ(map->contextMenu()->type, TDContextMenu::SpotMenu);
        h.Step(20);
        float itemX = 0.0f, itemY = 0.0f;
        // The first item's centre is found at scale 1 and released on, as a player's tap would be.
        map->contextMenu()->itemCenter(*map->contextMenu()->items[0], 1.0f, &itemX, &itemY);
        const size_t labels = map->floatingLabels()->mLabels.size();
        Release(*map, itemX, itemY);
        ASSERT_NE(map->contextMenu(), nullptr);
        EXPECT_EQ(map->contextMenu()->state, TDContextMenu::Closing);
        EXPECT_FALSE(locked->mOwned);
        EXPECT_EQ(map->stats()->money(), 49);
        EXPECT_EQ(map->screen(), ScreenId::Playing);
        EXPECT_EQ(map->floatingLabels()->mLabels.size(), labels);
        SettleMenu(*map, h);

        // Nothing there: the release goes on to the HUD, no menu.
        Release(*map, 1000.0f, 20.0f);
        EXPECT_EQ(map->contextMenu(), nullptr);
    });
}

TEST(Pointer, ATowerAnswersAroundItsFootAndWhereItsGoldLies)
{
    RunGame("Pointer.TowerAt", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        TDFrameEntry* spot = Spot(*map, 0);
        ASSERT_NE(spot, nullptr);
        TDTower* tower = map->buildTower(map->prototypes()->find(20000), spot);
        ASSERT_NE(tower, nullptr);
        struct Gold : TDGoldSpecial {
        } gold;
        // The gold sits 90 to the right of the tower's foot. The release at (110, 20) is therefore
        // 20 and 20 from it, and (120, 25) is 30 and 25.
        gold.position = {tower->x() + 90.0f, tower->y()};
        TowerAccess::drops(*tower).push_back(&gold);
        // (offset from the tower's foot, the gold's state) -> the tower answers
        struct Case {
            float dx, dy;
            int goldState;
            bool hit;
        } cases[] = {
            {0.0f, -45.0f, TDGoldSpecial::Flying, true}, // the upper body, above the spot's box
            {35.0f, 30.0f, TDGoldSpecial::Flying, true}, // 46 out
            {0.0f, -51.0f, TDGoldSpecial::Flying, false},
            {40.0f, 30.0f, TDGoldSpecial::Flying, false}, // 50 out: not closer than 50
            {110.0f, 20.0f, TDGoldSpecial::Lying, true},  // 800 from the lying gold, squared
            {110.0f, 20.0f, TDGoldSpecial::Flying, false},
            {120.0f, 25.0f, TDGoldSpecial::Lying, false}, // 1525, squared
        };
        for (const Case& c : cases) {
            gold.state = c.goldState;
            const int x = static_cast<int>(tower->x() + c.dx);
            const int y = static_cast<int>(tower->y() + c.dy);
            EXPECT_EQ(map->towerAt(x, y) == tower, c.hit) << c.dx << ", " << c.dy;
        }
        TowerAccess::drops(*tower).clear();

        // A click on the upper body opens the tower's menu.
        Release(*map, tower->x(), tower->y() - 45.0f);
        ASSERT_NE(map->contextMenu(), nullptr);
        EXPECT_EQ(map->contextMenu()->tower, tower);
    });
}

TEST(Pointer, HudButtonsAndTheirBlockLevels)
{
    RunGame("Pointer.HudButtons", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        // (button, block level, speed before) -> speed after, screen after
        struct Case {
            const wchar_t* name;
            int block;
            float before, after;
            int screen;
        } cases[] = {
            {L"pause_btn", 2, 1.0f, 0.0f, 0},   {L"play_btn", 1, 0.0f, 1.0f, 0},
            {L"play_btn", 2, 0.0f, 0.0f, 0},    {L"speed_btn", 0, 1.0f, 2.0f, 0},
            {L"speed_btn", 1, 1.0f, 1.0f, 0},   {L"play_btn_ac", 0, 2.0f, 2.0f, 0},
            {L"options_btn", 0, 1.0f, 0.0f, 4},
        };
        for (const Case& c : cases) {
            LevelAccess::setScreen(*map, ScreenId::Playing);
            map->hud()->uiBlock = c.block;
            map->setSpeed(c.before);
            // Each of these names is taken by the map, whatever the block level.
            EXPECT_TRUE(map->onHudButton(c.name));
            EXPECT_EQ(map->speed(), c.after)
                << std::string(c.name, c.name + wcslen(c.name)) << " block " << c.block;
            EXPECT_EQ(ToInt(map->screen()), c.screen);
        }
        EXPECT_FALSE(map->onHudButton(L"spell0")) << "other names go on to the spell buttons";
        map->hud()->uiBlock = 0;
    });
}

TEST(Results, DropsSettleOnVictoryOnlyWithTheSwitchAlwaysOnDefeat)
{
    // (switch on, victory) -> gems added for three lying drops and one collected
    struct Case {
        bool on, victory;
        int gems;
        bool emptied;
    } cases[] = {
        {true, true, 3, true}, {false, true, 0, false}, {false, false, 3, true}, {true, false, 3, true}};
    int n = 0;
    for (const Case& c : cases) {
        GameSetup setup;
        // Only the rows with the switch off replace the shipped config.
        if (!c.on)
            setup.contentFiles["td/config.xml"] = ConfigWith("premium_points_on_mob_dead", false);
        RunGame("Results.Drops" + std::to_string(n++), setup, [c](GameHarness& h) {
            TDMap* map = StartLevelOne(h);
            ASSERT_NE(map, nullptr);
            LevelAccess::specials(*map).clear();
            AddDrops(*map, {1, 1, 2, 1});
            const int gems = map->stats()->gems();
            map->setEpisode(1);
            map->setLevel(4);
            if (c.victory)
                map->showVictory();
            else
                map->showDefeat();
            // The result window may still be queued behind another, so the last queued window is
            // used when there is one.
            HUDWindow* top = map->hud()->queued.empty() ? map->hud()->topWindow() : map->hud()->queued.back();
            auto* window = dynamic_cast<HUDLevelResultWindow*>(top);
            ASSERT_NE(window, nullptr);
            // The result window adds its own star gems; the drops come on top.
            EXPECT_EQ(map->stats()->gems(), gems + c.gems + window->gemsAwarded);
            EXPECT_EQ(map->progress()->getGems(), map->stats()->gems());
            EXPECT_EQ(map->specials().empty(), c.emptied);
            // Screen 1 for a victory and 2 for a defeat, both with the game stopped.
            EXPECT_EQ(ToInt(map->screen()), c.victory ? 1 : 2);
            EXPECT_EQ(map->speed(), 0.0f);
            EXPECT_EQ(h.sounds.empty() ? std::wstring() : h.sounds.back(),
                      c.victory ? L"winSound" : L"loseSound");
            if (c.victory) {
                const std::wstring* name = window->findText(L"levelName");
                ASSERT_NE(name, nullptr);
                // Episode index 1 and level index 4 are shown as " 2 - 5".
                EXPECT_NE(name->find(L" 2 - 5"), std::wstring::npos) << "episode index 1, level index 4";
            }
            h.Step(30);
            h.Screenshot(c.victory ? "victory" : "defeat");
        });
    }
}

TEST(UnlockMessage, OneItemPerClickAndNoIconNoItem)
{
    RunGame("UnlockMessage.Items", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        // (ids) -> items shown, "ok" clicks needed
        struct Case {
            std::vector<int> ids;
            size_t items;
        } cases[] = {
            {{10000, 20000, 3001}, 3}, // three items with icons: three clicks
            {{10000, 777, 3001}, 2},   // an id without an icon is left out
            {{777, 778}, 0},           // no icon at all: nothing shown, the first click closes
        };
        for (const Case& c : cases) {
            HUDUnlockMessage message(c.ids);
            ASSERT_EQ(message.items.size(), c.items);
            TDButtonFrame* ok = message.findButton(L"ok");
            ASSERT_NE(ok, nullptr);
            const int x = static_cast<int>(ok->centerX());
            const int y = static_cast<int>(ok->centerY());
            if (c.items == 0) {
                for (const TDFrameEntry* icon : message.icons)
                    EXPECT_FALSE(icon->mVisible);
                // With nothing to show, any click, even beside the button, answers "ok" at once.
                EXPECT_EQ(message.click(5, 5), L"ok");
                continue;
            }
            EXPECT_TRUE(message.icons[0]->mVisible);
            EXPECT_EQ(message.click(5, 5), L"") << "a click beside the button changes nothing";
            EXPECT_EQ(message.current, 0u);
            // Each ok click before the last advances current by one, showing only that item's icon
            // and the unlock text for its id.
            for (size_t k = 1; k < c.items; ++k) {
                EXPECT_EQ(message.click(x, y), L"") << "item " << k;
                ASSERT_EQ(message.current, k);
                for (size_t i = 0; i < message.icons.size(); ++i)
                    EXPECT_EQ(message.icons[i]->mVisible, i == k);
                const std::wstring* text = message.findText(L"message");
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(*text,
                          LocalStrings::Instance()->get(L"unlock_" + std::to_wstring(message.items[k])));
            }
            EXPECT_EQ(message.click(x, y), L"ok") << "after the last item";
        }

        // The level intro: a list starting with -1 shows nothing; the shipped list of
        // level 1 opens the message on screen 11 with the game paused.
        map->unlocks()->mTable[{0, 0}] = {-1, 10000};
        LevelAccess::setScreen(*map, ScreenId::Playing);
        map->showLevelIntro();
        EXPECT_EQ(map->screen(), ScreenId::Playing);
        // A list with icons opens the message on screen 11 and pauses play.
        map->unlocks()->mTable[{0, 0}] = {10000, 20000};
        map->setSpeed(1.0f);
        map->showLevelIntro();
        EXPECT_EQ(map->screen(), ScreenId::UnlockMessage);
        EXPECT_EQ(map->speed(), 0.0f);
        h.Step(5);
        h.Screenshot("unlock-message");
        // Its last "ok": play resumes at normal speed and the level title shows.
        map->onScreenCommand(L"ok", 0, 0);
        EXPECT_EQ(map->screen(), ScreenId::Playing);
        EXPECT_EQ(map->speed(), 1.0f);
        EXPECT_NE(h.game()->mGameWindow->mModal2, nullptr);

        // Each level announces every id of its own list that has an icon, whatever the
        // levels before it listed; a level with an empty list shows its title.
        struct Intro {
            int episode, level;
            std::vector<int> announced;
        };
        map->unlocks()->mTable[{0, 1}] = {10000, 20000, 30000};
        map->unlocks()->mTable[{0, 2}] = {};
        // The test needs at least four levels in episode 0, so level 2 and the last level are
        // distinct entries.
        const int lastLevel = map->episodeLevelCount(0) - 1;
        ASSERT_GT(lastLevel, 2);
        map->unlocks()->mTable[{0, lastLevel}] = {10000, 20000, 30000};
        map->unlocks()->mTable[{1, 0}] = {10000, 777, 3001};
        for (const Intro& c :
             {Intro{0, 1, {10000, 20000, 30000}}, Intro{0, 2, {}}, Intro{1, 0, {10000, 3001}}}) {
            map->setEpisode(c.episode);
            map->setLevel(c.level);
            LevelAccess::setScreen(*map, ScreenId::Playing);
            map->showLevelIntro();
            h.Step(2);
            auto* message = dynamic_cast<HUDUnlockMessage*>(map->hud()->topWindow());
            if (c.announced.empty()) {
                EXPECT_EQ(map->screen(), ScreenId::Playing) << c.episode << "/" << c.level;
                EXPECT_EQ(message, nullptr);
                continue;
            }
            EXPECT_EQ(map->screen(), ScreenId::UnlockMessage) << c.episode << "/" << c.level;
            ASSERT_NE(message, nullptr) << c.episode << "/" << c.level;
            EXPECT_EQ(message->items, c.announced) << c.episode << "/" << c.level;
            // The message is popped, with two steps, before the next level is tried.
            map->hud()->popWindow();
            h.Step(2);
        }
    });
}
