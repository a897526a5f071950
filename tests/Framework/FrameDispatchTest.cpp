// Frame stack placement, pointer dispatch through the frames, capture, hover and
// disabled propagation.
#include "WidgetTestSupport.h"
#include <gtest/gtest.h>
#include <memory>

using uitest::At;
using uitest::Log;
using uitest::TestBoard;
using uitest::TestWidget;

namespace {

// Each test builds its frames through Show and reads the manager's public state (stack,
// activeFrame, hoverFrame, capture) directly after each call.
class FrameDispatch : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so any frame still on the stack is detached while log
    // is still alive.
    ~FrameDispatch() override { (void)manager.DetachAll(); } // clean-up only

    // Queues the frame and applies the queue.
    TestBoard* Show(const std::string& name, const layer::Rect& rect, int mode)
    {
        // The board is created on the heap; tests that queue its removal with a false flag delete
        // it themselves afterwards.
        auto* board = new TestBoard(name, &log, rect);
        manager.QueueAdd(widget::FrameAddRecord{board, mode, true});
        // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
        // returning void, and this one returns the board.
        EXPECT_EQ(manager.Update(0.0f), GE_OK);
        return board;
    }

    // Stack order runs from bottom to top, so the last entry is the frame that sees a press first.
    std::vector<widget::Frame*> StackFrames() const
    {
        std::vector<widget::Frame*> frames;
        for (const widget::FrameEntry& e : manager.stack)
            frames.push_back(e.frame);
        return frames;
    }

    // Declared before manager so it outlives it: boards that log while the manager is torn down
    // still have a log to write to.
    Log log;
    widget::FrameManager manager;
};

TEST_F(FrameDispatch, ModalFrameBlocksPressesBelowAndStaysActive)
{
    // The screen covers (10,10), and the dialog's 40..60 square covers (50,50) but not (10,10).
    TestBoard* screen = Show("screen", {0, 0, 100, 100}, widget::kFrameNormal);
    TestBoard* dialog = Show("dialog", {40, 40, 20, 20}, widget::kFrameModal);
    EXPECT_EQ(manager.activeFrame, dialog);
    log.clear();

    // Outside the dialog, over the screen: nobody takes it and the dialog stays active.
    EXPECT_EQ(manager.OnMouseDown(At(10, 10), 1), GE_OK);
    // Neither the screen's press nor a deactivation of the dialog is logged: the modal frame
    // absorbs the miss.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.activeFrame, dialog);
    EXPECT_TRUE(dialog->active);

    EXPECT_EQ(manager.OnMouseDown(At(50, 50), 1), GE_OK);
    EXPECT_EQ(log, (Log{"dialog:press"}));
    (void)screen;
}

// The screen spans 0..50, so (80,80) lands on no frame; unlike the modal case, a normal frame
// gives up activation.
TEST_F(FrameDispatch, PressOnEmptySpaceDeactivatesANormalFrame)
{
    TestBoard* screen = Show("screen", {0, 0, 50, 50}, widget::kFrameNormal);
    log.clear();
    EXPECT_EQ(manager.OnMouseDown(At(80, 80), 1), GE_OK);
    EXPECT_EQ(log, (Log{"screen:deactivated"}));
    EXPECT_EQ(manager.activeFrame, nullptr);
    EXPECT_FALSE(screen->active);
    // A press on it activates it again before the widget event.
    log.clear();
    EXPECT_EQ(manager.OnMouseDown(At(10, 10), 1), GE_OK);
    EXPECT_EQ(log, (Log{"screen:activated", "screen:press"}));
}

