// The game's process at a real window: SIGTERM ends the game at once even behind a long
// queue of typed keys.
#include "tests/Game/Desktop/GameRun.h"
#include "tests/Game/Desktop/Player.h"
#include "tests/Game/Desktop/XDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace desktop;
using namespace std::chrono_literals;

bool Has(const std::string& text, const std::string& needle)
{
    return text.find(needle) != std::string::npos;
}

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

} // namespace
