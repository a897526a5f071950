// The tutorial in the running game: steps fire on events, run their commands and show
// their overlay; their progress lives in the profile across a restart; the skip
// button ends the tutorial; unfinished groups start over at a level start.
#include "Framework/Layer/ImageLayer.h"
#include "Framework/Layer/RectHitLayer.h"
#include "Framework/Layer/TextLayer.h"
#include "Source/TD/Hud/ButtonOverWindow.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDButtonOver.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Hud/HUDSpellButton.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/Tutorial/TDTutorialStep.h"
#include "Source/TD/Tutorial/TutorialButton.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDFloatingLabels.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/UnitPrototype.h"
#include "Source/TD/World/WaveHint.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/GameHarness.h"
#include "tests/Support/WalletAccess.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The first level with the shipped tutorial, its unlock message closed by clicks as a
// player does; null when the level is not played after it.
TDMap* StartLevelOneWithItsTutorial(GameHarness& h)
{
    TDMap* map = click::StartLevelDirectly(h);
    if (!map)
        return nullptr;
    for (int clicks = 0; map->screen() == ScreenId::UnlockMessage && clicks < 12; ++clicks)
        if (!click::Button(h, L"ok"))
            break;
    return map->screen() == ScreenId::Playing ? map : nullptr;
}

// The tower of the build step, on the one spot it marks, from its menu's first item;
// null when there is no such spot or nothing was built.
TDTower* BuildOnTheMarkedSpot(GameHarness& h, TDMap* map)
{
    const std::vector<TDSpot*> marked = click::FreeSpots(map);
    EXPECT_EQ(marked.size(), 1u);
    if (marked.size() != 1u || !click::OpenSpot(h, marked[0]) || !map->contextMenu() ||
        map->contextMenu()->items.empty())
        return nullptr;
    TDTower* tower = click::Build(h, marked[0], map->contextMenu()->items[0]->command);
    if (!tower) {
        click::CloseMenu(h);
        tower = click::Build(h, marked[0], 20000);
    }
    return tower;
}

// Step 10 has commands of every kind; completing it activates step 11 (later in the
// file, runs anywhere) and marks step 12 done through the profile only.
const char* const kSteps = R"(<?xml version="1.0"?>
<tutorial>
  <step id="10" activate="go" complete="done">
    <condition shop="-1" episode="0" level="0"/>
    <show folder="build"><text place="build/text" string="tutorial_build"/></show>
    <cmds>
      <cmd param="pause" value="1"/><cmd param="spot" value="3"/><cmd param="blockUI" value="2"/>
      <cmd param="blockShop" value="1"/><cmd param="addGems" value="7"/><cmd param="addMoney" value="11"/>
      <cmd param="dropChanceOverride" value="1"/><cmd param="noSuchCommand" value="9"/>
    </cmds>
    <onComplete><cmd param="pause" value="0"/><cmd param="completeStep" value="12"/></onComplete>
  </step>
  <step id="11" activate="done" complete="later">
    <condition/>
    <show folder="upgrade"><text place="upgrade/text" string="tutorial_upgrade"/></show>
  </step>
  <step id="12" activate="x" complete="y">
    <condition/>
    <show folder="wave"/>
  </step>
</tutorial>)";

// Two steps on the same event "e": A completes and B activates. `bFirst` puts B
// before A in the file.
std::string PairScript(bool bFirst)
{
    const std::string a =
        R"(<step id="20" activate="start" complete="e"><condition/><show folder="build"/></step>)";
    const std::string b =
        R"(<step id="21" activate="e" complete="f"><condition/><show folder="wave"/></step>)";
    return "<tutorial>" + (bFirst ? b + a : a + b) + "</tutorial>";
}

// Starts the game and brings the tutorial up with `script`.
TDTutorial* StartWith(GameHarness& h, const char* script)
{
    EXPECT_EQ(h.Start(), GE_OK);
    h.Step(2);
    TDTutorial* tutorial = TDTutorial::Instance();
    EXPECT_TRUE(tutorial->readScript(script));
    return tutorial;
}

} // namespace

