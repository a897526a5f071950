#pragma once
// Pictures decoded on worker threads before their textures are first drawn: a screen
// that is about to show them hands their files over as it makes the textures, and the
// first draw takes the decoded pixels (waiting for them, or decoding them itself when
// no worker got to them yet).
#include "Core/Render/ImageDataPixels.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace render {

// One file to decode and, once decoded, its pixels (null when it is not of the plain
// kind or did not decode: the caller decodes it the usual way then).
struct DecodeAheadJob {
    enum class Stage { Queued, Running, Done };
    std::vector<u8> file;
    Stage stage = Stage::Queued;
    std::unique_ptr<ImageDataPixels> image;
};

class DecodeAheadQueue {
public:
    // The process's queue; its workers start with the first job and wait for more
    // for as long as the process lives.
    static DecodeAheadQueue& Instance();

    void Schedule(const std::shared_ptr<DecodeAheadJob>& job);
    // The job's pixels, taken from it: decoded on this thread when no worker has
    // started on it, else waited for.
    std::unique_ptr<ImageDataPixels> Take(const std::shared_ptr<DecodeAheadJob>& job);
    // A job nobody will take: never decoded when it is still queued.
    void Cancel(const std::shared_ptr<DecodeAheadJob>& job);

private:
    DecodeAheadQueue() = default;
    void Run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<DecodeAheadJob>> queue;
    int workers = 0;
};

} // namespace render