// Normal frames sit below overlays and overlays below modals, each group in the order added: a;
// a,modal; a,b,modal; a,b,overlay,modal; then modal2 on top and c after b.
TEST_F(FrameDispatch, FramesArePlacedByMode)
{
    TestBoard* a = Show("a", {0, 0, 10, 10}, widget::kFrameNormal);
    TestBoard* modal = Show("modal", {0, 0, 10, 10}, widget::kFrameModal);
    TestBoard* b = Show("b", {0, 0, 10, 10}, widget::kFrameNormal);
    TestBoard* overlay = Show("overlay", {0, 0, 10, 10}, widget::kFrameOverlay);
    TestBoard* modal2 = Show("modal2", {0, 0, 10, 10}, widget::kFrameModal);
    TestBoard* c = Show("c", {0, 0, 10, 10}, widget::kFrameNormal);
    EXPECT_EQ(StackFrames(), (std::vector<widget::Frame*>{a, b, c, overlay, modal, modal2}));
    // A normal frame added under a modal one is activated, yet presses still go to the
    // modal frame on top.
    log.clear();
    // Every frame spans 0..10, so (5,5) is inside all of them; only the last log entry is checked
    // because activation entries may come first.
    EXPECT_EQ(manager.OnMouseDown(At(5, 5), 1), GE_OK);
    EXPECT_EQ(log.back(), "modal2:press");
}

// (50,50) is outside the overlay panel's 0..30 square, so the press passes down to the screen,
// which is activated before its widget sees the press.
TEST_F(FrameDispatch, PressFallsThroughFramesUntilOneTakesIt)
{
    Show("screen", {0, 0, 100, 100}, widget::kFrameNormal);
    Show("panel", {0, 0, 30, 30}, widget::kFrameOverlay);
    log.clear();
    EXPECT_EQ(manager.OnMouseDown(At(50, 50), 1), GE_OK);
    EXPECT_EQ(log, (Log{"panel:deactivated", "screen:activated", "screen:press"}));
}

// The holder sits at (10,10) in the screen's hit layer and the knob at (5,5) inside it, so the
// knob spans 15..25 on screen and (17,17) hits it.
TEST_F(FrameDispatch, CaptureBypassesTheFrameWalk)
{
    TestBoard* screen = Show("screen", {0, 0, 100, 100}, widget::kFrameNormal);
    auto* holder = new layer::Layer;
    holder->SetPosition(10, 10, 0);
    screen->hitLayer->AddChild(holder);
    auto* knob = new TestWidget("knob", &log, {0, 0, 10, 10});
    knob->layer->SetPosition(5, 5, 0);
    knob->captureOnPress = 1;
    EXPECT_EQ(screen->AddChild(knob, holder), GE_OK);
    auto* other = new TestWidget("other", &log, {60, 60, 20, 20});
    EXPECT_EQ(screen->AddChild(other), GE_OK);
    log.clear();

    EXPECT_EQ(manager.OnMouseDown(At(17, 17), 1), GE_OK);
    EXPECT_EQ(log, (Log{"knob:press"}));
    EXPECT_EQ(manager.capture.widget, knob);
    EXPECT_TRUE(knob->pressed);

    // While captured, a frame above and the widget under the pointer see nothing.
    Show("top", {0, 0, 100, 100}, widget::kFrameNormal);
    log.clear();
    // Both top and the other widget lie under (70,70), yet the captured knob receives the move and
    // the press.
    EXPECT_EQ(manager.OnMouseMove(At(70, 70)), GE_OK);
    EXPECT_EQ(manager.OnMouseDown(At(70, 70), 1), GE_OK);
    EXPECT_EQ(log, (Log{"knob:captured-move", "knob:captured-down"}));
    // The captured point is in the space of the knob layer's parent.
    EXPECT_FLOAT_EQ(knob->recorder.lastCaptured.x, 60);
    EXPECT_FLOAT_EQ(knob->recorder.lastCaptured.y, 60);

    // The release ends the capture and re-sends the move, which now walks the frames.
    log.clear();
    EXPECT_EQ(manager.OnMouseUp(At(70, 70), 1), GE_OK);
    EXPECT_EQ(manager.capture.widget, nullptr);
    EXPECT_FALSE(knob->pressed);
    EXPECT_EQ(log, (Log{"knob:captured-up", "top:hover1"}));
    // The holder was added by the test, so it is detached from the hit layer before the test
    // deletes it.
    screen->hitLayer->RemoveChild(holder);
    delete holder;
}

