// The HUD, its windows and the level result in the running game. The windows are
// opened the way the level object opens them.
#include "Core/Render/Image.h"
#include "Framework/Widget/FrameManager.h"
#include "Source/TD/Hud/ButtonOverWindow.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDIngameMenu.h"
#include "Source/TD/Hud/HUDLevelName.h"
#include "Source/TD/Hud/HUDLevelResultWindow.h"
#include "Source/TD/Hud/HUDModalMessage.h"
#include "Source/TD/Hud/HUDSpellButton.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Screens/OptionsDialog.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Towers/SpellTable.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/World/InterfaceAtlas.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/UnitPrototype.h"
#include "tests/Game/World/FirstLevel.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/GameHarness.h"
#include "tests/Support/LevelAccess.h"
#include "tests/Support/WalletAccess.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::wstring Text(const wchar_t* key)
{
    return LocalStrings::Instance()->get(key);
}

// Level 1 of episode 1, running, with the splash and any intro window gone.
TDMap* StartLevelOne(GameHarness& h)
{
    TDMap* map = click::StartLevelDirectly(h);
    if (!map)
        return nullptr;
    h.Step(3);
    // The first level teaches; its overlay would hide what these tests look at.
    TDTutorial* tutorial = TDTutorial::Instance();
    tutorial->visible = 0;
    tutorial->hideLayers();
    map->hud()->clearWindows();
    LevelAccess::setScreen(*map, ScreenId::Playing);
    h.Step(2);
    return map;
}

// What the level object does on a victory or a defeat, as far as the window needs.
HUDLevelResultWindow* OpenResult(TDMap* map, bool won)
{
    map->setGameResult(won ? 1 : 2);
    LevelAccess::setScreen(*map, won ? ScreenId::LevelWon : ScreenId::LevelLost);
    map->setSpeed(0.0f);
    auto* window = new HUDLevelResultWindow;
    map->hud()->open(window, HUD::kKeepScreen);
    for (const wchar_t* image : {L"diffictly", L"diffictly_lose", L"victory_label", L"defeat_label"})
        window->setImageVisible(image, false);
    window->setImageVisible(won ? L"back_lose" : L"back_win", false);
    window->setText(L"levelResult", Text(won ? L"game_win" : L"game_lose"));
    window->setText(L"levelName", Text(L"episode0") + L" 1 - " + std::to_wstring(map->level() + 1));
    window->setText(L"killScore", Text(L"game_kill_score") + L"0");
    window->setText(L"goldBonus", L"");
    window->setText(L"lifeBonus", Text(L"game_life_bonus") + L"0");
    window->setText(L"totalScore", Text(L"game_total_score") + L"0");
    return window;
}

// The second level with one unit a second after the start, before the level title
// would end by itself.
GameSetup OneUnitLevel()
{
    GameSetup setup;
    setup.contentFiles["td/levels_normal/level_01_02.xml"] =
        "<?xml version=\"1.0\" "
        "encoding=\"utf-8\"?>\n<map><li>./td/data/maps/ep01_02/</li><budget>200</budget>"
        "<points><point id=\"1\" x=\"20\" y=\"384\"><param name=\"spawn\" value=\"1\"/></point>"
        "<point id=\"2\" x=\"1004\" y=\"384\"><param name=\"goal\" value=\"1\"/></point></points>"
        "<links><link sid=\"1\" eid=\"2\" anchor_x=\"512\" anchor_y=\"384\"/></links><spots/>"
        "<waves timeout=\"1\"><wave timeout=\"1\" spawn=\"1\" wipeAward=\"10\">"
        "<enemy id=\"1\" upgrade=\"1\" x=\"0\" y=\"0\"/></wave></waves></map>\n";
    setup.removedFiles = {"td/levels_normal/level_01_02.cache"};
    return setup;
}

} // namespace