TEST(TutorialGame, StepsFireOnEventsRunCommandsAndShowTheirOverlay)
{
    RunGame("TutorialGame.StepsFireOnEvents", {}, [](GameHarness& h) {
        TDTutorial* tutorial = StartWith(h, kSteps);
        TDMap* map = click::Level(h);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(tutorial->steps.size(), 3u);
        ASSERT_TRUE(tutorial->active);
        map->setSpeed(2.0f);
        const int gems = map->stats()->gems();
        const int money = map->stats()->money();

        tutorial->fireEvent(L"later"); // completes step 11, which is not active: nothing
        EXPECT_EQ(map->progress()->getTutorialStepState(10), 0);
        tutorial->fireEvent(L"go");
        EXPECT_EQ(map->progress()->getTutorialStepState(10), 1);
        EXPECT_EQ(map->speed(), 0.0f);
        EXPECT_EQ(map->allowedSpot(), 3);
        EXPECT_EQ(map->hud()->uiBlock, 2);
        EXPECT_EQ(map->hud()->shopBlock, 1);
        EXPECT_EQ(map->stats()->gems(), gems + 7);
        EXPECT_EQ(map->progress()->getGems(), gems + 7);
        EXPECT_EQ(map->stats()->money(), money + 11);
        EXPECT_EQ(map->dropChanceOverride(), 1.0f);
        EXPECT_EQ(map->progress()->getTutorialParam(L"dropChanceOverride"), 1);

        // The overlay: the folder's pictures, its text place with the step's text, the
        // skip button, all under the root board's layer.
        EXPECT_EQ(tutorial->visible, 1);
        EXPECT_EQ(tutorial->overlayImages.size(), 2u) << "build/panel and build/arrow";
        ASSERT_EQ(tutorial->overlayTexts.size(), 1u);
        EXPECT_EQ(tutorial->overlayTexts[0]->GetText(), LocalStrings::Instance()->get(L"tutorial_build"));
        layer::Layer* board = h.game()->mGameWindow->layer;
        EXPECT_EQ(tutorial->imageRoot->parent, board);
        EXPECT_EQ(tutorial->textRoot->parent, board);
        ASSERT_NE(tutorial->skipButton, nullptr);
        EXPECT_EQ(tutorial->skipButton->parent, board);
        h.Step(2);
        h.Screenshot("step-10-overlay");

        // Completing 10 activates 11 (later in the file): its overlay replaces 10's.
        tutorial->fireEvent(L"done");
        EXPECT_EQ(map->progress()->getTutorialStepState(10), 2);
        EXPECT_EQ(map->progress()->getTutorialStepState(11), 1);
        EXPECT_EQ(map->speed(), 1.0f) << "pause 1 then pause 0 leaves normal speed, not the fast one";
        EXPECT_EQ(map->progress()->getTutorialStepState(12), 2) << "completeStep marks the profile";
        EXPECT_EQ(tutorial->visible, 1);
        ASSERT_EQ(tutorial->overlayTexts.size(), 1u);
        EXPECT_EQ(tutorial->overlayTexts[0]->GetText(), LocalStrings::Instance()->get(L"tutorial_upgrade"));

        // A done step never runs again, and step 12 (done in the profile) ignores its event.
        tutorial->fireEvent(L"go");
        tutorial->fireEvent(L"x");
        EXPECT_EQ(map->speed(), 1.0f);
        EXPECT_EQ(map->stats()->gems(), gems + 7);
        EXPECT_EQ(tutorial->steps[2]->state, 2);

        tutorial->fireEvent(L"later");
        EXPECT_EQ(tutorial->visible, 0);
        EXPECT_TRUE(tutorial->overlayImages.empty());
        EXPECT_EQ(tutorial->imageRoot->parent, nullptr);
    });
}

// The gifts of a step's commands go to the balances and their counters, as one step
// ends and the next begins; nothing else shows them.
TEST(TutorialGame, GiftsChangeTheBalancesAndTheirCountersOnly)
{
    RunGame("TutorialGame.Gifts", {}, [](GameHarness& h) {
        TDTutorial* tutorial = StartWith(h, R"(<tutorial>
  <step id="30" activate="start" complete="got"><condition/><show folder="drop"/>
    <onComplete><cmd param="addGems" value="5"/></onComplete></step>
  <step id="31" activate="got" complete="spent"><condition/><show folder="recharge"/>
    <onComplete><cmd param="addMoney" value="9"/></onComplete></step>
</tutorial>)");
        TDMap* map = click::Level(h);
        ASSERT_NE(map, nullptr);
        const int gems = map->stats()->gems();
        const int money = map->stats()->money();
        const size_t labels = map->floatingLabels()->mLabels.size();
        h.MouseMove(500.0f, 250.0f);
        h.Step(1);
        tutorial->fireEvent(L"start");
        tutorial->fireEvent(L"got");
        tutorial->fireEvent(L"spent");
        EXPECT_EQ(map->stats()->gems(), gems + 5);
        EXPECT_EQ(map->progress()->getGems(), gems + 5);
        EXPECT_EQ(map->stats()->money(), money + 9);
        const std::wstring* crystals = map->hud()->findText(L"crystals");
        ASSERT_NE(crystals, nullptr);
        EXPECT_EQ(*crystals, std::to_wstring(gems + 5));
        EXPECT_EQ(map->floatingLabels()->mLabels.size(), labels) << "a gift rose as a label";
    });
}