TEST_F(FrameDispatch, RemovingTheFrameOfACapturedWidgetEndsTheCapture)
{
    TestBoard* dialog = Show("dialog", {0, 0, 100, 100}, widget::kFrameModal);
    auto* knob = new TestWidget("knob", &log, {0, 0, 10, 10});
    knob->captureOnPress = 1;
    EXPECT_EQ(dialog->AddChild(knob), GE_OK);
    EXPECT_EQ(manager.OnMouseDown(At(5, 5), 1), GE_OK);
    ASSERT_EQ(manager.capture.widget, knob);
    // The false flag leaves the board for the test to delete at the end.
    manager.QueueRemove(widget::FrameRemoveRecord{dialog, false});
    EXPECT_EQ(manager.Update(0), GE_OK);
    EXPECT_EQ(manager.capture.widget, nullptr);
    EXPECT_FALSE(knob->pressed);
    delete dialog;
}

// Screen 0..100 holds panel 0..60, which holds left at x 0..20 and right at x 30..50, both on rows
// 0..20.
class HoverTree : public FrameDispatch {
protected:
    void SetUp() override
    {
        screen = Show("screen", {0, 0, 100, 100}, widget::kFrameNormal);
        panel = new TestWidget("panel", &log, {0, 0, 60, 60});
        EXPECT_EQ(screen->AddChild(panel), GE_OK);
        left = new TestWidget("left", &log, {0, 0, 20, 20});
        right = new TestWidget("right", &log, {30, 0, 20, 20});
        EXPECT_EQ(panel->AddChild(left), GE_OK);
        EXPECT_EQ(panel->AddChild(right), GE_OK);
        log.clear();
    }
    TestBoard* screen = nullptr;
    TestWidget* panel = nullptr;
    TestWidget* left = nullptr;
    TestWidget* right = nullptr;
};

TEST_F(HoverTree, MovingBetweenSiblingsNotifiesOnlyThoseTwo)
{
    // (5,5) is in left, panel and screen: the hovered widget hears hover1, then its ancestors hear
    // within1 from the innermost outward.
    EXPECT_EQ(manager.OnMouseMove(At(5, 5)), GE_OK);
    EXPECT_EQ(log, (Log{"left:hover1", "panel:within1", "screen:within1"}));
    log.clear();
    // Panel and screen contain both the old and the new widget, so they hear nothing.
    EXPECT_EQ(manager.OnMouseMove(At(35, 5)), GE_OK);
    EXPECT_EQ(log, (Log{"left:hover0", "right:hover1"}));
    EXPECT_TRUE(panel->hoverWithin);
    EXPECT_EQ(screen->hoveredWidget, right);
}

TEST_F(HoverTree, MovingOntoAnAncestorAndOffEveryFrame)
{
    EXPECT_EQ(manager.OnMouseMove(At(5, 5)), GE_OK);
    log.clear();
    // Rows below 20 hold neither left nor right, so (5,40) is over the panel alone.
    EXPECT_EQ(manager.OnMouseMove(At(5, 40)), GE_OK); // over the panel itself
    // The pointer left the panel's subtree below and is now over the panel itself.
    EXPECT_EQ(log, (Log{"left:hover0", "panel:within0", "panel:hover1"}));
    EXPECT_FALSE(panel->hoverWithin);
    EXPECT_TRUE(screen->hoverWithin);
    log.clear();
    // (150,150) is outside the screen, so the panel loses its hover and the screen its within
    // flag.
    EXPECT_EQ(manager.OnMouseMove(At(150, 150)), GE_OK); // empty space clears the hover of its frame
    EXPECT_EQ(log, (Log{"panel:hover0", "screen:within0"}));
    EXPECT_EQ(screen->hoveredWidget, nullptr);
    EXPECT_EQ(manager.hoverFrame, nullptr);
}

