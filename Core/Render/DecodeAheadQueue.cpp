/*
 * Keeps one first-in, first-out list of decode jobs, served by up to three detached worker
 * threads, with every stage change guarded by a single mutex. Schedule adds a job and starts a
 * worker while fewer than three exist. Take either pulls a still-queued job out and decodes it on
 * the caller's thread, or waits until a worker marks it Done. Cancel drops a job only while it is
 * still queued.
 */
#include "Core/Render/DecodeAheadQueue.h"

#include <algorithm>
#include <thread>

namespace render {

namespace {

// Enough to decode a screen's pictures side by side without crowding the main thread.
constexpr int kWorkers = 3;

} // namespace

DecodeAheadQueue& DecodeAheadQueue::Instance()
{
    // Never destroyed: its workers wait on it until the process ends.
    static DecodeAheadQueue* queue = new DecodeAheadQueue;
    return *queue;
}

void DecodeAheadQueue::Schedule(const std::shared_ptr<DecodeAheadJob>& job)
{
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(job);
    if (workers < kWorkers) {
        ++workers;
        std::thread([this] { Run(); }).detach();
    }
    // One condition variable serves both idle workers and threads waiting in Take, so each change
    // wakes them all and each rechecks its own predicate.
    wake.notify_all();
}

std::unique_ptr<ImageDataPixels> DecodeAheadQueue::Take(const std::shared_ptr<DecodeAheadJob>& job)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (job->stage == DecodeAheadJob::Stage::Queued) {
        // A queued job is removed before the lock drops, so no worker can start it.
        queue.erase(std::find(queue.begin(), queue.end(), job));
        job->stage = DecodeAheadJob::Stage::Done;
        lock.unlock();
        std::unique_ptr<ImageDataPixels> image = ImageDataPixels::FromPlainPng(job->file);
        // Swapping with an empty vector frees the file's memory, which clear would keep.
        std::vector<u8>().swap(job->file);
        return image;
    }
    wake.wait(lock, [&] { return job->stage == DecodeAheadJob::Stage::Done; });
    // A job that is already Done returns at once. Its image may be null, and moving it out leaves
    // null for any later Take.
    return std::move(job->image);
}

void DecodeAheadQueue::Cancel(const std::shared_ptr<DecodeAheadJob>& job)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto queued = std::find(queue.begin(), queue.end(), job);
    if (queued != queue.end()) {
        queue.erase(queued);
        // A running job is left to finish, and its result stays in the job for whoever still holds
        // it.
        job->stage = DecodeAheadJob::Stage::Done;
    }
}

void DecodeAheadQueue::Run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return !queue.empty(); });
        std::shared_ptr<DecodeAheadJob> job = queue.front();
        queue.pop_front();
        job->stage = DecodeAheadJob::Stage::Running;
        lock.unlock();
        std::unique_ptr<ImageDataPixels> image = ImageDataPixels::FromPlainPng(job->file);
        lock.lock();
        job->image = std::move(image);
        std::vector<u8>().swap(job->file);
        job->stage = DecodeAheadJob::Stage::Done;
        wake.notify_all();
    }
}

} // namespace render