TEST(TutorialGame, ConditionAndFileOrderOfSteps)
{
    RunGame("TutorialGame.ConditionAndOrder", {}, [](GameHarness& h) {
        TDTutorial* tutorial = StartWith(h, kSteps);
        TDMap* map = click::Level(h);
        ASSERT_NE(map, nullptr);
        // Step 10 is tied to episode 0, level 0 (shop -1): elsewhere it does not react.
        map->setEpisode(1);
        tutorial->fireEvent(L"go");
        EXPECT_EQ(map->progress()->getTutorialStepState(10), 0);
        map->setEpisode(0);
        tutorial->fireEvent(L"go");
        EXPECT_EQ(map->progress()->getTutorialStepState(10), 1);
        // Step 11 has no shop: it reacts in any level.
        map->setEpisode(1);
        tutorial->fireEvent(L"done");
        EXPECT_EQ(map->progress()->getTutorialStepState(11), 1);
        map->setEpisode(0);

        // One event completes A and activates B: with B after A, B's overlay stays;
        // with B before A, A's completion clears the overlay B has just shown (B holds
        // no spot, so nothing brings it back).
        struct Case {
            bool bFirst;
            int visible;
        } cases[] = {{false, 1}, {true, 0}};
        for (const Case& c : cases) {
            for (int id : {20, 21})
                map->progress()->setTutorialStepState(id, 0);
            ASSERT_TRUE(tutorial->readScript(PairScript(c.bFirst)));
            tutorial->fireEvent(L"start");
            tutorial->fireEvent(L"e");
            EXPECT_EQ(map->progress()->getTutorialStepState(20), 2) << c.bFirst;
            EXPECT_EQ(map->progress()->getTutorialStepState(21), 1) << c.bFirst;
            EXPECT_EQ(tutorial->visible, c.visible) << "B first: " << c.bFirst;
            EXPECT_EQ(tutorial->skipButtonShown, c.visible) << "B first: " << c.bFirst;
        }
    });
}

