// The game's process at a real window: two copies started together on one per-user
// folder, many times over (with and without a window manager, over a good profile and
// a damaged one with a good backup), never both run and never lose the progress;
// SIGTERM ends the game at once even behind a long queue of typed keys; SIGHUP ends it
// as SIGTERM does; and a start that ends with a box shows one a player can read.
#include "tests/Game/Desktop/GameRun.h"
#include "tests/Game/Desktop/Layout.h"
#include "tests/Game/Desktop/Player.h"
#include "tests/Game/Desktop/XDisplay.h"
#include "tests/Support/PngFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace desktop;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char* const kProgress = "<Profiles currentProfile=\"Keeper\">\n"
                              "    <Profile name=\"Keeper\" lastEpisode=\"2\">\n"
                              "        <gems amount=\"77\"/>\n"
                              "    </Profile>\n"
                              "</Profiles>\n";

bool Has(const std::string& text, const std::string& needle)
{
    return text.find(needle) != std::string::npos;
}

class RealWindowCopies : public ::testing::TestWithParam<bool> {};

TEST_P(RealWindowCopies, TwoStartedTogetherNeverBothRunNorLoseTheProgress)
{
    const bool windowManager = GetParam();
    XDisplay display;
    ASSERT_TRUE(display.Start(1024, 768, windowManager)) << display.Error();
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        const bool damaged = round % 2 == 1;
        SCOPED_TRACE(testing::Message() << "round " << round << (damaged ? ", damaged profile" : ""));
        GameRun game(std::string("copies-") + (windowManager ? "wm-" : "") + std::to_string(round));
        const fs::path user = game.UserFolder();
        fs::create_directories(user);
        std::ofstream(user / "profiles.xml", std::ios::binary) << (damaged ? "not xml" : kProgress);
        if (damaged)
            std::ofstream(user / "profiles.xml.bak", std::ios::binary) << kProgress;

        ChildProcess second;
        ASSERT_TRUE(game.Start(display.Name()));
        ASSERT_TRUE(game.StartCopy(display.Name(), second, "stderr-second.txt"));
        // One of them steps aside at once; the other one's window comes.
        int firstStatus = -1, secondStatus = -1;
        ASSERT_TRUE(Player::WaitUntil(
            [&] {
                if (firstStatus == -1)
                    firstStatus = game.WaitExit(0ms);
                if (secondStatus == -1)
                    secondStatus = second.WaitExit(0ms);
                return firstStatus != -1 || secondStatus != -1 ||
                       (display.FindWindow(game.Pid()) && display.FindWindow(second.Pid()));
            },
            60s))
            << "neither copy came to anything";
        ASSERT_TRUE(firstStatus != -1 || secondStatus != -1) << "both copies run, each with its window";
        const bool firstStays = firstStatus == -1;
        const std::string asideErrors = firstStays ? game.Stderr("stderr-second.txt") : game.Stderr();
        EXPECT_EQ(firstStays ? secondStatus : firstStatus, 0) << asideErrors;
        EXPECT_TRUE(Has(asideErrors, "is already running")) << asideErrors;
        const pid_t stays = firstStays ? game.Pid() : second.Pid();
        EXPECT_TRUE(Player::WaitUntil([&] { return display.FindWindow(stays) != 0; }, 60s))
            << "the copy that runs shows no window";
        if (firstStays) {
            EXPECT_EQ(game.Terminate(60s), 0) << game.Stderr();
        } else {
            EXPECT_TRUE(second.Signal(SIGTERM) && second.WaitExit(60s) == 0)
                << game.Stderr("stderr-second.txt");
        }

        EXPECT_TRUE(Has(game.ProfilesXml(), "name=\"Keeper\"")) << "the progress is lost:\n"
                                                                << game.ProfilesXml();
        if (damaged) {
            EXPECT_FALSE(fs::exists(user / "profiles.xml.damaged-2")) << "a good file was taken for damaged";
        }
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, RealWindowCopies, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& item) {
                             return std::string(item.param ? "Openbox" : "NoWindowManager");
                         });