TEST(HudInGame, CountersMenuAndModalMessageOverLevelOne)
{
    RunGame("HudInGame.CountersMenuAndModalMessageOverLevelOne", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        HUD* hud = map->hud();

        // Counters: keyed by the names of their text places, so they are drawn.
        for (const wchar_t* name : {L"mana", L"coins", L"crystals", L"waves"})
            EXPECT_EQ(hud->textAnchors.count(name), 1u) << "td/ui lacks text/" << std::string(name, name + 4);
        LevelAccess::health(*map) = 20.0f;
        LevelAccess::maxHealth(*map) = 25.0f;
        hud->setManaText();
        EXPECT_EQ(*hud->findText(L"mana"), L"20/25");
        hud->setCoinsText();
        EXPECT_EQ(*hud->findText(L"coins"), std::to_wstring(map->stats()->mShownMoney));
        hud->setWavesText();
        ASSERT_NE(hud->findText(L"waves"), nullptr);
        EXPECT_EQ(hud->findText(L"waves")->rfind(Text(L"game_wave") + L" 1/", 0), 0u)
            << "the first wave shows 1";
        EXPECT_GE(hud->spellButtons.size(), 1u);
        EXPECT_LE(hud->spellButtons.size(), hud->spellSlots.size());
        h.Step(30);
        h.Screenshot("hud-in-play");

        // The in-game menu, as the options button opens it.
        map->pause();
        h.Step(20);
        EXPECT_EQ(h.Screen(), 4);
        auto* menu = dynamic_cast<HUDIngameMenu*>(hud->topWindow());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->overButtons.size(), 5u);
        const HUDButtonOver* resume = menu->overButtons[0];
        const float rx = resume->normalFrame->centerX(), ry = resume->normalFrame->centerY();
        h.MouseMove(rx, ry);
        h.Step(20);
        h.Screenshot("ingame-menu");
        EXPECT_EQ(menu->click(static_cast<int>(rx), static_cast<int>(ry)), L"resume");
        EXPECT_EQ(hud->hitTest(static_cast<int>(rx), static_cast<int>(ry)), -1);
        hud->popWindow();
        LevelAccess::setScreen(*map, ScreenId::Playing);
        h.Step(2);
        EXPECT_EQ(hud->topWindow(), nullptr);

        // A modal message over the level; "ok" closes it and hands the screen back.
        hud->showModalMessage(ScreenId::Playing, Text(L"convertCristallToMoneyDialogTitle"),
                              Text(L"gemShopDialogText"));
        h.Step(20);
        EXPECT_EQ(h.Screen(), 16);
        auto* message = dynamic_cast<HUDModalMessage*>(hud->topWindow());
        ASSERT_NE(message, nullptr);
        h.Screenshot("modal-message");
        // The level title, shown in the game window's top slot, never writes across a
        // dialog's text: the frame is the same with and without it.
        GameWindow* root = h.game()->mGameWindow;
        auto sameWithoutTitle = [&] {
            delete root->mModal2;
            root->mModal2 = new HUDLevelName;
            h.Step(40);
            std::vector<std::uint32_t> withTitle, withoutTitle;
            int width = 0, height = 0;
            const bool read = h.ReadPixels(withTitle, width, height);
            delete root->mModal2;
            root->mModal2 = nullptr;
            h.Step(1);
            return read && h.ReadPixels(withoutTitle, width, height) && withTitle == withoutTitle;
        };
        EXPECT_TRUE(sameWithoutTitle()) << "the level title shows over the message";
        ASSERT_GE(message->overButtons.size(), 2u);
        const TDFrameEntry* ok = message->overButtons[1]->normalFrame.get();
        EXPECT_EQ(message->click(static_cast<int>(ok->centerX() + 120.0f), static_cast<int>(ok->centerY())),
                  L"ok");
        hud->popWindow();
        EXPECT_EQ(h.Screen(), 0);
        h.Step(2);

        // Nor across a question in the root board's modal slot, which leaves the level
        // on its play screen (skipping the tutorial in a level's first seconds).
        hud->showTutorialCancelDialog();
        ASSERT_NE(root->mModal, nullptr);
        EXPECT_EQ(h.Screen(), 0);
        EXPECT_TRUE(sameWithoutTitle()) << "the level title shows over the tutorial's question";
        delete root->mModal;
        root->mModal = nullptr;
        h.Step(2);

        // The level title fades in, holds and goes by itself.
        delete root->mModal2;
        root->mModal2 = new HUDLevelName;
        h.Step(40);
        h.Screenshot("level-title");
        h.StepSeconds(3.2f);
        EXPECT_EQ(root->mModal2, nullptr);
    });
}

TEST(HudInGame, TheMenuLetsGoOfItsOptionsButtonWhileTheOptionsShow)
{
    RunGame("HudInGame.TheMenuLetsGoOfItsOptionsButton", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(click::Button(h, L"options_btn"));
        h.Step(10);
        auto* menu = dynamic_cast<HUDIngameMenu*>(map->hud()->topWindow());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(click::Button(h, L"options"));
        h.Step(10);
        const auto optionsShown = [&h] {
            for (const widget::FrameEntry& entry : h.game()->frameManager->stack)
                if (dynamic_cast<OptionsDialog*>(entry.frame))
                    return true;
            return false;
        };
        ASSERT_TRUE(optionsShown());
        // Its OK button stands below the menu's buttons; the pointer stays there.
        click::At(h, 512.0f, 670.0f);
        h.StepSeconds(0.5f);
        ASSERT_FALSE(optionsShown());
        const auto options = std::find_if(menu->overButtons.begin(), menu->overButtons.end(),
                                          [](const HUDButtonOver* b) { return b->name == L"options"; });
        ASSERT_NE(options, menu->overButtons.end());
        EXPECT_EQ((*options)->pressed, 0) << "drawn held down";
        EXPECT_EQ((*options)->hovered, 0) << "drawn under the pointer";
        EXPECT_FLOAT_EQ((*options)->scale, 1.0f);
        h.Screenshot("menu-after-options");
    });
}