TEST_F(HoverTree, DisabledWidgetSwallowsPressesButActivatesItsFrame)
{
    // The frame is deactivated by hand so that the press has an activation to log.
    left->disabled = true;
    screen->active = false;
    manager.activeFrame = nullptr;
    // Left is disabled: neither it nor the panel logs a press, only the frame's activation.
    EXPECT_EQ(manager.OnMouseDown(At(5, 5), 1), GE_OK);
    EXPECT_EQ(log, (Log{"screen:activated"}));
    EXPECT_EQ(manager.activeFrame, screen);
}

TEST_F(HoverTree, DisablingAParentNotifiesEachDescendantOnce)
{
    auto* leaf = new TestWidget("leaf", &log, {0, 0, 5, 5});
    EXPECT_EQ(left->AddChild(leaf), GE_OK);
    auto* deep = new TestWidget("deep", &log, {30, 0, 5, 5});
    EXPECT_EQ(right->AddChild(deep), GE_OK);
    right->notifyMode = true;
    // `deep` is already inherited-disabled through `right`.
    right->disabled = true;
    // Right already counted as disabled before, so only its descendant is told.
    ASSERT_EQ(right->PropagateDisabled(), GE_OK);
    EXPECT_EQ(log, (Log{"deep:disabled1"}));
    log.clear();

    panel->disabled = true;
    // Right is disabled by itself and hears inherited1, not disabled1, while deep hears nothing
    // because it was already disabled.
    ASSERT_EQ(panel->PropagateDisabled(), GE_OK);
    EXPECT_EQ(log, (Log{"left:disabled1", "leaf:disabled1", "right:inherited1"}));
    EXPECT_TRUE(leaf->CountsDisabled());

    // A child added under a disabled widget inherits it; removing it undoes that.
    log.clear();
    // Owned by a unique_ptr because after Remove the test, not the panel, still holds it.
    auto late = std::make_unique<TestWidget>("late", &log, layer::Rect{0, 0, 5, 5});
    EXPECT_EQ(panel->AddChild(late.get()), GE_OK);
    EXPECT_EQ(log, (Log{"late:disabled1"}));
    log.clear();
    EXPECT_EQ(panel->Remove(late.get(), true), GE_OK);
    EXPECT_EQ(log, (Log{"late:disabled0"}));
    EXPECT_EQ(late->frame, nullptr);
    EXPECT_EQ(late->layer->parent, nullptr);
    // Late is no longer a child of the panel, so a second removal fails.
    EXPECT_EQ(panel->Remove(late.get(), true), GE_FAIL);

    log.clear();
    panel->disabled = false;
    ASSERT_EQ(panel->PropagateDisabled(), GE_OK);
    // `right` is still disabled by itself, so `deep` hears nothing.
    EXPECT_EQ(log, (Log{"left:disabled0", "leaf:disabled0", "right:inherited0"}));
}

TEST_F(HoverTree, HoverChainDeeperThanTheBuffersIsRefused)
{
    std::vector<std::unique_ptr<widget::Widget>> chain;
    widget::Widget* parent = left;
    // Widgets are linked only through their parent pointers, so no add or disable notifications
    // fire.
    for (int i = 0; i < 300; ++i) {
        chain.push_back(std::make_unique<widget::Widget>());
        chain.back()->parent = parent;
        parent = chain.back().get();
    }
    // left has 3 ancestors (panel, screen, none): chain[251] has exactly 255.
    EXPECT_EQ(screen->SetHoverWidget(chain[251].get()), GE_OK);
    EXPECT_EQ(screen->SetHoverWidget(chain[299].get()), GE_FAIL);
    // The refused call leaves the previous hover in place.
    EXPECT_EQ(screen->hoveredWidget, chain[251].get());
    EXPECT_EQ(screen->SetHoverWidget(nullptr), GE_OK);
    // The links are cleared so that no widget points at one already destroyed while the vector is
    // torn down.
    for (auto& w : chain)
        w->parent = nullptr;
}

