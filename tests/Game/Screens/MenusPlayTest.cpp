// The menus played the way a player meets them, with injected clicks and keys only:
// the splash slides clicked through, the main menu, the name entry, the profiles
// screen (create, limit, select, rename, delete), the options dialog (volumes saved,
// full screen and back, the profile reset) and "Quit" ending the program with the
// profiles saved.
// Every screen and dialog leaves a screenshot under test-shots.
#include "Core/Render/DX9/RenderDX9.h"
#include "Framework/GameWindow.h"
#include "Framework/Widget/FrameManager.h"
#include "Platform/Win32/WinTest.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDModalMessage.h"
#include "Source/TD/Hud/HUDWindow.h"
#include "Source/TD/Screens/HUDMainMenu.h"
#include "Source/TD/Screens/HUDModalInput.h"
#include "Source/TD/Screens/OptionsDialog.h"
#include "Source/TD/Screens/SorvanButton.h"
#include "Source/TD/Screens/SorvanSwitchButton.h"
#include "Source/TD/Screens/TMessageBox.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Shell/Profiles.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/ContentCheck.h"
#include "tests/Support/GameHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tinyxml2.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBackspace = 0x08;

// Places on the 1024 x 768 design screen, from the generated documents.
struct Point {
    float x, y;
};
constexpr Point kPlay{512, 290}, kOptions{512, 504}, kQuit{512, 594}, kProfileBand{512, 748};
constexpr Point kEntryOk{392, 500}, kEntryCancel{632, 500}, kMessageOk{512, 500};
constexpr Point kCreate{307, 601}, kRename{512, 601}, kDelete{717, 601}, kBack{307, 697};
constexpr Point kSlot[5] = {{512, 213}, {512, 287}, {512, 361}, {512, 435}, {512, 509}};
constexpr Point kSoundDown{346, 290}, kMusicDown{346, 364}, kMusicUp{728, 364};
constexpr Point kWindowSwitch{337, 522}, kFullSwitch{687, 522}, kOptionsOk{512, 670};
constexpr Point kOptionsReset{714, 670};

void Click(GameHarness& h, Point p)
{
    h.MouseMove(p.x, p.y);
    h.Step(2);
    h.Click(p.x, p.y);
    h.Step(2);
}

void Erase(GameHarness& h, int count)
{
    for (int i = 0; i < count; ++i)
        h.Key(kBackspace);
}

bool Has(const std::string& text, const std::string& needle)
{
    return text.find(needle) != std::string::npos;
}

// Splash slides clicked through into the main menu.
void ToMainMenu(GameHarness& h)
{
    ASSERT_EQ(h.Start(), GE_OK);
    ASSERT_TRUE(click::ThroughSplash(h, "splash-"));
}

TEST(MenusPlay, FirstRunSplashMenuAndNameEntry)
{
    RunGame("MenusPlay.FirstRun", {}, [](GameHarness& h) {
        ToMainMenu(h);
        h.Screenshot("main-menu");

        Click(h, kPlay);
        ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 14; }, 30));
        h.StepSeconds(0.3f);
        h.Screenshot("name-entry-default");
        Erase(h, 10);
        h.Screenshot("name-entry-empty");
        // Quick presses, all of them waiting before the next frame is run: each one counts.
        click::Type(h, L"Abcdefghijklmnop");
        for (int i = 0; i < 13; ++i) {
            h.KeyDown(kBackspace);
            h.KeyUp(kBackspace);
        }
        h.Step(60);
        EXPECT_EQ(h.game()->mGameWindow->mMap->pendingProfileName(), L"Abc");
        Erase(h, 3);
        click::Type(h, L"Mira 7!");
        h.Step(2);
        h.Screenshot("name-entry-typed");
        Click(h, kEntryOk);
        h.Step(10);
        EXPECT_TRUE(Has(h.ProfilesXml(), "name=\"Mira7\"")) << h.ProfilesXml();
        // The entry and the menu below it have left; the episodes come next.
        for (HUDWindow* window : h.game()->mGameWindow->mMap->hud()->windows) {
            EXPECT_EQ(dynamic_cast<HUDModalInput*>(window), nullptr);
            EXPECT_EQ(dynamic_cast<HUDMainMenu*>(window), nullptr);
        }
    });
}