// What opens over a running level leaves its counters in sight: nothing but a dim over
// the whole screen lies across the places of health, gold, gems and waves.
TEST(HudInGame, WindowsOverALevelLeaveItsCountersInSight)
{
    RunGame("HudInGame.WindowsOverALevelLeaveItsCountersInSight", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        HUD* hud = map->hud();
        const auto covers = [](const TDFrameEntry& a, const TDFrameEntry& b) {
            return a.mX < b.mX + b.mWidth && b.mX < a.mX + a.mWidth && a.mY < b.mY + b.mHeight &&
                   b.mY < a.mY + a.mHeight;
        };
        const auto check = [&](const std::string& what, const std::vector<const TDFrameEntry*>& pictures) {
            for (const TDFrameEntry* picture : pictures) {
                if (!picture->mImage || (picture->mWidth >= 1024.0f && picture->mHeight >= 768.0f))
                    continue;
                for (const wchar_t* name : {L"mana", L"coins", L"crystals", L"waves"}) {
                    const auto counter = hud->textAnchors.find(name);
                    ASSERT_NE(counter, hud->textAnchors.end());
                    EXPECT_FALSE(covers(*picture, *counter->second))
                        << what << ": " << std::string(picture->mName.begin(), picture->mName.end())
                        << " at y " << picture->mY << " covers the place of "
                        << std::string(name, name + wcslen(name));
                }
            }
        };
        // The pictures a window shows: its visible images and buttons, and the listed
        // buttons' pictures.
        const auto shown = [](const HUDWindow& window) {
            std::vector<const TDFrameEntry*> pictures;
            for (const TDFrameEntry* image : window.images)
                if (image->mVisible)
                    pictures.push_back(image);
            for (const TDButtonFrame* button : window.buttons)
                if (button->mVisible)
                    pictures.push_back(button);
            if (const auto* list = dynamic_cast<const ButtonOverWindow*>(&window))
                for (const HUDButtonOver* button : list->overButtons)
                    pictures.push_back(button->normalFrame.get());
            return pictures;
        };

        map->pause();
        h.Step(3);
        auto* menu = dynamic_cast<HUDIngameMenu*>(hud->topWindow());
        ASSERT_NE(menu, nullptr);
        std::vector<const TDFrameEntry*> pictures = shown(*menu);
        for (const TDFrameEntry* image : menu->images)
            if (image->mName == L"main_menu_ico")
                pictures.push_back(image); // hidden from the base drawing, drawn by the menu
        check("the in-game menu", pictures);
        h.Screenshot("menu");
        hud->clearWindows();
        for (const bool won : {true, false}) {
            HUDLevelResultWindow* result = OpenResult(map, won);
            h.Step(30);
            check(won ? "the victory" : "the defeat", shown(*result));
            h.Screenshot(won ? "victory" : "defeat");
            hud->clearWindows();
            h.Step(1);
        }
        hud->showModalMessage(ScreenId::Playing, Text(L"convertCristallToMoneyDialogTitle"),
                              Text(L"gemShopDialogText"));
        h.Step(3);
        ASSERT_NE(hud->topWindow(), nullptr);
        check("a message", shown(*hud->topWindow()));
    });
}

// The level title holds its whole time (0.5 s in, 2 s held, 0.5 s out) also while the
// first units walk in.
TEST(HudInGame, TheLevelTitleHoldsItsTimeAsTheFirstUnitsCome)
{
    RunGame("HudInGame.TheLevelTitleHoldsItsTime", OneUnitLevel(), [](GameHarness& h) {
        TDMap* map = StartLevelOf(h, 0, 1);
        ASSERT_NE(map, nullptr);
        GameWindow* root = h.game()->mGameWindow;
        const auto* title = dynamic_cast<HUDLevelName*>(root->mModal2);
        ASSERT_NE(title, nullptr) << "the title shows as the level begins";
        ASSERT_EQ(title->phase, 0);
        // The frames left of its three seconds (each phase may run one frame over).
        const int left = static_cast<int>((title->timer + 2.5f) * 60.0f);
        int frames = 0;
        for (; map->waves()->mobs.empty() && frames < left - 2; ++frames)
            h.Step(1);
        ASSERT_FALSE(map->waves()->mobs.empty()) << "no unit came while the title showed";
        ASSERT_EQ(root->mModal2, title);
        h.Step(1);
        ++frames;
        EXPECT_LT(title->phase, 2) << "a unit walks and the title fades out before its time";
        h.Screenshot("first-unit");
        h.Step(left - 2 - frames);
        EXPECT_EQ(root->mModal2, title) << "the title left before its time";
        h.Step(6);
        EXPECT_EQ(root->mModal2, nullptr) << "the title outlived its time";
        h.Screenshot("title-gone");
    });
}

