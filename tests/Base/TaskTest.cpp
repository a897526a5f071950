/*
 * Tests how base::Task updates a tree of tasks. Update starts a task once through OnStart and
 * updates its children before the task's own Tick. Children added with AddChild join the list only
 * at the end of a frame, and done children are removed. Stop travels depth-first down the tree.
 * ProbeTask writes each callback as "name.event" into a journal shared with the fixture, and tests
 * compare the slice of it that TakeJournal returns after each frame. Most tasks are owned by the
 * fixture, so they outlive their removal from the tree. Update is always called on the test
 * thread; only AddChild is also called from other threads.
 */
#include "Core/Base/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A task that writes what happens to it into a shared journal.
class ProbeTask : public base::Task {
public:
    // The four flags go straight to Task. threadSafe defaults to true, so AddChild on probes may
    // be called from several threads.
    ProbeTask(std::vector<std::string>& journal, std::string name, bool autoDelete = false,
              bool stopWhenChildrenDone = false, bool keepsParentRunning = false, bool threadSafe = true)
        : Task(autoDelete, stopWhenChildrenDone, keepsParentRunning, threadSafe), journal(journal),
          name(std::move(name))
    {
    }
    // The journal entry shows in frame order when the tree deletes an auto-delete task. The
    // optional flag lets a test check the deletion after the object is gone.
    ~ProbeTask() override
    {
        journal.push_back(name + ".deleted");
        if (deleted)
            *deleted = true;
    }

    // Returning startResult lets a test make the start fail.
    GEResultEnum OnStart() override
    {
        journal.push_back(name + ".start");
        return startResult;
    }
    // Records dt to show that a parent passes its dt unchanged. It then runs onTick, which tests
    // use to call AddChild in the middle of a frame.
    GEResultEnum Tick(float dt) override
    {
        journal.push_back(name + ".tick");
        lastDt = dt;
        if (onTick)
            onTick();
        return tickResult;
    }
    // Skipping the base OnStop leaves finished unset; the stop test shows this and then stops the
    // same task again.
    void OnStop() override
    {
        journal.push_back(name + ".stop");
        if (finishOnStop)
            base::Task::OnStop();
    }

    // A reference to the fixture's journal, shared by every probe of one test.
    std::vector<std::string>& journal;
    std::string name;
    GEResultEnum startResult = GE_OK;
    GEResultEnum tickResult = GE_OK;
    bool finishOnStop = true;
    float lastDt = 0.0f;
    bool* deleted = nullptr;
    std::function<void()> onTick;
};

class TaskTest : public ::testing::Test {
protected:
    // Tasks owned by the test (not auto-deleted), kept alive until the end.
    ProbeTask* Make(const std::string& name, bool stopWhenChildrenDone = false,
                    bool keepsParentRunning = false)
    {
        // Tasks made here are not auto-delete, so the tree never deletes them, and the fixture
        // frees them at teardown.
        owned.push_back(
            std::make_unique<ProbeTask>(journal, name, false, stopWhenChildrenDone, keepsParentRunning));
        return owned.back().get();
    }
    // "root" over "a" and "b", and "a1" under "a".
    struct Tree {
        ProbeTask *root, *a, *b, *a1;
    };
    Tree MakeTree()
    {
        // a1 is added to a before a has joined root's list, so a1 first waits in a's pending list.
        Tree tree{Make("root"), Make("a"), Make("b"), Make("a1")};
        tree.root->AddChild(tree.a);
        tree.root->AddChild(tree.b);
        tree.a->AddChild(tree.a1);
        return tree;
    }
    // Swapping leaves the journal empty, so the next check sees only the next frame's entries.
    std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> result;
        result.swap(journal);
        return result;
    }

    // Declared before owned, so it is destroyed after it; the ProbeTask destructors that run at
    // teardown still push into a live journal.
    std::vector<std::string> journal;
    std::vector<std::unique_ptr<ProbeTask>> owned;
};

using Journal = std::vector<std::string>;

TEST_F(TaskTest, StartsOnceAndUpdatesChildrenBeforeTheParentsTick)
{
    // Frame 1 runs only root and hands a and b over at its end. Frame 2 starts a and b, and a
    // hands a1 over at the end of its own frame. Frame 3 is a1's first.
    const auto [root, a, b, a1] = MakeTree();

    // Frame 1: children join the list at the end of the frame, so only the root runs.
    EXPECT_EQ(root->Update(0.5f), GE_OK);
    EXPECT_EQ(TakeJournal(), (Journal{"root.start", "root.tick"}));
    EXPECT_EQ(root->children.size(), 2u);
    EXPECT_TRUE(root->pendingChildren.empty());

    EXPECT_EQ(root->Update(0.25f), GE_OK);
    EXPECT_EQ(TakeJournal(), (Journal{"a.start", "a.tick", "b.start", "b.tick", "root.tick"}));

    EXPECT_EQ(root->Update(0.125f), GE_OK);
    EXPECT_EQ(TakeJournal(), (Journal{"a1.start", "a1.tick", "a.tick", "b.tick", "root.tick"}));
    EXPECT_FLOAT_EQ(a1->lastDt, 0.125f);
}

