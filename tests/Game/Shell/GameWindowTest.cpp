// The root board in the running game: the wallet it starts, and where pointer input
// goes with and without a modal window.
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDWindow.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "tests/Game/World/FirstLevel.h"
#include "tests/Support/GameHarness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A window that writes down what reaches it.
class RecordingWindow : public HUDWindow {
public:
    explicit RecordingWindow(std::vector<std::string>* log, const char* name, bool* deleted = nullptr)
        : log(log), name(name), deleted(deleted)
    {
    }
    ~RecordingWindow() override
    {
        if (deleted)
            *deleted = true;
    }
    void update(float) override { note("update"); }
    void onMousePressed(int x, int y) override
    {
        note("press " + std::to_string(x) + "," + std::to_string(y));
    }
    void onMouseReleased(int, int) override { note("release"); }
    void onMouseMove(int x, int y) override { note("move " + std::to_string(x) + "," + std::to_string(y)); }
    void onKeyDown(int key) override { note("key " + std::to_string(key)); }
    std::wstring click(int, int) override
    {
        note("click");
        return std::wstring();
    }

    void note(const std::string& what) { log->push_back(name + ": " + what); }
    std::vector<std::string>* log;
    std::string name;
    bool* deleted;
};

} // namespace

TEST(GameWindow, WalletAndInputRouting)
{
    RunGame("GameWindow.WalletAndInputRouting", {}, [](GameHarness& h) {
        ASSERT_EQ(h.Start(), GE_OK);
        GameWindow* board = h.game()->mGameWindow;
        ASSERT_NE(board, nullptr);
        TDMap* map = board->mMap;
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->stats()->gems(), map->progress()->getGems()) << "the wallet holds the profile's gems";
        EXPECT_EQ(board->mModal, nullptr);
        EXPECT_EQ(board->mModal2, nullptr);

        std::vector<std::string> log;
        // The HUD's top window stands for the level's screens.
        auto* screen = new RecordingWindow(&log, "screen");
        map->hud()->pushWindow(screen);
        ASSERT_TRUE(h.StepUntil([map, screen] { return map->hud()->topWindow() == screen; }, 60));
        h.Step(2); // shown a whole frame: presses are meant for it
        log.clear();

        const math::Point3 point{100.7f, 200.2f, 0.0f};
        // A right-button press reaches nothing; its release still reaches the level.
        EXPECT_EQ(board->OnWidgetMouseDown(point, layer::OnMouseDown{100.7f, 200.2f, 0.0f, 3}), GE_OK);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(board->OnWidgetMouseUp(point, layer::OnMouseUp{100.7f, 200.2f, 0.0f, 3}), GE_OK);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "screen: click");
        log.clear();
        EXPECT_EQ(board->OnWidgetMouseDown(point, layer::OnMouseDown{100.7f, 200.2f, 0.0f, 1}), GE_OK);
        EXPECT_EQ(log, (std::vector<std::string>{"screen: move 100,200", "screen: press 100,200"}));
        // A screen that came up while the button was held takes nothing of its release:
        // the screen pressed lets go, and no click runs.
        auto* next = new RecordingWindow(&log, "next");
        map->hud()->pushWindow(next);
        ASSERT_TRUE(h.StepUntil([map, next] { return map->hud()->topWindow() == next; }, 60));
        log.clear();
        EXPECT_EQ(board->OnWidgetMouseUp(point, layer::OnMouseUp{100.7f, 200.2f, 0.0f, 1}), GE_OK);
        EXPECT_EQ(log, (std::vector<std::string>{"screen: release"}));
        map->hud()->popWindow();
        log.clear();

        // With a modal window, presses, releases and moves go only to it; a drag moves
        // the level's pointer as well. The second slot is updated but takes no input.
        bool modalDeleted = false;
        board->mModal = new RecordingWindow(&log, "modal", &modalDeleted);
        board->mModal2 = new RecordingWindow(&log, "modal2");
        h.Step(2); // shown a whole frame: presses are meant for them
        log.clear();
        EXPECT_EQ(board->OnWidgetMouseDown(point, layer::OnMouseDown{100.7f, 200.2f, 0.0f, 1}), GE_OK);
        EXPECT_EQ(board->OnWidgetMouseUp(point, layer::OnMouseUp{100.7f, 200.2f, 0.0f, 1}), GE_OK);
        EXPECT_EQ(board->OnWidgetMouseMove(math::Point3{5.0f, 6.0f, 0.0f}), GE_OK);
        EXPECT_EQ(board->mPointerX, 5);
        EXPECT_EQ(board->mPointerY, 6);
        EXPECT_EQ(log, (std::vector<std::string>{"modal: press 100,200", "modal: move 100,200",
                                                 "modal: release", "modal: move 5,6"}));
        log.clear();
        EXPECT_EQ(board->OnWidgetMouseDrag(math::Point3{7.0f, 8.0f, 0.0f}), GE_OK);
        EXPECT_EQ(log, (std::vector<std::string>{"screen: move 7,8", "modal: move 7,8"}));
        log.clear();

        // Keys go to every window of the HUD's stack.
        EXPECT_EQ(board->OnKeyDown(65), GE_OK);
        EXPECT_EQ(log, (std::vector<std::string>{"screen: key 65"}));
        log.clear();

        // A modal window that closes is deleted at the start of the next update.
        board->mModal->alive = 0;
        EXPECT_EQ(board->OnUpdate(0.01f), GE_OK);
        EXPECT_TRUE(modalDeleted);
        EXPECT_EQ(board->mModal, nullptr);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "modal2: update");
        // The recording windows write into this scope: they go before it ends.
        delete board->mModal2;
        board->mModal2 = nullptr;
        map->hud()->clearWindows();
        h.Step(2);
    });
}

// Closing the window deletes the root board with the level in it. The focus lost that
// the window manager reports as the window goes must find no board any more: a level
// being played would otherwise be paused through the freed board and level object.
TEST(GameWindow, FocusLostAfterTheWindowClosedDuringALevel)
{
    RunGame("GameWindow.CloseDuringALevel", {}, [](GameHarness& h) {
        TDMap* map = StartFirstLevel(h);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(h.Screen(), 0);
        h.Close();
        EXPECT_EQ(h.game()->mGameWindow, nullptr) << "the board went with the window";
        h.Deactivate();
        h.Step(2);
        h.game()->OnDeactivate();
        EXPECT_EQ(h.Screen(), -1);
    });
}