TEST(HudInGame, ResultWindowStarsGemsCountUpAndProfile)
{
    RunGame(
        "HudInGame.ResultWindowStarsGemsCountUpAndProfile", {},
        [](GameHarness& h) {
            TDMap* map = StartLevelOne(h);
            ASSERT_NE(map, nullptr);
            PlayerProgress* progress = map->progress();
            const int levels = map->episodeLevelCount(0);
            ASSERT_GE(levels, 2);

            // health, won, kill bounty, stars shown, gems awarded, best score shown (the
            // stored stars grow row by row).
            struct Row {
                float health;
                bool won;
                int kills;
                int stars;
                int gems;
                int storedStars;
                int best;
            } rows[] = {
                {0.0f, false, 120, 0, 0, 0, 120},   // a defeat: no stars or gems; best = its total
                {5.0f, true, 120, 1, 15, 1, 620},   // first win with 1 star
                {25.0f, true, 120, 3, 30, 3, 2620}, // later 3 stars: two more
                {25.0f, true, 120, 3, 0, 3, 2620},  // again: no star gems
                {12.5f, true, 120, 2, 0, 3, 2620},  // fewer stars keep the stored 3
                {0.0f, false, 120, 0, 0, 3, 2620},  // a lower defeat keeps the best
                {0.0f, false, 3000, 0, 0, 3, 3000}, // a higher one is the new best
            };
            int row = 0;
            for (const Row& r : rows) {
                LevelAccess::maxHealth(*map) = 25.0f;
                LevelAccess::health(*map) = r.health;
                map->stats()->mKillRewardSum = r.kills;
                map->stats()->mComboBonusSum = 0;
                const int gemsBefore = map->stats()->gems();
                HUDLevelResultWindow* window = OpenResult(map, r.won);
                EXPECT_EQ(window->stars, r.stars) << "row " << row;
                EXPECT_EQ(window->gemsAwarded, r.gems) << "row " << row;
                EXPECT_EQ(map->stats()->gems(), gemsBefore + r.gems) << "row " << row;
                for (int k = 0; k < 3; ++k) {
                    for (const TDFrameEntry* image : window->images) {
                        if (image->mName == L"star" + std::to_wstring(k)) {
                            EXPECT_EQ(image->mVisible, k < r.stars) << "row " << row << " star " << k;
                        }
                    }
                }
                EXPECT_EQ(progress->getLevelResult(0, 0).stars, r.storedStars) << "row " << row;
                EXPECT_EQ(*window->findText(L"gems"), Text(L"gems") + L": " + std::to_wstring(r.gems));
                EXPECT_EQ(window->findText(L"bestScore"), nullptr) << "shown before the total counts up";
                if (row == 2) {
                    h.Step(20);
                    h.Screenshot("victory");
                }
                // The counts end on their exact values: kills, life bonus, total. Long frames
                // keep the run short; each phase still sees several.
                h.Step(50, 0.1f);
                EXPECT_EQ(window->state, HUDLevelResultWindow::Finished) << "row " << row;
                const int life = static_cast<int>(r.health * 100.0f);
                EXPECT_EQ(*window->findText(L"killScore"),
                          Text(L"game_kill_score") + std::to_wstring(r.kills));
                EXPECT_EQ(*window->findText(L"lifeBonus"), Text(L"game_life_bonus") + std::to_wstring(life));
                EXPECT_EQ(*window->findText(L"totalScore"),
                          Text(L"game_total_score") + std::to_wstring(r.kills + life));
                EXPECT_EQ(progress->getLevelResult(0, 0).high, r.best) << "row " << row;
                ASSERT_NE(window->findText(L"bestScore"), nullptr) << "row " << row;
                EXPECT_EQ(*window->findText(L"bestScore"), Text(L"game_best_score") + std::to_wstring(r.best))
                    << "row " << row;
                if (row == 0)
                    h.Screenshot("defeat");
                map->hud()->clearWindows();
                h.Step(1);
                ++row;
            }
            EXPECT_NE(h.ProfilesXml().find("stars"), std::string::npos);

            // The episode bonus comes with the result that completes the episode, once.
            LevelResult done;
            done.stars = 1;
            for (int level = 1; level + 1 < levels; ++level)
                progress->setLevelResult(0, level, done);
            map->setLevel(levels - 1);
            LevelAccess::health(*map) = map->maxHealth();
            HUDLevelResultWindow* last = OpenResult(map, true);
            EXPECT_EQ(last->gemsAwarded, 45 + 100);
            map->hud()->clearWindows();
            h.Step(1);
            HUDLevelResultWindow* again = OpenResult(map, true);
            EXPECT_EQ(again->gemsAwarded, 0);
        },
        {}, 240);
}

