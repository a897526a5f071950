#pragma once
// Independent pieces of one frame's work (a thousand emitters stepped, their quads
// written) shared among the machine's cores. The workers wait between calls instead
// of being started for each: starting threads would cost more than such work takes.
#include "Core/Base/Types.h"
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace base {

class WorkerPool {
public:
    // The pool the engine shares: a worker for each core but the caller's, at most 15.
    static WorkerPool& Shared();

    explicit WorkerPool(u32 workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads that take pieces besides the caller.
    u32 Workers() const { return static_cast<u32>(mThreads.size()); }

    // Calls work(begin, end) for pieces of at most `grain` indices that together cover
    // [0, count) once, on the caller and the workers, and returns when all are done.
    // Pieces run in any order on any thread, so each must touch only what is its own,
    // and must not throw. From inside a piece, or while another thread's call runs,
    // the pieces run on the caller alone, in order.
    template <class Work> void For(u32 count, u32 grain, Work&& work)
    {
        using Plain = std::remove_reference_t<Work>;
        Run(
            count, grain, [](void* w, u32 begin, u32 end) { (*static_cast<Plain*>(w))(begin, end); },
            const_cast<void*>(static_cast<const void*>(&work)));
    }

private:
    using Call = void (*)(void* work, u32 begin, u32 end);
    struct Job {
        Call call = nullptr;
        void* work = nullptr;
        u32 count = 0;
        u32 grain = 1;
    };

    void Run(u32 count, u32 grain, Call call, void* work);
    // Takes pieces of `job` until none is left.
    void TakePieces(const Job& job);
    void WorkerLoop();

    std::vector<std::thread> mThreads;
    std::mutex mCaller; // one call at a time spreads its pieces
    std::mutex mMutex;  // guards the job, its generation, mEntered and mStop
    std::condition_variable mWake;
    std::condition_variable mLeft;
    Job mJob;
    u64 mGeneration = 0;
    u32 mEntered = 0; // workers inside a job: a new one waits until they left
    bool mStop = false;
    std::atomic<u64> mNext{0};    // the next index to hand out: wide, as each taker overshoots once
    std::atomic<u32> mPending{0}; // pieces handed out or not, not yet done
};

} // namespace base