// The second click of a double click belongs with the first: it acts on the screen the
// first one acted on, and on no screen that first click opened. Nor does a click that
// waited while a busy frame built the next screen act on it.
TEST(MenusPlay, ADoubleClickStaysOnTheScreenItBeganOn)
{
    // How the slides are clicked on the Play button's place, after some single clicks:
    // on the first slide both clicks of a double click act (one slide each); on the last
    // the first click ends the slides, and neither the second click of a double click
    // nor a click queued behind it presses Play in the main menu.
    struct Case {
        const char* name;
        int singles;
        bool doubleClick;
    } cases[] = {{"DoubleOnTheFirst", 0, true}, {"DoubleOnTheLast", 1, true}, {"QueuedOnTheLast", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunGame(std::string("MenusPlay.Slides") + c.name, {}, [&c](GameHarness& h) {
            ASSERT_EQ(h.Start(), GE_OK);
            ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 12; }, 120));
            for (int i = 0; i < c.singles; ++i) {
                h.StepSeconds(0.8f);
                h.Click(kPlay.x, kPlay.y);
            }
            h.StepSeconds(0.8f);
            if (c.doubleClick) {
                h.DoubleClick(kPlay.x, kPlay.y);
            } else {
                // Two clicks waiting together, handled a message a frame.
                for (int i = 0; i < 2; ++i) {
                    h.MouseDown(kPlay.x, kPlay.y);
                    h.MouseUp(kPlay.x, kPlay.y);
                }
            }
            h.Step(20);
            h.Screenshot("after-the-clicks");
            EXPECT_EQ(h.Screen(), 7) << "the main menu, with nothing pressed in it";
        });
    }
    GameSetup named;
    const std::wstring defaultName = file::Profiles::kDefaultName;
    named.profiles = "<Profiles currentProfile=\"P\"><Profile name=\"" +
                     std::string(defaultName.begin(), defaultName.end()) +
                     "\"/><Profile name=\"P\"><tutorial/></Profile></Profiles>";
    // Play double-clicked, and Play clicked with a second click handled in the frame
    // after (one that waited while the episodes were built): the episodes show, with no
    // episode opened under the pointer.
    for (const bool doubleClick : {true, false}) {
        RunGame(doubleClick ? "MenusPlay.DoubleClickOnPlay" : "MenusPlay.QueuedClickOnPlay", named,
                [doubleClick](GameHarness& h) {
                    ToMainMenu(h);
                    h.MouseMove(kPlay.x, kPlay.y);
                    h.Step(2);
                    if (doubleClick) {
                        h.DoubleClick(kPlay.x, kPlay.y);
                    } else {
                        h.Click(kPlay.x, kPlay.y);
                        h.MouseDown(kPlay.x, kPlay.y);
                        h.Step();
                        h.MouseUp(kPlay.x, kPlay.y);
                    }
                    h.Step(20);
                    h.Screenshot("after-the-clicks");
                    EXPECT_EQ(h.Screen(), 5) << "the episodes, with none opened under the pointer";
                });
    }
}

TEST(MenusPlay, ADamagedProfileFileIsReportedOnceByTheMenu)
{
    GameSetup setup;
    setup.profiles = "<Profiles><Profile name=";
    RunGame("MenusPlay.DamagedProfiles", setup, [](GameHarness& h) {
        ToMainMenu(h);
        widget::FrameManager* frames = h.game()->frameManager.get();
        auto shownBoxes = [frames] {
            int boxes = 0;
            for (const widget::FrameEntry& entry : frames->stack)
                boxes += dynamic_cast<TMessageBox*>(entry.frame) != nullptr;
            return boxes;
        };
        ASSERT_EQ(shownBoxes(), 1);
        h.Screenshot("message-box");
        Click(h, kMessageOk);
        h.Step(5);
        EXPECT_EQ(shownBoxes(), 0);
        // Back in the menu: the profiles and back again bring no second notice.
        Click(h, kProfileBand);
        ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 13; }, 60));
        h.StepSeconds(0.5f);
        Click(h, kBack);
        ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 7; }, 60));
        h.Step(5);
        EXPECT_EQ(shownBoxes(), 0);
    });
}

