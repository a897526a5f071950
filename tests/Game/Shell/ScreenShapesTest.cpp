// The game on the screens players have, full screen: the bars beside (or above and below)
// the picture hold the same on every shape (the side panels fill them whole on the screens
// that show them, black elsewhere); Alt+Enter where no window fits does nothing; the first
// window opens centred on the screen, later ones where the player left the last.
#include "Framework/GameApplication.h"
#include "Framework/GameWindow.h"
#include "Framework/Widget/FrameManager.h"
#include "Platform/Win32/Windows.h"
#include "Source/TD/Screens/TMessageBox.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/World/ScreenId.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/GameHarness.h"
#include "tests/Support/SideBarCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bars = SideBarCheck::Bars;

// Waits for the screen on top to be `screen`.
bool Reach(GameHarness& h, ScreenId screen, int frames = 60)
{
    return h.StepUntil([&] { return h.Screen() == ToInt(screen); }, frames);
}

const SideBarCheck& BarCheck()
{
    static const SideBarCheck check(std::filesystem::path(GE_BINARY_DIR) / "content");
    return check;
}

const char* Name(SideBarCheck::Bars bars)
{
    switch (bars) {
    case SideBarCheck::Bars::None:
        return "no bars";
    case SideBarCheck::Bars::Black:
        return "black bars";
    case SideBarCheck::Bars::Panels:
        return "the side panels";
    default:
        return "something else";
    }
}

struct Shape {
    const char* name;
    int width, height;
};

class ScreenShape : public ::testing::TestWithParam<Shape> {};

// What the bars show on `screen` at this shape: the side panels fill side bars on the
// screens that show them, black bars elsewhere; bars above and below are black.
SideBarCheck::Bars Expected(const Shape& shape, bool panels)
{
    if (shape.width * 3 == shape.height * 4)
        return Bars::None;
    if (shape.width * 3 < shape.height * 4)
        return Bars::Black;
    return panels ? Bars::Panels : Bars::Black;
}

// Lets the screen settle, takes its picture (which fails on anything drawn in the bars
// but black or the panels filling them) and reads its bars.
void ExpectBars(GameHarness& h, const Shape& shape, const std::string& step, bool panels)
{
    h.StepSeconds(0.6f);
    h.Screenshot(step);
    std::vector<std::uint32_t> argb;
    int width = 0, height = 0;
    ASSERT_TRUE(h.ReadPixels(argb, width, height)) << step;
    ASSERT_EQ(width, shape.width) << step << ": full screen covers the display";
    const SideBarCheck::Reading reading = BarCheck().Read(argb, width, height);
    EXPECT_EQ(Name(reading.bars), std::string(Name(Expected(shape, panels))))
        << step << " " << reading.detail;
}

} // namespace

TEST_P(ScreenShape, TheBarsShowTheSameOnEveryScreen)
{
    const Shape shape = GetParam();
    ASSERT_TRUE(BarCheck().Ready()) << "the side panels of the content cannot be read";
    GameSetup setup;
    setup.windowed = false;
    setup.displayWidth = shape.width;
    setup.displayHeight = shape.height;
    RunGame(
        std::string("ScreenShape.") + shape.name, setup,
        [&shape](GameHarness& h) {
            ASSERT_EQ(h.Start(), GE_OK);
            ASSERT_TRUE(click::ThroughSplash(h));
            ExpectBars(h, shape, "01-main-menu", false);
            ASSERT_TRUE(click::Button(h, L"play"));
            ASSERT_TRUE(Reach(h, ScreenId::NewProfileName));
            ExpectBars(h, shape, "02-name-entry", true);
            ASSERT_TRUE(click::Button(h, L"ok"));
            ASSERT_TRUE(Reach(h, ScreenId::EpisodeSelect));
            ExpectBars(h, shape, "03-episodes", true);
            ASSERT_TRUE(click::Button(h, L"play"));
            ASSERT_TRUE(Reach(h, ScreenId::LevelSelect));
            ExpectBars(h, shape, "04-levels", true);
            ASSERT_TRUE(click::Button(h, L"upgrade"));
            ASSERT_TRUE(Reach(h, ScreenId::UpgradeShop));
            ExpectBars(h, shape, "05-upgrade-shop", true);
            ASSERT_TRUE(click::Button(h, L"back_ac"));
            ASSERT_TRUE(Reach(h, ScreenId::LevelSelect));
            ASSERT_TRUE(click::LevelPlate(h, 0));
            ASSERT_TRUE(Reach(h, ScreenId::UnlockMessage, 120));
            ExpectBars(h, shape, "06-unlock-message", false);
            for (int clicks = 0; h.Screen() == ToInt(ScreenId::UnlockMessage) && clicks < 12; ++clicks)
                ASSERT_TRUE(click::Button(h, L"ok"));
            ASSERT_EQ(h.Screen(), ToInt(ScreenId::Playing));
            ExpectBars(h, shape, "07-level", false);
            ASSERT_TRUE(click::Button(h, L"options_btn"));
            ASSERT_TRUE(Reach(h, ScreenId::IngameMenu));
            ExpectBars(h, shape, "08-ingame-menu", false);
        },
        {}, 300);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ScreenShape,
    ::testing::Values(Shape{"Wide1366x768", 1366, 768}, Shape{"Full1920x1080", 1920, 1080},
                      Shape{"Full2560x1440", 2560, 1440}, Shape{"Full1600x900", 1600, 900},
                      Shape{"Tall1280x1024", 1280, 1024}, Shape{"Design1024x768", 1024, 768}),
    [](const auto& item) { return std::string(item.param.name); });