// Traces how the point at which a child is added during a frame decides in which later frame it is
// first updated.
TEST_F(TaskTest, ChildAddedDuringTheParentsOwnUpdateIsNotUpdatedInThatFrame)
{
    ProbeTask* root = Make("root");
    ProbeTask* sibling = Make("sibling");
    ProbeTask* fromChild = Make("fromChild");
    ProbeTask* fromTick = Make("fromTick");
    root->AddChild(sibling);
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    TakeJournal();

    // Added while the children are updated: joins at the end of the list this
    // frame, first updated next frame.
    sibling->onTick = [&] { root->AddChild(fromChild); };
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    sibling->onTick = nullptr;
    EXPECT_EQ(TakeJournal(), (Journal{"sibling.tick", "root.tick"}));
    EXPECT_EQ(root->children.size(), 2u);

    // Added by the parent's own tick, after this frame's hand-over: waits in the
    // pending list for one more frame.
    root->onTick = [&] { root->AddChild(fromTick); };
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    root->onTick = nullptr;
    EXPECT_EQ(TakeJournal(), (Journal{"sibling.tick", "fromChild.start", "fromChild.tick", "root.tick"}));
    // fromTick was added after this frame's hand-over, so it is still waiting.
    EXPECT_EQ(root->pendingChildren.size(), 1u);

    // fromTick joins the list at the end of this frame, so its start appears only in the frame
    // after.
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    EXPECT_EQ(TakeJournal(), (Journal{"sibling.tick", "fromChild.tick", "root.tick"}));
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    EXPECT_EQ(TakeJournal(),
              (Journal{"sibling.tick", "fromChild.tick", "fromTick.start", "fromTick.tick", "root.tick"}));
}