// The window made square from outside (a window manager, the user): the picture keeps
// its shape between black bars above and below, and a click where a button is drawn
// now reaches it.
TEST(MenusPlay, AResizedWindowKeepsThePictureShapeAndTheClicksFollowIt)
{
    RunGame("MenusPlay.ResizedWindow", {}, [](GameHarness& h) {
        ToMainMenu(h);
        Game* game = h.game();
        ASSERT_TRUE(SetWindowPos(game->window->hwnd, nullptr, 0, 0, 800, 800, SWP_NOMOVE | SWP_NOZORDER));
        h.Step(3);
        EXPECT_EQ(game->render->GetWidth(), 800u);
        EXPECT_EQ(game->render->GetHeight(), 800u);
        h.Screenshot("square-window");
        std::vector<std::uint32_t> argb;
        int width = 0, height = 0;
        ASSERT_TRUE(h.ReadPixels(argb, width, height));
        ASSERT_EQ(width, 800);
        ASSERT_EQ(height, 800);
        // 1024 x 768 shrinks to 800 x 600: a bar of 100 rows above and below.
        const auto row = [&](int y) {
            int lit = 0;
            for (int x = 0; x < width; ++x)
                lit += (argb[static_cast<size_t>(y) * width + x] & 0xFFFFFF) != 0;
            return lit;
        };
        for (int y : {0, 50, 99, 700, 750, 799})
            EXPECT_EQ(row(y), 0) << "row " << y;
        for (int y : {100, 400, 699})
            EXPECT_GT(row(y), 0) << "row " << y;

        // The profile band's centre (512, 748) is drawn at (400, 684) now.
        h.MouseMove(0, 0);
        h.Step(1);
        Win32_TestPostMessage(game->window->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 684), 0);
        h.Step(2);
        Win32_TestPostMessage(game->window->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(400, 684), 0);
        EXPECT_TRUE(h.StepUntil([&] { return h.Screen() == 13; }, 30)) << "the profiles did not open";
    });
}

// The brightness (sum of the channels) of the picture at a point of the design screen,
// in the 1024 x 768 window the harness opens.
int Brightness(GameHarness& h, int x, int y)
{
    std::vector<std::uint32_t> argb;
    int width = 0, height = 0;
    if (!h.ReadPixels(argb, width, height) || x >= width || y >= height)
        return -1;
    const std::uint32_t p =
        argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return static_cast<int>(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff));
}

TEST(MenusPlay, DialogsDimTheMenuBehindThem)
{
    RunGame("MenusPlay.DialogsDim", {}, [](GameHarness& h) {
        ToMainMenu(h);
        // A point of the menu's meadow that no dialog covers.
        const int x = 60, y = 650;
        const int menu = Brightness(h, x, y);
        ASSERT_GT(menu, 0);
        auto expectDimmed = [&](const char* what) {
            h.StepSeconds(0.5f);
            h.Screenshot(std::string("dimmed-") + what);
            const int shown = Brightness(h, x, y);
            EXPECT_LT(shown, menu * 3 / 4) << what << ": " << shown << " over the menu's " << menu;
        };
        // A window of the HUD's stack: the name entry.
        Click(h, kPlay);
        ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 14; }, 30));
        expectDimmed("name-entry");
        Click(h, kEntryCancel);
        ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 7; }, 30));
        h.StepSeconds(0.5f);
        EXPECT_EQ(Brightness(h, x, y), menu) << "the menu again";
        // Skinned dialogs: the options and a message box.
        Click(h, kOptions);
        expectDimmed("options");
        Click(h, kOptionsOk);
        h.StepSeconds(0.5f);
        ASSERT_EQ(SorvanDialog::ShowModal(new TMessageBox(L"profile_corrupt", L"")), GE_OK);
        expectDimmed("message-box");
    });
}