namespace {

// The options' message that no window fits, as many as the frame manager shows.
int WindowTooLargeMessages(GameHarness& h)
{
    int shown = 0;
    for (const widget::FrameEntry& entry : h.game()->frameManager->stack)
        if (const auto* box = dynamic_cast<const TMessageBox*>(entry.frame);
            box && box->textKey == L"IllegalResolutionMessage")
            ++shown;
    return shown;
}

void AltEnter(GameHarness& h)
{
    h.KeyDown(VK_MENU);
    h.Step();
    h.KeyDown(VK_RETURN);
    h.Step(2);
    h.KeyUp(VK_RETURN);
    h.KeyUp(VK_MENU);
    h.Step(4);
}

} // namespace

TEST(ScreenShapes, AltEnterWhereNoWindowFitsDoesNothing)
{
    GameSetup setup;
    setup.windowed = true; // asked for, but a 1024 x 768 window is taller than the screen
    setup.displayWidth = 1024;
    setup.displayHeight = 600;
    RunGame("ScreenShapes.AltEnterWhereNoWindowFits", setup, [](GameHarness& h) {
        ASSERT_EQ(h.Start(), GE_OK);
        ASSERT_TRUE(click::ThroughSplash(h));
        ASSERT_EQ(h.game()->window->windowed, 0) << "no window fits: full screen";
        const size_t frames = h.game()->frameManager->stack.size();
        const int screen = h.Screen();
        // Twice: the second request finds the mode the first left.
        for (int press = 0; press < 2; ++press) {
            AltEnter(h);
            EXPECT_EQ(h.game()->window->windowed, 0) << "press " << press;
            EXPECT_EQ(WindowTooLargeMessages(h), 0) << "press " << press;
            EXPECT_EQ(h.game()->frameManager->stack.size(), frames) << "press " << press;
            EXPECT_EQ(h.Screen(), screen) << "press " << press;
        }
        h.StepSeconds(0.6f);
        h.Screenshot("alt-enter");
    });
}

TEST(ScreenShapes, TheFirstWindowOpensCentredAndLaterOnesWhereThePlayerLeftThem)
{
    GameSetup setup;
    setup.windowed = false; // a new player: full screen
    setup.displayWidth = 1920;
    setup.displayHeight = 1080;
    RunGame("ScreenShapes.FirstWindowCentred", setup, [](GameHarness& h) {
        ASSERT_EQ(h.Start(), GE_OK);
        h.Step(2);
        framework::GameWindow* window = h.game()->window.get();
        ASSERT_EQ(window->windowed, 0);
        const auto place = [&] {
            WINDOWPLACEMENT placement{};
            placement.length = sizeof(placement);
            EXPECT_TRUE(GetWindowPlacement(window->hwnd, &placement));
            return std::pair{placement.rcNormalPosition.left, placement.rcNormalPosition.top};
        };
        ASSERT_EQ(h.game()->SwitchScreenMode(), GE_OK);
        h.Step(2);
        ASSERT_EQ(window->windowed, 1);
        EXPECT_EQ(place(), (std::pair<LONG, LONG>{(1920 - 1024) / 2, (1080 - 768) / 2}))
            << "the first window opens centred";
        // The player moves it; full screen and back, it comes back there.
        SetWindowPos(window->hwnd, nullptr, 100, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        h.Step(2);
        ASSERT_EQ(h.game()->SwitchScreenMode(), GE_OK);
        h.Step(2);
        ASSERT_EQ(window->windowed, 0);
        ASSERT_EQ(h.game()->SwitchScreenMode(), GE_OK);
        h.Step(2);
        ASSERT_EQ(window->windowed, 1);
        EXPECT_EQ(place(), (std::pair<LONG, LONG>{100, 80})) << "later ones where the player left it";
    });
}