TEST_F(FrameDispatch, FailedRemovalAnswersOnceAndDoesNotRepeat)
{
    TestBoard* dialog = Show("dialog", {0, 0, 10, 10}, widget::kFrameModal);
    // The first record removes the dialog; the second finds it gone and fails.
    manager.QueueRemove(widget::FrameRemoveRecord{dialog, false});
    manager.QueueRemove(widget::FrameRemoveRecord{dialog, false});
    // The failure is reported once and the queue is emptied, so the following updates succeed.
    EXPECT_EQ(manager.Update(0), GE_FAIL);
    EXPECT_TRUE(manager.stack.empty());
    EXPECT_EQ(manager.Update(0), GE_OK);
    EXPECT_EQ(manager.Update(0), GE_OK);
    delete dialog;
}

TEST_F(FrameDispatch, FailedAttachKeepsTheFrameOnceAndIsNotRetried)
{
    auto* board = new TestBoard("b", &log, {0, 0, 10, 10});
    board->attachResult = GE_FAIL;
    manager.QueueAdd(widget::FrameAddRecord{board, widget::kFrameModal, true});
    // A removal record with no frame, queued behind the failing add.
    manager.QueueRemove(widget::FrameRemoveRecord{nullptr, false}); // later record still applied
    EXPECT_EQ(manager.Update(0), GE_FAIL);
    // The failed attach still leaves the board on the stack.
    EXPECT_EQ(StackFrames(), (std::vector<widget::Frame*>{board}));
    log.clear();
    // The attach is not retried: nothing is logged.
    EXPECT_EQ(manager.Update(0), GE_OK);
    EXPECT_EQ(StackFrames(), (std::vector<widget::Frame*>{board}));
    EXPECT_TRUE(log.empty());
}

TEST_F(FrameDispatch, FrameDeletedWhileShownLeavesTheManager)
{
    TestBoard* board = Show("b", {0, 0, 10, 10}, widget::kFrameNormal);
    EXPECT_EQ(manager.OnMouseMove(At(5, 5)), GE_OK);
    ASSERT_EQ(manager.hoverFrame, board);
    // Deleting a shown board takes it out of the stack and clears the manager's active and hover
    // pointers to it.
    delete board;
    EXPECT_TRUE(manager.stack.empty());
    EXPECT_EQ(manager.activeFrame, nullptr);
    EXPECT_EQ(manager.hoverFrame, nullptr);
    // The move must not reach the deleted board.
    EXPECT_EQ(manager.OnMouseMove(At(6, 6)), GE_OK);
}

TEST_F(FrameDispatch, DeferredDeletionsHappenAtTheEndOfTheUpdate)
{
    struct Probe : base::DeferredDeletable {
        explicit Probe(int* count) : count(count) {}
        ~Probe() override { ++*count; }
        int* count;
    };
    int deleted = 0;
    auto* probe = new Probe(&deleted);
    manager.AddDeferredDelete(probe);
    // The same object queued twice is deleted only once, and not before the update.
    manager.AddDeferredDelete(probe); // a second request is ignored
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(manager.Update(0), GE_OK);
    EXPECT_EQ(deleted, 1);
}

TEST(FrameManagerLifetime, ChildTasksFlaggedForDeletionGoWithTheManager)
{
    struct Counted : base::Task {
        explicit Counted(bool autoDelete, int& deleted)
            : base::Task(autoDelete, false, true, false), deleted(deleted)
        {
        }
        ~Counted() override { ++deleted; }
        int& deleted;
    };
    int deleted = 0;
    // Declared outside the manager's scope, so it is still alive when the manager is destroyed.
    Counted kept(false, deleted); // not flagged: its owner deletes it
    {
        widget::FrameManager manager;
        manager.AddChild(new Counted(true, deleted));
        // The first child leaves the pending list during this update; the second is added after it
        // and stays pending.
        EXPECT_EQ(manager.Update(0.01f), GE_OK);      // joins the child list
        manager.AddChild(new Counted(true, deleted)); // still pending
        manager.AddChild(&kept);
    }
    // Both flagged children are deleted with the manager, the joined one and the pending one; kept
    // is not, until the test itself ends.
    EXPECT_EQ(deleted, 2);
}

} // namespace
