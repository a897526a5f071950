#include "Core/Base/WorkerPool.h"

#include <algorithm>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace base {
namespace {

// Set while a thread runs pieces: a call it makes from one runs on it alone, since
// the workers it would wait for may be the ones busy with its own caller's pieces.
thread_local bool tInsidePiece = false;

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

WorkerPool& WorkerPool::Shared()
{
    static WorkerPool pool(std::clamp<u32>(std::thread::hardware_concurrency(), 1, 16) - 1);
    return pool;
}

WorkerPool::WorkerPool(u32 workers)
{
    mThreads.reserve(workers);
    for (u32 i = 0; i < workers; ++i)
        mThreads.emplace_back([this] { WorkerLoop(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    for (std::thread& thread : mThreads)
        thread.join();
}

void WorkerPool::Run(u32 count, u32 grain, Call call, void* work)
{
    if (count == 0)
        return;
    grain = std::max<u32>(grain, 1);
    const u32 pieces = (count - 1) / grain + 1;
    std::unique_lock<std::mutex> caller(mCaller, std::defer_lock);
    if (mThreads.empty() || pieces == 1 || tInsidePiece || !caller.try_lock()) {
        for (u64 begin = 0; begin < count; begin += grain)
            call(work, static_cast<u32>(begin), static_cast<u32>(std::min<u64>(count, begin + grain)));
        return;
    }
    Job job{call, work, count, grain};
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // A worker still inside the last job reads its counter: it must leave first.
        mLeft.wait(lock, [this] { return mEntered == 0; });
        mJob = job;
        mNext.store(0, std::memory_order_relaxed);
        mPending.store(pieces, std::memory_order_relaxed);
        ++mGeneration;
    }
    // One worker is woken here and each wakes the next while pieces are left: waking
    // them all at once would keep the caller in the kernel for several wake-ups.
    mWake.notify_one();
    tInsidePiece = true;
    TakePieces(job);
    tInsidePiece = false;
    // What is left runs on workers already: short pieces, so the wait spins.
    for (u32 spins = 0; mPending.load(std::memory_order_acquire) != 0; ++spins) {
        if (spins < 4096)
            Relax();
        else
            std::this_thread::yield();
    }
}

void WorkerPool::TakePieces(const Job& job)
{
    for (;;) {
        const u64 begin = mNext.fetch_add(job.grain, std::memory_order_relaxed);
        if (begin >= job.count)
            return;
        job.call(job.work, static_cast<u32>(begin),
                 static_cast<u32>(std::min<u64>(job.count, begin + job.grain)));
        mPending.fetch_sub(1, std::memory_order_release);
    }
}

void WorkerPool::WorkerLoop()
{
    tInsidePiece = true;
    u64 seen = 0;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, [&] { return mStop || mGeneration != seen; });
            if (mStop)
                return;
            seen = mGeneration;
            job = mJob;
            ++mEntered;
        }
        if (mNext.load(std::memory_order_relaxed) < job.count)
            mWake.notify_one();
        TakePieces(job);
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            last = --mEntered == 0;
        }
        if (last)
            mLeft.notify_all();
    }
}

} // namespace base
