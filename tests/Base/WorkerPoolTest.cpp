#include "Core/Base/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using base::WorkerPool;

// How often each index of [0, count) was handed to a piece, and whether any piece
// was longer than the grain or out of range.
struct Coverage {
    explicit Coverage(u32 count) : hits(count) {}
    void Take(u32 begin, u32 end, u32 grain)
    {
        if (begin >= end || end > hits.size() || end - begin > std::max<u32>(grain, 1))
            bad = true;
        for (u32 i = begin; i < end && i < hits.size(); ++i)
            hits[i].fetch_add(1, std::memory_order_relaxed);
    }
    bool EachOnce() const
    {
        for (const std::atomic<int>& hit : hits)
            if (hit.load() != 1)
                return false;
        return !bad;
    }
    std::vector<std::atomic<int>> hits;
    std::atomic<bool> bad{false};
};

TEST(WorkerPool, EveryIndexIsTakenOnceInPiecesOfTheGrain)
{
    struct Case {
        u32 workers, count, grain;
    };
    const Case cases[] = {
        {0, 10, 3},     // no workers: all on the caller
        {3, 0, 4},      // nothing to do
        {3, 1, 4},      // one piece, shorter than the grain
        {3, 4, 4},      // one piece exactly
        {3, 1000, 7},   // a last piece shorter than the others
        {3, 1000, 0},   // a grain of 0 counts as 1
        {7, 64, 1},     // more pieces than takers, one index each
        {7, 5, 1},      // fewer pieces than takers
        {2, 100, 1000}, // the grain longer than the work
    };
    for (const Case& c : cases) {
        WorkerPool pool(c.workers);
        EXPECT_EQ(pool.Workers(), c.workers);
        Coverage coverage(c.count);
        pool.For(c.count, c.grain, [&](u32 begin, u32 end) { coverage.Take(begin, end, c.grain); });
        EXPECT_TRUE(coverage.EachOnce()) << c.workers << " workers, " << c.count << " by " << c.grain;
    }
}

TEST(WorkerPool, CallsInARowSeeOnlyTheirOwnPieces)
{
    // Many short jobs one after the other: a worker late for one must not take a piece
    // of the next with the last one's work, nor miss the next.
    WorkerPool pool(4);
    for (u32 round = 0; round < 2000; ++round) {
        const u32 count = 1 + round % 37;
        Coverage coverage(count);
        u32 sum = 0; // written only by the caller's thread after the call
        std::vector<u32> values(count, 0);
        pool.For(count, 2, [&](u32 begin, u32 end) {
            coverage.Take(begin, end, 2);
            for (u32 i = begin; i < end; ++i)
                values[i] = i + round;
        });
        for (u32 v : values)
            sum += v;
        ASSERT_TRUE(coverage.EachOnce()) << "round " << round;
        ASSERT_EQ(sum, count * (count - 1) / 2 + count * round) << "round " << round;
    }
}

TEST(WorkerPool, NestedAndConcurrentCallsRunAndFinish)
{
    WorkerPool pool(3);
    // A piece that spreads work of its own: it runs on that piece's thread.
    Coverage outer(8);
    std::vector<std::unique_ptr<Coverage>> inner;
    for (int i = 0; i < 8; ++i)
        inner.push_back(std::make_unique<Coverage>(50));
    pool.For(8, 1, [&](u32 begin, u32 end) {
        outer.Take(begin, end, 1);
        for (u32 i = begin; i < end; ++i)
            pool.For(50, 4, [&, i](u32 b, u32 e) { inner[i]->Take(b, e, 4); });
    });
    EXPECT_TRUE(outer.EachOnce());
    for (const auto& c : inner)
        EXPECT_TRUE(c->EachOnce());

    // Two threads calling at once: one spreads its pieces, the other runs its own alone.
    Coverage first(5000), second(5000);
    std::thread other([&] { pool.For(5000, 16, [&](u32 b, u32 e) { second.Take(b, e, 16); }); });
    pool.For(5000, 16, [&](u32 b, u32 e) { first.Take(b, e, 16); });
    other.join();
    EXPECT_TRUE(first.EachOnce());
    EXPECT_TRUE(second.EachOnce());
}

} // namespace