TEST(HudInGame, ALevelLostAfterKillsShowsTheirBounty)
{
    RunGame(
        "HudInGame.LostAfterKills", {},
        [](GameHarness& h) {
            TDMap* map = StartLevelOne(h);
            ASSERT_NE(map, nullptr);
            TDTutorial::Instance()->disable();
            // A dart tower by the road kills a few units; then it goes, and one life is
            // left for the next unit through.
            const std::vector<TDSpot*> spots = click::FreeSpots(map);
            ASSERT_FALSE(spots.empty());
            TDTower* tower = click::Build(h, spots[0], 20000);
            ASSERT_NE(tower, nullptr);
            ASSERT_TRUE(click::Button(h, L"speed_btn"));
            ASSERT_TRUE(h.StepUntil([&] { return map->stats()->mKills >= 2; }, 60 * 120)) << "no kills";
            map->sellTower(tower);
            LevelAccess::health(*map) = 1.0f;
            ASSERT_TRUE(h.StepUntil([&] { return h.Screen() != 0; }, 60 * 150));
            ASSERT_EQ(h.Screen(), 2) << "lost";
            const int bounty = map->stats()->mKillRewardSum;
            EXPECT_GT(bounty, 0);

            h.Step(2);
            auto* result = dynamic_cast<HUDLevelResultWindow*>(map->hud()->topWindow());
            ASSERT_NE(result, nullptr);
            ASSERT_TRUE(
                h.StepUntil([&] { return result->state == HUDLevelResultWindow::Finished; }, 60 * 10));
            EXPECT_EQ(*result->findText(L"killScore"), Text(L"game_kill_score") + std::to_wstring(bounty));
            EXPECT_EQ(*result->findText(L"totalScore"), Text(L"game_total_score") + std::to_wstring(bounty));
            EXPECT_EQ(*result->findText(L"bestScore"), Text(L"game_best_score") + std::to_wstring(bounty))
                << "the first result of a level is its best, won or lost";
            // The figure is the gold the kills paid, not their number: its label says so.
            EXPECT_EQ(Text(L"game_kill_score").find(L"Kills"), std::wstring::npos)
                << "the label reads as a count";
            h.Screenshot("defeat-after-kills");
        },
        {}, 240);
}

