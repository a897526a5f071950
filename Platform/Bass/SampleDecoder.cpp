/*
 * Decodes queued sample files into mixer chunks, on one lazily started worker thread or on
 * whichever thread needs a sample first. One mutex guards the queue, the stopping flag and each
 * decode's stage, which moves from Queued to Running to Done. Whoever marks a decode Running
 * decodes it with the lock released, then Finish publishes the chunk and wakes every waiter on the
 * shared condition variable.
 */
#include "Platform/Bass/SampleDecoder.h"
#include "Platform/Bass/MixerLibrary.h"

#include <algorithm>

SampleDecoder::~SampleDecoder()
{
    Stop();
}

void SampleDecoder::Enqueue(const std::shared_ptr<SampleDecode>& decode)
{
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(decode);
    wake.notify_all();
}

Mix_Chunk* SampleDecoder::Wait(const std::shared_ptr<SampleDecode>& decode)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The worker starts on the first Wait, not on Enqueue; none starts while Stop is joining one.
    if (!worker.joinable() && !stopping)
        worker = std::thread([this] { Run(); });
    // Still queued means no thread took it, so it is decoded here rather than behind earlier
    // entries; marking it Running first keeps the worker and Cancel off it.
    if (decode->stage == SampleDecode::Stage::Queued) {
        queue.erase(std::find(queue.begin(), queue.end(), decode));
        decode->stage = SampleDecode::Stage::Running;
        lock.unlock();
        Mix_Chunk* chunk = DecodeBytes(decode->bytes);
        lock.lock();
        Finish(*decode, chunk);
    }
    wake.wait(lock, [&] { return decode->stage == SampleDecode::Stage::Done; });
    return decode->chunk;
}

Mix_Chunk* SampleDecoder::Cancel(const std::shared_ptr<SampleDecode>& decode)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Queued entries are dropped unread and marked Done, so a later Wait returns null at once.
        const auto queued = std::find(queue.begin(), queue.end(), decode);
        if (queued != queue.end()) {
            queue.erase(queued);
            decode->stage = SampleDecode::Stage::Done;
            return nullptr;
        }
        if (decode->stage == SampleDecode::Stage::Done)
            return decode->chunk;
    }
    // Running on the worker: wait for its chunk so the caller can free it.
    return Wait(decode);
}

void SampleDecoder::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        wake.notify_all();
    }
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> lock(mutex);
    // Cleared so that a later Wait can start a fresh worker.
    stopping = false;
}

Mix_Chunk* SampleDecoder::DecodeBytes(const std::vector<Uint8>& bytes)
{
    const MixerLibrary* mixer = MixerLibrary::Get(); // loaded: the output is open
    SDL_RWops* source = mixer ? SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())) : nullptr;
    return source ? mixer->LoadWAV_RW(source, 1) : nullptr;
}

void SampleDecoder::Finish(SampleDecode& decode, Mix_Chunk* chunk)
{
    decode.chunk = chunk;
    decode.stage = SampleDecode::Stage::Done;
    // Swapping with an empty vector releases the file's memory, which clear would keep.
    std::vector<Uint8>().swap(decode.bytes);
    wake.notify_all();
}

void SampleDecoder::Run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || !queue.empty(); });
        // Stopping wins over queued work; those entries stay Queued for a later Wait to decode
        // itself.
        if (stopping)
            return;
        std::shared_ptr<SampleDecode> decode = queue.front();
        queue.pop_front();
        decode->stage = SampleDecode::Stage::Running;
        lock.unlock();
        Mix_Chunk* chunk = DecodeBytes(decode->bytes);
        lock.lock();
        Finish(*decode, chunk);
    }
}