// The horizontal centre of each line of white text inside a rectangle of the design
// screen, top to bottom: rows with text pixels, split where a row has none.
std::vector<float> TextLineCentres(GameHarness& h, const TDFrameEntry& box)
{
    std::vector<std::uint32_t> argb;
    int width = 0, height = 0;
    std::vector<float> centres;
    if (!h.ReadPixels(argb, width, height))
        return centres;
    const int left = std::max(0, int(box.mX)), right = std::min(width, int(box.mX + box.mWidth));
    const int top = std::max(0, int(box.mY)), bottom = std::min(height, int(box.mY + box.mHeight));
    int lineLeft = width, lineRight = -1;
    for (int y = top; y <= bottom; ++y) { // the row past the box counts as empty: it ends the last line
        int rowLeft = width, rowRight = -1;
        for (int x = left; y < bottom && x < right; ++x) {
            const std::uint32_t p = argb[size_t(y) * size_t(width) + size_t(x)];
            if (((p >> 16) & 0xff) > 235 && ((p >> 8) & 0xff) > 235 && (p & 0xff) > 235) {
                rowLeft = std::min(rowLeft, x);
                rowRight = x;
            }
        }
        if (rowRight >= 0) {
            lineLeft = std::min(lineLeft, rowLeft);
            lineRight = std::max(lineRight, rowRight);
        } else if (lineRight >= 0) {
            centres.push_back(0.5f * float(lineLeft + lineRight));
            lineLeft = width;
            lineRight = -1;
        }
    }
    return centres;
}