TEST(TutorialGame, ResetStartsUnfinishedGroupsOver)
{
    RunGame("TutorialGame.Reset", {}, [](GameHarness& h) {
        TDTutorial* tutorial = StartWith(h, kSteps);
        TDMap* map = click::Level(h);
        ASSERT_NE(map, nullptr);
        PlayerProgress& progress = *map->progress();
        // (states before of steps 0 1 2 3 4 5 51 6 7 8) -> after
        struct Case {
            std::vector<int> before, after;
        } cases[] = {
            {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
            // Step 1 done keeps 0; 4 done keeps 3; 51 undone resets 5 only when 5 is undone.
            {{1, 2, 1, 1, 2, 2, 1, 2, 1, 2}, {1, 2, 0, 1, 2, 2, 0, 2, 0, 2}},
            {{2, 1, 2, 2, 1, 1, 2, 1, 2, 1}, {0, 0, 2, 0, 0, 1, 2, 0, 2, 0}},
        };
        const int ids[] = {0, 1, 2, 3, 4, 5, 51, 6, 7, 8};
        for (const Case& c : cases) {
            for (size_t i = 0; i < 10; ++i)
                progress.setTutorialStepState(ids[i], c.before[i]);
            map->setAllowedSpot(4);
            map->hud()->uiBlock = 1;
            map->hud()->shopBlock = 1;
            map->setDropChanceOverride(1.0f);
            ResetTutorialSteps();
            for (size_t i = 0; i < 10; ++i)
                EXPECT_EQ(progress.getTutorialStepState(ids[i]), c.after[i]) << "step " << ids[i];
            EXPECT_EQ(map->allowedSpot(), -1);
            EXPECT_EQ(map->hud()->uiBlock, 0);
            EXPECT_EQ(map->hud()->shopBlock, 0);
            EXPECT_EQ(map->dropChanceOverride(), 0.0f);
        }
        (void)tutorial;
    });
}

TEST(TutorialGame, ProgressSurvivesARestartAndSkipEndsIt)
{
    std::string saved;
    RunGame(
        "TutorialGame.ProgressFirstRun", {},
        [](GameHarness& h) {
            TDTutorial* tutorial = StartWith(h, kSteps);
            tutorial->fireEvent(L"go");
            tutorial->fireEvent(L"done");
        },
        [&](const std::filesystem::path& user) {
            std::ifstream in(user / "profiles.xml");
            saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
    ASSERT_NE(saved.find("<step id=\"10\" state=\"2\"/>"), std::string::npos) << saved;
    ASSERT_NE(saved.find("<step id=\"11\" state=\"1\"/>"), std::string::npos) << saved;

    GameSetup setup;
    setup.profiles = saved;
    std::string afterSkip;
    RunGame(
        "TutorialGame.ProgressSecondRun", setup,
        [](GameHarness& h) {
            TDTutorial* tutorial = StartWith(h, kSteps);
            TDMap* map = click::Level(h);
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(tutorial->steps[0]->state, 2);
            EXPECT_EQ(tutorial->steps[1]->state, 1);
            map->setSpeed(2.0f);
            tutorial->fireEvent(L"go"); // done in the saved profile: nothing runs
            EXPECT_EQ(map->speed(), 2.0f);

            // Show an overlay again and skip it through the button's rectangle.
            map->progress()->setTutorialStepState(12, 0);
            tutorial->steps[2]->state = 0;
            map->setAllowedSpot(3);
            tutorial->fireEvent(L"x");
            ASSERT_EQ(tutorial->visible, 1);
            TutorialButton* button = tutorial->skipButton.get();
            ASSERT_NE(button, nullptr);
            ASSERT_NE(button->normalLayer, nullptr);
            const float left = button->position.x + button->normalLayer->position.x;
            const float top = button->position.y + button->normalLayer->position.y;
            // The edge itself does not skip (strict bounds).
            EXPECT_FALSE(tutorial->onRelease(static_cast<int>(left), static_cast<int>(top) + 10));
            EXPECT_EQ(tutorial->skipPending, 0);
            // Hover follows the pointer inside the same rectangle.
            tutorial->onMouseMove(static_cast<int>(left) + 10, static_cast<int>(top) + 10);
            EXPECT_TRUE(button->hovered);
            h.Step(10);
            EXPECT_GT(button->scale, 1.0f) << "a hovered button grows";
            EXPECT_TRUE(tutorial->onRelease(static_cast<int>(left) + 10, static_cast<int>(top) + 10));
            EXPECT_EQ(tutorial->skipPending, 1);
            EXPECT_EQ(tutorial->visible, 0) << "input stops while the confirmation is open";

            // Cancelling gives input back; confirming switches the tutorial off.
            tutorial->cancelSkip();
            EXPECT_EQ(tutorial->visible, 1);
            EXPECT_EQ(tutorial->skipPending, 0);
            tutorial->confirmSkip();
            EXPECT_EQ(tutorial->active, 0);
            EXPECT_EQ(tutorial->visible, 0);
            EXPECT_EQ(map->allowedSpot(), -1);
            EXPECT_FALSE(map->progress()->isTutorialAvailable());
            map->progress()->setTutorialStepState(11, 1);
            tutorial->fireEvent(L"later"); // off: nothing happens
            EXPECT_EQ(map->progress()->getTutorialStepState(11), 1);
        },
        [&](const std::filesystem::path& user) {
            std::ifstream in(user / "profiles.xml");
            afterSkip.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
    EXPECT_NE(afterSkip.find("avail=\"0\""), std::string::npos) << afterSkip;
}

TEST(TutorialGame, ProfileWithoutAvailHasTheTutorialOff)
{
    GameSetup setup;
    setup.profiles = "<Profiles currentProfile=\"P\"><Profile name=\"P\"><tutorial/></Profile></Profiles>";
    RunGame("TutorialGame.NoAvail", setup, [](GameHarness& h) {
        TDTutorial* tutorial = StartWith(h, kSteps);
        tutorial->loadProgress();
        EXPECT_EQ(tutorial->active, 0);
        tutorial->fireEvent(L"go");
        EXPECT_EQ(click::Level(h)->progress()->getTutorialStepState(10), 0);
    });
}

TEST(TutorialGame, AHintThatCutsInHandsTheOverlayBackToTheStepStillActive)
{
    RunGame("TutorialGame.HintCutsIn", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOneWithItsTutorial(h);
        ASSERT_NE(map, nullptr);
        TDTutorial* tutorial = TDTutorial::Instance();
        PlayerProgress* progress = map->progress();

        // The marked spot's tower: the upgrade step is active and holds the spot.
        TDTower* tower = BuildOnTheMarkedSpot(h, map);
        ASSERT_NE(tower, nullptr);
        ASSERT_EQ(progress->getTutorialStepState(1), 1);
        ASSERT_EQ(map->allowedSpot(), 0);
        // The game stands still for the first tower; the player lets it run.
        EXPECT_EQ(map->speed(), 0.0f);
        ASSERT_TRUE(click::Button(h, L"play_btn"));

        // A crystal drops meanwhile: its hint takes the overlay.
        for (UnitPrototype* kind : map->prototypes()->records())
            if (kind->type == 0) {
                kind->dropChance = 100;
                for (UnitPrototype* tier : kind->children)
                    tier->dropChance = 100;
            }
        ASSERT_TRUE(h.StepUntil([&] { return progress->getTutorialStepState(4) == 1; }, 60 * 60))
            << "no crystal";
        EXPECT_EQ(tutorial->overlayTexts[0]->GetText(), LocalStrings::Instance()->get(L"tutorial_drop"));
        ASSERT_TRUE(h.StepUntil([&] { return click::CollectDrop(h); }, 120));
        h.Step(2);
        ASSERT_EQ(progress->getTutorialStepState(4), 2);

        // Its completion hands the overlay back to the upgrade step, Skip included:
        // the spot the step holds comes with the hint that names it.
        EXPECT_EQ(progress->getTutorialStepState(1), 1);
        EXPECT_EQ(tutorial->visible, 1);
        EXPECT_EQ(tutorial->skipButtonShown, 1);
        ASSERT_EQ(tutorial->overlayTexts.size(), 1u);
        EXPECT_EQ(tutorial->overlayTexts[0]->GetText(), LocalStrings::Instance()->get(L"tutorial_upgrade"));
        h.Screenshot("upgrade-hint-again");

        // Doing what it asks ends it, and every spot opens.
        ASSERT_TRUE(click::TowerAction(h, tower, 1));
        EXPECT_EQ(progress->getTutorialStepState(1), 2);
        EXPECT_EQ(map->allowedSpot(), -1);
        const std::vector<TDSpot*> open = click::FreeSpots(map);
        ASSERT_GT(open.size(), 1u);
        EXPECT_TRUE(click::OpenSpot(h, open.back()));
    });
}

TEST(TutorialGame, AGoldDialogHidesTheHintUntilItsAnswered)
{
    RunGame("TutorialGame.GoldDialog", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOneWithItsTutorial(h);
        ASSERT_NE(map, nullptr);
        TDTutorial* tutorial = TDTutorial::Instance();
        PlayerProgress* progress = map->progress();
        TDPlayerStats* stats = map->stats();
        TDTower* tower = BuildOnTheMarkedSpot(h, map);
        ASSERT_NE(tower, nullptr);
        ASSERT_EQ(progress->getTutorialStepState(1), 1) << "the upgrade step shows its hint";
        const auto layersShown = [&] {
            return tutorial->imageRoot->visible && tutorial->textRoot->visible &&
                   tutorial->skipButton->visible;
        };

        // The upgrade the step asks for, with the gold short: every answer that goes back
        // to the level brings the hint back as it was; buying completes the step.
        const struct {
            const char* name;
            int gems;
            ScreenId dialog;
            const wchar_t* answer;
        } rounds[] = {
            {"gem-shop-offer", 0, ScreenId::LevelGemsShort, L"cancel"},
            {"convert-declined", 100, ScreenId::PayWithGems, L"cancel"},
            {"convert-accepted", 100, ScreenId::PayWithGems, L"ok"},
        };
        for (const auto& round : rounds) {
            SCOPED_TRACE(round.name);
            ASSERT_EQ(tutorial->visible, 1);
            ASSERT_TRUE(layersShown());
            WalletAccess::money(*stats) = 0;
            WalletAccess::gems(*stats) = round.gems;
            ASSERT_TRUE(click::TowerAction(h, tower, 1));
            ASSERT_EQ(map->screen(), round.dialog);
            h.StepSeconds(0.3f);
            // Nothing of the hint over the dialog's box, and no click goes to its Skip.
            EXPECT_EQ(tutorial->visible, 0);
            EXPECT_FALSE(tutorial->imageRoot->visible);
            EXPECT_FALSE(tutorial->textRoot->visible);
            EXPECT_FALSE(tutorial->skipButton->visible);
            h.Screenshot(round.name);
            ASSERT_TRUE(click::Button(h, round.answer));
            h.Step(2);
            EXPECT_EQ(map->screen(), ScreenId::Playing);
            if (std::wstring(round.answer) == L"cancel") {
                EXPECT_EQ(tower->tierLevel(), 0);
                EXPECT_EQ(progress->getTutorialStepState(1), 1);
                EXPECT_EQ(tutorial->visible, 1);
                EXPECT_TRUE(layersShown());
                ASSERT_EQ(tutorial->overlayTexts.size(), 1u);
                EXPECT_EQ(tutorial->overlayTexts[0]->GetText(),
                          LocalStrings::Instance()->get(L"tutorial_upgrade"));
            } else {
                EXPECT_EQ(tower->tierLevel(), 1);
                EXPECT_EQ(progress->getTutorialStepState(1), 2);
                // Whatever the step's end shows next is shown whole, or nothing is.
                EXPECT_EQ(tutorial->visible == 1, tutorial->imageRoot->parent != nullptr);
                if (tutorial->visible) {
                    EXPECT_TRUE(layersShown());
                }
            }
        }
        h.Screenshot("after-upgrade");
    });
}

TEST(TutorialGame, TheLevelsResultTakesDownTheHintOfAStepLeftUndone)
{
    RunGame("TutorialGame.ResultOverHint", {}, [](GameHarness& h) {
        ASSERT_EQ(h.Start(), GE_OK);
        h.Step(2);
        TDMap* map = click::Level(h);
        ASSERT_NE(map, nullptr);
        TDTutorial* tutorial = TDTutorial::Instance();
        const struct {
            const char* name;
            void (TDMap::*show)();
            const char* step;
        } results[] = {{"victory", &TDMap::showVictory, "30"}, {"defeat", &TDMap::showDefeat, "31"}};
        for (const auto& result : results) {
            SCOPED_TRACE(result.name);
            map->setEpisode(0);
            map->setLevel(0);
            ASSERT_TRUE(map->startLevel());
            h.Step(2);
            // A step of its own for each round: the one before stays active.
            ASSERT_TRUE(tutorial->readScript(std::string(R"(<tutorial><step id=")") + result.step +
                                             R"(" activate="start" complete="never"><condition/>)"
                                             R"(<show folder="wave"/></step></tutorial>)"));
            tutorial->fireEvent(L"start");
            ASSERT_EQ(tutorial->visible, 1);
            (map->*result.show)();
            h.Step(2);
            // The window's title and buttons are the player's; no hint or Skip over them.
            EXPECT_EQ(tutorial->visible, 0);
            EXPECT_EQ(tutorial->skipButtonShown, 0);
            EXPECT_EQ(tutorial->imageRoot->parent, nullptr);
            EXPECT_EQ(tutorial->textRoot->parent, nullptr);
            EXPECT_EQ(tutorial->skipButton->parent, nullptr);
            h.Screenshot(std::string("result-") + result.name);
        }
    });
}

namespace {

// A hint covers nothing the player is to click: the overlay's pictures lie over none of
// the level's build spots and none of the items of an open tower menu (with their
// prices over them).
void ExpectHintClear(TDMap* map, const std::string& step)
{
    std::vector<std::pair<std::string, layer::Rect>> places;
    for (const TDFrameEntry* spot : map->levelArt()->mSpotSprites)
        if (spot->mVisible)
            places.push_back({"spot " + std::string(spot->mName.begin(), spot->mName.end()),
                              layer::Rect{spot->mX, spot->mY, spot->mWidth, spot->mHeight}});
    if (const TDContextMenu* menu = map->contextMenu())
        for (const TDContextMenuItem* item : menu->items) {
            float x = 0.0f, y = 0.0f;
            menu->itemCenter(*item, 1.0f, &x, &y);
            places.push_back({"a menu item", layer::Rect{x - 32.0f, y - 64.0f, 64.0f, 96.0f}});
        }
    for (const layer::ImageLayer* picture : TDTutorial::Instance()->overlayImages) {
        const layer::Rect hint{picture->position.x, picture->position.y, ImageWidth(picture),
                               ImageHeight(picture)};
        for (const auto& [name, place] : places)
            EXPECT_FALSE(hint.x < place.x + place.w && place.x < hint.x + hint.w &&
                         hint.y < place.y + place.h && place.y < hint.y + hint.h)
                << step << ": the hint at (" << hint.x << ", " << hint.y << ") covers " << name;
    }
}

} // namespace

TEST(TutorialGame, LevelOneWithTheShippedTutorial)
{
    std::string saved;
    RunGame(
        "TutorialGame.LevelOne", {},
        [](GameHarness& h) {
            ASSERT_EQ(h.Start(), GE_OK);
            h.Step(2);
            TDMap* map = click::Level(h);
            ASSERT_NE(map, nullptr);
            TDTutorial* tutorial = TDTutorial::Instance();
            ASSERT_GE(tutorial->steps.size(), 5u) << "the shipped td/tutorial.xml";
            map->setEpisode(0);
            map->setLevel(0);
            ASSERT_TRUE(map->startLevel());
            h.Step(2);
            // The unlock message comes first, one item per click on its button.
            int clicks = 0;
            while (map->screen() == ScreenId::UnlockMessage && clicks < 12) {
                ASSERT_TRUE(click::Button(h, L"ok"));
                ++clicks;
            }
            EXPECT_EQ(map->screen(), ScreenId::Playing);
            EXPECT_GE(clicks, 2);
            // Step 0: build on the marked spot only, the game still; speed and spells
            // blocked.
            EXPECT_EQ(map->progress()->getTutorialStepState(0), 1);
            EXPECT_EQ(map->speed(), 0.0f);
            EXPECT_EQ(tutorial->visible, 1);
            EXPECT_EQ(map->allowedSpot(), 0);
            EXPECT_EQ(map->hud()->uiBlock, 2);
            h.Step(30);
            h.Screenshot("1-build-step");
            ExpectHintClear(map, "the build step");

            // Another spot opens nothing; the marked one opens its build menu.
            TDFrameEntry* other = map->levelArt()->mSpotSprites[1];
            h.Click(other->centerX(), other->centerY());
            h.Step(2);
            EXPECT_EQ(map->contextMenu(), nullptr);
            TDFrameEntry* marked = map->levelArt()->mSpotSprites[0];
            h.Click(marked->centerX(), marked->centerY());
            h.Step(20);
            ASSERT_NE(map->contextMenu(), nullptr);
            ASSERT_FALSE(map->contextMenu()->items.empty());
            float x = 0.0f, y = 0.0f;
            map->contextMenu()->itemCenter(*map->contextMenu()->items[0], 1.0f, &x, &y);
            const int moneyBefore = map->stats()->money();
            const int spentBefore = map->stats()->mMoneySpent;
            h.Click(x, y);
            h.Step(30);
            ASSERT_EQ(map->towers().size(), 1u)
                << "a tower was built through the menu; screen " << ToInt(map->screen()) << " money "
                << map->stats()->money() << " item at " << x << "," << y << " command "
                << (map->contextMenu() ? map->contextMenu()->hoverCommand : -9);
            // Step 0 is done and step 1 (upgrade) shows its overlay; its 60 gold are in
            // the balance beside what the tower cost.
            EXPECT_EQ(map->progress()->getTutorialStepState(0), 2);
            EXPECT_EQ(map->progress()->getTutorialStepState(1), 1);
            EXPECT_EQ(map->stats()->money(), moneyBefore - (map->stats()->mMoneySpent - spentBefore) + 60);
            EXPECT_EQ(tutorial->visible, 1);
            h.Screenshot("2-upgrade-step");
            // Neither the wave nor a spell can be called before its step: a wave called
            // now would leave the game still on a wave step whose button is gone.
            EXPECT_EQ(map->hud()->uiBlock, 1);
            ASSERT_FALSE(map->waveHint()->entries.empty()) << "the wave's call button";
            const TDFrameEntry* call = map->waveHint()->entries.front();
            h.Click(call->centerX(), call->centerY());
            h.Step(5);
            EXPECT_FALSE(map->waveHint()->entries.empty()) << "the wave was called in the upgrade step";
            EXPECT_EQ(map->progress()->getTutorialStepState(3), 0) << "the spell step came before its time";
            EXPECT_EQ(map->progress()->getTutorialStepState(1), 1);
            // The tower's menu open, as the step asks: its upgrade stays in sight.
            const TDTower* tower = map->towers().front();
            h.Click(tower->x(), tower->y() - 20.0f);
            h.Step(20);
            ASSERT_NE(map->contextMenu(), nullptr);
            h.Screenshot("2-upgrade-step-menu");
            ExpectHintClear(map, "the upgrade step");
            h.Click(tower->x(), tower->y() - 20.0f);
            h.Step(20);

            // The skip button asks first; confirming ends the tutorial.
            ASSERT_NE(tutorial->skipButton, nullptr);
            const float bx = tutorial->skipButton->position.x;
            const float by = tutorial->skipButton->position.y;
            h.MouseMove(bx, by);
            h.Click(bx, by);
            h.Step(5);
            EXPECT_EQ(tutorial->skipPending, 1);
            auto* dialog = dynamic_cast<ButtonOverWindow*>(h.game()->mGameWindow->mModal);
            ASSERT_NE(dialog, nullptr);
            h.Screenshot("3-skip-confirmation");
            // The confirming button is the dialog's second; find a point it takes.
            HUDButtonOver* confirm = dialog->buttonAt(1);
            ASSERT_NE(confirm, nullptr);
            int cx = -1, cy = -1;
            for (int sy = 0; sy < 768 && cx < 0; sy += 4)
                for (int sx = 0; sx < 1024 && cx < 0; sx += 4)
                    if (confirm->hitTest(sx, sy)) {
                        cx = sx + 8;
                        cy = sy + 8;
                    }
            ASSERT_GE(cx, 0);
            h.Click(static_cast<float>(cx), static_cast<float>(cy));
            h.Step(5);
            EXPECT_EQ(tutorial->active, 0);
            EXPECT_EQ(tutorial->visible, 0);
            EXPECT_EQ(tutorial->skipPending, 0);
            // The game stays as still as the tutorial left it; the play button, no
            // longer blocked, runs it.
            EXPECT_EQ(map->speed(), 0.0f) << "the skip changed the game's speed";
            h.Screenshot("4-after-skip");
            ASSERT_TRUE(click::Button(h, L"play_btn"));
            EXPECT_EQ(map->speed(), 1.0f);
        },
        [&](const std::filesystem::path& user) {
            std::ifstream in(user / "profiles.xml");
            saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
    EXPECT_NE(saved.find("<step id=\"0\" state=\"2\"/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("avail=\"0\""), std::string::npos) << saved;
}

// The shipped steps when the first tower kills before any spell is cast: no crystal is
// forced before the cast, so the recharge step, which asks to pay a used spell's price,
// comes only once the spell recharges.
TEST(TutorialGame, TheRechargeStepComesForAUsedSpell)
{
    RunGame("TutorialGame.RechargeAfterTheCast", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOneWithItsTutorial(h);
        ASSERT_NE(map, nullptr);
        // Only the tutorial's sure crystal falls in this game.
        for (UnitPrototype* kind : map->prototypes()->records()) {
            kind->dropChance = 0;
            for (UnitPrototype* tier : kind->children)
                tier->dropChance = 0;
        }
        PlayerProgress* progress = map->progress();
        const std::vector<TDSpot*> marked = click::FreeSpots(map);
        ASSERT_EQ(marked.size(), 1u);
        TDTower* tower = click::Build(h, marked[0], 20000); // darts
        ASSERT_NE(tower, nullptr);
        ASSERT_TRUE(click::TowerAction(h, tower, 1));
        ASSERT_TRUE(click::WaveHint(h));
        ASSERT_EQ(progress->getTutorialStepState(3), 1) << "the spell step";

        ASSERT_TRUE(h.StepUntil([&] { return map->stats()->mKills > 0; }, 60 * 60))
            << "the tower killed nothing";
        // A unit leaves the map, and drops its crystal, once it has fallen and faded.
        h.StepSeconds(3.0f);
        EXPECT_TRUE(map->specials().empty()) << "a crystal fell before any spell was cast";
        EXPECT_EQ(progress->getTutorialStepState(6), 0);

        // The cast: the next kill drops the crystal, and picking it up brings the
        // recharge step while the spell recharges.
        ASSERT_FALSE(map->hud()->spellButtons.empty());
        const HUDSpellButton* spell = map->hud()->spellButtons[0];
        ASSERT_TRUE(h.StepUntil([&] { return !map->waves()->mobs.empty(); }, 60 * 30)) << "no unit walks";
        const TDMob* unit = map->waves()->mobs.front();
        ASSERT_TRUE(click::CastSpell(h, 0, unit->mX, unit->mY));
        EXPECT_EQ(progress->getTutorialStepState(3), 2);
        ASSERT_TRUE(h.StepUntil([&] { return progress->getTutorialStepState(4) == 1; }, 60 * 30))
            << "no crystal after the cast";
        ASSERT_TRUE(h.StepUntil([&] { return click::CollectDrop(h); }, 120));
        h.StepSeconds(0.3f);
        h.Screenshot("recharge-step");
        EXPECT_EQ(progress->getTutorialStepState(6), 1);
        EXPECT_EQ(spell->pressed, 1) << "the recharge step shows beside a spell with no price";
    });
}
