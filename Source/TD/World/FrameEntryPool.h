#pragma once
// The entries of one frame's draw list, kept from frame to frame and handed out again
// in the same order: a frame allocates nothing once the pool has grown to the crowd,
// and an entry's strings keep their buffers for the next frame's copy.
#include <cstddef>
#include <memory>
#include <vector>

class TDFrameEntry;

class FrameEntryPool {
public:
    FrameEntryPool();
    FrameEntryPool(const FrameEntryPool&) = delete;
    FrameEntryPool& operator=(const FrameEntryPool&) = delete;
    ~FrameEntryPool();

    // The next entry, as a default one; it stays where it is until release().
    TDFrameEntry& take();
    // The next entry, a copy of `source` (which it shares the image with).
    TDFrameEntry& take(const TDFrameEntry& source);
    // Hands back the entry taken last, unused.
    void untake();
    // Every entry is free again; their images are let go, as a deleted copy's would be.
    void release();

    size_t size() const { return mUsed; }

private:
    TDFrameEntry& next();

    // Blocks never move: the painter's lists point into them.
    static constexpr size_t kBlock = 256;
    std::vector<std::unique_ptr<TDFrameEntry[]>> mBlocks;
    size_t mUsed = 0;
};