TEST(MenusPlay, ProfilesOptionsAndQuit)
{
    RunGame(
        "MenusPlay.ProfilesOptionsAndQuit", {},
        [](GameHarness& h) {
            ToMainMenu(h);
            Click(h, kProfileBand);
            ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 13; }, 30));
            h.StepSeconds(0.3f);
            h.Screenshot("profiles-empty");

            // Players are made until the screen refuses with its message.
            const std::wstring names[6] = {L"Ann", L"Bob", L"Cid", L"Dee", L"Eve", L"Fay"};
            int made = 0;
            for (const std::wstring& name : names) {
                Click(h, kCreate);
                ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 14 || h.Screen() == 16; }, 30))
                    << "create";
                if (h.Screen() == 16)
                    break;
                Erase(h, 12);
                click::Type(h, name);
                if (name == L"Ann")
                    h.Screenshot("profiles-create-entry");
                Click(h, kEntryOk);
                ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 13; }, 30)) << "back to the profiles";
                ++made;
            }
            // Five players of one's own (the built-in default profile takes no slot), never
            // a sixth: every player made is in the file, and the refusal added none.
            EXPECT_EQ(made, 5);
            for (int i = 0; i < 6; ++i) {
                const std::string name(names[i].begin(), names[i].end());
                EXPECT_EQ(Has(h.ProfilesXml(), "name=\"" + name + "\""), i < made) << name;
            }

            // At the limit: the message, and back to the screen.
            ASSERT_EQ(h.Screen(), 16);
            h.Step(5);
            h.Screenshot("profiles-limit");
            Click(h, kMessageOk);
            ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 13; }, 30));
            h.Step(5);
            h.Screenshot("profiles-full");

            // Select the second, rename it, then delete it.
            h.MouseDown(kSlot[1].x, kSlot[1].y);
            h.Step(2);
            h.MouseUp(kSlot[1].x, kSlot[1].y);
            h.Step(3);
            h.Screenshot("profiles-selected");
            Click(h, kRename);
            ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 15; }, 30));
            h.Screenshot("profiles-rename-entry");
            click::Type(h, L"by");
            Click(h, kEntryOk);
            ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 13; }, 30));
            EXPECT_TRUE(Has(h.ProfilesXml(), "name=\"Bobby\""));
            EXPECT_FALSE(Has(h.ProfilesXml(), "name=\"Bob\""));

            Click(h, kDelete);
            h.Step(3);
            h.Screenshot("profiles-delete-confirm");
            {
                // The question wraps; its short last line stands centred under the first.
                const HUDWindow* dialog = h.game()->mGameWindow->mModal;
                ASSERT_NE(dialog, nullptr);
                const auto message = dialog->textAnchors.find(L"message");
                ASSERT_NE(message, dialog->textAnchors.end());
                const std::vector<float> lines = TextLineCentres(h, *message->second);
                ASSERT_EQ(lines.size(), 2u);
                EXPECT_NEAR(lines[1], lines[0], 3.0f);
            }
            Click(h, kEntryOk); // the confirm dialog's "ok" sits where the entry's does
            h.Step(5);
            EXPECT_FALSE(Has(h.ProfilesXml(), "name=\"Bobby\""));
            h.Screenshot("profiles-after-delete");

            Click(h, kBack);
            ASSERT_TRUE(h.StepUntil([&] { return h.Screen() == 7; }, 30));

            // Options: volumes down, saved in the profile; full screen and back.
            Click(h, kOptions);
            h.StepSeconds(0.5f);
            h.Screenshot("options");
            for (int i = 0; i < 5; ++i)
                Click(h, kSoundDown);
            Click(h, kMusicDown);
            Click(h, kMusicDown);
            Click(h, kMusicUp);
            h.StepSeconds(0.5f);
            h.Screenshot("options-volumes");
            const std::string xml = h.ProfilesXml();
            EXPECT_TRUE(Has(xml, "<sound v=\"0.000000\"/>")) << xml;
            EXPECT_TRUE(Has(xml, "<music v=\"0.750000\"/>")) << xml;

            EXPECT_EQ(h.game()->window->windowed, 1);
            Click(h, kFullSwitch);
            h.StepSeconds(0.5f);
            EXPECT_EQ(h.game()->window->windowed, 0);
            h.Screenshot("options-full-screen");
            EXPECT_TRUE(Has(h.ProfilesXml(), "<fs v=\"1\"/>"));
            Click(h, kWindowSwitch);
            h.StepSeconds(0.5f);
            h.Screenshot("options-window-again");
            EXPECT_EQ(h.game()->window->windowed, 1);
            // Alt+Enter while the dialog is open: its switches show the mode switched to.
            OptionsDialog* options = nullptr;
            for (const widget::FrameEntry& entry : h.game()->frameManager->stack)
                if (auto* dialog = dynamic_cast<OptionsDialog*>(entry.frame))
                    options = dialog;
            ASSERT_NE(options, nullptr);
            for (const u8 windowed : {u8{0}, u8{1}}) {
                h.KeyDown(VK_MENU);
                h.KeyDown(VK_RETURN);
                h.StepSeconds(0.5f);
                h.KeyUp(VK_RETURN);
                h.KeyUp(VK_MENU);
                h.Step(2);
                ASSERT_EQ(h.game()->window->windowed, windowed);
                EXPECT_EQ(options->windowSwitch->selected, windowed == 1);
                EXPECT_EQ(options->fullScreenSwitch->selected, windowed == 0);
                if (!windowed)
                    h.Screenshot("options-after-alt-enter");
            }
            Click(h, kOptionsOk);
            h.StepSeconds(0.3f);
            h.Screenshot("main-menu-after-options");

            Click(h, kQuit);
            h.Step(10);
            EXPECT_TRUE(h.game()->IsDone());
        },
        [](const fs::path& user) {
            std::ifstream in(user / "profiles.xml");
            const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (const char* name : {"Ann", "Cid", "Dee"})
                EXPECT_TRUE(Has(xml, std::string("name=\"") + name + "\"")) << name;
            EXPECT_TRUE(Has(xml, "<music v=\"0.750000\"/>"));
        },
        240);
}