// The result counts up on its own clock: however fast the level ran, and wherever the
// player paused it as its last unit died, the counts take the same time and end on the
// values the profile keeps.
TEST(HudInGame, TheResultCountsUpWhateverTheGameSpeed)
{
    RunGame("HudInGame.TheResultCountsUpWhateverTheGameSpeed", OneUnitLevel(), [](GameHarness& h) {
        TDMap* map = StartLevelOf(h, 0, 1);
        ASSERT_NE(map, nullptr);
        // The level's speed up to the last kill; what the player does then: nothing,
        // pause at once, or pause a moment and play on.
        enum After { Nothing, PauseAtTheEnd, PauseThenPlay };
        struct Case {
            const char* what;
            float speed;
            After after;
        } cases[] = {
            {"at normal speed", 1.0f, Nothing},
            {"at fast-forward", 2.0f, Nothing},
            {"paused as the level ends", 1.0f, PauseAtTheEnd},
            {"paused at the last kill, then played on", 2.0f, PauseThenPlay},
        };
        int normalFrames = 0;
        for (const Case& c : cases) {
            map->hud()->clearWindows();
            ASSERT_TRUE(map->startLevel()) << c.what;
            h.Step(2);
            if (map->screen() == ScreenId::UnlockMessage) {
                h.Step(60);
                map->onScreenCommand(L"ok", 0, 0);
                h.Step(2);
            }
            ASSERT_EQ(map->screen(), ScreenId::Playing) << c.what;
            ASSERT_TRUE(h.StepUntil([&] { return !map->waves()->mobs.empty(); }, 60 * 5)) << c.what;
            map->setSpeed(c.speed);
            h.StepSeconds(0.5f);
            map->waves()->mobs[0]->damage(1.0e6f);
            if (c.after == PauseThenPlay) {
                h.Step(2);
                ASSERT_TRUE(click::Button(h, L"pause_btn")) << c.what;
                h.StepSeconds(1.0f);
                ASSERT_EQ(map->screen(), ScreenId::Playing) << c.what << ": the level ended while paused";
                ASSERT_TRUE(click::Button(h, L"speed_btn", 0)) << c.what;
            }
            if (c.after == PauseAtTheEnd) {
                ASSERT_TRUE(h.StepUntil([&] { return map->waves()->mobs.empty(); }, 60 * 5)) << c.what;
                map->setSpeed(0.0f);
            }
            ASSERT_TRUE(h.StepUntil([&] { return map->hud()->topWindow() != nullptr; }, 60 * 5)) << c.what;
            auto* result = dynamic_cast<HUDLevelResultWindow*>(map->hud()->topWindow());
            ASSERT_NE(result, nullptr) << c.what;
            const int kills = map->stats()->mKillRewardSum;
            const int life = static_cast<int>(map->health() * 100.0f);
            ASSERT_GT(kills, 0) << c.what;
            EXPECT_EQ(map->progress()->getLevelResult(0, 1).kills, kills) << c.what << ": stored as it opens";
            EXPECT_EQ(map->progress()->getLevelResult(0, 1).healthBonus, life) << c.what;
            int frames = 0;
            while (result->state != HUDLevelResultWindow::Finished && frames < 60 * 10) {
                h.Step();
                ++frames;
            }
            if (c.speed == 1.0f && c.after == Nothing)
                normalFrames = frames;
            EXPECT_NEAR(frames, normalFrames, 1) << c.what;
            EXPECT_EQ(*result->findText(L"killScore"), Text(L"game_kill_score") + std::to_wstring(kills))
                << c.what;
            EXPECT_EQ(*result->findText(L"lifeBonus"), Text(L"game_life_bonus") + std::to_wstring(life))
                << c.what;
            EXPECT_EQ(*result->findText(L"totalScore"),
                      Text(L"game_total_score") + std::to_wstring(kills + life))
                << c.what;
            ASSERT_NE(result->findText(L"bestScore"), nullptr) << c.what;
            EXPECT_EQ(*result->findText(L"bestScore"),
                      Text(L"game_best_score") + std::to_wstring(kills + life))
                << c.what;
            if (c.after == PauseThenPlay)
                h.Screenshot("victory-after-pause");
        }
        EXPECT_GT(normalFrames, 60 * 3) << "the counts take their seconds";
    });
}

// The result window's buttons take no press before the player can see them: a click
// meant for the level as it ends, or one made while the window fades in, presses none.
TEST(HudInGame, TheResultWindowTakesNoPressBeforeItIsShown)
{
    RunGame("HudInGame.ResultWindowTakesNoEarlyPress", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        TDTutorial::Instance()->disable();
        ASSERT_FALSE(map->hud()->spellButtons.empty());
        // Frames from the level's end to the press (negative: before it) and from the
        // press to the release; the window takes one frame to come up and fades in for
        // a quarter of a second (15 frames).
        struct Case {
            const char* what;
            int press;
            int release;
            bool continues;
        } cases[] = {
            {"pressed on the level, released once shown", -3, 40, false},
            {"pressed and released as it fades in", 4, 3, false},
            {"pressed as it fades in, released once shown", 8, 30, false},
            {"pressed and released once shown", 20, 3, true},
        };
        // A point of Continue over the first spell button.
        const HUDWindow shape(L"td/ui_levelresult");
        const TDButtonFrame* done = shape.findButton(L"done");
        ASSERT_NE(done, nullptr);
        HUDSpellButton* spell = map->hud()->spellButtons[0];
        const float x = std::clamp(spell->x, done->mX + 1.0f, done->mX + done->mWidth - 1.0f);
        const float y = std::clamp(spell->y, done->mY + 1.0f, done->mY + done->mHeight - 1.0f);
        ASSERT_TRUE(spell->hitTest(static_cast<int>(x), static_cast<int>(y)))
            << "Continue lies off the spell button: the fixture tests nothing";
        for (const Case& c : cases) {
            map->hud()->clearWindows();
            LevelAccess::setScreen(*map, ScreenId::Playing);
            map->setSpeed(1.0f);
            h.Step(2);
            h.MouseMove(x, y);
            h.Step(2);
            if (c.press < 0) {
                h.MouseDown(x, y);
                h.Step(-c.press);
            }
            map->showVictory();
            if (c.press >= 0) {
                h.Step(c.press);
                h.MouseDown(x, y);
            }
            h.Step(c.release);
            h.MouseUp(x, y);
            h.Step(3);
            EXPECT_EQ(h.Screen() == ToInt(ScreenId::UpgradeShop), c.continues) << c.what;
        }
    });
}