// Keys come faster than the frames take them (a paste, a macro, a loaded machine): the
// game works them off one by one, and SIGTERM, as the end of a session sends it, is
// not queued behind them.
TEST(RealWindowEnd, SigtermBehindABurstOfKeysEndsTheGameAtOnce)
{
    XDisplay display;
    ASSERT_TRUE(display.Start(1024, 768, false)) << display.Error();
    GameRun game("keys-then-sigterm");
    ASSERT_TRUE(game.Start(display.Name()));
    // At the main menu, whose frames keep the display's pace (the splash runs faster).
    ASSERT_TRUE(Player::WaitUntil([&] { return Has(game.Stderr(), "Main menu opened"); }, 60s))
        << game.Stderr();
    std::this_thread::sleep_for(500ms);
    // A click on the menu's background gives the window the keyboard (there is no window
    // manager to do it).
    display.Click(8, 8, 500);
    display.Type(std::string(2000, 'k'), 0);
    const auto asked = std::chrono::steady_clock::now();
    const int status = game.Terminate(60s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_EQ(status, 0) << game.Stderr();
    // Within a second on a quiet machine; the bound leaves room for a loaded one. Behind
    // the keys it took half a minute.
    EXPECT_LT(seconds, 5.0) << "SIGTERM took " << seconds << " s";
}

// A closed terminal (SIGHUP) ends the game as SIGTERM does: at once, with its exit save
// and the log's closing line, and what the player did in play is kept.
TEST(RealWindowEnd, SighupEndsTheGameAsSigtermDoes)
{
    const Layout& layout = Layout::Shared(Layout::Reach::Menus);
    ASSERT_TRUE(layout.Complete()) << "the places of the screens could not be measured";
    XDisplay display;
    ASSERT_TRUE(display.Start(1024, 768, false)) << display.Error();
    GameRun game("sighup");
    ASSERT_TRUE(game.Start(display.Name()));
    Player p(display, game, layout, "RealWindowEnd.Sighup");
    ASSERT_TRUE(p.WaitForWindow()) << game.Stderr();
    ASSERT_TRUE(p.ThroughSplash(0.85)) << "the main menu did not come";
    // A new player names the first profile: "Player1" goes, "Kai" comes.
    p.Click("menu.play");
    ASSERT_TRUE(p.WaitFor("entry", 30s, 0.85)) << "no name entry";
    for (int i = 0; i < 7; ++i)
        display.Tap("BackSpace", 40);
    display.Type("Kai", 40);
    std::this_thread::sleep_for(300ms);
    p.Click("entry.ok");
    ASSERT_TRUE(p.WaitFor("episodes", 30s, 0.85)) << "no episodes";

    EXPECT_EQ(game.Terminate(60s, SIGHUP), 0) << game.Stderr();
    const std::string log = game.Log();
    EXPECT_EQ(log.rfind("</body></html>"), log.size() - 14) << "the log was not closed";
    EXPECT_TRUE(Has(game.ProfilesXml(), "currentProfile=\"Kai\"")) << game.ProfilesXml();
}

// A per-user folder the game cannot use (its path, or its files' paths, longer than the
// system takes) ends the start with a box a player can read: however long the folder's
// path, the box's text wraps inside the screen. Each box is pictured in
// test-shots/RealWindowStart.Box/.
TEST(RealWindowStart, AnUnusablePerUserFolderEndsWithABoxInsideTheScreen)
{
    const struct {
        const char* name;
        int width, height;
        bool windowManager;
        size_t homeLength;
    } cases[] = {
        {"Home4260At1366x768UnderOpenbox", 1366, 768, true, 4260},
        {"Home4260At1024x768", 1024, 768, false, 4260},
        {"Home4057At1024x768UnderOpenbox", 1024, 768, true, 4057},
    };
    // Gone however the test ends.
    const struct Homes {
        fs::path path;
        ~Homes()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } homesFolder{fs::temp_directory_path() / ("td-desktop-box-homes-" + std::to_string(getpid()))};
    const fs::path& homes = homesFolder.path;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string home = (homes / "h").string();
        while (home.size() < c.homeLength)
            home += "/" + std::string(200, 'h');
        home.resize(c.homeLength);
        XDisplay display;
        ASSERT_TRUE(display.Start(c.width, c.height, c.windowManager)) << display.Error();
        GameRun game(std::string("box-") + c.name);
        ASSERT_TRUE(game.Start(display.Name(), {"XDG_DATA_HOME", "HOME=" + home}));
        unsigned long box = 0;
        Player::WaitUntil(
            [&] { return (box = display.FindWindowNamed("Error")) != 0 || game.WaitExit(0ms) != -1; }, 60s);
        ASSERT_NE(box, 0u) << "no box came: " << game.Stderr();
        // A window manager may still place it: the place is read once it has stood still.
        Rect outer, before;
        ASSERT_TRUE(Player::WaitUntil(
            [&] {
                before = outer;
                return display.OuterRect(box, outer) && outer.x == before.x && outer.y == before.y &&
                       outer.width == before.width && outer.height == before.height;
            },
            10s));
        const Picture screen = display.Capture();
        const fs::path shots = fs::path(GE_BINARY_DIR) / "test-shots" / "RealWindowStart.Box";
        fs::create_directories(shots);
        EXPECT_TRUE(WritePng((shots / (std::string(c.name) + ".png")).string(), screen.argb, screen.width,
                             screen.height));
        EXPECT_GE(outer.x, 0);
        EXPECT_GE(outer.y, 0);
        EXPECT_LE(outer.x + outer.width, c.width) << "the box is " << outer.width << " pixels wide";
        EXPECT_LE(outer.y + outer.height, c.height) << "the box is " << outer.height << " pixels high";
        EXPECT_TRUE(Has(game.Stderr(), "per-user folder")) << game.Stderr();
        // The player takes the box away (Return over it) and the failed start ends.
        display.MoveTo(outer.x + outer.width / 2, outer.y + outer.height / 2);
        display.Tap("Return");
        EXPECT_EQ(game.WaitExit(30s), 1) << game.Stderr();
        if (HasFailure())
            break;
    }
}

} // namespace