// The options dialog built whole, its reset button after every other control, and
// whole too from an options folder without the reset's pictures, then without the
// button; either way OK closes it.
TEST(MenusPlay, TheOptionsDialogIsWholeWithOrWithoutItsResetButton)
{
    for (const bool withReset : {true, false}) {
        SCOPED_TRACE(withReset ? "with reset" : "without reset");
        GameSetup setup;
        if (!withReset) {
            std::string layers = ReadContent("td/options/layers.xml");
            for (size_t at; (at = layers.find("buttons/reset/")) != std::string::npos;) {
                const size_t from = layers.rfind('\n', at) + 1;
                layers.erase(from, layers.find('\n', at) + 1 - from);
            }
            setup.contentFiles["td/options/layers.xml"] = layers;
        }
        RunGame(
            withReset ? "MenusPlay.OptionsWithReset" : "MenusPlay.OptionsWithoutReset", setup,
            [withReset](GameHarness& h) {
                ToMainMenu(h);
                Click(h, kOptions);
                h.StepSeconds(0.5f);
                h.Screenshot("options");
                OptionsDialog* options = nullptr;
                for (const widget::FrameEntry& entry : h.game()->frameManager->stack)
                    if (auto* dialog = dynamic_cast<OptionsDialog*>(entry.frame))
                        options = dialog;
                ASSERT_NE(options, nullptr) << "no options dialog";
                for (const void* control : {static_cast<const void*>(options->menuButton),
                                            static_cast<const void*>(options->okButton),
                                            static_cast<const void*>(options->cheatButton),
                                            static_cast<const void*>(options->soundSlider),
                                            static_cast<const void*>(options->musicSlider),
                                            static_cast<const void*>(options->musicDecrease),
                                            static_cast<const void*>(options->musicIncrease),
                                            static_cast<const void*>(options->soundDecrease),
                                            static_cast<const void*>(options->soundIncrease),
                                            static_cast<const void*>(options->windowSwitch),
                                            static_cast<const void*>(options->fullScreenSwitch)})
                    EXPECT_NE(control, nullptr);
                EXPECT_EQ(options->resetButton != nullptr, withReset);
                if (withReset) {
                    ASSERT_FALSE(options->children.empty());
                    EXPECT_EQ(options->children.back(), static_cast<widget::Widget*>(options->resetButton))
                        << "the reset is built after every other control";
                }
                Click(h, kOptionsOk);
                h.StepSeconds(0.3f);
                for (const widget::FrameEntry& entry : h.game()->frameManager->stack)
                    EXPECT_EQ(dynamic_cast<OptionsDialog*>(entry.frame), nullptr) << "OK did not close it";
                EXPECT_EQ(h.Screen(), 7);
            });
    }
}

// The options dialog's reset: it asks first; "cancel" keeps everything, "ok" starts
// the current player over under the same name, keeps the settings and the other
// players, and saves, so the next start finds the player fresh.
TEST(MenusPlay, TheOptionsResetAsksAndStartsThePlayerOver)
{
    GameSetup setup;
    setup.profiles = "<Profiles currentProfile=\"Ada\"><Profile name=\"Player01234567890123456789\"/>"
                     "<Profile name=\"Ada\"/><Profile name=\"Bo\"/></Profiles>";
    RunGame("MenusPlay.ProfileReset", setup, [](GameHarness& h) {
        ToMainMenu(h);
        TDMap* map = h.game()->mGameWindow->mMap;
        LevelResult won;
        won.stars = 3;
        map->progress()->setLevelResult(0, 0, won);
        map->progress()->setGems(30);
        map->progress()->setMusicVolume(0.5f);
        h.Step(1); // the game writes the file at the end of a frame
        // Ada's saved profile, in a copy that outlives the read.
        const auto saved = [&h](const char* name) {
            tinyxml2::XMLDocument document;
            const std::string xml = h.ProfilesXml();
            EXPECT_EQ(document.Parse(xml.c_str(), xml.size()), tinyxml2::XML_SUCCESS);
            tinyxml2::XMLPrinter printer(nullptr, true);
            const tinyxml2::XMLElement* root = document.RootElement();
            for (const tinyxml2::XMLElement* e = root ? root->FirstChildElement("Profile") : nullptr; e;
                 e = e->NextSiblingElement("Profile"))
                if (std::string(e->Attribute("name")) == name)
                    e->Accept(&printer);
            return std::string(printer.CStr());
        };
        const std::string before = saved("Ada");
        ASSERT_TRUE(Has(before, "<level ")) << before;
        const std::string other = saved("Bo");

        const auto askReset = [&h] {
            Click(h, kOptions);
            h.StepSeconds(0.5f);
            h.Screenshot("options");
            Click(h, kOptionsReset);
            h.StepSeconds(0.3f);
            for (const widget::FrameEntry& entry : h.game()->frameManager->stack)
                EXPECT_EQ(dynamic_cast<OptionsDialog*>(entry.frame), nullptr) << "the dialog made way";
            return dynamic_cast<HUDConfirmProfileResetDialog*>(h.game()->mGameWindow->mModal);
        };
        const auto answer = [&h](HUDWindow* question, const wchar_t* button) {
            float x = 0.0f, y = 0.0f;
            ASSERT_TRUE(click::ButtonCentre(question, button, &x, &y)) << button;
            Click(h, Point{x, y});
            h.StepSeconds(0.3f);
            EXPECT_EQ(h.game()->mGameWindow->mModal, nullptr);
        };

        HUDConfirmProfileResetDialog* question = askReset();
        ASSERT_NE(question, nullptr);
        h.Screenshot("reset-question");
        answer(question, L"cancel");
        EXPECT_EQ(saved("Ada"), before) << "no leaves the player as it was";
        EXPECT_EQ(map->progress()->getGems(), 30);
        EXPECT_EQ(h.Screen(), 7);

        question = askReset();
        ASSERT_NE(question, nullptr);
        answer(question, L"ok");
        h.Screenshot("main-menu-after-reset");
        EXPECT_EQ(h.Screen(), 7);
        EXPECT_NE(dynamic_cast<HUDMainMenu*>(click::TopWindow(h)), nullptr);
        EXPECT_EQ(map->stats()->gems(), 0);
        const std::string after = saved("Ada");
        EXPECT_FALSE(Has(after, "<level ")) << after;
        EXPECT_FALSE(Has(after, "amount=\"30\"")) << after;
        EXPECT_TRUE(Has(after, "<music v=\"0.500000\"/>")) << "settings are no progress: " << after;
        EXPECT_EQ(saved("Bo"), other);
        EXPECT_TRUE(Has(h.ProfilesXml(), "currentProfile=\"Ada\""));
    });
}