TEST(HudInGame, AClickOnARechargingSpellButtonDoesOneThing)
{
    RunGame("HudInGame.OneClickOneAction", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        TDTutorial::Instance()->disable();
        ASSERT_FALSE(map->hud()->spellButtons.empty());
        HUDSpellButton* button = map->hud()->spellButtons[0];
        const int price = button->rechargePrice();
        ASSERT_GT(price, 0);
        auto dialogs = [map] {
            int n = 0;
            for (const HUDWindow* window : map->hud()->windows)
                n += dynamic_cast<const HUDModalDialog*>(window) != nullptr;
            return n;
        };

        // Enough gems: the click buys the recharge and selects nothing.
        button->startRecharge();
        WalletAccess::gems(*map->stats()) = price * 3;
        h.MouseMove(button->x, button->y);
        h.Click(button->x, button->y);
        h.Step(2);
        EXPECT_EQ(map->stats()->gems(), price * 2) << "paid once";
        EXPECT_EQ(button->pressed, 0);
        EXPECT_EQ(map->selectedSpell(), nullptr) << "buying is not aiming";

        // Too few gems: one dialog, not two.
        button->startRecharge();
        WalletAccess::gems(*map->stats()) = 0;
        h.Click(button->x, button->y);
        h.Step(3);
        EXPECT_EQ(map->screen(), ScreenId::LevelGemsShort);
        EXPECT_EQ(dialogs(), 1);
        EXPECT_EQ(map->selectedSpell(), nullptr);
        h.Screenshot("one-gem-dialog");
    });
}

TEST(HudInGame, ARechargingSpellButtonShowsItsGemPriceOnATag)
{
    RunGame("HudInGame.SpellPriceTag", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        ASSERT_FALSE(map->hud()->spellButtons.empty());
        ASSERT_NE(map->interfaceAtlas()->priceTag, nullptr);
        HUDSpellButton* button = map->hud()->spellButtons[0];
        const render::Image* first = button->definition()->texture.get();
        const render::Image* second = button->definition()->texture2.get();
        const render::Image* tag = map->interfaceAtlas()->priceTag->mImage.get();
        ASSERT_TRUE(first && second && tag);
        // The tag's centre: its right edge 8 left of the button's centre, its bottom 2
        // above the button's top (content scale 1).
        const float left = button->x - static_cast<float>(first->GetWidth() / 2);
        const float top = button->y - static_cast<float>(first->GetHeight() / 2);
        const int tx = static_cast<int>(left + static_cast<float>(second->GetWidth()) / 2 - 8 -
                                        static_cast<float>(tag->GetWidth()) / 2);
        const int ty = static_cast<int>(top - static_cast<float>(tag->GetHeight()) / 2 - 2);
        map->setSpeed(0.0f);
        button->startRecharge();
        h.Step(2);
        h.Screenshot("price-tag");
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(h.ReadPixels(pixels, width, height));
        ASSERT_TRUE(tx >= 0 && ty >= 0 && tx < width && ty < height);
        // The window is the design screen's size: the tag's gem shows there.
        ASSERT_EQ(width, 1024);
        const std::uint32_t argb =
            pixels[static_cast<size_t>(ty) * static_cast<size_t>(width) + static_cast<size_t>(tx)];
        const int r = static_cast<int>((argb >> 16) & 0xff), b = static_cast<int>(argb & 0xff);
        EXPECT_GT(b, 150) << std::hex << argb;
        EXPECT_GT(b, r + 60) << std::hex << argb << " the tag's gem";
    });
}

