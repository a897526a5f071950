#pragma once
// Decodes the audio of Ogg Vorbis samples behind the library's caller: the file's
// headers were checked at load, its samples are decoded on a thread of this class, or
// on the caller's thread when it needs them before that thread got to them.
#include <SDL_mixer.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One sample's file and, once decoded, its chunk.
struct SampleDecode {
    enum class Stage { Queued, Running, Done };
    std::vector<Uint8> bytes; // the file, dropped once decoded
    Stage stage = Stage::Queued;
    Mix_Chunk* chunk = nullptr; // null after Done when the audio did not decode
};

// Decodes the queued samples in load order on one thread. That thread starts when the
// first sample is needed, not at load: the mixer holds the output's lock while it
// decodes, and the loads (and the channel set-up after each) would wait on it.
class SampleDecoder {
public:
    SampleDecoder() = default;
    ~SampleDecoder();
    SampleDecoder(const SampleDecoder&) = delete;
    SampleDecoder& operator=(const SampleDecoder&) = delete;

    void Enqueue(const std::shared_ptr<SampleDecode>& decode);
    // The decoded chunk (owned by the caller from here on; null when the audio did
    // not decode): decoded on this thread when the worker has not started on it,
    // else waited for.
    Mix_Chunk* Wait(const std::shared_ptr<SampleDecode>& decode);
    // A decode nobody needs any more: one still queued is never decoded; one under
    // way is waited for, and its chunk handed back to be freed.
    Mix_Chunk* Cancel(const std::shared_ptr<SampleDecode>& decode);
    // Ends the worker, before the output closes; every sample was freed by then.
    void Stop();

private:
    static Mix_Chunk* DecodeBytes(const std::vector<Uint8>& bytes);
    void Finish(SampleDecode& decode, Mix_Chunk* chunk); // under the mutex
    void Run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<SampleDecode>> queue;
    std::thread worker;
    bool stopping = false;
};