TEST_F(TaskTest, StopWhenChildrenDoneFollowsKeepsParentRunning)
{
    struct Case {
        const char* what;
        // Each entry is one child's keepsParentRunning flag.
        std::vector<bool> childrenKeepRunning; // added before the first frame
        bool addNonKeepingChildDuringTick;
        bool stopsInFrame1;
        bool stopsInFrame2;
    };
    // In the last case, the child added during the first Tick is still pending when frame 1 checks
    // for a stop. In frame 2 it is in the list but does not keep the parent running, so the parent
    // stops.
    const Case cases[] = {
        {"no children at all", {}, false, true, true},
        {"only children that do not keep it running", {false, false}, false, true, true},
        {"one child keeps it running", {false, true}, false, false, false},
        {"a child still pending holds the stop back for a frame", {}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal.clear();
        ProbeTask* parent = Make("parent", true);
        for (bool keeps : c.childrenKeepRunning)
            parent->AddChild(Make("child", false, keeps));
        if (c.addNonKeepingChildDuringTick) {
            ProbeTask* late = Make("late");
            // The added flag makes the lambda call AddChild only on the first Tick.
            parent->onTick = [parent, late, added = false]() mutable {
                if (!added)
                    parent->AddChild(late);
                added = true;
            };
        }
        EXPECT_EQ(parent->Update(0.0f), GE_OK);
        // stopping is not a bool, so it is compared with 0.
        EXPECT_EQ(parent->stopping != 0, c.stopsInFrame1);
        if (parent->stopping) {
            // Stop reached the children first, then the parent itself.
            EXPECT_EQ(journal.back(), "parent.stop");
            for (base::Task* child : parent->children)
                EXPECT_TRUE(child->stopping);
        }
        EXPECT_EQ(parent->Update(0.0f), GE_OK);
        EXPECT_EQ(parent->stopping != 0, c.stopsInFrame2);
    }
}

TEST_F(TaskTest, FailingChildCutsTheRestOfTheFrameOnly)
{
    ProbeTask* root = Make("root");
    ProbeTask* first = Make("first");
    ProbeTask* failing = Make("failing");
    ProbeTask* last = Make("last");
    ProbeTask* pending = Make("pending");
    for (ProbeTask* t : {first, failing, last})
        root->AddChild(t);
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    TakeJournal();

    failing->tickResult = GE_FAIL;
    // Setting finished directly marks first as done without calling Stop.
    first->finished = 1; // done: would be removed at the end of a full frame
    root->AddChild(pending);
    EXPECT_EQ(root->Update(0.0f), GE_FAIL);
    // first is finished and is not updated, and failing's result ends the frame at once. last and
    // root's own Tick are skipped.
    EXPECT_EQ(TakeJournal(), (Journal{"failing.tick"}));
    // Neither the hand-over of pending children nor the removals happened.
    EXPECT_EQ(root->children.size(), 3u);
    EXPECT_EQ(root->pendingChildren.size(), 1u);

    failing->tickResult = GE_OK;
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    EXPECT_EQ(TakeJournal(), (Journal{"failing.tick", "last.tick", "root.tick"}));
    // The next full frame removes first and appends the pending child at the end, giving failing,
    // last, pending.
    EXPECT_EQ(root->children, (std::list<base::Task*>{failing, last, pending}));
}

// A failed OnStart is returned once; the next Update goes straight to Tick without starting the
// task again.
TEST_F(TaskTest, FailingStartIsReturnedAndNotRepeated)
{
    ProbeTask* task = Make("task");
    task->startResult = GE_FAIL;
    EXPECT_EQ(task->Update(0.0f), GE_FAIL);
    EXPECT_EQ(TakeJournal(), (Journal{"task.start"}));
    EXPECT_EQ(task->Update(0.0f), GE_OK);
    EXPECT_EQ(TakeJournal(), (Journal{"task.tick"}));
}

TEST_F(TaskTest, DoneChildrenAreRemovedAndOnlyAutoDeleteOnesDeleted)
{
    ProbeTask* root = Make("root");
    bool autoDeleted = false;
    // This task is owned by nobody but the tree, which deletes it because it was made with
    // autoDelete true.
    auto* owned = new ProbeTask(journal, "auto", true);
    owned->deleted = &autoDeleted;
    ProbeTask* kept = Make("kept");
    root->AddChild(owned);
    root->AddChild(kept);
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    EXPECT_EQ(root->Update(0.0f), GE_OK);

    // Stop runs the base OnStop for both tasks, which finishes them.
    owned->Stop();
    kept->Stop();
    TakeJournal();
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    // A finished task is not updated and is gone at the end of the same frame.
    EXPECT_EQ(TakeJournal(), (Journal{"auto.deleted", "root.tick"}));
    EXPECT_TRUE(autoDeleted);
    EXPECT_TRUE(root->children.empty());
    // The tree only removed kept; the fixture still owns it, so it can be queried.
    EXPECT_TRUE(kept->IsDone()); // removed from the tree, still ours
}

TEST_F(TaskTest, FinishedChildStaysUntilItsOwnChildrenAreGone)
{
    ProbeTask* root = Make("root");
    ProbeTask* middle = Make("middle");
    ProbeTask* leaf = Make("leaf");
    root->AddChild(middle);
    middle->AddChild(leaf);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(root->Update(0.0f), GE_OK);
    ASSERT_EQ(middle->children.size(), 1u);

    // middle is finished but still has leaf, so it must stay in root's list.
    middle->finished = 1;
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    EXPECT_EQ(root->children.size(), 1u) << "finished but not childless";
    EXPECT_FALSE(middle->IsDone());

    // In the next frame middle drops leaf while middle is being updated, and then root removes the
    // now childless middle in the same frame.
    leaf->finished = 1;
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    // The leaf leaves middle's list in this frame; middle is then done and leaves too.
    EXPECT_TRUE(middle->children.empty());
    EXPECT_TRUE(root->children.empty());
}

TEST_F(TaskTest, StopIsDepthFirstChildrenBeforeParentAndMayRepeat)
{
    const auto [root, a, b, a1] = MakeTree();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(root->Update(0.0f), GE_OK);
    TakeJournal();

    root->finishOnStop = false; // a subclass may finish later
    root->Stop();
    // The order is post-order: every child's OnStop runs before its parent's, and a's subtree
    // comes before b.
    EXPECT_EQ(TakeJournal(), (Journal{"a1.stop", "a.stop", "b.stop", "root.stop"}));
    EXPECT_TRUE(root->stopping);
    EXPECT_FALSE(root->finished);
    // A task that is stopping but not finished may be stopped again, and its OnStop runs again.
    root->Stop();
    EXPECT_EQ(TakeJournal().back(), "root.stop");
}

TEST_F(TaskTest, ChildrenAddedFromOtherThreadsAllJoin)
{
    ProbeTask* root = Make("root");
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    // These are plain Tasks that are not auto-delete; the vector owns them.
    std::vector<std::unique_ptr<base::Task>> children;
    for (int i = 0; i < kThreads * kPerThread; ++i)
        children.push_back(std::make_unique<base::Task>(false, false, false, false));

    // The flag holds all threads back until they are all created, so their AddChild calls overlap
    // with each other and with the updates below.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
                root->AddChild(children[static_cast<std::size_t>(t * kPerThread + i)].get());
        });
    }
    go = true;
    // The tree keeps updating on this thread while the others add.
    for (int frame = 0; frame < 50; ++frame)
        EXPECT_EQ(root->Update(0.0f), GE_OK);
    for (std::thread& thread : threads)
        thread.join();
    // One more frame after the join hands over children added after the last of the fifty frames,
    // so all 800 are then in the list.
    EXPECT_EQ(root->Update(0.0f), GE_OK);
    EXPECT_EQ(root->children.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_TRUE(root->pendingChildren.empty());
}

} // namespace