// A reset that cannot be saved (a full or read-only disk) is told to the player in a
// message box over the main menu; the file keeps the progress, which the next start
// finds again.
TEST(MenusPlay, AResetThatCannotBeSavedIsTold)
{
    GameSetup setup;
    setup.profiles = "<Profiles currentProfile=\"Ada\"><Profile name=\"Player01234567890123456789\"/>"
                     "<Profile name=\"Ada\"><levels><level n=\"0\" episode=\"0\" stars=\"3\"/></levels>"
                     "</Profile></Profiles>";
    RunGame(
        "MenusPlay.ResetNotSaved", setup,
        [](GameHarness& h) {
            ToMainMenu(h);
            h.Step(2);
            // No file can be made where the save writes first: that name is a folder.
            ASSERT_TRUE(fs::create_directory(h.UserFolder() / "profiles.xml.tmp"));
            Click(h, kOptions);
            h.StepSeconds(0.5f);
            Click(h, kOptionsReset);
            h.StepSeconds(0.3f);
            auto* question = dynamic_cast<HUDConfirmProfileResetDialog*>(h.game()->mGameWindow->mModal);
            ASSERT_NE(question, nullptr);
            float x = 0.0f, y = 0.0f;
            ASSERT_TRUE(click::ButtonCentre(question, L"ok", &x, &y));
            Click(h, Point{x, y});
            h.StepSeconds(0.5f);
            const auto shownBox = [&h]() -> TMessageBox* {
                for (const widget::FrameEntry& entry : h.game()->frameManager->stack)
                    if (auto* box = dynamic_cast<TMessageBox*>(entry.frame))
                        return box;
                return nullptr;
            };
            TMessageBox* box = shownBox();
            ASSERT_NE(box, nullptr) << "the player is not told";
            EXPECT_EQ(box->textKey, L"profile_reset_unsaved");
            EXPECT_TRUE(box->command.empty()) << "an information, with its one button";
            h.Screenshot("reset-not-saved");
            EXPECT_NE(dynamic_cast<HUDMainMenu*>(click::TopWindow(h)), nullptr);
            EXPECT_TRUE(Has(h.ProfilesXml(), "stars=\"3\"")) << h.ProfilesXml();
            EXPECT_TRUE(Has(h.LogHtml(), "The reset of the profile 'Ada' could not be saved")) << h.LogHtml();
            Click(h, kMessageOk);
            h.Step(5);
            EXPECT_EQ(shownBox(), nullptr);
            EXPECT_EQ(h.Screen(), 7);
        },
        [](const fs::path& user) {
            std::ifstream in(user / "profiles.xml");
            const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(Has(xml, "stars=\"3\"")) << "the next start finds the progress: " << xml;
        });
}

} // namespace