// A spell being aimed when the level starts again (here through the menu's restart)
// belonged to the buttons of the level that went: the new level aims nothing, and a
// spell picked there casts and recharges.
TEST(HudInGame, AnAimedSpellDoesNotOutliveItsLevel)
{
    RunGame("HudInGame.AnAimedSpellDoesNotOutliveItsLevel", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        TDTutorial::Instance()->disable();
        ASSERT_FALSE(map->hud()->spellButtons.empty());
        const HUDSpellButton* aimed = map->hud()->spellButtons[0];
        click::At(h, aimed->x, aimed->y);
        ASSERT_EQ(map->selectedSpell(), aimed);

        ASSERT_TRUE(click::Button(h, L"options_btn"));
        ASSERT_TRUE(click::Button(h, L"restart"));
        h.Step(5);
        click::At(h, 400.0f, 500.0f); // the confirmation's OK
        ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 11 || h.Screen() == 0; }, 120));
        for (int clicks = 0; h.Screen() == 11 && clicks < 10; ++clicks) {
            h.Step(20);
            ASSERT_TRUE(click::Button(h, L"ok"));
        }
        ASSERT_EQ(h.Screen(), 0);
        EXPECT_EQ(map->selectedSpell(), nullptr) << "still aiming a button of the level that went";

        ASSERT_FALSE(map->hud()->spellButtons.empty());
        HUDSpellButton* button = map->hud()->spellButtons[0];
        const size_t areas = map->areaModifiers().size();
        ASSERT_TRUE(click::CastSpell(h, 0, 300.0f, 384.0f));
        EXPECT_EQ(map->selectedSpell(), nullptr);
        EXPECT_GT(map->areaModifiers().size(), areas) << "the spell burns where it was aimed";
        EXPECT_EQ(button->pressed, 1) << "and recharges";
    });
}

TEST(HudInGame, SpellButtonRechargesOnGameTimeAndSellsAnInstantRecharge)
{
    RunGame("HudInGame.SpellButtonRechargesOnGameTimeAndSellsAnInstantRecharge", {}, [](GameHarness& h) {
        TDMap* map = StartLevelOne(h);
        ASSERT_NE(map, nullptr);
        ASSERT_FALSE(map->hud()->spellButtons.empty());
        HUDSpellButton* button = map->hud()->spellButtons[0];
        ASSERT_NE(button->definition(), nullptr);
        const UnitPrototype* prototype = map->prototypes()->find(button->definition()->prototypeId);
        ASSERT_NE(prototype, nullptr);
        const float cooldown = prototype->cooldown;
        ASSERT_GT(cooldown, 1.0f);

        // Clicks: a ready button starts aiming; a busy one does not.
        const int cx = static_cast<int>(button->x), cy = static_cast<int>(button->y);
        EXPECT_TRUE(button->onClick(cx, cy));
        EXPECT_EQ(map->hud()->click(cx, cy), button->name);
        EXPECT_FALSE(button->onClick(cx + 200, cy));

        button->startRecharge();
        EXPECT_EQ(button->pressed, 1);
        EXPECT_FLOAT_EQ(button->time, cooldown);
        EXPECT_FLOAT_EQ(button->shadeFraction(), 1.0f);

        // The recharge runs on game time: not while paused, twice as fast at speed 2.
        map->setSpeed(0.0f);
        button->update(1.0f);
        EXPECT_FLOAT_EQ(button->time, cooldown);
        map->setSpeed(2.0f);
        button->update(0.5f);
        EXPECT_FLOAT_EQ(button->time, cooldown - 1.0f);
        EXPECT_NEAR(button->shadeFraction(), (cooldown - 1.0f) / cooldown, 1e-5f);

        // An upgrade that lengthens the cooldown past the stored one: the shade stays whole.
        button->time = cooldown * 1.5f;
        EXPECT_FLOAT_EQ(button->shadeFraction(), 1.0f);

        // An instant recharge for gems flashes "blik_6" at once and leaves it ready.
        const int price = button->rechargePrice();
        EXPECT_EQ(price, button->definition()->gemPrice);
        WalletAccess::gems(*map->stats()) = price + 3;
        EXPECT_FALSE(button->onClick(cx, cy)) << "buying is not aiming";
        EXPECT_EQ(map->stats()->gems(), 3);
        EXPECT_EQ(button->pressed, 0);
        EXPECT_EQ(button->time, 0.0f);
        EXPECT_NE(button->effect, nullptr);

        // Too few gems: the purchase dialog, and the game pauses.
        button->startRecharge();
        map->setSpeed(1.0f);
        EXPECT_FALSE(button->onClick(cx, cy));
        EXPECT_EQ(map->stats()->gems(), 3);
        EXPECT_EQ(map->screen(), ScreenId::LevelGemsShort);
        EXPECT_EQ(map->speed(), 0.0f);
        h.Step(2);
        EXPECT_NE(dynamic_cast<HUDModalDialog*>(map->hud()->topWindow()), nullptr);
        map->hud()->popWindow();
        LevelAccess::setScreen(*map, ScreenId::Playing);

        // With upgrade 28 bought the price halves (integer division).
        map->progress()->setUpgradeLevel(28, 0);
        EXPECT_EQ(button->rechargePrice(), button->definition()->gemPrice / 2);

        map->setSpeed(1.0f);
        button->time = 2.3f;
        h.Step(10);
        h.Screenshot("spell-recharging");
    });
}
